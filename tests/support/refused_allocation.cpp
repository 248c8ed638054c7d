/*
 * Decides for each allocation whether it fails, then serves the rest from malloc. Two limits work
 * side by side: one is used up by the first allocation above it, the other holds until stopped.
 * Both are atomics, since allocations may come from several threads.
 */
#include "support/refused_allocation.h"

#include "support/replaced_allocation.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// No size is greater than this, so a limit set to it refuses nothing.
constexpr std::size_t kOff = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> g_limit{kOff};
std::atomic<bool> g_refused{false};
std::atomic<std::size_t> g_lasting{kOff};

// True when this allocation is the one to refuse; the exchange makes exactly one caller win.
bool refuse(std::size_t size)
{
    if (size > g_lasting.load(std::memory_order_relaxed)) {
        g_refused = true;
        return true;
    }
    std::size_t limit = g_limit.load(std::memory_order_relaxed);
    while (size > limit) {
        // A failed exchange reloads limit, so the loop tests the size again.
        if (g_limit.compare_exchange_weak(limit, kOff)) {
            g_refused = true;
            return true;
        }
    }
    return false;
}

void* refusingAllocate(std::size_t size) noexcept
{
    if (refuse(size))
        return nullptr;
    // malloc(0) may return null, which would look like a refusal.
    return std::malloc(size == 0 ? 1 : size);
}

} // namespace

namespace fw::testsupport {

void RefuseNextAllocationOver(std::size_t bytes)
{
    g_refused = false;
    g_limit = bytes;
}

bool AllocationRefused()
{
    return g_refused;
}

void RefuseAllocationsOver(std::size_t bytes)
{
    g_refused = false;
    g_lasting = bytes;
}

void StopRefusingAllocations()
{
    // g_refused stays as it is, so AllocationRefused still answers after disarming.
    g_limit = kOff;
    g_lasting = kOff;
}

} // namespace fw::testsupport

void* fw::testsupport::replaced::Allocate(std::size_t size) noexcept
{
    return refusingAllocate(size);
}

void fw::testsupport::replaced::Release(void* p) noexcept
{
    std::free(p);
}
