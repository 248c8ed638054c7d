#include "core/base/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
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

namespace {

// One call's work: every thread that joins takes the next index until none is left.
struct Batch {
    Batch(const std::function<void(std::size_t)>& w, std::size_t n) : work(w), count(n) {}

    const std::function<void(std::size_t)>& work;
    const std::size_t count;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::exception_ptr error;
    std::size_t helpers = 0; // pool threads asked for that have not finished (under the pool's lock)

    void drain()
    {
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
    }
};

// Threads kept from call to call: a frame's rows are a fraction of a millisecond of work, about
// what starting and ending a dozen threads costs. A call waits only for the helpers that took
// up its batch; those still queued when the caller has drained it are taken back, so a call
// made from inside another (or while every helper is busy) finishes on its own thread.
class Pool {
public:
    static Pool& instance()
    {
        static Pool pool;
        return pool;
    }

    void run(Batch& batch, std::size_t helpers)
    {
        {
            std::unique_lock<std::mutex> hold(m_lock);
            while (m_threads.size() < helpers) {
                // A thread the system cannot start leaves its share to the others.
                try {
                    m_threads.emplace_back([this] { loop(); });
                } catch (const std::system_error&) {
                    break;
                }
            }
            batch.helpers = std::min(helpers, m_threads.size());
            for (std::size_t i = 0; i < batch.helpers; ++i)
                m_queue.push_back(&batch);
        }
        m_wake.notify_all();
        batch.drain();
        std::unique_lock<std::mutex> hold(m_lock);
        const auto before = m_queue.size();
        std::erase(m_queue, &batch);
        batch.helpers -= before - m_queue.size();
        m_done.wait(hold, [&] { return batch.helpers == 0; });
    }

    ~Pool()
    {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    Pool() = default;

    void loop()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [&] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            Batch* batch = m_queue.front();
            m_queue.pop_front();
            hold.unlock();
            batch->drain();
            hold.lock();
            if (--batch->helpers == 0)
                m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Batch*> m_queue;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

} // namespace

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work)
{
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(WorkerThreads()), count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            work(i);
        return;
    }
    Batch batch(work, count);
    Pool::instance().run(batch, threads - 1);
    if (batch.error)
        std::rethrow_exception(batch.error);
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
