// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

// Screen updates as the display server sees them: every drawing into any window damages the root
// window, and the damage of one update arrives within a few milliseconds, well apart from the next.
// Counted from a thread and a display connection of its own, from construction on: for the whole
// screen, or for each of some windows apart, each counting the drawing into it alone.
class ScreenUpdates
{
public:
    static constexpr unsigned long updateGapMilliseconds = 5;

    ScreenUpdates();

    // The windows must outlive the counter: the display drops the damage of a window that goes.
    explicit ScreenUpdates (std::vector<unsigned long> windowsToWatch);
    ~ScreenUpdates();

    ScreenUpdates (const ScreenUpdates&) = delete;
    ScreenUpdates& operator= (const ScreenUpdates&) = delete;

    // The whole screen's updates, or the first window's.
    int count() const { return countOf (0); }
    int countOf (std::size_t window) const { return updates[window].load(); }
    // False where there is no display, or it lacks the DAMAGE extension; nothing is counted then.
    bool isListening() const { return listening.load(); }
    clockid_t listenerClock() { return clockOf (listener); }

    static clockid_t clockOf (std::thread& thread);

private:
    void listen();

    std::vector<unsigned long> windows;
    std::vector<std::atomic<int>> updates;
    std::atomic<bool> listening { false };
    std::atomic<bool> started { false };
    std::atomic<bool> stopped { false };
    std::thread listener;
};
