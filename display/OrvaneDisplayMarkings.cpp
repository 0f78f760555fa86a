// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneDisplayMarkings.h"

#include "style/OrvaneLookAndFeel.h"

#include <iterator>

namespace
{
using namespace OrvaneDisplayGeometry;

// Draws the plot's grid, dB labels, headroom, zero and peak-hold lines and the channel legend onto
// the caller's graphics context. The level functions ask the DbScale for the height of each dB
// value, then draw a line from the plot's left edge to the component's right edge, its text, or
// both. Nothing is kept between calls, so their order alone decides what covers what, and the last
// colour and font set stay set on return.
const juce::Colour headroomColour { 0xffc8922a };
const juce::Colour peakHoldRightColour { 0xffff8888 };
const juce::Colour dimLabelColour { 0xff4d6478 };
const juce::Colour zeroLabelColour { 0xff7b9db8 };

constexpr float zeroLineAlpha = 0.35f;
constexpr float zeroLineThickness = 1.0f;
constexpr float headroomLineAlpha = 0.9f;
constexpr float headroomLineThickness = 1.5f;
constexpr float headroomDashes[] = { 6.0f, 4.0f };
constexpr float peakHoldAlpha = 0.92f;
constexpr float peakHoldLineThickness = 1.25f;
constexpr float scaleFontHeight = 10.0f;
constexpr float headroomFontHeight = 12.0f;

// Text boxes. A margin label box starts 3 pixels left of the component so that right-aligned
// texts end exactly at the plot's left edge; the other boxes sit at fixed offsets from the plot.
const juce::Rectangle<int> marginLabelBox { -3, 0, plotLeft + 3, marginLabelHeight };
constexpr int headroomNameX = plotLeft + 2;
constexpr int headroomNameWidth = 100;
constexpr int headroomLevelInsetFromRight = 125;
constexpr int headroomLevelWidth = 118;
constexpr int rightReadoutInsetFromRight = 76;
constexpr int rightReadoutWidth = 74;
// The legend row starts 18 pixels above the bottom and its letter boxes are 14 high, which leaves
// 4 pixels below them.
constexpr int legendRise = 18;
constexpr int legendLeftX = plotLeft + 4;
constexpr int legendRightX = plotLeft + 18;
constexpr int legendLetterWidth = 12;
constexpr int legendLetterHeight = 14;
constexpr float legendMarkWidth = 8.0f;
constexpr float legendMarkHeight = 2.0f;
constexpr float legendMarkCorner = 1.0f;

// One row of the dB grid. zeroRow picks only the label's colour; the stronger line at 0 dB comes
// from that row's own alpha and thickness.
struct GridRow
{
    float db;
    const char* label;
    float lineAlpha, lineThickness;
    bool zeroRow;
};

constexpr GridRow gridRows[] = {
    { -60.0f, "-60", 0.16f, 1.0f, false }, { -36.0f, "-36", 0.16f, 1.0f, false },
    { -18.0f, "-18", 0.16f, 1.0f, false }, { -12.0f, "-12", 0.16f, 1.0f, false },
    { -6.0f, "-6", 0.16f, 1.0f, false },   { 0.0f, "0", 0.48f, 1.35f, true },
    { 6.0f, "+6", 0.16f, 1.0f, false },
};


void drawPlotLine (juce::Graphics& g, const Frame& frame, float y, float thickness)
{
    g.drawLine (static_cast<float> (plotLeft), y, frame.right(), y, thickness);
}

// Font and colour are the caller's. The box is centred on y but held inside the component, so a
// label for y = 0 has its top at 0 instead of losing its upper half.
void drawMarginLabel (juce::Graphics& g, const juce::String& text, float y, const Frame& frame)
{
    g.drawText (text, marginLabelBox.withY (marginLabelTop (y, frame.bottom())), juce::Justification::centredRight,
                false);
}

} // namespace

