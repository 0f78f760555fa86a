// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether anyone can see the window a component is drawn in. A host may hide a plug-in's window
// without telling the plug-in: it unmaps one of the windows the editor is embedded in, or the user
// minimises the host's window, and JUCE still reports the editor as showing. The operating system
// knows: on X11 a window is viewable only while it and all its ancestors are mapped (a minimised
// top-level window is unmapped), on Windows while it and all its parents are visible and its
// top-level window is not minimised. Elsewhere every window counts as viewable.
class WindowViewability
{
public:
    WindowViewability();
    ~WindowViewability();

    // A component on no desktop window, such as one painted into an image, counts as viewable.
    bool isViewable (const juce::Component& component);

private:
    // The X11 display's, one for every editor of the process; other systems answer without one.
    struct ServerConnection;
    juce::SharedResourcePointer<ServerConnection> connection;

    JUCE_DECLARE_NON_COPYABLE (WindowViewability)
};
