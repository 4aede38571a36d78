#pragma once

namespace vantorel {

// Counts nested changes made by the program itself, so that a selection
// handler meant for the user can tell them apart and stay silent.
class SignalGuard {
public:
    explicit SignalGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~SignalGuard() { --m_depth; }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    int& m_depth;
};

} // namespace vantorel
