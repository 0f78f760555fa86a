// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/OrvaneDisplayGeometry.h"
#include "display/OrvaneTraceStyle.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The X/Y figure of histories with more values than the plot has pixel columns. Its lines cross the
// whole figure, so a path through them would cost every line's crossings on every pixel row; they are
// drawn instead straight into two coverage masks of the component's physical pixels, glow and line,
// each line walked a pixel at a time along its longer axis, and shown as one image of the strokes'
// colour. The masks and the image are kept from one paint to the next for their storage only.
class OrvaneLissajousRaster
{
public:
    // The masks and the image are of this type, which must outlive the raster. Every pixel the image
    // shows is shaded before it shows, whatever a new image of the type holds.
    explicit OrvaneLissajousRaster (const juce::ImageType& typeOfImages) : imageType (typeOfImages) {}

    // A history given newest first, as left and right values.
    void draw (juce::Graphics& g, const std::vector<float>& left, const std::vector<float>& right, int count,
               const OrvaneDisplayGeometry::Frame& frame, juce::Colour colour, const GlowStroke& stroke);

private:
    const juce::ImageType& imageType;
    juce::Image glowMask, lineMask, figure;
};
