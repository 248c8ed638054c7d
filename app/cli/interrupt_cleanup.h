#pragma once

#include <atomic>
#include <csignal>
#include <thread>

namespace fw::cli {

// While one lives, an interrupt (Ctrl-C), a termination or a hang-up of the process first
// removes the temporary files of the writes in progress and then ends the process by that signal
// as it would have ended without this, so that no hidden half-written file stays behind. Signals
// the process was started to ignore stay ignored. Make it before any other thread starts: the
// signals are blocked in this thread, every thread made later inherits that, and one thread of
// its own waits for them.
class InterruptCleanup {
public:
    InterruptCleanup();
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    void watch();

    sigset_t m_watched{};
    sigset_t m_previous{};
    std::atomic<bool> m_done{false};
    std::thread m_watcher;
};

} // namespace fw::cli
