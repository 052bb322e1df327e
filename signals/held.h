// Holding signals back for a stretch of code that a handler must never meet
// half done; they arrive, in order, when the stretch ends.
#pragma once

#include <signal.h>

#include "signals/ending.h"

namespace signals {

class Held {
public:
    // sigprocmask is async-signal-safe: a handler may hold signals too.
    explicit Held(const sigset_t& set) { ::sigprocmask(SIG_BLOCK, &set, &old_); }
    ~Held() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    sigset_t old_;
};

// Every signal that ends the process, for Held.
inline sigset_t ending_set()
{
    sigset_t set;
    sigemptyset(&set);
    for_each_ending([&](int sig) { sigaddset(&set, sig); });
    return set;
}

inline sigset_t one_signal(int sig)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    return set;
}

inline sigset_t all_signals()
{
    sigset_t set;
    sigfillset(&set);
    return set;
}

}  // namespace signals
