// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneWaveformDisplay.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace geometry = OrvaneDisplayGeometry;

namespace
{
constexpr float layoutHeight = 418.0f;
constexpr int layoutPlotWidth = 520;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

std::vector<int> visitedIndices (int count, int plotWidthPixels)
{
    std::vector<int> indices;
    geometry::forEachVisitedIndex (count, plotWidthPixels, [&] (int index) { indices.push_back (index); });
    return indices;
}
} // namespace

TEST (OrvaneDisplayGeometry, TimeSpanFollowsWindowOverZoomWithinItsLimits)
{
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

    EXPECT_EQ (visitedIndices (16384, layoutPlotWidth)[1092], 16380);
    EXPECT_TRUE (visitedIndices (0, layoutPlotWidth).empty());
    EXPECT_EQ (geometry::visitedIndexCount (0, layoutPlotWidth), 0);
}

TEST (OrvaneDisplayGeometry, TraceRunsFromThePlotsLeftEdgeToTheRightEdge)
{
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

    EXPECT_FLOAT_EQ (geometry::dbToY (-120.0f, -60.0f, 6.0f, layoutHeight), layoutHeight);
    EXPECT_FLOAT_EQ (geometry::dbToY (12.0f, -60.0f, 6.0f, layoutHeight), 0.0f);
}

TEST (OrvaneDisplayGeometry, GridRowsOutsideTheRangeAreSkipped)
{
    const float rowLevels[] = { -60.0f, -36.0f, -18.0f, -12.0f, -6.0f, 0.0f, 6.0f };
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

    const float zeroY = geometry::dbToY (0.0f, -60.0f, 0.0f, layoutHeight);
    EXPECT_FLOAT_EQ (zeroY, 0.0f);
    EXPECT_EQ (geometry::marginLabelTop (zeroY, layoutHeight), 0);
}

TEST (OrvaneDisplayGeometry, HeadroomLineAndLabelBoxesStayInside)
{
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

    EXPECT_EQ (geometry::headroomLabelTop (10.0f, 20.0f), 0);
    EXPECT_EQ (geometry::marginLabelTop (5.0f, 10.0f), 0);
}

TEST (OrvaneDisplayGeometry, LevelTextsShowOneDecimalOrTheShortestForm)
{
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

    EXPECT_EQ (geometry::headroomLevelText (-18.0f), "-18dBFS");
    EXPECT_EQ (geometry::headroomLevelText (-14.5f), "-14.5dBFS");
    EXPECT_EQ (geometry::headroomLevelText (0.0f), "0dBFS");
}

TEST (OrvaneDisplayGeometry, LissajousPointsLieAroundTheCentre)
{
    EXPECT_FLOAT_EQ (geometry::lissajousRadius (600.0f, 300.0f), 126.0f);
    EXPECT_NEAR (geometry::lissajousRadius (560.0f, layoutHeight), 175.56f, 1.0e-3f);

    struct Case { float left, right, x, y; };
    const Case cases[] = {
        { 1.0f, 1.0f, 426.0f, 24.0f },
        { 1.0f, -1.0f, 426.0f, 276.0f },
        { -1.0f, 1.0f, 174.0f, 24.0f },
        { 0.0f, 0.0f, 300.0f, 150.0f },
        { notANumber, infinity, 300.0f, 150.0f },
    };

    for (const auto& c : cases)
    {
        const auto point = geometry::lissajousPoint (c.left, c.right, 600.0f, 300.0f);
        EXPECT_FLOAT_EQ (point.x, c.x) << c.left << ", " << c.right;
        EXPECT_FLOAT_EQ (point.y, c.y) << c.left << ", " << c.right;
    }
}
