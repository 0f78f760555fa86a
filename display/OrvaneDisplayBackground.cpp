// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneDisplayBackground.h"

#include "style/OrvaneLookAndFeel.h"

#include <cmath>

namespace
{
const juce::Colour backgroundTop { 0xff101216 };

void fillGradient (juce::Graphics& g, const OrvaneDisplayGeometry::Frame& frame)
{
    g.setGradientFill (juce::ColourGradient (backgroundTop, 0.0f, 0.0f, Palette::background, 0.0f, frame.bottom(), false));
    g.fillAll();
}

// At a whole pixel scale every whole pixel of the component is a whole block of physical pixels. At a
// scale such as 1.25 its edges, and its origin on the screen, may fall between physical pixels: an image
// of its physical pixels is then resampled when drawn, its edges blended with what lies outside it.
bool pixelsAreWholeBlocks (float scale)
{
    const float wholePart = std::floor (scale);
    return wholePart >= 1.0f && ! (scale > wholePart);
}
} // namespace

// The copy lands on whole physical pixels, where the gradient's opaque colours replace what lay there
// exactly as the gradient fill would have. Held without alpha, they are stored in place, where pixels
// with an alpha channel would each be blended.
void OrvaneDisplayBackground::draw (juce::Graphics& g, const OrvaneDisplayGeometry::Frame& frame)
{
    const float contextScale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! pixelsAreWholeBlocks (contextScale))
    {
        fillGradient (g, frame);
        return;
    }

    const auto size = OrvaneDisplayGeometry::physicalSize (frame, contextScale);

    if (! copy.fits (size, contextScale, imageType))
    {
        if (! latest->fits (size, contextScale, imageType))
        {
            Copy drawn { juce::Image (juce::Image::RGB, size.x, size.y, true, imageType), contextScale, &imageType };
            juce::Graphics cache (drawn.image);
            cache.addTransform (juce::AffineTransform::scale (contextScale));
            fillGradient (cache, frame);
            *latest = drawn;
        }

        copy = *latest;
    }

    g.drawImageTransformed (copy.image, juce::AffineTransform::scale (1.0f / copy.scale));
}

bool OrvaneDisplayBackground::Copy::fits (juce::Point<int> size, float scaleWanted, const juce::ImageType& typeWanted) const
{
    return scale == scaleWanted && type == &typeWanted && image.getBounds().getBottomRight() == size;
}
