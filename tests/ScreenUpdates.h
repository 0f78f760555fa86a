// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <ctime>
#include <thread>

// Screen updates as the display server sees them: every drawing into any window damages the root
// window, and the damage of one update arrives within a few milliseconds, well apart from the next.
// Counted from a thread and a display connection of its own, from construction on.
class ScreenUpdates
{
public:
    static constexpr unsigned long updateGapMilliseconds = 5;

    ScreenUpdates();
    ~ScreenUpdates();

    ScreenUpdates (const ScreenUpdates&) = delete;
    ScreenUpdates& operator= (const ScreenUpdates&) = delete;

    int count() const { return updates.load(); }
    // False where there is no display, or it lacks the DAMAGE extension; nothing is counted then.
    bool isListening() const { return listening.load(); }
    clockid_t listenerClock() { return clockOf (listener); }

    static clockid_t clockOf (std::thread& thread);

private:
    void listen();

    std::atomic<int> updates { 0 };
    std::atomic<bool> listening { false };
    std::atomic<bool> started { false };
    std::atomic<bool> stopped { false };
    std::thread listener;
};
