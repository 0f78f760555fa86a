// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneColumnBands.h"

#include <algorithm>
#include <cmath>

namespace
{
using OrvaneDisplayGeometry::ColumnSpan;
using OrvaneDisplayGeometry::Frame;

// The area under the columns' tops, whole rows given per column, as rectangles that tile it, at most
// one per column: walking the columns, a rising top closes the rectangles of the higher tops before
// it. A fill is then one gradient over a clip of whole rectangles: its cost grows with the columns and
// the rows the tops step, with no edge table to sort.
void addAreaUnderTops (juce::RectangleList<int>& area, const std::vector<int>& tops, int left, int bottom,
                       std::vector<juce::Point<int>>& openTops)
{
    area.clear();
    openTops.clear();
    const auto columns = static_cast<int> (tops.size());

    for (int column = 0; column <= columns; ++column)
    {
        const int top = column < columns ? juce::jlimit (0, bottom, tops[static_cast<size_t> (column)]) : bottom;
        int start = column;

        while (! openTops.empty() && openTops.back().y < top)
        {
            const auto open = openTops.back();
            openTops.pop_back();
            const int lower = openTops.empty() ? top : std::min (top, openTops.back().y);
            area.addWithoutMerging ({ left + open.x, open.y, column - open.x, lower - open.y });
            start = open.x;
        }

        if (openTops.empty() || openTops.back().y > top)
            openTops.push_back ({ start, top });
    }
}

// A column's span grown by half a stroke width above and below: in that column it covers what a stroke
// of that width along the line through every value covers there.
struct ColumnBand
{
    float top, bottom;

    ColumnBand (const ColumnSpan& span, float width) : top (span.top - width * 0.5f), bottom (span.bottom + width * 0.5f) {}

    // The pixel rows it covers entirely; empty when it covers none.
    juce::Range<float> wholeRows() const { return { std::ceil (top), std::max (std::ceil (top), std::floor (bottom)) }; }
};

// Calls fill with each run of equal spans, as the first column and the number of columns: flat
// stretches of a trace take one rectangle, not one per column.
template <typename FillRun>
void forEachRunOfEqualSpans (const std::vector<ColumnSpan>& spans, int left, FillRun&& fill)
{
    const auto columns = spans.size();

    for (size_t first = 0; first < columns;)
    {
        auto end = first + 1;
        while (end < columns && spans[end].top == spans[first].top && spans[end].bottom == spans[first].bottom)
            ++end;

        fill (spans[first], static_cast<float> (left) + static_cast<float> (first), static_cast<float> (end - first));
        first = end;
    }
}

// Each column's band of the line, one rectangle per run of equal columns, over the glow's band, which
// is drawn only where the line leaves its colour showing: under the rows the line covers entirely, the
// glow would add a twentieth of a fifth of its colour, and over noise it would cover the whole plot
// once more. The cost grows with the plot's width and the pixels covered, whatever the crossings.
void fillColumnsWithGlow (juce::Graphics& g, const std::vector<ColumnSpan>& spans, int left, juce::Colour colour,
                          const GlowStroke& stroke)
{
    g.setColour (colour.withAlpha (stroke.glowAlpha));
    forEachRunOfEqualSpans (spans, left, [&] (const ColumnSpan& span, float x, float width) {
        const ColumnBand glow (span, stroke.glowWidth);
        const auto hidden = ColumnBand (span, stroke.lineWidth).wholeRows();

        if (hidden.isEmpty())
        {
            g.fillRect (juce::Rectangle<float> (x, glow.top, width, glow.bottom - glow.top));
            return;
        }

        g.fillRect (juce::Rectangle<float> (x, glow.top, width, hidden.getStart() - glow.top));
        g.fillRect (juce::Rectangle<float> (x, hidden.getEnd(), width, glow.bottom - hidden.getEnd()));
    });

    g.setColour (colour.withAlpha (stroke.lineAlpha));
    forEachRunOfEqualSpans (spans, left, [&] (const ColumnSpan& span, float x, float width) {
        const ColumnBand line (span, stroke.lineWidth);
        g.fillRect (juce::Rectangle<float> (x, line.top, width, line.bottom - line.top));
    });
}

GlowStroke widened (const GlowStroke& stroke, float factor)
{
    return { stroke.glowAlpha, stroke.glowWidth * factor, stroke.lineAlpha, stroke.lineWidth * factor };
}
} // namespace

int OrvaneColumnBands::physicalPixelsPerColumn (juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const float whole = std::floor (scale);
    return whole >= 2.0f && ! (scale > whole) ? static_cast<int> (whole) : 1;
}

// The fill reaches down from the row that holds the lower edge of the trace's line: above it the line,
// drawn over the fill at 0.9 to 0.95 opacity, would leave a twentieth of it showing.
void OrvaneColumnBands::fillUnderSpans (juce::Graphics& g, const Spans& spans, float lineWidth, juce::Colour colour,
                                        int plotLeft, int bottom)
{
    fillTops.resize (spans.size());
    std::transform (spans.begin(), spans.end(), fillTops.begin(), [lineWidth] (const ColumnSpan& span) {
        return static_cast<int> (std::floor (ColumnBand (span, lineWidth).bottom));
    });
    addAreaUnderTops (fillArea, fillTops, plotLeft, bottom, openTops);

    const juce::Graphics::ScopedSaveState keepClip (g);
    g.reduceClipRegion (fillArea);
    const auto left = static_cast<float> (plotLeft);
    g.setGradientFill (juce::ColourGradient (colour, left, 0.0f, juce::Colours::transparentBlack, left, static_cast<float> (bottom), false));
    g.fillRect (fillArea.getBounds());
}

// Where the columns hold more values than one, each trace is the band between its columns' extremes,
// with the fills, glows and lines of the traces drawn through every value.
// Physical columns are drawn in physical pixels: under the inverse of the context's scale, its rectangles
// land on whole pixels and the fill's clip stays a list of rectangles.
void OrvaneColumnBands::render (juce::Graphics& g, const Frame& frame, int pixelsPerColumn, bool showFill,
                                const TraceStyle& leftStyle, const TraceStyle& rightStyle)
{
    const juce::Graphics::ScopedSaveState keepTransform (g);
    const auto factor = static_cast<float> (pixelsPerColumn);
    if (pixelsPerColumn > 1)
        g.addTransform (juce::AffineTransform::scale (1.0f / factor));

    const int left = OrvaneDisplayGeometry::plotLeft * pixelsPerColumn, bottom = frame.height * pixelsPerColumn;
    const auto leftStroke = widened (leftStyle.stroke, factor), rightStroke = widened (rightStyle.stroke, factor);

    if (showFill)
    {
        fillUnderSpans (g, leftSpans, leftStroke.lineWidth, leftStyle.colour.withAlpha (leftStyle.fillAlpha), left, bottom);
        fillUnderSpans (g, rightSpans, rightStroke.lineWidth, rightStyle.colour.withAlpha (rightStyle.fillAlpha), left, bottom);
    }

    fillColumnsWithGlow (g, leftSpans, left, leftStyle.colour, leftStroke);
    fillColumnsWithGlow (g, rightSpans, left, rightStyle.colour, rightStroke);
}
