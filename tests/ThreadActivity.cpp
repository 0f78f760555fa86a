// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThreadActivity.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ThreadActivity
{
namespace
{
constexpr double nanosecondsPerSecond = 1.0e9;

std::filesystem::path taskFolder (int thread)
{
    return std::filesystem::path ("/proc/self/task") / std::to_string (thread);
}

// The first field of schedstat: the nanoseconds the thread has run on a processor.
double cpuSecondsOf (int thread)
{
    std::ifstream schedstat (taskFolder (thread) / "schedstat");
    std::int64_t nanoseconds = 0;
    schedstat >> nanoseconds;
    return (double) nanoseconds / nanosecondsPerSecond;
}

// A thread that waits (sleeps, polls, blocks on a lock) gives up the processor voluntarily, and counts
// one switch each time.
std::int64_t wakeUpsOf (int thread)
{
    std::ifstream status (taskFolder (thread) / "status");
    const std::string field = "voluntary_ctxt_switches:";

    for (std::string line; std::getline (status, line);)
        if (line.rfind (field, 0) == 0)
            return std::stoll (line.substr (field.size()));

    return 0;
}
} // namespace

std::vector<int> threadIds()
{
    std::vector<int> ids;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task", error))
        ids.push_back (std::stoi (entry.path().filename().string()));

    std::sort (ids.begin(), ids.end());
    return ids;
}

std::vector<int> startedBetween (const std::vector<int>& before, const std::vector<int>& after)
{
    std::vector<int> started;
    std::set_difference (after.begin(), after.end(), before.begin(), before.end(), std::back_inserter (started));
    return started;
}

Totals of (const std::vector<int>& threads)
{
    Totals totals;

    for (const auto thread : threads)
    {
        totals.cpuSeconds += cpuSecondsOf (thread);
        totals.wakeUps += wakeUpsOf (thread);
    }

    return totals;
}

Totals operator- (const Totals& later, const Totals& earlier)
{
    return { later.cpuSeconds - earlier.cpuSeconds, later.wakeUps - earlier.wakeUps };
}
} // namespace ThreadActivity
