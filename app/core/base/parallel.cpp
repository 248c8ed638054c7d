#include "core/base/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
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
    // The cores this process may run on (a container or taskset may allow fewer than the
    // machine has), as FFmpeg counts them for its decoders.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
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
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void run(Batch& batch, std::size_t helpers)
    {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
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
        // One waiting thread per place in the queue: waking them all for a batch of two would
        // cost each core a trip through the scheduler.
        for (std::size_t i = 0; i < batch.helpers; ++i)
            m_wake.notify_one();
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

// The pool of the process. A child made by fork has none of its threads, and its copy of the
// pool's waits still counts theirs (a wake-up there would wait for them for ever), so the child
// leaves that copy untouched and makes a pool of its own.
class ProcessPool {
public:
    ~ProcessPool() { delete m_pool.load(); }

    // The pool, or none when a forked child could not be told to leave it (no memory for the
    // handler): the calls then run on their caller's thread alone rather than risk a hang.
    Pool* get()
    {
        if (Pool* pool = m_pool.load(std::memory_order_acquire))
            return pool;
        const std::lock_guard<std::mutex> hold(m_making);
        static const bool forkSafe = pthread_atfork(nullptr, nullptr, [] { instance().forked(); }) == 0;
        if (!forkSafe)
            return nullptr;
        if (!m_pool.load())
            m_pool.store(new Pool, std::memory_order_release);
        return m_pool.load();
    }

    static ProcessPool& instance()
    {
        static ProcessPool process;
        return process;
    }

private:
    void forked()
    {
        m_abandoned.push_back(m_pool.exchange(nullptr)); // kept reachable, never destroyed
        new (&m_making) std::mutex;
    }

    std::atomic<Pool*> m_pool{nullptr};
    std::mutex m_making;
    std::vector<Pool*> m_abandoned;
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
    if (Pool* pool = ProcessPool::instance().get())
        pool->run(batch, threads - 1);
    else
        batch.drain();
    if (batch.error)
        std::rethrow_exception(batch.error);
}

void ParallelRows(int rows, std::size_t costPerRow, const std::function<void(int first, int last)>& work)
{
    if (rows <= 0)
        return;
    // About a tenth of a millisecond of work a band, so that waking a thread for it stays cheap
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
