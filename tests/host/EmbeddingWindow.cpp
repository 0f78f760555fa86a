// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmbeddingWindow.h"

#include <X11/Xlib.h>

// Opens a display connection and maps a plain window on it; without a display, construction stops
// early and handle() stays null.
EmbeddingWindow::EmbeddingWindow (int width, int height) : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;

    window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
    XMapWindow (display, window);
    XSync (display, False);
}

EmbeddingWindow::~EmbeddingWindow()
{
    if (display == nullptr)
        return;

    // The window goes first, because destroying it needs the connection still open.
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}
