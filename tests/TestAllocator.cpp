// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestAllocator.h"

#include <cstdlib>
#include <new>

namespace TestAllocator
{
// Each replaced operator ends in allocate or release, which look up the calling thread's own
// Arming record and then hand the work to malloc or free. The record is thread-local, so arming
// needs no lock and its counters see the work of one thread alone.
Arming& onThisThread()
{
    thread_local Arming arming;
    return arming;
}
} // namespace TestAllocator

namespace
{
void* allocate (std::size_t size)
{
    if (auto& arming = TestAllocator::onThisThread(); arming.armed)
    {
        ++arming.heapCalls;
        // The count is compared before it is incremented: with failingAllocation 2, the third call
        // throws and later ones go through. The default of -1 matches no count, since counting
        // starts at 0.
        if (arming.allocations++ == arming.failingAllocation)
            throw std::bad_alloc();
    }

    // malloc (0) may return null, which would pass for exhausted memory here, so an empty request
    // takes one byte.
    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void release (void* memory) noexcept
{
    // Deleting null frees nothing and is not counted.
    if (auto& arming = TestAllocator::onThisThread(); arming.armed && memory != nullptr)
        ++arming.heapCalls;
    std::free (memory);
}
} // namespace

// Every form that pairs with malloc and free is replaced, so that a sanitizer's own forms never see a
// block of ours.
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new (size, nothrow); }
void operator delete (void* memory) noexcept { release (memory); }
void operator delete[] (void* memory) noexcept { release (memory); }
void operator delete (void* memory, std::size_t) noexcept { release (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { release (memory); }
void operator delete (void* memory, const std::nothrow_t&) noexcept { release (memory); }
void operator delete[] (void* memory, const std::nothrow_t&) noexcept { release (memory); }
