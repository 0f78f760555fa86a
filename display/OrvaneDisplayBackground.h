// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/OrvaneDisplayGeometry.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

// The display's background gradient. It is the same on every paint of one size and pixel scale: at a
// whole scale it is drawn once into an image of the physical pixels and then copied on each paint instead
// of worked out pixel by pixel. At other scales each paint fills it, as a copy would not land on whole
// pixels. It is the same for every display of that size and scale too: a background takes the copy last
// drawn by any display when it fits, so that the editors open in a process share its pixels.
class OrvaneDisplayBackground
{
public:
    // The copy is an image of this type, which must outlive the background.
    explicit OrvaneDisplayBackground (const juce::ImageType& typeOfImage) : imageType (typeOfImage) {}

    void draw (juce::Graphics& g, const OrvaneDisplayGeometry::Frame& frame);

private:
    struct Copy
    {
        juce::Image image;
        float scale = 0.0f;
        const juce::ImageType* type = nullptr;

        bool fits (juce::Point<int> size, float scaleWanted, const juce::ImageType& typeWanted) const;
    };

    const juce::ImageType& imageType;
    Copy copy;
    juce::SharedResourcePointer<Copy> latest;
};
