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
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work)
{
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
    for (std::thread& helper : helpers)
        helper.join();
    if (error)
        std::rethrow_exception(error);
}

void ParallelRows(int rows, std::size_t costPerRow, const std::function<void(int first, int last)>& work)
{
    if (rows <= 0)
        return;
    // About a tenth of a millisecond of work a band, so that starting a thread stays cheap
    // beside it.
    constexpr std::size_t kStepsPerBand = 200000;
    const std::size_t total = static_cast<std::size_t>(rows) * std::max<std::size_t>(costPerRow, 1);
    const std::size_t byWork = std::max<std::size_t>(total / kStepsPerBand, 1);
    const std::size_t bands = std::min({byWork, static_cast<std::size_t>(rows), static_cast<std::size_t>(WorkerThreads())});
    if (bands <= 1) {
        work(0, rows);
        return;
    }
    const auto border = [&](std::size_t band) {
        return static_cast<int>(static_cast<std::size_t>(rows) * band / bands);
    };
    ParallelFor(bands, [&](std::size_t band) { work(border(band), border(band + 1)); });
}

} // namespace fw