namespace OrvaneDisplayMarkings
{
void drawGridLines (juce::Graphics& g, const Frame& frame, const DbScale& scale)
{
    for (const auto& row : gridRows)
    {
        // Both ends of the range count as visible: from -60 to 6 dB all seven rows show, from -48
        // to 0 dB the -60 and +6 rows are left out.
        if (! gridRowVisible (row.db, scale.floorDb, scale.ceilDb))
            continue;

        g.setColour (Palette::accent.withAlpha (row.lineAlpha));
        drawPlotLine (g, frame, scale.yFor (row.db), row.lineThickness);
    }
}

void drawScaleLabels (juce::Graphics& g, const Frame& frame, const DbScale& scale)
{
    g.setFont (makeMonoFont (scaleFontHeight));

    for (const auto& row : gridRows)
    {
        if (! gridRowVisible (row.db, scale.floorDb, scale.ceilDb))
            continue;

        g.setColour (row.zeroRow ? zeroLabelColour : dimLabelColour);
        drawMarginLabel (g, row.label, scale.yFor (row.db), frame);
    }
}

void drawHeadroomMarker (juce::Graphics& g, const Frame& frame, const DbScale& scale, float headroomDb)
{
    const float y = scale.yFor (headroomDb);
    g.setColour (headroomColour.withAlpha (headroomLineAlpha));
    g.drawDashedLine ({ static_cast<float> (plotLeft), y, frame.right(), y }, headroomDashes,
                      static_cast<int> (std::size (headroomDashes)), headroomLineThickness, 0);

    // Both labels start 30 pixels above the line: y = 100 gives a top of 70, while y = 12 would
    // give -18 and is held at 0.
    const int top = headroomLabelTop (y, frame.bottom());
    g.setFont (makeMonoFont (headroomFontHeight));
    g.setColour (headroomColour);
    g.drawText ("VU 0", headroomNameX, top, headroomNameWidth, headroomLabelHeight,
                juce::Justification::centredLeft, false);
    g.drawText (headroomLevelText (headroomDb), frame.width - headroomLevelInsetFromRight, top, headroomLevelWidth,
                headroomLabelHeight, juce::Justification::centredRight, false);
}

// Lies at the same height as the grid's 0 row, so whichever of the two is drawn later is on top.
void drawZeroDbLine (juce::Graphics& g, const Frame& frame, const DbScale& scale)
{
    g.setColour (juce::Colours::white.withAlpha (zeroLineAlpha));
    drawPlotLine (g, frame, scale.yFor (0.0f), zeroLineThickness);
}

// heldPeakDb keeps both levels within -120 to +12 dB: 0.5 gives about -6.0, and zero, NaN or
// infinity gives -120. Each channel's line and readout share that value, but the left text stops
// at -99.9, so silence reads "-99.9" on the left and "-120.0 dB" on the right.
void drawPeakHoldLines (juce::Graphics& g, const Frame& frame, const DbScale& scale, float heldLeft, float heldRight)
{
    const float leftDb = heldPeakDb (heldLeft);
    const float rightDb = heldPeakDb (heldRight);
    const float leftY = scale.yFor (leftDb);
    const float rightY = scale.yFor (rightDb);

    g.setColour (Palette::alertRed.withAlpha (peakHoldAlpha));
    drawPlotLine (g, frame, leftY, peakHoldLineThickness);
    // Drawn second, the right channel's line covers the left one almost completely when both peaks
    // are equal.
    g.setColour (peakHoldRightColour.withAlpha (peakHoldAlpha));
    drawPlotLine (g, frame, rightY, peakHoldLineThickness);

    g.setFont (makeMonoFont (scaleFontHeight));
    g.setColour (Palette::alertRed);
    drawMarginLabel (g, leftPeakReadout (leftDb), leftY, frame);
    g.setColour (peakHoldRightColour);
    g.drawText (rightPeakReadout (rightDb), frame.width - rightReadoutInsetFromRight,
                marginLabelTop (rightY, frame.bottom()), rightReadoutWidth, marginLabelHeight,
                juce::Justification::centredLeft, false);
}


void drawChannelLegend (juce::Graphics& g, const Frame& frame)
{
    const int top = frame.height - legendRise;
    g.setFont (makeMonoFont (scaleFontHeight));
    g.setColour (Palette::accent);
    g.drawText ("L", legendLeftX, top, legendLetterWidth, legendLetterHeight, juce::Justification::centredLeft, true);
    g.setColour (Palette::accentLight);
    g.drawText ("R", legendRightX, top, legendLetterWidth, legendLetterHeight, juce::Justification::centredLeft, true);
}

void drawPeakHoldLegendMarks (juce::Graphics& g, const Frame& frame)
{
    // The same top as the letter boxes in drawChannelLegend, so a change of legendRise moves marks
    // and letters together.
    const auto top = static_cast<float> (frame.height - legendRise);
    g.setColour (Palette::alertRed.withAlpha (peakHoldAlpha));
    g.fillRoundedRectangle (static_cast<float> (legendLeftX - 1), top, legendMarkWidth, legendMarkHeight, legendMarkCorner);
    g.setColour (peakHoldRightColour.withAlpha (peakHoldAlpha));
    g.fillRoundedRectangle (static_cast<float> (legendRightX - 1), top, legendMarkWidth, legendMarkHeight, legendMarkCorner);
}
} // namespace OrvaneDisplayMarkings
