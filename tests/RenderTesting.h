// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>

// Helpers for tests that paint into an image and look at its pixels.

// The colour of the panel areas the components sit on.
inline const juce::Colour panelBand { 0xff111114 };

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

// Colours match when every channel, alpha included, lies within the tolerance (8-bit blending rounds).
inline testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    if (channelDistance (actual, expected) <= tolerance)
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not "
                                       << expected.toDisplayString (true);
}

inline bool sameImages (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// An image of the given size filled with the base colour, then painted by the function.
template <typename PaintFunction>
juce::Image paintedImage (int width, int height, juce::Colour base, PaintFunction&& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (base);
    paint (g);
    return image;
}

// The smallest rectangle holding every pixel of the area that differs from the background by more
// than the threshold; empty when there is none.
inline juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background,
                                       int threshold)
{
    juce::Rectangle<int> ink;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (channelDistance (image.getPixelAt (x, y), background) > threshold)
                ink = ink.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : ink.getUnion ({ x, y, 1, 1 });

    return ink;
}

// The pixel of the area that differs most from the background: on text, the colour of a fully covered pixel.
inline juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    auto strongest = background;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (channelDistance (image.getPixelAt (x, y), background) > channelDistance (strongest, background))
                strongest = image.getPixelAt (x, y);

    return strongest;
}

// Small text seldom covers a whole pixel: its ink is then a mix of the text colour and the background.
// True when the colour lies on the way from background to ink, at least halfway.
inline testing::AssertionResult isMostlyInk (juce::Colour actual, juce::Colour background, juce::Colour ink,
                                            int tolerance = 3)
{
    const auto span = juce::jmax (1, channelDistance (ink, background));
    const auto share = (float) channelDistance (actual, background) / (float) span;
    const auto mix = background.interpolatedWith (ink, share);

    if (share >= 0.5f && channelDistance (actual, mix) <= tolerance)
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not mostly "
                                       << ink.toDisplayString (true) << " over " << background.toDisplayString (true);
}
