// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <string>

// The C library's heap, lock, blocking and I/O functions, and the C++ runtime's guard of function-local
// statics, defined again by the test program and exported from it, so that every library in the process,
// the dlopened module included, calls these first. Each forwards to the library's own and, while the
// calling thread is armed, counts the call for that thread alone: other threads go on uncounted.
namespace AuditedCalls
{
enum class Kind
{
    allocation,
    release,
    lock,
    blocking
};

inline constexpr std::size_t numFunctions = 46;

struct Counts
{
    std::array<int, numFunctions> calls {};

    int of (Kind kind) const;

    // The functions called, each with its count, as in "malloc 1, free 1"; empty when there were none.
    std::string list() const;
};

// Counts from zero on this thread until disarm().
void arm();
Counts disarm();

template <typename Work>
Counts during (Work&& work)
{
    arm();
    work();
    return disarm();
}
} // namespace AuditedCalls
