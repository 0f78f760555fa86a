// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneDisplayBackground.h"

#include "style/OrvaneLookAndFeel.h"

namespace
{
const juce::Colour backgroundTop { 0xff101216 };

void fillGradient (juce::Graphics& g, const OrvaneDisplayGeometry::Frame& frame)
{
    g.setGradientFill (juce::ColourGradient (backgroundTop, 0.0f, 0.0f, Palette::background, 0.0f, frame.bottom(), false));
    g.fillAll();
}
} // namespace

// The copy lands on whole physical pixels, where the gradient's opaque colours replace what lay there
// exactly as the gradient fill would have. Held without alpha, they are stored in place, where pixels
// with an alpha channel would each be blended.
void OrvaneDisplayBackground::draw (juce::Graphics& g, const OrvaneDisplayGeometry::Frame& frame)
{
    const float contextScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto size = OrvaneDisplayGeometry::physicalSize (frame, contextScale);

    if (scale != contextScale || image.getBounds().getBottomRight() != size)
    {
        image = juce::Image (juce::Image::RGB, size.x, size.y, true, juce::SoftwareImageType());
        scale = contextScale;
        juce::Graphics cache (image);
        cache.addTransform (juce::AffineTransform::scale (scale));
        fillGradient (cache, frame);
    }

    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}
