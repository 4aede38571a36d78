#pragma once

#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace vantorel {

// Writes one line to standard error: which callback an exception tried to
// leave, and what it said.
void ReportEscapedException(const char* callback, const char* what) noexcept;

// What is said of an exception that is no std::exception.
inline constexpr const char* kUnknownException = "an exception of unknown type";

// A copy of an exception's text; "out of memory" when even that cannot be had.
std::string WorkerFailureText(const char* what) noexcept;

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
        ReportEscapedException(callback, kUnknownException);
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
        ReportEscapedException(callback, kUnknownException);
    }
}

// Runs the whole job of a worker thread. An exception that leaves a thread's
// function ends the program, so each worker runs its job through this: an
// exception is caught, reported as GuardCallback reports one, and its text is
// given back for the worker to hand to the main loop, which tells the user
// and drops the job's half-made result. Nothing when the job ended normally.
template <typename Body>
std::optional<std::string> CatchWorkerFailure(const char* worker, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
        return std::nullopt;
    } catch (const std::exception& error) {
        ReportEscapedException(worker, error.what());
        return WorkerFailureText(error.what());
    } catch (...) {
        ReportEscapedException(worker, kUnknownException);
        return WorkerFailureText(kUnknownException);
    }
}

} // namespace vantorel
