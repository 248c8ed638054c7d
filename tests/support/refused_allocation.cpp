#include "support/refused_allocation.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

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
        if (g_limit.compare_exchange_weak(limit, kOff)) {
            g_refused = true;
            return true;
        }
    }
    return false;
}

void* allocate(std::size_t size) noexcept
{
    if (refuse(size))
        return nullptr;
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
    g_limit = kOff;
    g_lasting = kOff;
}

} // namespace fw::testsupport

// Every form without an alignment, so that each pairs with a delete of this file; the aligned
// forms stay the library's and pair among themselves.
void* operator new(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
