// Ctrl-C or a kill during a write: the hidden temporary goes, and the process still ends by the
// signal. Each case runs in a child process, which the signal ends.
#include "cli/interrupt_cleanup.h"
#include "core/base/byte_sink.h"
#include "fixture_video.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts a write into `folder`, then sends the signal to its own process; gives how the child ended.
int writeAndSignal(const std::filesystem::path& folder, int signal, bool guarded)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::optional<fw::cli::InterruptCleanup> cleanup;
        if (guarded)
            cleanup.emplace();
        fw::ReplacingFileSink sink((folder / "clip0.png").string());
        sink.putText("half a picture");
        ::kill(::getpid(), signal);
        for (int i = 0; i < 500; ++i)
            ::usleep(10000); // the signal ends the process before this does
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

bool empty(const std::filesystem::path& folder)
{
    return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

TEST(InterruptCleanup, TheSignalRemovesTheTemporaryAndEndsTheProcess)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        fw::fixtures::TempDir dir;
        const int status = writeAndSignal(dir.path(), signal, true);
        ASSERT_TRUE(WIFSIGNALED(status)) << signal << ": status " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(empty(dir.path())) << signal;
    }
    // Without it the temporary stays: the case above shows the cleanup, not a lucky order.
    fw::fixtures::TempDir dir;
    EXPECT_TRUE(WIFSIGNALED(writeAndSignal(dir.path(), SIGTERM, false)));
    EXPECT_FALSE(empty(dir.path()));
}

TEST(InterruptCleanup, AnIgnoredSignalStaysIgnoredAndTheMaskComesBack)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGHUP, SIG_IGN);
        {
            const fw::cli::InterruptCleanup cleanup;
            ::kill(::getpid(), SIGHUP);
            ::usleep(300000);
        }
        sigset_t mask;
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        ::_exit(sigismember(&mask, SIGINT) || sigismember(&mask, SIGTERM) ? 2 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
