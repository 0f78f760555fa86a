// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvanePathTraces.h"

namespace
{
using OrvaneDisplayGeometry::Frame;

// Draws traces as JUCE paths: an optional gradient fill down to the component's bottom edge, then
// a glow and a line stroked along the path. The time traces must already be in leftTrace and
// rightTrace when they are rendered, while the X/Y figure is built and stroked in one call. The
// fills share one scratch path, area, which is overwritten for each trace.
void fillDownToBottom (juce::Graphics& g, juce::Path& area, juce::Colour colour, const Frame& frame)
{
    const auto left = static_cast<float> (OrvaneDisplayGeometry::plotLeft);
    area.lineTo (frame.right(), frame.bottom());
    area.lineTo (left, frame.bottom());
    area.closeSubPath();

    g.setGradientFill (juce::ColourGradient (colour, left, 0.0f, juce::Colours::transparentBlack, left, frame.bottom(), false));
    g.fillPath (area);
}

void fillUnderTrace (juce::Graphics& g, const juce::Path& trace, juce::Path& area, juce::Colour colour, const Frame& frame)
{
    // The outline is closed on a copy, so the trace itself stays open and its later stroke does
    // not run along the bottom and sides.
    area.clear();
    area.addPath (trace);
    fillDownToBottom (g, area, colour, frame);
}

void strokeWithGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, const GlowStroke& stroke)
{
    g.setColour (colour.withAlpha (stroke.glowAlpha));
    g.strokePath (path, juce::PathStrokeType (stroke.glowWidth));
    g.setColour (colour.withAlpha (stroke.lineAlpha));
    g.strokePath (path, juce::PathStrokeType (stroke.lineWidth));
}
} // namespace

// Index 0 must come first, as it starts the sub-path that the later points extend.
void OrvanePathTraces::extendTrace (juce::Path& path, int index, juce::Point<float> point)
{
    if (index == 0)
        path.startNewSubPath (point);
    else
        path.lineTo (point);
}

// Each point of a path takes three floats: its marker and its two coordinates.
void OrvanePathTraces::reservePoints (juce::Path& path, int points)
{
    path.preallocateSpace (3 * points);
}

void OrvanePathTraces::renderTimeTraces (juce::Graphics& g, const Frame& frame, bool showFill, const TraceStyle& leftStyle,
                                         const TraceStyle& rightStyle)
{
    if (showFill)
    {
        // Both fills come before both strokes, so the right channel's fill does not tint the left
        // channel's line.
        fillUnderTrace (g, leftTrace, area, leftStyle.colour.withAlpha (leftStyle.fillAlpha), frame);
        fillUnderTrace (g, rightTrace, area, rightStyle.colour.withAlpha (rightStyle.fillAlpha), frame);
    }

    strokeWithGlow (g, leftTrace, leftStyle.colour, leftStyle.stroke);
    strokeWithGlow (g, rightTrace, rightStyle.colour, rightStyle.stroke);
}

void OrvanePathTraces::drawLissajous (juce::Graphics& g, const std::vector<float>& left, const std::vector<float>& right,
                                      int count, const Frame& frame, juce::Colour colour, const GlowStroke& stroke)
{
    figure.clear();
    // The width must match the one given to forEachLissajousPoint. For 1000 values and 200 columns
    // the step is 1000 / 400 = 2, which makes 500 points plus the last value: 501.
    reservePoints (figure, OrvaneDisplayGeometry::visitedIndexCount (count, frame.plotWidthPixels));
    OrvaneDisplayGeometry::forEachLissajousPoint (left, right, count, frame, frame.plotWidthPixels,
                                                  [&] (int index, juce::Point<float> point) { extendTrace (figure, index, point); });

    strokeWithGlow (g, figure, colour, stroke);
}
