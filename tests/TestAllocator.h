// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>

// The test binary replaces the global allocator (operator new and delete). It counts heap calls, or
// makes one allocation fail, only on a thread that has armed it, so every other test allocates as usual.
namespace TestAllocator
{
struct Arming
{
    bool armed = false;
    int heapCalls = 0;   // allocations and frees
    int allocations = 0;
    int failingAllocation = -1; // the index of the allocation that throws std::bad_alloc, or -1
};

Arming& onThisThread();

// The allocations and frees the work makes on this thread.
template <typename Work>
int heapCallsDuring (Work&& work)
{
    auto& arming = onThisThread();
    arming = { true };
    std::forward<Work> (work)();
    arming.armed = false;
    return arming.heapCalls;
}

// Runs the work with its allocation number `index` (from 0) on this thread throwing std::bad_alloc;
// false when the work made fewer allocations than that, so that none failed.
template <typename Work>
bool failingAllocation (int index, Work&& work)
{
    auto& arming = onThisThread();
    arming = { true, 0, 0, index };
    std::forward<Work> (work)();
    const bool reached = arming.allocations > index;
    arming = {};
    return reached;
}
} // namespace TestAllocator
