// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/OrvaneDisplayGeometry.h"
#include "display/OrvaneTraceStyle.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The traces as paths through every visited value, for histories of no more values than the plot has
// pixel columns: the two time traces with their fills, or the X/Y figure. The paths are kept from one
// paint to the next for their storage only.
class OrvanePathTraces
{
public:
    // Both channels of a history given newest first, oldest at the plot's left edge, each value at the
    // height valueToY gives it.
    template <typename ValueToY>
    void drawTimeTraces (juce::Graphics& g, const std::vector<float>& left, const std::vector<float>& right, int count,
                         const OrvaneDisplayGeometry::Frame& frame, bool showFill, const TraceStyle& leftStyle,
                         const TraceStyle& rightStyle, ValueToY valueToY)
    {
        leftTrace.clear();
        rightTrace.clear();
        const int points = OrvaneDisplayGeometry::visitedIndexCount (count, frame.plotWidthPixels);
        reservePoints (leftTrace, points);
        reservePoints (rightTrace, points);

        OrvaneDisplayGeometry::forEachVisitedIndex (count, frame.plotWidthPixels, [&] (int index) {
            const float x = OrvaneDisplayGeometry::traceX (index, count, frame.plotWidthPixels);
            const auto oldestFirst = static_cast<size_t> (count - 1 - index);
            extendTrace (leftTrace, index, { x, valueToY (left[oldestFirst]) });
            extendTrace (rightTrace, index, { x, valueToY (right[oldestFirst]) });
        });

        renderTimeTraces (g, frame, showFill, leftStyle, rightStyle);
    }

    // Newest point first; the figure spans the whole component, margin included.
    void drawLissajous (juce::Graphics& g, const std::vector<float>& left, const std::vector<float>& right, int count,
                        const OrvaneDisplayGeometry::Frame& frame, juce::Colour colour, const GlowStroke& stroke);

private:
    static void extendTrace (juce::Path& path, int index, juce::Point<float> point);
    static void reservePoints (juce::Path& path, int points);

    void renderTimeTraces (juce::Graphics& g, const OrvaneDisplayGeometry::Frame& frame, bool showFill,
                           const TraceStyle& leftStyle, const TraceStyle& rightStyle);

    juce::Path leftTrace, rightTrace, area, figure;
};
