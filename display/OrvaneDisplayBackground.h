// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/OrvaneDisplayGeometry.h"

#include <juce_graphics/juce_graphics.h>

// The display's background gradient. It is the same on every paint of one size and pixel scale: drawn
// once into an image of the physical pixels, it is then copied on each paint instead of worked out
// pixel by pixel.
class OrvaneDisplayBackground
{
public:
    void draw (juce::Graphics& g, const OrvaneDisplayGeometry::Frame& frame);

private:
    juce::Image image;
    float scale = 0.0f;
};
