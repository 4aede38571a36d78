#pragma once

// The peak resident memory of this process, from /proc/self/status (VmHWM),
// measured from a starting point. Where the kernel lets it (writing 5 to
// /proc/self/clear_refs), the peak is first brought down to what is resident
// now, so that an earlier, larger case does not hide a later one.

#include <fstream>
#include <string>

namespace vantorel::test {

// AddressSanitizer pads every allocation and holds freed memory back for a
// while, so peaks run several times higher in such a build; bounds allow for it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double kMemoryAllowance = 4.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr double kMemoryAllowance = 4.0;
#else
inline constexpr double kMemoryAllowance = 1.0;
#endif
#else
inline constexpr double kMemoryAllowance = 1.0;
#endif

// A field of /proc/self/status in kilobytes ("VmHWM", "VmRSS"); 0 when absent.
inline long StatusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return 0;
}

class PeakMemory {
public:
    PeakMemory() {
        std::ofstream("/proc/self/clear_refs") << "5";
        m_start = StatusKilobytes("VmHWM");
    }
    // How far the peak has risen above the starting point, in megabytes.
    double GrowthMegabytes() const { return static_cast<double>(StatusKilobytes("VmHWM") - m_start) / 1024.0; }
    // The peak itself, in megabytes.
    static double PeakMegabytes() { return static_cast<double>(StatusKilobytes("VmHWM")) / 1024.0; }

private:
    long m_start = 0;
};

} // namespace vantorel::test
