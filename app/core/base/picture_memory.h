#pragma once

#include <cstddef>
#include <vector>

namespace fw {

// A run makes and lets go of thousands of large pictures. By default the C library hands each
// freed one back to the system, and the next one then costs a page fault for every 4 KB of it
// (a tenth of a long Best Quality run). Freed memory is rather kept for the next picture while
// a run goes on, and handed back once it is over.

// Once, before the first run.
void KeepFreedPictureMemory();
// After a run: the memory kept goes back to the system.
void ReturnFreedPictureMemory();

namespace memory_detail {
// At least `bytes`, aligned for huge pages and asked to use them when that large.
void* AllocateTable(std::size_t bytes);
void FreeTable(void* p) noexcept;
} // namespace memory_detail

// For a large table read at random (the colour counts of a strip): it asks for huge pages, since
// with 4 KB ones a lookup in a table of megabytes also waits for the page tables.
template <typename T>
struct TableAllocator {
    using value_type = T;
    TableAllocator() = default;
    template <typename U>
    TableAllocator(const TableAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(memory_detail::AllocateTable(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { memory_detail::FreeTable(p); }
    template <typename U>
    friend bool operator==(const TableAllocator&, const TableAllocator<U>&)
    {
        return true;
    }
};

template <typename T>
using LookupTable = std::vector<T, TableAllocator<T>>;

} // namespace fw
