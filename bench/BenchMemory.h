#pragma once

#include <fstream>
#include <stdexcept>
#include <string>

// A figure from /proc/self/status, in KiB.
inline long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    throw std::runtime_error(std::string("no ") + field + " in /proc/self/status");
}

// Sets the peak (VmHWM) back to the current resident size.
inline void ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}
