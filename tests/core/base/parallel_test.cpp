/*
 * Checks ParallelFor and ParallelRows by tallying in atomics from inside the loop body and reading
 * the tallies back once the call has returned, so a lost index shows as a count too low and a
 * repeated one as a count too high. The number of workers is a setting outside the calls, chosen
 * per test through a scoped object. Nested calls, callers on several threads, a throwing body and
 * the split of rows into bands are covered too.
 */
#include "core/base/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using fw::ParallelFor;
using fw::ParallelRows;
using fw::SetWorkerThreads;

// Holds the worker count for one scope. The destructor sets 0 again on every way out, including
// the early return of a failed ASSERT, so a count never leaks into the next test.
struct Threads {
    explicit Threads(int n) { SetWorkerThreads(n); }
    ~Threads() { SetWorkerThreads(0); }
};

TEST(ParallelFor, EveryIndexOnceAtAnyThreadCount)
{
    for (const int threads : {1, 2, 5, 32}) {
        const Threads chosen(threads);
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1000}}) {
            std::vector<std::atomic<int>> calls(count);
            ParallelFor(count, [&](std::size_t i) { ++calls[i]; });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(calls[i], 1) << "index " << i << " of " << count << " on " << threads << " threads";
        }
    }
}

TEST(ParallelFor, ACallInsideACallFinishes)
{
    // The inner calls find every kept thread busy with the outer one: they must not wait for it.
    const Threads chosen(4);
    std::vector<std::atomic<int>> cells(8 * 100);
    ParallelFor(8, [&](std::size_t outer) {
        ParallelFor(100, [&](std::size_t inner) { ++cells[outer * 100 + inner]; });
    });
    for (std::size_t i = 0; i < cells.size(); ++i)
        ASSERT_EQ(cells[i], 1) << i;
}

TEST(ParallelFor, CallsFromSeveralThreadsAtOnce)
{
    const Threads chosen(3);
    std::vector<std::atomic<long>> sums(4);
    std::vector<std::thread> callers;
    for (std::size_t c = 0; c < sums.size(); ++c)
        callers.emplace_back([&, c] {
            for (int round = 0; round < 50; ++round)
                ParallelFor(64, [&](std::size_t i) { sums[c] += static_cast<long>(i); });
        });
    for (std::thread& caller : callers)
        caller.join();
    // Indices 0 to 63 sum to 2016, and 50 rounds make 100800; work mixed up between callers would
    // raise one sum and lower another.
    for (const auto& sum : sums)
        EXPECT_EQ(sum, 50L * (63 * 64 / 2));
}

TEST(ParallelFor, TheFirstFailureComesBackAndTheNextCallWorks)
{
    const Threads chosen(4);
    EXPECT_THROW(ParallelFor(100, [](std::size_t i) {
        if (i == 37)
            throw std::runtime_error("index 37");
    }), std::runtime_error);
    std::atomic<int> calls{0};
    ParallelFor(100, [&](std::size_t) { ++calls; });
    EXPECT_EQ(calls, 100);
}

TEST(ParallelRows, BandsCoverTheRowsOnce)
{
    for (const int threads : {1, 3, 16}) {
        const Threads chosen(threads);
        for (const int rows : {0, 1, 2, 17, 480}) {
            for (const std::size_t cost : {std::size_t{1}, std::size_t{1} << 20}) {
                std::vector<std::atomic<int>> seen(static_cast<std::size_t>(rows));
                std::atomic<int> bands{0};
                ParallelRows(rows, cost, [&](int first, int last) {
                    ++bands;
                    ASSERT_LT(first, last);
                    for (int y = first; y < last; ++y)
                        ++seen[static_cast<std::size_t>(y)];
                });
                for (int y = 0; y < rows; ++y)
                    ASSERT_EQ(seen[static_cast<std::size_t>(y)], 1) << "row " << y << " of " << rows;
                if (cost == 1 && rows > 0) {
                    EXPECT_EQ(bands, 1) << "too little work to share out";
                }
                // With 17 rows and 16 threads there must be 16 bands, so one of them takes two
                // rows; fewer rows than threads leave the band count unchecked.
                if (cost > 1 && rows >= threads) {
                    EXPECT_EQ(bands, threads) << rows << " rows";
                }
            }
        }
    }
}

} // namespace
