#include "core/base/picture_memory.h"

#include <cstdlib>
#include <new>

#include <malloc.h>
#include <sys/mman.h>

namespace fw {

// Both are tuning only: where the C library refuses one, it simply behaves as by default.
void KeepFreedPictureMemory()
{
    // Pictures up to this size come from the heap, whose freed blocks are reused, rather than
    // from a mapping of their own that is unmapped when freed (its largest allowed value).
    (void)mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Free memory at the top of the heap stays until this much of it is free.
    (void)mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

void* memory_detail::AllocateTable(std::size_t bytes)
{
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    void* p = nullptr;
    if (bytes < kHugePage) {
        p = std::malloc(bytes == 0 ? 1 : bytes);
        if (!p)
            throw std::bad_alloc();
        return p;
    }
    if (posix_memalign(&p, kHugePage, bytes) != 0)
        throw std::bad_alloc();
    // A hint: where huge pages are off, the table keeps small ones.
    (void)madvise(p, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
    return p;
}

void memory_detail::FreeTable(void* p) noexcept
{
    // Both kinds come from the C library's heap.
    std::free(p);
}

void ReturnFreedPictureMemory()
{
    (void)malloc_trim(0);
}

} // namespace fw
