// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdint>

// JUCE's own message-loop step on Linux, which its plug-in wrappers also call from outside. The
// public loop, MessageManager::runDispatchLoopUntil, exists only where modal loops are permitted,
// and the plug-in these tests exercise permits none. JUCE 7.0.6 moved the step into juce::detail.
namespace juce
{
#if JUCE_VERSION >= 0x070006
namespace detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace detail
using detail::dispatchNextMessageOnSystemQueue;
#else
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
#endif
} // namespace juce

namespace
{
// The connection stays open for the life of the process: a virtual display forgets every atom when
// its last client disconnects.
::Display* testConnection()
{
    static ::Display* const display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

namespace TestEnvironment
{
void createWindowManagerAtoms()
{
    auto* const display = testConnection();

    if (display == nullptr)
        return;

    const char* const names[] { "WM_PROTOCOLS",
                                "WM_TAKE_FOCUS",
                                "WM_DELETE_WINDOW",
                                "WM_CHANGE_STATE",
                                "WM_STATE",
                                "_NET_WM_PING",
                                "_NET_WM_WINDOW_TYPE",
                                "_NET_WM_WINDOW_TYPE_NORMAL",
                                "_NET_WM_WINDOW_TYPE_COMBO",
                                "_NET_WM_STATE",
                                "_NET_WM_STATE_HIDDEN",
                                "_NET_WM_STATE_SKIP_TASKBAR",
                                "_NET_WM_STATE_ABOVE",
                                "_NET_WM_ALLOWED_ACTIONS",
                                "_NET_WM_ACTION_CLOSE",
                                "_NET_WM_ACTION_MINIMIZE",
                                "_MOTIF_WM_HINTS" };

    for (const auto* name : names)
        XInternAtom (display, name, False);

    XSync (display, False);
}

void setWindowMapped (void* nativeWindow, bool mapped)
{
    auto* const display = testConnection();

    if (display == nullptr)
        return;

    const auto window = (::Window) reinterpret_cast<std::uintptr_t> (nativeWindow);
    mapped ? XMapWindow (display, window) : XUnmapWindow (display, window);
    XSync (display, False);
}

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
} // namespace TestEnvironment
