// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Xlib is left to the source: its macros (None, Bool) break the headers of tests that include this one.
struct _XDisplay;

// A window of the host's own, on a connection of its own, that a plug-in's editor is embedded in.
class EmbeddingWindow
{
public:
    EmbeddingWindow (int width, int height);
    ~EmbeddingWindow();

    EmbeddingWindow (const EmbeddingWindow&) = delete;
    EmbeddingWindow& operator= (const EmbeddingWindow&) = delete;

    bool isOpen() const { return display != nullptr; }
    // As a VST3 view takes it for kPlatformTypeX11EmbedWindowID.
    void* handle() const { return reinterpret_cast<void*> (window); }

private:
    _XDisplay* display;
    unsigned long window = 0; // an X Window id
};
