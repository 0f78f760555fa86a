// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>

// The test binary replaces the global operator new and delete. On a thread that has armed it, it counts
// their calls, or makes one operator new throw std::bad_alloc; every other thread allocates as usual.
// Memory taken with malloc, as JUCE's MemoryBlock and HeapBlock and expat take theirs, is neither counted
// nor failed: the host tests' audit of the audio thread counts malloc and its kin.
namespace TestAllocator
{
struct Arming
{
    bool armed = false;
    int heapCalls = 0;   // calls of operator new and delete
    int allocations = 0; // calls of operator new
    int failingAllocation = -1; // the index of the operator new that throws std::bad_alloc, or -1
};

Arming& onThisThread();

// The calls of operator new and delete the work makes on this thread.
template <typename Work>
int heapCallsDuring (Work&& work)
{
    auto& arming = onThisThread();
    arming = { true };
    std::forward<Work> (work)();
    arming.armed = false;
    return arming.heapCalls;
}

// Runs the work with its operator new number `index` (from 0) on this thread throwing std::bad_alloc;
// false when the work called operator new fewer times than that, so that none failed.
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
