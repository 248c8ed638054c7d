/*
 * Runs indexed work on several threads, with the calling thread taking a share. Threads draw the
 * next index from a shared counter, so uneven items balance themselves, and the first exception
 * stops further draws and is rethrown to the caller.
 */
#include "core/base/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace fw {

namespace {
std::atomic<int> g_threads{0};
}

void SetWorkerThreads(int count)
{
    g_threads = std::max(count, 0);
}

int WorkerThreads()
{
    const int chosen = g_threads;
    if (chosen > 0)
        return chosen;
    // hardware_concurrency() may return 0 when the number is unknown; one thread is then used.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work)
{
    // Never more threads than items: 3 items with 8 allowed use the caller and two helpers.
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(WorkerThreads()), count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    auto drain = [&] {
        // Each increment claims an index for one thread. After a failure, calls already running
        // still finish.
        for (std::size_t i = next++; i < count && !failed; i = next++) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(errorLock);
                if (!error)
                    error = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        // A thread the system cannot start leaves its share to the others; leaving this loop
        // by the exception would destroy the running helpers unjoined and end the process.
        try {
            helpers.emplace_back(drain);
        } catch (const std::system_error&) {
            break;
        }
    }
    drain();
    // The helpers use this function's locals by reference, so all must end before error is read or
    // the function returns.
    for (std::thread& helper : helpers)
        helper.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace fw
