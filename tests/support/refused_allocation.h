#pragma once

#include <cstddef>

// Memory that runs out on cue. A test program that links refused_allocation.cpp has its global
// operator new replaced: once armed, the next single allocation of more than `bytes` is refused
// as the system refuses one it cannot serve (std::bad_alloc, or null for the nothrow forms),
// and every allocation after it succeeds again. Safe to arm from any thread.
namespace fw::testsupport {

void RefuseNextAllocationOver(std::size_t bytes);
// Memory that stays out: every allocation of more than `bytes` is refused until
// StopRefusingAllocations.
void RefuseAllocationsOver(std::size_t bytes);
// Whether the armed refusal has happened since it was armed.
bool AllocationRefused();
// Disarms a refusal that has not happened, and ends RefuseAllocationsOver.
void StopRefusingAllocations();

} // namespace fw::testsupport
