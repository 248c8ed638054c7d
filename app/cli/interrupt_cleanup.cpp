#include "cli/interrupt_cleanup.h"

#include "core/base/byte_sink.h"

#include <ctime>
#include <pthread.h>
#include <unistd.h>

namespace fw::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

InterruptCleanup::InterruptCleanup()
{
    sigemptyset(&m_watched);
    for (const int signal : kSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&m_watched, signal);
    }
    pthread_sigmask(SIG_BLOCK, &m_watched, &m_previous);
    m_watcher = std::thread([this] { watch(); });
}

InterruptCleanup::~InterruptCleanup()
{
    m_done = true;
    m_watcher.join();
    // A signal that came after the watcher stopped is delivered here, as without this object.
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

void InterruptCleanup::watch()
{
    const timespec tick{0, 100 * 1000 * 1000};
    while (!m_done) {
        const int signal = ::sigtimedwait(&m_watched, nullptr, &tick);
        if (signal <= 0)
            continue; // the tick, or another signal's handler ran
        RemoveTemporariesForExit();
        // Ended by the signal itself, so that the shell and the parent see why.
        ::signal(signal, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signal);
        pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);
    }
}

} // namespace fw::cli
