// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenUpdates.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <pthread.h>

#include <cstdio>

namespace
{
constexpr int stopCheckMilliseconds = 100;
}

// The listener has its damage registered before the constructor returns, so that nothing drawn after
// construction goes uncounted.
ScreenUpdates::ScreenUpdates() : listener ([this] { listen(); })
{
    while (! started.load())
        std::this_thread::yield();
}

ScreenUpdates::~ScreenUpdates()
{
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

    const auto damage = XDamageCreate (display, DefaultRootWindow (display), XDamageReportRawRectangles);
    XSync (display, False);
    listening = true;
    started = true;
    pollfd connection { ConnectionNumber (display), POLLIN, 0 };
    Time last = 0;

    while (! stopped)
    {
        poll (&connection, 1, stopCheckMilliseconds);
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type != eventBase + XDamageNotify)
                continue;
            const auto time = reinterpret_cast<XDamageNotifyEvent*> (&event)->timestamp;
            if (last == 0 || time - last >= updateGapMilliseconds)
                ++updates;
            last = time;
        }
    }

    XDamageDestroy (display, damage);
    XCloseDisplay (display);
}
