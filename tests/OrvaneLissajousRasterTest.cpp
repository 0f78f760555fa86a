// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneLissajousRaster.h"
#include "RenderTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int width = 560;
constexpr int height = 418;
const OrvaneDisplayGeometry::Frame frame { width, height, OrvaneDisplayGeometry::plotWidth (width) };
constexpr GlowStroke stroke { 0.2f, 3.0f, 0.95f, 1.35f };
constexpr int values = 5;
const juce::SoftwareImageType softwareImages;

// A figure along one axis through the centre, in four lines of 44 pixels: left values sweep from -0.5
// to 0.5 with right at 0 (a horizontal line), or the other way round (a vertical one). The line lies
// along a pixel boundary, half of it in each neighbouring row or column.
void sweep (std::vector<float>& moving, std::vector<float>& still)
{
    moving.resize (values);
    still.assign (values, 0.0f);
    for (int i = 0; i < values; ++i)
        moving[static_cast<size_t> (i)] = -0.5f + static_cast<float> (i) / static_cast<float> (values - 1);
}

juce::Image drawn (OrvaneLissajousRaster& raster, const std::vector<float>& left, const std::vector<float>& right,
                   juce::Colour colour)
{
    return paintedImage (width, height, juce::Colours::black, [&] (juce::Graphics& g) {
        raster.draw (g, left, right, values, frame, colour, stroke);
    });
}
} // namespace

TEST (OrvaneLissajousRaster, DrawsTheLineInTheColourGivenAndNothingBeyondTheStrokesReach)
{
    std::vector<float> left, right;
    sweep (left, right);
    const auto centre = juce::Point<int> (width / 2, height / 2);
    const int halfLength = juce::roundToInt (OrvaneDisplayGeometry::lissajousRadius (width, height) * 0.5f);

    for (const auto colour : { juce::Colour (0xffff0000), juce::Colour (0xff00ff00) })
    {
        OrvaneLissajousRaster raster { softwareImages };
        const auto image = drawn (raster, left, right, colour);

        // Beside the boundary the glow covers the whole pixel and the 1.35-pixel line 0.675 of it: together
        // all but (1 - 0.2) x (1 - 0.95 x 0.675) of it, in the colour given.
        const auto onTheLine = juce::Colours::black.interpolatedWith (colour, 1.0f - 0.8f * (1.0f - 0.95f * 0.675f));
        EXPECT_TRUE (coloursMatch (image.getPixelAt (centre.x, centre.y), onTheLine, 3));
        EXPECT_TRUE (coloursMatch (image.getPixelAt (centre.x, centre.y - 1), onTheLine, 3));
        EXPECT_TRUE (coloursMatch (image.getPixelAt (centre.x - halfLength + 4, centre.y), onTheLine, 3));

        // The glow reaches 1.5 pixels to either side; the butt ends stop at the line's ends.
        EXPECT_EQ (image.getPixelAt (centre.x, centre.y - 3), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (centre.x, centre.y + 3), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (centre.x + halfLength + 2, centre.y), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (centre.x - halfLength - 2, centre.y), juce::Colours::black);
    }
}

TEST (OrvaneLissajousRaster, AFigureLeavesNothingInTheNextOnesPaint)
{
    std::vector<float> left, right;
    OrvaneLissajousRaster raster { softwareImages };
    const auto colour = juce::Colour (0xff378add);

    sweep (left, right);
    const auto horizontal = drawn (raster, left, right, colour);
    const auto vertical = drawn (raster, right, left, colour);

    const int x = width / 2 + 40, y = height / 2;
    EXPECT_NE (horizontal.getPixelAt (x, y), juce::Colours::black);
    EXPECT_EQ (vertical.getPixelAt (x, y), juce::Colours::black) << "the horizontal line's coverage stayed in the masks";
    EXPECT_NE (vertical.getPixelAt (width / 2, y - 40), juce::Colours::black);
}
