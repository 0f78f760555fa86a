// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenUpdates.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace
{
// The longest the listener sleeps before it looks at stopped again, so destruction can take about
// this long on an idle screen.
constexpr int stopCheckMilliseconds = 100;
}

// The listener has its damage registered before the constructor returns, so that nothing drawn after
// construction goes uncounted.
ScreenUpdates::ScreenUpdates() : ScreenUpdates (std::vector<unsigned long> {})
{
}

// No window to watch stands for the root window, which every drawing damages.
ScreenUpdates::ScreenUpdates (std::vector<unsigned long> windowsToWatch)
    : windows (std::move (windowsToWatch)), updates (std::max<std::size_t> (windows.size(), 1))
{
    listener = std::thread ([this] { listen(); });
    // Waits for started, not listening: listen() sets started on its failure path too, so a
    // missing display ends this wait instead of hanging the constructor.
    while (! started.load())
        std::this_thread::yield();
}

ScreenUpdates::~ScreenUpdates()
{
    // Set before the join, or the loop in listen() would not end.
    stopped = true;
    listener.join();
}

clockid_t ScreenUpdates::clockOf (std::thread& thread)
{
    clockid_t clock {};
    pthread_getcpuclockid (thread.native_handle(), &clock);
    return clock;
}

void ScreenUpdates::listen()
{
    auto* display = XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0;
    if (display == nullptr || ! XDamageQueryExtension (display, &eventBase, &errorBase))
    {
        std::fprintf (stderr, "no display with the DAMAGE extension\n");
        if (display != nullptr)
            XCloseDisplay (display);
        started = true;
        return;
    }

    if (windows.empty())
        windows.push_back (DefaultRootWindow (display));

    std::vector<Damage> damages;
    for (const auto window : windows)
        damages.push_back (XDamageCreate (display, window, XDamageReportRawRectangles));
    // XSync returns after the server has handled the XDamageCreate requests; started is set after
    // it, which is what lets the constructor's promise hold.
    XSync (display, False);
    listening = true;
    started = true;
    pollfd connection { ConnectionNumber (display), POLLIN, 0 };
    std::vector<Time> last (windows.size(), 0);

    while (! stopped)
    {
        poll (&connection, 1, stopCheckMilliseconds);
        // Drains the whole queue, since events Xlib has already read from the socket would not
        // wake the next poll.
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type != eventBase + XDamageNotify)
                continue;
            const auto& damaged = *reinterpret_cast<XDamageNotifyEvent*> (&event);
            const auto window = (std::size_t) (std::find (windows.begin(), windows.end(), damaged.drawable) - windows.begin());
            if (window == windows.size())
                continue;
            // The gap is measured from the previous event, not from the first of the update:
            // stamps 1000, 1003, 1007 and 1012 give gaps of 3, 4 and 5, so the count is 2.
            if (last[window] == 0 || damaged.timestamp - last[window] >= updateGapMilliseconds)
                ++updates[window];
            last[window] = damaged.timestamp;
        }
    }

    for (const auto damage : damages)
        XDamageDestroy (display, damage);
    XCloseDisplay (display);
}
