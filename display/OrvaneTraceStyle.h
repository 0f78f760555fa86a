// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

// A faint wide stroke under a bright narrow one gives a trace its glow.
struct GlowStroke
{
    float glowAlpha, glowWidth, lineAlpha, lineWidth;
};

// How one channel's trace is drawn: its colour, the opacity at the top of the fill under it, and its
// stroke.
struct TraceStyle
{
    juce::Colour colour;
    float fillAlpha;
    GlowStroke stroke;
};
