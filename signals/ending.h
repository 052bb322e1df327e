// The signals whose default action ends the process. Whatever must be undone
// before a process goes (the terminal's modes, a half-written temporary) is
// undone on every one of them, so each program takes the list from here.
#pragma once

#include <signal.h>

#include <algorithm>
#include <iterator>

namespace signals {

// The real-time signals (SIGRTMIN..SIGRTMAX) end a process too; their
// numbers are only known at run time, so for_each_ending adds them.
// clang-format off
constexpr int ending[] = {
    SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM,
    SIGPROF, SIGIO, SIGPWR, SIGSTKFLT,
    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS,
};
// Faults of the process's own making: a fault ends the process even when its
// signal is ignored, so what is undone on the others must be on these
// whatever the parent set.
constexpr int faults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// clang-format on

inline bool is_fault(int sig)
{
    return std::find(std::begin(faults), std::end(faults), sig) != std::end(faults);
}

// Calls f(sig) for every signal that ends the process, real-time ones too.
template <class F>
void for_each_ending(F f)
{
    for (const int sig : ending)
        f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        f(sig);
}

}  // namespace signals
