#pragma once

#include <cstddef>

// Memory counted as it is held. A test program that links counted_allocation.cpp has its global
// operator new and delete replaced by ones that count the bytes live at every moment, so that a
// test can tell how much a step held at most (in bytes, not in time).
namespace fw::testsupport {

std::size_t LiveBytes();
// The most bytes live at once since the last ResetPeakBytes (or the start).
std::size_t PeakBytes();
void ResetPeakBytes();

} // namespace fw::testsupport
