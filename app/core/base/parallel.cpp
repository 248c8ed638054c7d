#include "core/base/parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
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

// One call's work: every thread that joins takes the next index until none is left. Helpers
// share its ownership, so that one that comes late finds it still there, with nothing left.
struct Batch {
    Batch(const std::function<void(std::size_t)>& w, std::size_t n) : work(w), count(n) {}

    const std::function<void(std::size_t)>& work;
    const std::size_t count;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::exception_ptr error;
    int places = 0;              // helpers still wanted (under the pool's offer lock)
    std::atomic<int> helping{0}; // helpers that took a place and have not finished
    std::mutex doneLock;
    std::condition_variable done;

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

    void helperDone()
    {
        if (helping.fetch_sub(1) == 1) {
            const std::lock_guard<std::mutex> hold(doneLock);
            done.notify_all();
        }
    }
};

void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Looks until `ready` or the time is up; true when ready.
template <typename Ready>
bool lookFor(std::chrono::microseconds most, Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + most;
    for (;;) {
        for (int i = 0; i < 32; ++i) {
            if (ready())
                return true;
            pause();
        }
        if (std::chrono::steady_clock::now() >= until)
            return ready();
    }
}

// Threads kept from call to call. The steps of a frame come a fraction of a millisecond apart,
// and a sleeping thread takes about a tenth of one to wake: so a thread that ran out of work
// looks for the next call for a while before it sleeps, and takes its place in it without a
// lock that could put it to sleep. A call waits only for the helpers that took a place; the
// places not taken when the caller has drained it are taken back, so a call made from inside
// another (or while every helper is busy) finishes on its own thread.
class Pool {
public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void run(const std::shared_ptr<Batch>& batch, std::size_t helpers)
    {
        {
            const std::lock_guard<std::mutex> hold(m_threadsLock);
            while (m_threads.size() < helpers) {
                // A thread the system cannot start leaves its share to the others.
                try {
                    m_threads.emplace_back([this] { loop(); });
                } catch (const std::system_error&) {
                    break;
                }
            }
            helpers = std::min(helpers, m_threads.size());
        }
        {
            const OfferLock hold(m_offerLock);
            batch->places = static_cast<int>(helpers);
            m_offers.push_back(batch);
        }
        m_lastCall = std::chrono::steady_clock::now().time_since_epoch();
        m_epoch.fetch_add(1);
        // Sleepers are woken for the places the looking threads will not take, one each: waking
        // them all for a call of two would send every core through the scheduler.
        const int wanted = static_cast<int>(helpers) - m_looking.load();
        if (wanted > 0 && m_sleeping.load() > 0) {
            // Taken once, so that no thread is between its look at the count and its sleep.
            {
                const std::lock_guard<std::mutex> hold(m_sleepLock);
            }
            for (int i = 0; i < wanted; ++i)
                m_wake.notify_one();
        }
        batch->drain();
        {
            const OfferLock hold(m_offerLock);
            batch->places = 0;
            std::erase(m_offers, batch);
        }
        if (lookFor(kLook, [&] { return batch->helping.load() == 0; }))
            return;
        std::unique_lock<std::mutex> hold(batch->doneLock);
        batch->done.wait(hold, [&] { return batch->helping.load() == 0; });
    }

    ~Pool()
    {
        m_stop = true;
        m_epoch.fetch_add(1);
        {
            const std::lock_guard<std::mutex> hold(m_sleepLock);
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    static constexpr std::chrono::microseconds kLook{50};

    // A few instructions under it at a time: a lock that spins, never sleeps.
    class OfferLock {
    public:
        explicit OfferLock(std::atomic_flag& flag) : m_flag(flag)
        {
            while (m_flag.test_and_set(std::memory_order_acquire))
                pause();
        }
        ~OfferLock() { m_flag.clear(std::memory_order_release); }
        OfferLock(const OfferLock&) = delete;
        OfferLock& operator=(const OfferLock&) = delete;

    private:
        std::atomic_flag& m_flag;
    };

    // A place in a call that still wants helpers, taken; none when no call does.
    std::shared_ptr<Batch> takePlace()
    {
        const OfferLock hold(m_offerLock);
        for (const std::shared_ptr<Batch>& batch : m_offers)
            if (batch->places > 0) {
                --batch->places;
                batch->helping.fetch_add(1);
                return batch;
            }
        return nullptr;
    }

    // How long a thread looks before it sleeps follows the gaps between the calls it saw: the
    // whole look while calls come closer than that, halved after each gap longer than it,
    // so that a run whose calls come far apart (one a decoded picture) spends nothing on it.
    void loop()
    {
        std::chrono::microseconds look = kLook;
        for (;;) {
            const std::uint64_t seen = m_epoch.load();
            if (m_stop)
                return;
            if (const std::shared_ptr<Batch> batch = takePlace()) {
                batch->drain();
                batch->helperDone();
                continue;
            }
            if (look.count() > 0) {
                m_looking.fetch_add(1);
                const bool called = lookFor(look, [&] { return m_epoch.load() != seen; });
                m_looking.fetch_sub(1);
                if (called)
                    continue;
            }
            const auto asleep = std::chrono::steady_clock::now().time_since_epoch();
            std::unique_lock<std::mutex> hold(m_sleepLock);
            m_sleeping.fetch_add(1);
            m_wake.wait(hold, [&] { return m_epoch.load() != seen; });
            m_sleeping.fetch_sub(1);
            // Timed to the call that came, not to the waking, which takes longer than a look.
            look = m_lastCall.load() - asleep < kLook ? kLook : look / 2;
        }
    }

    std::mutex m_threadsLock;
    std::vector<std::thread> m_threads;
    std::atomic_flag m_offerLock = ATOMIC_FLAG_INIT;
    std::vector<std::shared_ptr<Batch>> m_offers; // the calls that may still want helpers
    std::atomic<std::uint64_t> m_epoch{0};        // changes with every call made, and at the end
    std::atomic<int> m_sleeping{0};
    std::atomic<int> m_looking{0};
    std::atomic<std::chrono::steady_clock::duration> m_lastCall{}; // when the last call was made
    std::mutex m_sleepLock;
    std::condition_variable m_wake;
    std::atomic<bool> m_stop{false};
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
    const auto batch = std::make_shared<Batch>(work, count);
    if (Pool* pool = ProcessPool::instance().get())
        pool->run(batch, threads - 1);
    else
        batch->drain();
    if (batch->error)
        std::rethrow_exception(batch->error);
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
