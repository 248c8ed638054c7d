#pragma once

#include <cstddef>

// The global operator new and delete of a test program, replaced: replaced_allocation.cpp
// defines every form in terms of these two, which the program's allocation file (refused or
// counted) defines.
namespace fw::testsupport::replaced {

// Null when the memory is not to be had.
void* Allocate(std::size_t size) noexcept;
void Release(void* p) noexcept;

} // namespace fw::testsupport::replaced
