// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/OrvaneDisplayGeometry.h"

#include <juce_graphics/juce_graphics.h>

// The display's background gradient. It is the same on every paint of one size and pixel scale: at a
// whole scale it is drawn once into an image of the physical pixels and then copied on each paint instead
// of worked out pixel by pixel. At other scales each paint fills it, as a copy would not land on whole
// pixels.
class OrvaneDisplayBackground
{
public:
    // The copy is an image of this type, which must outlive the background.
    explicit OrvaneDisplayBackground (const juce::ImageType& typeOfImage) : imageType (typeOfImage) {}

    void draw (juce::Graphics& g, const OrvaneDisplayGeometry::Frame& frame);

private:
    const juce::ImageType& imageType;
    juce::Image image;
    float scale = 0.0f;
};
