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
    // How long a run that was asked to stop has to say what it wrote before the process ends
    // without it. A run answers within half a second.
    static constexpr int kGraceMs = 3000;

    InterruptCleanup();
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

    // From now on the first signal only marks the process as interrupted, so that the run in
    // progress can stop and say what it wrote; the process then ends by that signal at
    // EndIfInterrupted, at a second signal, or kGraceMs after the first, whichever comes first.
    void LetRunsStop() { m_letRunsStop = true; }
    bool Interrupted() const { return m_signal != 0; }
    // Ends the process as the signal that came would have, the temporaries removed; returns at
    // once when none came.
    void EndIfInterrupted();

private:
    void watch();

    sigset_t m_watched{};
    sigset_t m_previous{};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_letRunsStop{false};
    std::atomic<int> m_signal{0};
    std::thread m_watcher;
};

} // namespace fw::cli
