#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace vantorel {

// Writes one line to standard error: which callback an exception tried to
// leave, and what it said.
void ReportEscapedException(const char* callback, const char* what) noexcept;

// Runs body and gives its result; an exception that body throws is reported
// and fallback is given instead. Every function that a C library (GLib, GTK,
// WebKit, libcurl) calls back wraps its body in this: an exception unwinding
// through C frames would end the program.
template <typename Result, typename Body>
Result GuardCallback(const char* callback, Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::exception& error) {
        ReportEscapedException(callback, error.what());
    } catch (...) {
        ReportEscapedException(callback, "an exception of unknown type");
    }
    return fallback;
}

// The same for a body that gives nothing back.
template <typename Body>
void GuardCallback(const char* callback, Body&& body) noexcept {
    static_assert(std::is_void_v<decltype(body())>, "give a fallback for a body with a result");
    try {
        std::forward<Body>(body)();
    } catch (const std::exception& error) {
        ReportEscapedException(callback, error.what());
    } catch (...) {
        ReportEscapedException(callback, "an exception of unknown type");
    }
}

} // namespace vantorel
