// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/OrvaneDisplayGeometry.h"
#include "display/OrvaneTraceStyle.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The time traces of histories with more values than the plot has pixel columns: in each column, each
// channel is the band from the lowest to the highest point the line through every value reaches there,
// grown by half the glow's and the line's width, with the fill below it. No value is skipped, and the
// cost follows the plot's width and the pixels covered, not the number of values. At a whole pixel scale
// above 1 the columns are the screen's own, so that the bands have the horizontal detail of a path. The
// spans and areas are kept from one paint to the next for their storage only.
class OrvaneColumnBands
{
public:
    // Both channels of a history given newest first, oldest at the plot's left edge; keyOf turns a
    // value into a key that yOfKey maps to a height, which must not rise with the key.
    template <typename KeyOf, typename YOfKey>
    void draw (juce::Graphics& g, const std::vector<float>& left, const std::vector<float>& right, int count,
               const OrvaneDisplayGeometry::Frame& frame, bool showFill, const TraceStyle& leftStyle,
               const TraceStyle& rightStyle, KeyOf keyOf, YOfKey yOfKey)
    {
        const int pixelsPerColumn = physicalPixelsPerColumn (g);
        const auto columnY = [&] (float key) { return yOfKey (key) * static_cast<float> (pixelsPerColumn); };
        const int columns = frame.plotWidthPixels * pixelsPerColumn;
        OrvaneDisplayGeometry::traceColumnSpans (left, count, columns, keyOf, columnY, leftSpans);
        OrvaneDisplayGeometry::traceColumnSpans (right, count, columns, keyOf, columnY, rightSpans);
        render (g, frame, pixelsPerColumn, showFill, leftStyle, rightStyle);
    }

private:
    using Spans = std::vector<OrvaneDisplayGeometry::ColumnSpan>;

    // The physical pixels across one pixel of the component: the scale where it is whole, else 1.
    static int physicalPixelsPerColumn (juce::Graphics& g);

    void render (juce::Graphics& g, const OrvaneDisplayGeometry::Frame& frame, int pixelsPerColumn, bool showFill,
                 const TraceStyle& leftStyle, const TraceStyle& rightStyle);
    void fillUnderSpans (juce::Graphics& g, const Spans& spans, float lineWidth, juce::Colour colour, int plotLeft, int bottom);

    Spans leftSpans, rightSpans;
    juce::RectangleList<int> fillArea;
    std::vector<int> fillTops;
    std::vector<juce::Point<int>> openTops;
};
