// SPDX-License-Identifier: GPL-3.0-or-later
// On X11, JUCE's own handle on the X libraries, which it loads when it opens its first window, so
// that the module needs no link to them. Other systems ignore it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "editor/WindowViewability.h"

#if JUCE_WINDOWS
 #ifndef WIN32_LEAN_AND_MEAN
  #define WIN32_LEAN_AND_MEAN
 #endif
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

#if JUCE_LINUX || JUCE_BSD
// A connection to the display of its own: a round trip on the connection of JUCE's windows would
// read into its queue the events that arrive meanwhile, and JUCE, which waits for its socket to
// become readable, would leave them there until the next event came. Nothing is selected on this
// one, so it only ever carries the replies asked for.
struct WindowViewability::ServerConnection
{
    ServerConnection() : display (openDisplayOfJuceWindows()) {}

    ~ServerConnection()
    {
        if (display != nullptr)
            juce::X11Symbols::getInstance()->xCloseDisplay (display);
    }

    // One round trip. A window that cannot be asked about, or a display that could not be reached,
    // counts as viewable, so that nothing is ever left undrawn for want of an answer.
    bool isViewable (::Window window) const
    {
        if (display == nullptr)
            return true;

        XWindowAttributes attributes {};
        if (juce::X11Symbols::getInstance()->xGetWindowAttributes (display, window, &attributes) == 0)
            return true;

        return attributes.map_state == IsViewable;
    }

    static ::Display* openDisplayOfJuceWindows()
    {
        auto* const windows = juce::XWindowSystem::getInstance()->getDisplay();
        return windows != nullptr ? juce::X11Symbols::getInstance()->xOpenDisplay (DisplayString (windows)) : nullptr;
    }

    ::Display* const display;
};
#else
struct WindowViewability::ServerConnection
{
};
#endif

WindowViewability::WindowViewability() = default;

WindowViewability::~WindowViewability() = default;

bool WindowViewability::isViewable (const juce::Component& component)
{
    auto* peer = component.getPeer();
    if (peer == nullptr)
        return true;

   #if JUCE_LINUX || JUCE_BSD
    return connection->isViewable ((::Window) peer->getNativeHandle());
   #elif JUCE_WINDOWS
    auto* window = static_cast<HWND> (peer->getNativeHandle());
    return IsWindowVisible (window) && ! IsIconic (GetAncestor (window, GA_ROOT));
   #else
    return true;
   #endif
}
