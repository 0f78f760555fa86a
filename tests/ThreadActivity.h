// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// What this process's threads have done, as Linux counts it per thread: for telling what a loaded
// module's own threads cost while nothing happens.
namespace ThreadActivity
{
// The kernel's ids of this process's threads, in ascending order.
std::vector<int> threadIds();

// The ids in after that before lacks: the threads started in between.
std::vector<int> startedBetween (const std::vector<int>& before, const std::vector<int>& after);

struct Totals
{
    double cpuSeconds = 0.0;
    std::int64_t wakeUps = 0; // each time a thread went to sleep and was woken again
};

// The sum over the given threads since they started; a thread that has ended adds nothing.
Totals of (const std::vector<int>& threads);

Totals operator- (const Totals& later, const Totals& earlier);
} // namespace ThreadActivity
