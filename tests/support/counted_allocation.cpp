/*
 * Keeps a live total and a peak in two atomics that the replaced allocation hooks update through
 * the two counting functions.
 */
#include "support/counted_allocation.h"

#include "support/replaced_allocation.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* countedAllocate(std::size_t size) noexcept
{
    // malloc(0) may return null, which would look like a failure, so one byte is asked for.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        return nullptr;
    // The usable size is what the release subtracts too, so the total balances.
    const std::size_t live = g_live += malloc_usable_size(p);
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
    // one.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void countedRelease(void* p) noexcept
{
    if (!p)
        return;
    g_live -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

namespace fw::testsupport {

std::size_t LiveBytes()
{
    return g_live;
}

std::size_t PeakBytes()
{
    return g_peak;
}

void ResetPeakBytes()
{
    g_peak = g_live.load();
}

} // namespace fw::testsupport

void* fw::testsupport::replaced::Allocate(std::size_t size) noexcept
{
    return countedAllocate(size);
}

void fw::testsupport::replaced::Release(void* p) noexcept
{
    countedRelease(p);
}
