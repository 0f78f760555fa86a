// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneWaveformDisplay.h"
#include "EngineTestSupport.h"
#include "RenderTesting.h"
#include "style/OrvaneLookAndFeel.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace geometry = OrvaneDisplayGeometry;

namespace
{
constexpr float layoutHeight = 418.0f;
// The 560 pixel wide display less the 40 pixel margin on its left.
constexpr int layoutPlotWidth = 520;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Records the indices in the order in which they are visited, so that a test can check the first,
// the last and the number of them.
std::vector<int> visitedIndices (int count, int plotWidthPixels)
{
    std::vector<int> indices;
    geometry::forEachVisitedIndex (count, plotWidthPixels, [&] (int index) { indices.push_back (index); });
    return indices;
}
} // namespace

TEST (OrvaneDisplayGeometry, TimeSpanFollowsWindowOverZoomWithinItsLimits)
{
    // The span is the window divided by the zoom, held between 0.05 and 300 seconds. 2 / 4 gives
    // 0.5, and 0.01 / 4 = 0.0025 is raised to 0.05. A zoom of 0 gives the upper limit.
    struct Case { float windowSec, zoom, seconds; };
    const Case cases[] = {
        { 2.0f, 1.0f, 2.0f },
        { 2.0f, 4.0f, 0.5f },
        { 0.5f, 4.0f, 0.125f },
        { 30.0f, 0.1f, 300.0f },
        { 30.0f, 0.0f, 300.0f },
        { 0.01f, 4.0f, 0.05f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (geometry::timeSpanSeconds (c.windowSec, c.zoom), c.seconds) << c.windowSec << " / " << c.zoom;
}

TEST (OrvaneDisplayGeometry, RequestCountIsOneValuePerBlockPlusTwoUpToTheCap)
{
    // The count is the number of blocks in the span, rounded up, plus two: 2 s x 48000 / 512 =
    // 187.5 becomes 188, then 190. It stops at 16384, which is also the answer for a block size of
    // 0 or a rate that is not a number. A rate of 0 leaves just the two.
    struct Case { double sampleRate; int blockSize; float windowSec, zoom; int count; };
    const Case cases[] = {
        { 48000.0, 512, 2.0f, 1.0f, 190 },
        { 48000.0, 480, 1.0f, 1.0f, 102 },
        { 48000.0, 16, 30.0f, 0.1f, 16384 },
        { 44100.0, 0, 2.0f, 1.0f, 16384 },
        { 0.0, 512, 2.0f, 1.0f, 2 },
        { std::numeric_limits<double>::quiet_NaN(), 512, 2.0f, 1.0f, 16384 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (geometry::requestCount (c.sampleRate, c.blockSize, c.windowSec, c.zoom), c.count)
            << c.sampleRate << " Hz, " << c.blockSize << " samples";
}

TEST (OrvaneDisplayGeometry, DecimationKeepsAboutTwoPointsPerPixelAndTheNewestValue)
{
    // The step is the count divided by twice the plot's width, rounded down and at least 1: 16384
    // / 1040 gives 15. The last index is visited even when it is no multiple of the step, and once
    // only when it is: 10 values at step 5 visit 0, 5 and 9, while 9 values at step 4 visit 0, 4
    // and 8.
    struct Case { int count, plotWidthPixels, step, visited, last; };
    const Case cases[] = {
        { 16384, layoutPlotWidth, 15, 1094, 16383 },
        { 190, layoutPlotWidth, 1, 190, 189 },
        { 2, layoutPlotWidth, 1, 2, 1 },
        { 2, 1, 1, 2, 1 },
        { 9, 1, 4, 3, 8 },
        { 10, 1, 5, 3, 9 },
    };

    for (const auto& c : cases)
    {
        const auto indices = visitedIndices (c.count, c.plotWidthPixels);
        EXPECT_EQ (geometry::decimationStep (c.count, c.plotWidthPixels), c.step) << c.count;
        EXPECT_EQ (static_cast<int> (indices.size()), c.visited) << c.count;
        EXPECT_EQ (geometry::visitedIndexCount (c.count, c.plotWidthPixels), c.visited) << c.count;
        EXPECT_EQ (indices.front(), 0) << c.count;
        EXPECT_EQ (indices.back(), c.last) << c.count;
    }

    // The last multiple of 15 in range is 1092 x 15 = 16380; the newest value, 16383, follows it
    // as one extra visit.
    EXPECT_EQ (visitedIndices (16384, layoutPlotWidth)[1092], 16380);
    // Kept out of the loop above, which reads the first and last index and so needs at least one.
    EXPECT_TRUE (visitedIndices (0, layoutPlotWidth).empty());
    EXPECT_EQ (geometry::visitedIndexCount (0, layoutPlotWidth), 0);
}

TEST (OrvaneDisplayGeometry, TraceRunsFromThePlotsLeftEdgeToTheRightEdge)
{
    // The position is 40 + index x plot width / (count - 1): index 8191 of 16383 gives 40 + 520 /
    // 2 = 300. A display no wider than the margin still gets a plot one pixel wide, hence 41, and
    // a single value sits at the left edge instead of dividing by zero.
    struct Case { int componentWidth, index, count; float x; };
    const Case cases[] = {
        { 560, 0, 2, 40.0f },
        { 560, 1, 2, 560.0f },
        { 560, 189, 190, 560.0f },
        { 560, 8191, 16383, 300.0f },
        { 40, 0, 2, 40.0f },
        { 40, 1, 2, 41.0f },
        { 10, 1, 2, 41.0f },
        { 560, 0, 1, 40.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (geometry::traceX (c.index, c.count, geometry::plotWidth (c.componentWidth)), c.x)
            << c.componentWidth << " wide, " << c.index << " of " << c.count;
}

TEST (OrvaneDisplayGeometry, WaveValuesMapToHeightClippedAtFullScale)
{
    // The height is (1 - sample) x 209, so 0.5 gives 104.5. Finite values beyond full scale stop
    // at an edge, while infinite ones and those that are not numbers go to the middle line like
    // silence.
    struct Case { float sample, y; };
    const Case cases[] = {
        { 1.5f, 0.0f },     { 1.0f, 0.0f },    { 0.5f, 104.5f },   { 0.0f, 209.0f },
        { -1.0f, 418.0f },  { -1.5f, 418.0f }, { notANumber, 209.0f },    { infinity, 209.0f },
        { -infinity, 209.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (geometry::waveY (c.sample, layoutHeight), c.y) << c.sample;
}

TEST (OrvaneDisplayGeometry, LevelsBecomeDecibelsWithSilenceAtMinus120)
{
    // The sign is ignored: 0.5 and -0.5 both give 20 x log10 (0.5) = -6.0206. 1.0e-9 would be -180
    // dB and is held at -120, and input that is not finite counts as silence.
    struct Case { float linear, db; };
    const Case cases[] = {
        { 1.0f, 0.0f },     { 0.5f, -6.0206f }, { -0.5f, -6.0206f }, { 0.0f, -120.0f },
        { 1.0e-9f, -120.0f }, { notANumber, -120.0f }, { infinity, -120.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (geometry::levelDb (c.linear), c.db, 1.0e-3f) << c.linear;
}

TEST (OrvaneDisplayGeometry, DefaultRangePlacesGridLinesAndLabelBoxes)
{
    // One decibel takes 418 / 66 pixels, so -36 dB lies at 42 x 418 / 66 = 266. A label box is 14
    // high and starts 7 above its line, here at 259, but is kept inside the display: 404 at the
    // bottom and 0 at the top.
    struct Row { float db, y; int labelTop; };
    const Row rows[] = {
        { -60.0f, 418.0f, 404 }, { -36.0f, 266.0f, 259 }, { -18.0f, 152.0f, 145 }, { -12.0f, 114.0f, 107 },
        { -6.0f, 76.0f, 69 },    { 0.0f, 38.0f, 31 },     { 6.0f, 0.0f, 0 },
    };

    for (const auto& row : rows)
    {
        const float y = geometry::dbToY (row.db, -60.0f, 6.0f, layoutHeight);
        EXPECT_NEAR (y, row.y, 1.0e-3f) << row.db;
        EXPECT_EQ (geometry::marginLabelTop (y, layoutHeight), row.labelTop) << row.db;
    }

    // Levels outside the range are held at the nearest edge rather than placed beyond it.
    EXPECT_FLOAT_EQ (geometry::dbToY (-120.0f, -60.0f, 6.0f, layoutHeight), layoutHeight);
    EXPECT_FLOAT_EQ (geometry::dbToY (12.0f, -60.0f, 6.0f, layoutHeight), 0.0f);
}

TEST (OrvaneDisplayGeometry, GridRowsOutsideTheRangeAreSkipped)
{
    const float rowLevels[] = { -60.0f, -36.0f, -18.0f, -12.0f, -6.0f, 0.0f, 6.0f };
    // Both ends of the range count as inside: a floor of -60 keeps the -60 row, a floor of -40
    // drops it, and a ceiling of 0 drops only the +6 row.
    struct Case { float floorDb, ceilDb; std::vector<float> visible; };
    const Case cases[] = {
        { -60.0f, 6.0f, { -60.0f, -36.0f, -18.0f, -12.0f, -6.0f, 0.0f, 6.0f } },
        { -40.0f, 6.0f, { -36.0f, -18.0f, -12.0f, -6.0f, 0.0f, 6.0f } },
        { -20.0f, 6.0f, { -18.0f, -12.0f, -6.0f, 0.0f, 6.0f } },
        { -60.0f, 0.0f, { -60.0f, -36.0f, -18.0f, -12.0f, -6.0f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        std::vector<float> visible;
        for (const float level : rowLevels)
            if (geometry::gridRowVisible (level, c.floorDb, c.ceilDb))
                visible.push_back (level);

        EXPECT_EQ (visible, c.visible) << c.floorDb << " to " << c.ceilDb;
    }

    // With the ceiling at 0 dB that row is the top edge itself, and its label has to start at 0
    // rather than 7 above it.
    const float zeroY = geometry::dbToY (0.0f, -60.0f, 0.0f, layoutHeight);
    EXPECT_FLOAT_EQ (zeroY, 0.0f);
    EXPECT_EQ (geometry::marginLabelTop (zeroY, layoutHeight), 0);
}

TEST (OrvaneDisplayGeometry, HeadroomLineAndLabelBoxesStayInside)
{
    // The label box starts 30 above the line, as 152 - 30 = 122, and stops at the top edge. A
    // headroom level below the floor, such as -24 with a floor of -20, is drawn on the bottom
    // edge.
    struct Case { float headroomDb, floorDb, ceilDb, y; int labelTop; };
    const Case cases[] = {
        { -18.0f, -60.0f, 6.0f, 152.0f, 122 },
        { 0.0f, -60.0f, 0.0f, 0.0f, 0 },
        { -24.0f, -20.0f, 6.0f, 418.0f, 388 },
    };

    for (const auto& c : cases)
    {
        const float y = geometry::dbToY (c.headroomDb, c.floorDb, c.ceilDb, layoutHeight);
        EXPECT_NEAR (y, c.y, 1.0e-3f) << c.headroomDb;
        EXPECT_EQ (geometry::headroomLabelTop (y, layoutHeight), c.labelTop) << c.headroomDb;
    }

    // These displays are lower than the room a label needs: 10 - 30 and 5 - 7 are both negative,
    // and the result must still be 0.
    EXPECT_EQ (geometry::headroomLabelTop (10.0f, 20.0f), 0);
    EXPECT_EQ (geometry::marginLabelTop (5.0f, 10.0f), 0);
}

TEST (OrvaneDisplayGeometry, LevelTextsShowOneDecimalOrTheShortestForm)
{
    // The left readout goes no lower than -99.9, while the right one shows the full -120.0 with
    // its unit. A held peak of 4 is about 12.04 dB: the text shows it, but the line stays at the
    // top of the range.
    struct Case { float held; const char* left; const char* right; float y; };
    const Case cases[] = {
        { 0.0f, "-99.9", "-120.0 dB", 418.0f },
        { 4.0f, "12.0", "12.0 dB", 0.0f },
        { 0.5f, "-6.0", "-6.0 dB", 76.1305f },
        { notANumber, "-99.9", "-120.0 dB", 418.0f },
        { infinity, "-99.9", "-120.0 dB", 418.0f },
    };

    for (const auto& c : cases)
    {
        const float db = geometry::heldPeakDb (c.held);
        EXPECT_EQ (geometry::leftPeakReadout (db), c.left) << c.held;
        EXPECT_EQ (geometry::rightPeakReadout (db), c.right) << c.held;
        EXPECT_NEAR (geometry::dbToY (db, -60.0f, 6.0f, layoutHeight), c.y, 1.0e-2f) << c.held;
    }

    // A whole number loses its decimal and the point with it, while -14.5 keeps both.
    EXPECT_EQ (geometry::headroomLevelText (-18.0f), "-18dBFS");
    EXPECT_EQ (geometry::headroomLevelText (-14.5f), "-14.5dBFS");
    EXPECT_EQ (geometry::headroomLevelText (0.0f), "0dBFS");
}

TEST (OrvaneDisplayGeometry, HeadroomTextIsTheShortestFormOfEveryLegalValue)
{
    OrvaneAudioProcessor processor;
    auto& headroom = *processor.apvts.getParameter ("headroom_db");
    constexpr int legalValues = 241; // -24.0 to 0.0 in tenths

    for (int step = 0; step < legalValues; ++step)
    {
        engine_test::setParameter (processor, "headroom_db", -24.0f + 0.1f * (float) step);
        // The parameter stores its value scaled to 0 to 1, so what comes back can be a hair away
        // from the exact tenth. The text is made from this stored value, as it would be when
        // drawn.
        const float stored = headroom.convertFrom0to1 (headroom.getValue());
        const auto text = geometry::headroomLevelText (stored);
        SCOPED_TRACE (text);

        // Stops here on a mismatch, since the next step cuts off the last four characters on the
        // assumption that they are the unit.
        ASSERT_TRUE (text.endsWith ("dBFS"));
        const auto number = text.dropLastCharacters (4);
        // A text without a point has no decimals, which lets whole numbers pass the two checks
        // below.
        const auto decimals = number.containsChar ('.') ? number.fromFirstOccurrenceOf (".", false, false) : juce::String();
        EXPECT_LE (decimals.length(), 1);
        // A trailing zero, as in -18.0, would mean that the text is not the shortest form.
        EXPECT_FALSE (decimals.endsWithChar ('0'));
        EXPECT_TRUE (number.containsOnly ("-0123456789."));

        // Read back through the parameter, the text lands on the very value it was made from.
        engine_test::setParameter (processor, "headroom_db", number.getFloatValue());
        EXPECT_EQ (headroom.convertFrom0to1 (headroom.getValue()), stored);
    }

    // A stored value just off a tenth must be rounded and not printed with all its digits.
    EXPECT_EQ (geometry::headroomLevelText (-0.79999924f), "-0.8dBFS");
}

TEST (OrvaneDisplayGeometry, LissajousPointsLieAroundTheCentre)
{
    // The radius is 0.42 of the shorter side: 300 x 0.42 = 126 and 418 x 0.42 = 175.56.
    EXPECT_FLOAT_EQ (geometry::lissajousRadius (600.0f, 300.0f), 126.0f);
    EXPECT_NEAR (geometry::lissajousRadius (560.0f, layoutHeight), 175.56f, 1.0e-3f);

    // Left moves the point to the right and right moves it up, one radius of 126 for full scale,
    // from the centre at 300, 150. When the larger of the two exceeds 1000, both are scaled down
    // together: 1.0e6 and -5.0e5 become 1000 and -500, so y is 150 + 500 x 126 = 63150. If either
    // value of the odd pair is not finite, the centre is the result here.
    struct Case { float left, right, x, y; };
    const Case cases[] = {
        { 1.0f, 1.0f, 426.0f, 24.0f },
        { 1.0f, -1.0f, 426.0f, 276.0f },
        { -1.0f, 1.0f, 174.0f, 24.0f },
        { 0.0f, 0.0f, 300.0f, 150.0f },
        { notANumber, infinity, 300.0f, 150.0f },
        // A thousand radii out and beyond: brought in to that distance along its own direction.
        { 1000.0f, 0.5f, 126300.0f, 87.0f },
        { 1.0e6f, -5.0e5f, 126300.0f, 63150.0f },
        { -3.0e7f, 3.0e7f, -125700.0f, -125850.0f },
    };

    for (const auto& c : cases)
    {
        const auto point = geometry::lissajousPoint (c.left, c.right, 600.0f, 300.0f);
        EXPECT_FLOAT_EQ (point.x, c.x) << c.left << ", " << c.right;
        EXPECT_FLOAT_EQ (point.y, c.y) << c.left << ", " << c.right;
    }
}

namespace
{
constexpr int layoutWidth = 560;
constexpr int layoutHeightPixels = 418;
// Enough to push the zeros left by preparation out of the default window.
constexpr int blocksToFillDefaultWindow = 210;

// A processor prepared as a host prepares it, whose history holds blocks of constant values.
struct FedDisplay
{
    // Declared before the display, which is built from it, and therefore destroyed after it.
    OrvaneAudioProcessor processor;
    OrvaneWaveformDisplay display { processor };

    void set (const char* id, float value) { engine_test::setParameter (processor, id, value); }

    // Prepares the processor again on each call, which leaves zeros in the history. A test that
    // wants a second level after the first one therefore goes on with processConstant directly.
    void feed (float left, float right, int blocks = blocksToFillDefaultWindow)
    {
        // The rate and block size the host announces decide how many values a paint asks for.
        processor.setRateAndBufferSizeDetails (engine_test::sampleRate, engine_test::blockSize);
        processor.prepareToPlay (engine_test::sampleRate, engine_test::blockSize);
        engine_test::processConstant (processor, left, right, blocks);
    }

    // Calls paint directly on a software image, so no window is needed and the pixels can be read
    // back. The image starts transparent, and isBackground asks for full alpha, so a spot that was
    // not painted counts as drawn and not as background.
    juce::Image render (int width = layoutWidth, int height = layoutHeightPixels)
    {
        display.setSize (width, height);
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        display.paint (g);
        return image;
    }
};

// The display's background: a gradient from its top edge down to its bottom edge.
juce::ColourGradient backgroundGradient (float height)
{
    // The two colours are written out here, so a change to the display's gradient has to be made
    // here as well.
    return { juce::Colour (0xff101216), 0.0f, 0.0f, juce::Colour (0xff0a0a0b), 0.0f, height, false };
}

// The display's background gradient, sampled at the centre of a pixel row.
juce::Colour backgroundAt (int y, int height)
{
    // Half a row is added to reach the pixel's centre: row 0 of 418 lies at 0.5 / 418 of the way
    // down, not at 0.
    return backgroundGradient (static_cast<float> (height)).getColourAtPosition ((y + 0.5) / height);
}

bool isBackground (const juce::Image& image, int x, int y)
{
    const auto pixel = image.getPixelAt (x, y);
    const auto expected = backgroundAt (y, image.getHeight());
    // Two levels in each channel leave room for rounding in the gradient.
    const int tolerance = 2;
    return std::abs (pixel.getRed() - expected.getRed()) <= tolerance
           && std::abs (pixel.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (pixel.getBlue() - expected.getBlue()) <= tolerance && pixel.getAlpha() == 255;
}

bool anyDrawnIn (const juce::Image& image, juce::Rectangle<int> area)
{
    // JUCE returns transparent black for a pixel outside the image, and isBackground would report
    // that as drawn.
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! isBackground (image, x, y))
                return true;

    return false;
}

// The background's channels stay at 22 or below, so it cannot pass, and the required lead of blue
// over red keeps out grey and white as well.
bool isBluish (juce::Colour pixel)
{
    return pixel.getBlue() > 100 && pixel.getBlue() > pixel.getRed() + 50;
}

// Picks out the peak hold lines and marks against the blue traces and the dark background.
bool isReddish (juce::Colour pixel)
{
    return pixel.getRed() > 150 && pixel.getRed() > pixel.getBlue() + 30;
}

// The middle of the plot, 40 + 520 / 2, where the ends of the traces have no influence.
constexpr int probeX = 300;
const juce::Rectangle<int> marginColumn { 0, 0, 40, layoutHeightPixels };
// The box of the legend's L. Its letter is drawn in all four views, unlike the marks, which belong
// to the level views.
const juce::Rectangle<int> leftLegendLetter { 44, layoutHeightPixels - 18, 12, 14 };
constexpr int legendMarkY = layoutHeightPixels - 18;
constexpr int leftLegendMarkX = 47;
constexpr int rightLegendMarkX = 61;

// Held peaks away from the silent traces on the bottom edge: about -6 dB and -26 dB.
constexpr float heldLeft = 0.5f;
// 20 x log10 (0.05) is -26.02 dB, which lies at 32.02 x 418 / 66 = 202.8, so in row 202.
constexpr float heldRight = 0.05f;
constexpr int heldLeftY = 76;
constexpr int heldRightY = 202;

// Has to come after the blocks are processed and before the paint, so that the paint finds these
// values whatever the processing left behind.
void holdPeaks (OrvaneAudioProcessor& processor)
{
    processor.peakHoldLeft = heldLeft;
    processor.peakHoldRight = heldRight;
}
} // namespace

TEST (OrvaneWaveformDisplay, WaveValuesBeyondFullScaleReachTheEdgesAndSilenceTheMiddle)
{
    // The flags say in which rows a trace is expected: +1.5 is clipped to the top row, -1.5 to the
    // bottom one, and silence runs along the middle.
    struct Case { float left, right; bool top, middle, bottom; };
    const Case cases[] = {
        { 1.5f, -1.5f, true, false, true },
        { 0.0f, 0.0f, false, true, false },
    };

    for (const auto& c : cases)
    {
        FedDisplay fed;
        fed.set ("display_mode", 0.0f);
        // A fill would tint the rows below a trace, and the background check would then fail.
        fed.set ("show_fill", 0.0f);
        fed.feed (c.left, c.right);
        const auto image = fed.render();
        const int middle = layoutHeightPixels / 2;

        EXPECT_EQ (isBluish (image.getPixelAt (probeX, 0)), c.top) << c.left;
        EXPECT_EQ (isBluish (image.getPixelAt (probeX, middle)), c.middle) << c.left;
        EXPECT_EQ (isBluish (image.getPixelAt (probeX, layoutHeightPixels - 1)), c.bottom) << c.left;
        // Three rows above the middle is beyond the glow of a silent trace, so this must be bare
        // in both cases.
        EXPECT_EQ (isBackground (image, probeX, middle - 3), true) << c.left;
    }
}

namespace
{
// Plot columns well inside the older and the newer half of a window whose history steps half way.
constexpr int olderX = 100;
// The step lies between this column and the older one whether it falls exactly half way or some
// columns to the side.
constexpr int newerX = 500;

// Rows where a WAVE trace of +0.5 and -0.5 lies, and pixel rows that the wide glow of neither reaches.
constexpr int upperTraceY = 104;
// (1 + 0.5) x 209 = 313.5, which is the centre of row 313; +0.5 gives 104.5 in the same way.
constexpr int lowerTraceY = 313;
constexpr int belowUpperTraceY = 120;
constexpr int aboveLowerTraceY = 300;
constexpr int belowLowerTraceY = 340;

// The layers go on in the order of the list, the lowest first, so the order must be that in which
// the display paints them.
juce::Colour overlaid (juce::Colour under, const std::vector<juce::Colour>& layers)
{
    for (const auto layer : layers)
        under = under.overlaidWith (layer);
    return under;
}

// A fill's gradient runs from its colour at the top to transparent black at the bottom. JUCE 7 fades
// only the alpha on the way, JUCE 8 darkens the colour as well; a row's pixel lies between the two.
std::pair<juce::Colour, juce::Colour> fillLayers (juce::Colour colour, float alpha, int y)
{
    // 1 at the top edge and 0 at the bottom, taken at the row's centre: row 120 gives 1 - 120.5 /
    // 418 = 0.71.
    const float remaining = 1.0f - ((float) y + 0.5f) / (float) layoutHeightPixels;
    const auto faded = colour.withAlpha (alpha).withMultipliedAlpha (remaining);
    // Has the same alpha as the faded colour; just the three colour channels are scaled down too.
    const auto darkened = juce::Colour::fromFloatRGBA (colour.getFloatRed() * remaining, colour.getFloatGreen() * remaining,
                                                       colour.getFloatBlue() * remaining, faded.getFloatAlpha());
    return { faded, darkened };
}

// Each channel may lie anywhere between its two bounds, whichever is the larger. Alpha is not
// compared, and a failure prints all three colours.
testing::AssertionResult liesBetween (juce::Colour actual, juce::Colour a, juce::Colour b, int tolerance = 3)
{
    const auto within = [&] (juce::uint8 value, juce::uint8 x, juce::uint8 y) {
        // The sums are done in int, so a channel near 255 cannot wrap round when the tolerance is
        // added.
        return value + tolerance >= std::min (x, y) && value <= std::max (x, y) + tolerance;
    };

    if (within (actual.getRed(), a.getRed(), b.getRed()) && within (actual.getGreen(), a.getGreen(), b.getGreen())
        && within (actual.getBlue(), a.getBlue(), b.getBlue()))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not between "
                                       << a.toDisplayString (true) << " and " << b.toDisplayString (true);
}
} // namespace

TEST (OrvaneWaveformDisplay, TracesRunFromTheOldestValueAtTheLeftToTheNewestAtTheRight)
{
    // The history steps from one level to another half way through the window.
    struct Case { float mode, older, newer; int olderY, newerY; };
    const Case cases[] = {
        { 0.0f, -0.5f, 0.5f, lowerTraceY, upperTraceY },
        { 2.0f, 0.01f, 0.5f, 291, 76 }, // -40 dB and -6 dB between -60 and +6 dB
    };

    for (const auto& c : cases)
    {
        FedDisplay fed;
        fed.set ("display_mode", c.mode);
        fed.set ("show_fill", 0.0f);
        fed.set ("show_grid", 0.0f);
        fed.set ("show_peak_hold", 0.0f);
        fed.feed (c.older, c.older, blocksToFillDefaultWindow / 2);
        // Added without a second feed, which would prepare the processor again and lose the older
        // half.
        engine_test::processConstant (fed.processor, c.newer, c.newer, blocksToFillDefaultWindow / 2);
        const auto image = fed.render();

        EXPECT_TRUE (isBluish (image.getPixelAt (olderX, c.olderY))) << c.mode;
        EXPECT_TRUE (isBluish (image.getPixelAt (newerX, c.newerY))) << c.mode;
        // The newer level's row must be bare in the older column, and the other way round below; a
        // trace drawn from right to left would fail here.
        EXPECT_TRUE (isBackground (image, olderX, c.newerY)) << c.mode;
        EXPECT_TRUE (isBackground (image, newerX, c.olderY)) << c.mode;
    }
}

TEST (OrvaneWaveformDisplay, EachTraceHasItsOwnColourWithTheRightOneOnTop)
{
    using Palette::accent, Palette::accentLight;
    // Opacities of the wide glow and the thin line of a trace. They are stated here again, so they
    // have to follow changes in the display.
    const auto leftGlow = accent.withAlpha (0.22f), leftLine = accent.withAlpha (0.95f);
    const auto rightGlow = accentLight.withAlpha (0.2f), rightLine = accentLight.withAlpha (0.9f);

    struct Case { const char* what; float left, right; int y; std::vector<juce::Colour> layers; };
    // With both traces on one row the left pair of layers comes first, so a display that painted
    // the right trace underneath would give another colour.
    const Case cases[] = {
        { "left trace", 0.5f, -0.5f, upperTraceY, { leftGlow, leftLine } },
        { "right trace", 0.5f, -0.5f, lowerTraceY, { rightGlow, rightLine } },
        { "both traces on one row", 0.5f, 0.5f, upperTraceY, { leftGlow, leftLine, rightGlow, rightLine } },
    };

    for (const auto& c : cases)
    {
        FedDisplay fed;
        fed.set ("display_mode", 0.0f);
        fed.set ("show_fill", 0.0f);
        fed.feed (c.left, c.right);
        const auto image = fed.render();

        EXPECT_TRUE (coloursMatch (image.getPixelAt (probeX, c.y), overlaid (backgroundAt (c.y, layoutHeightPixels), c.layers), 3))
            << c.what;
    }
}

TEST (OrvaneWaveformDisplay, FillsFadeDownwardUnderEachTraceOnlyWhenSwitchedOn)
{
    // Each channel's trace on top once, where its fill is strongest; under both traces the right fill
    // lies over the left one.
    struct Case { float left, right; bool fill; };
    const Case cases[] = { { 0.5f, -0.5f, true }, { -0.5f, 0.5f, true }, { 0.5f, -0.5f, false } };

    for (const auto& c : cases)
    {
        FedDisplay fed;
        fed.set ("display_mode", 0.0f);
        fed.set ("show_fill", c.fill ? 1.0f : 0.0f);
        fed.feed (c.left, c.right);
        const auto image = fed.render();

        for (const int y : { belowUpperTraceY, aboveLowerTraceY, belowLowerTraceY })
        {
            SCOPED_TRACE (juce::String (c.left) + (c.fill ? " with fill, row " : " without fill, row ") + juce::String (y));

            if (! c.fill)
            {
                EXPECT_TRUE (isBackground (image, probeX, y));
                continue;
            }

            const auto [left7, left8] = fillLayers (Palette::accent, 0.18f, y);
            const auto [right7, right8] = fillLayers (Palette::accentLight, 0.14f, y);
            const bool underLeft = c.left > 0.0f || y > lowerTraceY;
            const bool underRight = c.right > 0.0f || y > lowerTraceY;
            std::vector<juce::Colour> juce7, juce8;
            if (underLeft)
            {
                juce7.push_back (left7);
                juce8.push_back (left8);
            }
            if (underRight)
            {
                juce7.push_back (right7);
                juce8.push_back (right8);
            }

            const auto background = backgroundAt (y, layoutHeightPixels);
            EXPECT_TRUE (liesBetween (image.getPixelAt (probeX, y), overlaid (background, juce7), overlaid (background, juce8)));
        }

        if (c.fill)
        {
            EXPECT_GT (image.getPixelAt (probeX, belowUpperTraceY).getBlue(), image.getPixelAt (probeX, aboveLowerTraceY).getBlue());
        }
    }
}

TEST (OrvaneWaveformDisplay, LevelViewsDrawTheGridOnlyWhenAskedAndTheReferenceLineAlways)
{
    // From the default range of -60 to +6 dB: 42 x 418 / 66 for -36 dB, and 6 x 418 / 66 = 38 for
    // 0 dB.
    const int minus36Y = 266;
    const int zeroDbY = 38;
    const juce::Rectangle<int> minus36Label { 0, 259, 40, 14 };

    for (const float mode : { 1.0f, 2.0f })
        for (const bool grid : { true, false })
        {
            FedDisplay fed;
            fed.set ("display_mode", mode);
            fed.set ("show_grid", grid ? 1.0f : 0.0f);
            // Silence lies below the floor, so both traces stay on the bottom edge, away from the
            // rows checked here.
            fed.feed (0.0f, 0.0f);
            const auto image = fed.render();

            EXPECT_EQ (! isBackground (image, probeX, minus36Y), grid) << mode;
            EXPECT_EQ (anyDrawnIn (image, minus36Label), grid) << mode;
            // The 0 dB line is expected with the grid on or off, and three rows further down its
            // surroundings must be bare.
            EXPECT_FALSE (isBackground (image, probeX, zeroDbY)) << mode;
            EXPECT_TRUE (isBackground (image, probeX, zeroDbY + 3)) << mode;
        }
}

TEST (OrvaneWaveformDisplay, PeakHoldSwitchRemovesLinesReadoutsAndMarksButNotTheHeadroomMarker)
{
    // A margin label box, 14 high and starting 7 above the line of the left peak.
    const juce::Rectangle<int> leftReadout { 0, heldLeftY - 7, 40, 14 };
    // Above the line itself, where only the tops of the readout's digits reach.
    const juce::Rectangle<int> rightReadoutTop { layoutWidth - 76, heldRightY - 6, 40, 5 };
    // Starts at the height that headroomLabelTop gives for a line at 152, which is 30 above it.
    const juce::Rectangle<int> vuLabel { 42, 122, 100, 26 };
    // The first dash of the marker, just right of the margin. A column chosen further along could
    // fall into a gap between dashes.
    const int headroomDashX = 42;
    const int headroomY = 152;

    for (const bool peakHold : { true, false })
    {
        FedDisplay fed;
        fed.set ("display_mode", 2.0f);
        // The grid's labels share the margin with the left readout and would be taken for it.
        fed.set ("show_grid", 0.0f);
        fed.set ("show_peak_hold", peakHold ? 1.0f : 0.0f);
        fed.feed (0.0f, 0.0f);
        holdPeaks (fed.processor);
        const auto image = fed.render();

        EXPECT_EQ (isReddish (image.getPixelAt (probeX, heldLeftY)), peakHold);
        EXPECT_EQ (isReddish (image.getPixelAt (probeX, heldRightY)), peakHold);
        EXPECT_EQ (anyDrawnIn (image, leftReadout), peakHold);
        EXPECT_EQ (anyDrawnIn (image, rightReadoutTop), peakHold);
        EXPECT_EQ (isReddish (image.getPixelAt (leftLegendMarkX, legendMarkY)), peakHold);
        EXPECT_EQ (isReddish (image.getPixelAt (rightLegendMarkX, legendMarkY)), peakHold);

        // These two hold for both settings of the switch, as the headroom marker does not depend
        // on it.
        EXPECT_FALSE (isBackground (image, headroomDashX, headroomY));
        EXPECT_TRUE (anyDrawnIn (image, vuLabel));
    }
}

TEST (OrvaneWaveformDisplay, WaveAndLissaDrawNoneOfTheLevelOverlays)
{
    // The rows of the 0 dB line, the left held peak, the headroom marker, the right held peak and
    // the -36 dB grid line. A silent WAVE trace at 209 and the centre point of LISSA stay clear of
    // them.
    const int overlayRows[] = { 38, 76, 152, 203, 266 };

    for (const float mode : { 0.0f, 3.0f })
    {
        FedDisplay fed;
        fed.set ("display_mode", mode);
        fed.set ("show_fill", 0.0f);
        fed.feed (0.0f, 0.0f);
        // The peaks are set although these views must ignore them; without them the missing red
        // marks would prove nothing.
        holdPeaks (fed.processor);
        const auto image = fed.render();

        EXPECT_FALSE (anyDrawnIn (image, marginColumn)) << mode;
        EXPECT_FALSE (isReddish (image.getPixelAt (leftLegendMarkX, legendMarkY))) << mode;
        EXPECT_TRUE (anyDrawnIn (image, leftLegendLetter)) << mode;

        for (const int y : overlayRows)
            EXPECT_TRUE (isBackground (image, probeX, y)) << mode << " row " << y;
    }
}

TEST (OrvaneWaveformDisplay, LissajousFigureFollowsTheStereoImage)
{
    // Fewer blocks than the window asks for, so the figure runs from the centre (the zeros
    // left by preparation) out to the newest point: pixel 324 lies on either diagonal at 164 or 253.
    const int blocks = 100;
    // The centre is at x = 280, y = 209. The pixel's own centre is 324.5, so 44.5 to the right,
    // and a diagonal is there at 209 - 44.5 = 164.5 or 209 + 44.5 = 253.5. The newest point is
    // about 88 pixels out, well beyond it.
    const int x = 324;
    const int risingY = 164;
    const int fallingY = 253;

    struct Case { float right; int onFigureY, offFigureY; };
    const Case cases[] = {
        { 0.5f, risingY, fallingY },
        { -0.5f, fallingY, risingY },
    };

    for (const auto& c : cases)
    {
        FedDisplay fed;
        fed.set ("display_mode", 3.0f);
        fed.feed (0.5f, c.right, blocks);
        const auto image = fed.render();

        EXPECT_TRUE (isBluish (image.getPixelAt (x, c.onFigureY))) << c.right;
        // The mirrored diagonal must be bare, which catches a figure with one channel's sign
        // turned round.
        EXPECT_TRUE (isBackground (image, x, c.offFigureY)) << c.right;
    }
}

TEST (OrvaneWaveformDisplay, LissajousSampleFarBeyondFullScaleDrawsALineOffTheEdgeNotAFilledArea)
{
    FedDisplay fed;
    fed.set ("display_mode", 3.0f);
    fed.feed (0.3f, 0.2f, 100);
    // The huge value sits between two stretches of the same ordinary pair, so the line has to run
    // out and come back almost over itself.
    engine_test::processConstant (fed.processor, 1.0e6f, 0.5f);
    engine_test::processConstant (fed.processor, 0.3f, 0.2f, 100);
    const auto image = fed.render();

    int drawn = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            drawn += isBackground (image, x, y) ? 0 : 1;

    // The stroke out to the right edge and back, a few pixels wide, and the short line from the centre:
    // a few thousand pixels. A filled wedge covers tens of thousands.
    EXPECT_LT (drawn, 8000);

    // The line from (0.3, 0.2), 35 pixels above the centre, runs almost level off the right edge.
    const auto edge = image.getBounds().withLeft (layoutWidth - 1);
    // 0.2 x 175.56 puts the line at 209 - 35.1 = 173.9, close to the border of two rows, so either
    // may hold the blue.
    EXPECT_TRUE (isBluish (image.getPixelAt (layoutWidth - 1, 173)) || isBluish (image.getPixelAt (layoutWidth - 1, 174)));
    // Rows above 168 and from 180 down must be bare in this column; a filled wedge would reach
    // into one of them.
    EXPECT_FALSE (anyDrawnIn (image, edge.withTop (180)));
    EXPECT_FALSE (anyDrawnIn (image, edge.withBottom (168)));
}

TEST (OrvaneWaveformDisplay, NarrowOrEmptyDisplaysStillPaintBackgroundAndLegend)
{
    FedDisplay narrow;
    narrow.set ("display_mode", 0.0f);
    narrow.feed (0.5f, -0.5f);
    // At 40 pixels the display consists of the margin alone. The plot starts at x = 40 and the
    // legend's first letter at 44, so neither reaches the image.
    const auto narrowImage = narrow.render (40, layoutHeightPixels);
    EXPECT_FALSE (anyDrawnIn (narrowImage, narrowImage.getBounds()));

    // Never fed, so there is no history: the middle row stays bare where a silent trace would run,
    // while the legend is still drawn.
    FedDisplay unprepared;
    unprepared.set ("display_mode", 0.0f);
    const auto emptyImage = unprepared.render();
    EXPECT_TRUE (isBackground (emptyImage, probeX, layoutHeightPixels / 2));
    EXPECT_TRUE (anyDrawnIn (emptyImage, leftLegendLetter));
}

namespace
{
// Where the editor places the display, in a window of the editor's size. At 1.25, 1.5 and 1.75 the
// display's origin lies on a physical pixel and its bottom edge at 1.25 and 1.75 between two; at 1.1
// and 1.3 its origin lies between physical pixels too.
const juce::Point<int> editorPlace { 160, 44 };
constexpr int editorWidth = 800;
constexpr int editorHeight = 480;

// The painting as JUCE gives it to a component at the place in a window of that pixel scale.
template <typename Paint>
juce::Image paintedInPlace (juce::Point<int> place, juce::Point<int> windowSize, int width, int height, float scale,
                            juce::Colour base, Paint&& paint)
{
    return paintedImage (juce::roundToInt (static_cast<float> (windowSize.x) * scale),
                         juce::roundToInt (static_cast<float> (windowSize.y) * scale), base, [&] (juce::Graphics& g) {
                             g.addTransform (juce::AffineTransform::scale (scale));
                             g.setOrigin (place);
                             g.reduceClipRegion (0, 0, width, height);
                             paint (g);
                         });
}
} // namespace

namespace
{
struct BackgroundCase
{
    int height;
    float scale;
    juce::Point<int> place;
};

// Paints the display at the case's height, pixel scale and place; everything above the legend's letters
// must be exactly the gradient a fill of that frame gives.
void expectExactBackgroundGradient (OrvaneWaveformDisplay& display, const BackgroundCase& c)
{
    const bool inEditor = c.place == editorPlace;
    const auto window = inEditor ? juce::Point<int> (editorWidth, editorHeight) : juce::Point<int> (layoutWidth, c.height);
    const auto paintScaled = [&] (auto&& paint) {
        return paintedInPlace (c.place, window, layoutWidth, c.height, c.scale, juce::Colours::magenta, paint);
    };
    display.setSize (layoutWidth, c.height);
    const auto image = paintScaled ([&] (juce::Graphics& g) { display.paint (g); });
    const auto expected = paintScaled ([&] (juce::Graphics& g) {
        g.setGradientFill (backgroundGradient (static_cast<float> (c.height)));
        g.fillAll();
    });

    const auto above = image.getBounds().withBottom (juce::roundToInt (static_cast<float> (c.place.y + c.height - 18) * c.scale));
    EXPECT_TRUE (sameImages (image.getClippedImage (above), expected.getClippedImage (above)))
        << "height " << c.height << " at scale " << c.scale << (inEditor ? " in the editor" : "");
}

const juce::Point<int> windowOrigin;
} // namespace

// The background is drawn once for a size and a whole pixel scale and copied on later paints: after
// every change of either, each paint must still show exactly the gradient a fill of that frame gives,
// at the origin of the window and at the editor's place, at whole scales and between them.
TEST (OrvaneWaveformDisplay, EveryPaintShowsTheBackgroundGradientExactlyAfterResizesAndScaleChanges)
{
    FedDisplay fed;
    fed.set ("display_mode", 0.0f); // no history: WAVE draws the background and the legend alone

    const auto origin = windowOrigin;
    for (const auto& c : { BackgroundCase { layoutHeightPixels, 1.0f, origin }, BackgroundCase { layoutHeightPixels, 1.0f, origin },
                           BackgroundCase { 300, 1.0f, origin }, BackgroundCase { 300, 2.0f, origin },
                           BackgroundCase { layoutHeightPixels, 2.0f, origin }, BackgroundCase { layoutHeightPixels, 1.0f, editorPlace },
                           BackgroundCase { layoutHeightPixels, 1.25f, origin }, BackgroundCase { layoutHeightPixels, 1.25f, editorPlace },
                           BackgroundCase { layoutHeightPixels, 1.5f, editorPlace }, BackgroundCase { layoutHeightPixels, 1.75f, editorPlace },
                           BackgroundCase { layoutHeightPixels, 1.1f, editorPlace }, BackgroundCase { layoutHeightPixels, 1.3f, editorPlace },
                           BackgroundCase { layoutHeightPixels, 2.0f, editorPlace } })
        expectExactBackgroundGradient (fed.display, c);
}

// Displays share the background last drawn where it fits: painted in turn at different sizes and
// scales, and after the display that drew the shared one has gone, each shows its own frame's gradient.
TEST (OrvaneWaveformDisplay, DisplaysPaintedInTurnEachShowTheirOwnBackground)
{
    auto first = std::make_unique<FedDisplay>();
    FedDisplay second, third;
    for (auto* fed : { first.get(), &second, &third })
        fed->set ("display_mode", 0.0f);

    const auto origin = windowOrigin;
    const std::pair<OrvaneWaveformDisplay*, BackgroundCase> paints[] = {
        { &first->display, { layoutHeightPixels, 1.0f, origin } }, { &second.display, { 300, 1.0f, origin } },
        { &first->display, { layoutHeightPixels, 1.0f, origin } }, { &third.display, { 300, 1.0f, origin } },
        { &second.display, { 300, 2.0f, origin } },                { &third.display, { 300, 1.0f, origin } },
        { &first->display, { 300, 2.0f, origin } },                { &second.display, { layoutHeightPixels, 1.0f, origin } },
    };
    for (const auto& [display, c] : paints)
        expectExactBackgroundGradient (*display, c);

    first.reset();
    expectExactBackgroundGradient (third.display, { layoutHeightPixels, 2.0f, origin });
    expectExactBackgroundGradient (second.display, { 300, 2.0f, origin });
}

TEST (OrvaneWaveformDisplay, ZeroSizedDisplayPaintsNothing)
{
    const juce::Colour untouched { 0xffff00ff };

    for (const auto size : { juce::Point<int> (0, layoutHeightPixels), juce::Point<int> (layoutWidth, 0) })
    {
        FedDisplay fed;
        // Gives the display a history, so that there would be traces to draw if the empty size
        // were not noticed.
        fed.feed (0.5f, 0.5f);
        fed.display.setSize (size.x, size.y);

        // The image has room of its own although the display has none, so anything painted by
        // mistake would change its pixels.
        juce::Image image (juce::Image::ARGB, 8, 8, true, juce::SoftwareImageType());
        image.clear (image.getBounds(), untouched);
        juce::Graphics g (image);
        fed.display.paint (g);

        EXPECT_EQ (image.getPixelAt (4, 4), untouched) << size.x << " x " << size.y;
    }
}

namespace
{
// Heights fall as keys rise, as on the display: key 0 at y = 100, key 100 at y = 0.
float heightOfKey (float key)
{
    return 100.0f - key;
}

// Takes the values in reading order, oldest first, and turns them round, because traceColumnSpans
// expects the newest first. The values serve as their own keys, so the spans come out in the
// heights of heightOfKey.
std::vector<geometry::ColumnSpan> spansOf (std::vector<float> oldestFirst, int plotWidthPixels)
{
    const std::vector<float> newestFirst (oldestFirst.rbegin(), oldestFirst.rend());
    std::vector<geometry::ColumnSpan> spans;
    geometry::traceColumnSpans (newestFirst, static_cast<int> (newestFirst.size()), plotWidthPixels,
                                [] (float value) { return value; }, heightOfKey, spans);
    return spans;
}
} // namespace

TEST (OrvaneDisplayGeometry, ColumnSpansHoldEveryHeightTheLineReachesInTheColumn)
{
    struct Case
    {
        const char* name;
        std::vector<float> oldestFirst;
        int plotWidthPixels;
        // Top is the smaller y. In the first case the keys 0, 10 and 50 touch column 0, at heights
        // 100, 90 and 50, which gives 50 to 100. The value on the boundary at x = 1 counts for
        // both columns.
        std::vector<geometry::ColumnSpan> spans;
    };
    const Case cases[] = {
        // x = 0, 0.5, 1, 1.5, 2: the value at x = 2 belongs to the last column.
        { "two per column", { 0.0f, 10.0f, 50.0f, 20.0f, 30.0f }, 2, { { 50.0f, 100.0f }, { 50.0f, 80.0f } } },
        // x = 0, 2/3, 4/3, 2: the line from 10 to 70 crosses the boundary at x = 1 half way, at 40.
        { "crossing between values", { 0.0f, 10.0f, 70.0f, 70.0f }, 2, { { 60.0f, 100.0f }, { 30.0f, 60.0f } } },
        // x = 0, 4, 8: the columns between the values hold the line's slope.
        { "fewer values than columns", { 0.0f, 80.0f, 0.0f }, 8,
          { { 80.0f, 100.0f }, { 60.0f, 80.0f }, { 40.0f, 60.0f }, { 20.0f, 40.0f },
            { 20.0f, 40.0f }, { 40.0f, 60.0f }, { 60.0f, 80.0f }, { 80.0f, 100.0f } } },
        // Mixed signs of the slope inside one column: the extremes, not the ends, decide.
        { "peak inside a column", { 5.0f, 95.0f, 5.0f, 5.0f, 5.0f }, 1, { { 5.0f, 95.0f } } },
    };

    for (const auto& c : cases)
    {
        const auto spans = spansOf (c.oldestFirst, c.plotWidthPixels);
        // The sizes must agree before the loop uses one index for both lists.
        ASSERT_EQ (spans.size(), c.spans.size()) << c.name;

        for (size_t column = 0; column < spans.size(); ++column)
        {
            EXPECT_FLOAT_EQ (spans[column].top, c.spans[column].top) << c.name << ", column " << column;
            EXPECT_FLOAT_EQ (spans[column].bottom, c.spans[column].bottom) << c.name << ", column " << column;
        }
    }
}

TEST (OrvaneDisplayGeometry, AOneValuePeakAmongThousandsReachesItsColumnOnly)
{
    constexpr int count = 16384;
    constexpr int peakIndex = 8000; // not a multiple of the decimation's step of 15
    // Key 10 lies at y = 90, and the single key of 90 at y = 10.
    std::vector<float> oldestFirst (count, 10.0f);
    oldestFirst[peakIndex] = 90.0f;

    const auto spans = spansOf (oldestFirst, layoutPlotWidth);
    // 8000 x 520 / 16383 is 253.9, so column 253. The neighbouring values are about 0.03 pixels
    // away, so both slopes of the peak stay in this column.
    const auto peakColumn = static_cast<size_t> (peakIndex * layoutPlotWidth / (count - 1));

    for (size_t column = 0; column < spans.size(); ++column)
    {
        // The base line passes through each column, the peak's included, so the bottom is the same
        // throughout.
        EXPECT_FLOAT_EQ (spans[column].bottom, 90.0f) << column;
        EXPECT_FLOAT_EQ (spans[column].top, column == peakColumn ? 10.0f : 90.0f) << column;
    }
}

namespace
{
// The longest window the parameters allow, 300 s, asks for the most values a paint takes.
constexpr float longestWindowSec = 30.0f;
constexpr float longestWindowZoom = 0.1f;
// The number of values in view at the longest window, and with it the number of blocks needed to
// fill that window.
constexpr int mostValues = geometry::maxRequestCount;

// Changes just the window and the zoom: 30 / 0.1 gives the 300 seconds.
void showLongestWindow (FedDisplay& fed)
{
    fed.set ("window_sec", longestWindowSec);
    fed.set ("zoom", longestWindowZoom);
}

// Blocks whose values differ from block to block and between the channels, so that every view draws
// lines in all directions; the amplitude scales the figure they draw.
void feedVaryingBlocks (OrvaneAudioProcessor& processor, int blocks, float amplitude = 1.0f)
{
    for (int block = 0; block < blocks; ++block)
    {
        const auto t = static_cast<float> (block);
        engine_test::processConstant (processor, amplitude * 0.8f * std::sin (0.37f * t),
                                      amplitude * (0.3f + 0.6f * std::cos (0.23f * t) * std::sin (0.05f * t)));
    }
}

// The count of pixels in which the images differ by more than the tolerance may not exceed the allowance.
testing::AssertionResult differInAtMost (const juce::Image& actual, const juce::Image& expected, int tolerance, int allowance)
{
    if (actual.getBounds() != expected.getBounds())
        return testing::AssertionFailure() << "the images differ in size";

    int differing = 0, largest = 0;
    juce::String first;

    for (int y = 0; y < actual.getHeight(); ++y)
    {
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const int distance = channelDistance (actual.getPixelAt (x, y), expected.getPixelAt (x, y));
            if (distance <= tolerance)
                continue;

            largest = std::max (largest, distance);
            if (differing++ == 0)
                first << "(" << x << ", " << y << "): " << actual.getPixelAt (x, y).toDisplayString (true) << " instead of "
                      << expected.getPixelAt (x, y).toDisplayString (true);
        }
    }

    if (differing <= allowance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " pixels differ, by up to " << largest << ", first at " << first;
}

// Pictures of the default window in each view, made once from the drawing of the path through every
// value. They fix the look: a change of a colour, a width or a position shows in thousands of pixels.
// The traces' fills are left out: JUCE 7 fades a fill's colour with its alpha and JUCE 8 darkens it as
// well, which moves every pixel under the traces by more than rounding; a test of their own covers them.
juce::File referencePicture (int mode)
{
    const char* const names[] = { "wave", "rms", "peak", "lissa" };
    return juce::File (ORVANE_TEST_REFERENCE_DIR).getChildFile (juce::String ("default-window-") + names[mode] + ".png");
}

// 8-bit blending rounds by a level or two; JUCE 8 shapes the texts' glyphs a little differently from
// JUCE 7, which moves the edges of the legend's and the headroom marker's letters.
constexpr int referenceTolerance = 2;
constexpr int referenceAllowance = 250;
} // namespace

TEST (OrvaneWaveformDisplay, AtTheDefaultWindowEveryViewLooksAsItsReferencePicture)
{
    for (const int mode : { engine_test::wave, engine_test::rms, engine_test::peak, engine_test::lissa })
    {
        FedDisplay fed;
        fed.set ("display_mode", static_cast<float> (mode));
        fed.set ("show_grid", 0.0f);
        fed.set ("show_fill", 0.0f);
        fed.set ("show_peak_hold", 0.0f);
        fed.feed (0.0f, 0.0f, 1);
        feedVaryingBlocks (fed.processor, blocksToFillDefaultWindow);
        const auto image = fed.render();

        const auto reference = juce::ImageFileFormat::loadFrom (referencePicture (mode));
        ASSERT_TRUE (reference.isValid()) << referencePicture (mode).getFullPathName();

        // A deliberate change of the look replaces the reference by the picture painted.
        const auto result = differInAtMost (image.convertedToFormat (juce::Image::RGB), reference.convertedToFormat (juce::Image::RGB),
                                            referenceTolerance, referenceAllowance);
        if (! result)
        {
            const auto painted = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (referencePicture (mode).getFileName());
            painted.deleteFile();
            juce::FileOutputStream stream (painted);
            juce::PNGImageFormat().writeImageToStream (image.convertedToFormat (juce::Image::RGB), stream);
            ADD_FAILURE() << "painted picture: " << painted.getFullPathName();
        }
        EXPECT_TRUE (result) << "mode " << mode;
    }
}

TEST (OrvaneWaveformDisplay, AtTheLongestWindowASteadyTraceLooksAsAtTheDefaultWindow)
{
    struct Case { int mode; float left, right; };
    const Case cases[] = {
        { engine_test::wave, 0.5f, -0.3f },
        { engine_test::rms, 0.5f, 0.05f },
        { engine_test::peak, 0.25f, 0.7f },
    };

    for (const auto& c : cases)
    {
        FedDisplay longest, usual;
        for (auto* fed : { &longest, &usual })
            fed->set ("display_mode", static_cast<float> (c.mode));
        showLongestWindow (longest);

        // Long enough for the envelopes to settle at the whole of the longest window.
        for (auto* fed : { &longest, &usual })
            fed->feed (c.left, c.right, mostValues + 200);

        // Where the trace starts, at the plot's left edge, the end of a stroke and the side of a band
        // round a little differently; elsewhere the layers' 8-bit blending may differ by a few levels.
        const auto rightOfTheEdge = juce::Rectangle<int> (layoutWidth, layoutHeightPixels).withTrimmedLeft (geometry::plotLeft + 1);
        EXPECT_TRUE (differInAtMost (longest.render().getClippedImage (rightOfTheEdge),
                                     usual.render().getClippedImage (rightOfTheEdge), 4, 0))
            << "mode " << c.mode;
    }
}

TEST (OrvaneWaveformDisplay, AtTheLongestWindowTheLissajousFigureLooksAsAtTheDefaultWindow)
{
    // Silence, then a steady value pair: a line from the centre out to the pair's point. Level and upright
    // lines have glows reaching past the rows or the columns their points span.
    struct Case { float left, right; };
    for (const auto [left, right] : { Case { 0.5f, -0.3f }, Case { 0.5f, 0.0f }, Case { 0.0f, 0.4f } })
    {
        FedDisplay longest, usual;
        for (auto* fed : { &longest, &usual })
            fed->set ("display_mode", static_cast<float> (engine_test::lissa));
        showLongestWindow (longest);
        longest.feed (0.0f, 0.0f, mostValues);
        engine_test::processConstant (longest.processor, left, right, 100);
        usual.feed (left, right, 100);

        // The ends of the line are cut square to the axis it is walked along, not to the line: the few
        // pixels around them differ. Along its sides the coverage of a pixel is measured across that axis
        // rather than as the area inside the stroke, within a few levels of it.
        const auto centre = geometry::lissajousPoint (0.0f, 0.0f, layoutWidth, layoutHeightPixels);
        const auto end = geometry::lissajousPoint (left, right, layoutWidth, layoutHeightPixels);
        auto image = longest.render(), expected = usual.render();
        for (auto* picture : { &image, &expected })
        {
            juce::Graphics g (*picture);
            g.setColour (juce::Colours::magenta);
            for (const auto point : { centre, end })
                g.fillRect (juce::Rectangle<int> (7, 7).withCentre (point.roundToInt()));
        }
        EXPECT_TRUE (differInAtMost (image, expected, 8, 0)) << left << ", " << right;
        const auto middle = (centre + end) * 0.5f;
        EXPECT_TRUE (isBluish (image.getPixelAt (juce::roundToInt (middle.x), juce::roundToInt (middle.y)))) << left << ", " << right;
    }
}

TEST (OrvaneWaveformDisplay, AtTheLongestWindowAPeakOfOneBlockIsDrawnInItsColumn)
{
    // The peak is the 8000th of 16384 values, oldest first: at x = 40 + 8000 x 520 / 16383, in pixel
    // column 293. Neither 8000 nor the neighbouring columns' values lie on the decimation's step of 15.
    const int peakX = 293;
    // The blocks that come after the peak. With 8383 newer values, the peak has the index 8000
    // counted from the oldest, starting at 0.
    const int newerBlocks = mostValues - 1 - 8000;

    FedDisplay fed;
    fed.set ("display_mode", static_cast<float> (engine_test::wave));
    fed.set ("show_fill", 0.0f);
    showLongestWindow (fed);
    // Fills the window, so that the blocks after it shift the history and the count of values in
    // view stays the same.
    fed.feed (0.0f, 0.0f, mostValues);
    engine_test::processConstant (fed.processor, 0.9f, -0.9f);
    engine_test::processConstant (fed.processor, 0.0f, 0.0f, newerBlocks);
    const auto image = fed.render();

    // The exact heights are 0.1 x 209 = 20.9 and 1.9 x 209 = 397.1; these rows lie at or just
    // inside the tips.
    const int leftPeakY = 21, rightPeakY = 396; // +0.9 and -0.9
    EXPECT_TRUE (isBluish (image.getPixelAt (peakX, leftPeakY)));
    EXPECT_TRUE (isBluish (image.getPixelAt (peakX, rightPeakY)));
    // Two columns to either side must be bare, so the peak may not be spread over its neighbours.
    EXPECT_TRUE (isBackground (image, peakX - 2, leftPeakY));
    EXPECT_TRUE (isBackground (image, peakX + 2, rightPeakY));
}

namespace
{
// Makes images as JUCE's software type does, but fills each one that is not to be cleared with a colour
// of its own: the memory of a new image may hold anything.
class CanaryImageType : public juce::SoftwareImageType
{
public:
    explicit CanaryImageType (juce::Colour colourOfNewPixels) : canary (colourOfNewPixels) {}

    juce::ImagePixelData::Ptr create (juce::Image::PixelFormat format, int width, int height, bool clearImage) const override
    {
        auto pixels = juce::SoftwareImageType::create (format, width, height, clearImage);
        if (! clearImage)
            juce::Image (pixels).clear ({ width, height }, canary);
        return pixels;
    }

private:
    juce::Colour canary;
};

struct FractionalScale
{
    float scale;
    bool originOnAPhysicalPixel;
};
} // namespace

// At the editor's place, in every view and at the default and the 30 s window, each paint at a scale
// that is not whole shows only what that paint drew: not what lay under the display, not the memory of a
// new image, not a figure an earlier paint left in an image. Where the display's origin lies on a
// physical pixel it shows what it shows in a window of its own, but for anti-aliasing.
TEST (OrvaneWaveformDisplay, AtFractionalScalesEveryPixelIsDrawnByThePaintThatShowsIt)
{
    const FractionalScale scales[] = { { 1.25f, true }, { 1.5f, true }, { 1.75f, true }, { 1.1f, false }, { 1.3f, false } };
    const juce::Point<int> editorSize { editorWidth, editorHeight };
    const CanaryImageType earlierCanary (juce::Colours::magenta), freshCanary (juce::Colours::lime);
    constexpr int antiAliasingTolerance = 2;

    for (const int mode : { engine_test::wave, engine_test::rms, engine_test::peak, engine_test::lissa })
        for (const float windowSec : { 2.0f, 30.0f })
            for (const auto& c : scales)
            {
                // A named value, as a lambda may not capture a structured binding.
                const float scale = c.scale;
                SCOPED_TRACE (juce::String ("mode ") + juce::String (mode) + ", " + juce::String (windowSec) + " s at "
                              + juce::String (scale));
                FedDisplay fed;
                fed.set ("display_mode", static_cast<float> (mode));
                fed.set ("window_sec", windowSec);
                const int blocks = geometry::requestCount (engine_test::sampleRate, engine_test::blockSize, windowSec, 1.0f);
                OrvaneWaveformDisplay earlier (fed.processor, earlierCanary), fresh (fed.processor, freshCanary);

                const auto paintAtEditorPlace = [&] (OrvaneWaveformDisplay& display, juce::Colour under) {
                    display.setSize (layoutWidth, layoutHeightPixels);
                    return paintedInPlace (editorPlace, editorSize, layoutWidth, layoutHeightPixels, scale, under,
                                           [&] (juce::Graphics& g) { display.paint (g); });
                };

                // A wide figure first, then a narrow one that leaves most of its area.
                fed.feed (0.0f, 0.0f, 1);
                feedVaryingBlocks (fed.processor, blocks);
                paintAtEditorPlace (earlier, juce::Colours::magenta);
                feedVaryingBlocks (fed.processor, blocks, 0.2f);

                // The physical pixels JUCE gives the display, rounded as it rounds its clip.
                const auto area = (juce::Rectangle<float> (layoutWidth, layoutHeightPixels) + editorPlace.toFloat()) * scale;
                const auto shown = paintAtEditorPlace (earlier, juce::Colours::magenta).getClippedImage (area.toNearestInt());
                EXPECT_TRUE (sameImages (shown, paintAtEditorPlace (fresh, juce::Colours::lime).getClippedImage (area.toNearestInt())));

                if (c.originOnAPhysicalPixel)
                {
                    const auto alone = paintedInPlace ({}, { layoutWidth, layoutHeightPixels }, layoutWidth, layoutHeightPixels,
                                                       scale, juce::Colours::black, [&] (juce::Graphics& g) { fresh.paint (g); });
                    EXPECT_TRUE (differInAtMost (shown, alone, antiAliasingTolerance, 0));
                }
            }
}
