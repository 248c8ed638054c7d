#include "cli/interrupt_cleanup.h"

#include "core/base/byte_sink.h"

#include <chrono>
#include <ctime>
#include <optional>
#include <pthread.h>
#include <unistd.h>

namespace fw::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Sent by the destructor to the watcher so that it stops at once, not at its next tick (which
// every convert would otherwise wait for at its end).
int wakeSignal()
{
    return SIGRTMIN;
}

// Removes the temporaries and ends the process by the signal itself, so that the shell and the
// parent see why.
[[noreturn]] void endBy(int signal)
{
    RemoveTemporariesForExit();
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

} // namespace

InterruptCleanup::InterruptCleanup()
{
    sigemptyset(&m_watched);
    for (const int signal : kSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&m_watched, signal);
    }
    sigaddset(&m_watched, wakeSignal());
    pthread_sigmask(SIG_BLOCK, &m_watched, &m_previous);
    m_watcher = std::thread([this] { watch(); });
}

InterruptCleanup::~InterruptCleanup()
{
    m_done = true;
    pthread_kill(m_watcher.native_handle(), wakeSignal()); // held for it if it is not waiting yet
    m_watcher.join();
    EndIfInterrupted(); // a signal taken for a run that never said what it wrote
    // A signal that came after the watcher stopped is delivered here, as without this object.
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

void InterruptCleanup::EndIfInterrupted()
{
    if (const int signal = m_signal)
        endBy(signal);
}

void InterruptCleanup::watch()
{
    const timespec tick{0, 100 * 1000 * 1000};
    std::optional<std::chrono::steady_clock::time_point> deadline; // of a stopping run
    while (!m_done) {
        const int signal = ::sigtimedwait(&m_watched, nullptr, &tick);
        if (signal == wakeSignal())
            continue;
        if (signal > 0 && m_letRunsStop && m_signal == 0) {
            m_signal = signal;
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGraceMs);
            continue;
        }
        if (signal > 0)
            endBy(signal);
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            endBy(m_signal);
    }
}

} // namespace fw::cli
