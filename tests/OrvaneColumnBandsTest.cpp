// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneColumnBands.h"
#include "RenderTesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int width = 560;
constexpr int height = 400;
const OrvaneDisplayGeometry::Frame frame { width, height, OrvaneDisplayGeometry::plotWidth (width) };
constexpr int values = 5200; // ten to a pixel column
constexpr int peakIndex = 2600;
const TraceStyle leftStyle { juce::Colour (0xffff0000), 0.5f, { 0.2f, 2.6f, 1.0f, 1.2f } };
const TraceStyle rightStyle { juce::Colour (0xff00ff00), 0.5f, { 0.2f, 2.6f, 1.0f, 1.2f } };

// Heights from the top: a value v sits at the centre of the pixel row (1 - v) x height, where the line's
// 1.2 pixels cover the row whole.
float heightOf (float value)
{
    return (1.0f - value) * static_cast<float> (height) + 0.5f;
}

int rowOf (float value)
{
    return static_cast<int> (heightOf (value));
}

juce::Image drawn (bool showFill, int scale = 1)
{
    std::vector<float> left (values, 0.7f), right (values, 0.3f);
    left[static_cast<size_t> (values - 1 - peakIndex)] = 0.9f; // newest first
    OrvaneColumnBands bands;

    return paintedImage (width * scale, height * scale, juce::Colours::black, [&] (juce::Graphics& g) {
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (scale)));
        bands.draw (g, left, right, values, frame, showFill, leftStyle, rightStyle, [] (float v) { return v; }, heightOf);
    });
}

int columnOf (int index)
{
    return OrvaneDisplayGeometry::plotLeft + index * frame.plotWidthPixels / (values - 1);
}
} // namespace

TEST (OrvaneColumnBands, APeakOfOneValueReachesItsColumnOnlyAndEachChannelHasItsStyle)
{
    const auto image = drawn (false);
    const int peakColumn = columnOf (peakIndex);
    const int peakRow = rowOf (0.9f);

    EXPECT_EQ (image.getPixelAt (peakColumn, peakRow), leftStyle.colour);
    EXPECT_EQ (image.getPixelAt (peakColumn + 3, peakRow), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (peakColumn - 3, peakRow), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (columnOf (100), rowOf (0.7f)), leftStyle.colour);
    EXPECT_EQ (image.getPixelAt (columnOf (100), rowOf (0.3f)), rightStyle.colour);

    // Nothing left of the plot, where the dB labels go.
    EXPECT_EQ (image.getPixelAt (OrvaneDisplayGeometry::plotLeft - 1, rowOf (0.3f)), juce::Colours::black);
}

TEST (OrvaneColumnBands, TheFillUnderEachTraceFollowsTheSwitchAndFadesDownwards)
{
    const int x = columnOf (100);
    const int underLeft = rowOf (0.7f) + 4, underBoth = rowOf (0.3f) + 4;

    const auto unfilled = drawn (false);
    EXPECT_EQ (unfilled.getPixelAt (x, underLeft), juce::Colours::black);
    EXPECT_EQ (unfilled.getPixelAt (x, underBoth), juce::Colours::black);

    const auto filled = drawn (true);
    EXPECT_GT (filled.getPixelAt (x, underLeft).getRed(), 0);
    EXPECT_EQ (filled.getPixelAt (x, underLeft).getGreen(), 0) << "the right trace's fill reaches above its line";
    EXPECT_GT (filled.getPixelAt (x, underBoth).getRed(), 0);
    EXPECT_GT (filled.getPixelAt (x, underBoth).getGreen(), 0);
    EXPECT_LT (filled.getPixelAt (x, height - 8).getGreen(), filled.getPixelAt (x, underBoth).getGreen());
    EXPECT_LT (filled.getPixelAt (x, underBoth).getRed(), filled.getPixelAt (x, underLeft).getRed());
}

// At twice the pixels a column is one of the screen's: a peak of one value among five to a screen column
// is one screen pixel wide, where a column of the component would make it two.
TEST (OrvaneColumnBands, AtTwiceThePixelsEachScreenColumnIsABand)
{
    const auto image = drawn (false, 2);
    const int peakRow = 2 * rowOf (0.9f) + 1;
    int covered = 0;

    for (int x = 0; x < image.getWidth(); ++x)
        covered += image.getPixelAt (x, peakRow) == leftStyle.colour ? 1 : 0;

    EXPECT_EQ (covered, 1);
    EXPECT_EQ (image.getPixelAt (2 * columnOf (100), 2 * rowOf (0.3f)), rightStyle.colour);
}
