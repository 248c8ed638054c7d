#pragma once

#include <cstddef>
#include <functional>

// Work split over the cores inside one step of a run. Callers give each index its own output,
// so the result never depends on how many threads ran or in which order they finished.
namespace fw {

// Threads that ParallelFor may use; 0 (the default) means one per core.
void SetWorkerThreads(int count);
int WorkerThreads();

// Calls work(i) for every i in [0, count) and returns when all calls are done. The first
// exception thrown by a call is rethrown here after the other threads have stopped.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work);

// Calls work(first, last) over bands of [0, rows) that cover it once, in parallel when the rows
// hold enough work to pay for the threads: `costPerRow` in elementary steps (a multiply-add, a
// byte copied). Rows must be independent of one another.
void ParallelRows(int rows, std::size_t costPerRow, const std::function<void(int first, int last)>& work);

} // namespace fw
