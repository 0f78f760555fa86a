// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneWaveformDisplay.h"

#include "processor/ParameterReading.h"
#include "style/OrvaneLookAndFeel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace OrvaneDisplayGeometry
{
namespace
{
constexpr float minimumZoom = 0.1f;
constexpr float minimumSpanSeconds = 0.05f;
constexpr float silenceLevel = 1.0e-6f;
constexpr float silenceDb = -120.0f;
constexpr float minimumDbSpan = 1.0e-6f;
constexpr float heldPeakCeilingDb = 12.0f;
constexpr float leftReadoutFloorDb = -99.9f;
constexpr int headroomLabelRise = 30;
constexpr int headroomStepsPerDb = 10;
constexpr float lissajousRadiusFraction = 0.42f;

// JUCE's rasteriser works in 24.8 fixed point: a point some eight million pixels out overflows it and
// the figure becomes a filled wedge. A point farther from the centre than this many radii, far beyond
// anything visible, is pulled in along its own direction, so its line still leaves the component
// at its true angle.
constexpr float farthestLissajousReach = 1000.0f;

// A NaN or infinite coordinate must never reach JUCE's path and edge-table code.
float finiteOr (float value, float fallback)
{
    return std::isfinite (value) ? value : fallback;
}

float toDb (float level)
{
    return finiteOr (20.0f * std::log10 (std::max (level, silenceLevel)), silenceDb);
}

int clampedBoxTop (long top, float height, int boxHeight)
{
    const long lowest = std::max (0L, static_cast<long> (height) - boxHeight);
    return static_cast<int> (std::clamp (top, 0L, lowest));
}
} // namespace

bool isLevelMode (int mode)
{
    return mode == OrvaneAudioProcessor::rmsMode || mode == OrvaneAudioProcessor::peakMode;
}

float timeSpanSeconds (float windowSec, float zoom)
{
    return std::max (windowSec / std::max (zoom, minimumZoom), minimumSpanSeconds);
}

int requestCount (double sampleRate, int blockSize, float windowSec, float zoom)
{
    const double captureRate = sampleRate / std::max (blockSize, 1);
    const double wanted = std::ceil (captureRate * timeSpanSeconds (windowSec, zoom)) + 2.0;

    // Written so that a NaN or infinite rate also ends at the cap.
    return wanted < maxRequestCount ? static_cast<int> (wanted) : maxRequestCount;
}

int plotWidth (int componentWidth)
{
    return std::max (componentWidth - plotLeft, 1);
}

int decimationStep (int count, int plotWidthPixels)
{
    return std::max (1, count / std::max (2, 2 * plotWidthPixels));
}

int visitedIndexCount (int count, int plotWidthPixels)
{
    if (count <= 0)
        return 0;

    const int step = decimationStep (count, plotWidthPixels);
    const int multiples = (count + step - 1) / step;
    return (count - 1) % step == 0 ? multiples : multiples + 1;
}

float traceX (int index, int count, int plotWidthPixels)
{
    return static_cast<float> (plotLeft)
           + static_cast<float> (index) * static_cast<float> (plotWidthPixels)
                 / static_cast<float> (std::max (count - 1, 1));
}

bool drawsEveryValue (int count, int plotWidthPixels)
{
    return count - 1 <= plotWidthPixels;
}

float waveKey (float sample)
{
    return std::clamp (finiteOr (sample, 0.0f), -1.0f, 1.0f);
}

float waveYOfKey (float key, float height)
{
    return (0.5f - key * 0.5f) * height;
}

float waveY (float sample, float height)
{
    return waveYOfKey (waveKey (sample), height);
}

float levelDb (float linear)
{
    return toDb (std::abs (linear));
}

float levelKey (float linear)
{
    return std::isfinite (linear) ? std::abs (linear) : 0.0f;
}

float dbToY (float db, float floorDb, float ceilDb, float height)
{
    const float t = (db - floorDb) / std::max (ceilDb - floorDb, minimumDbSpan);
    return (1.0f - std::clamp (t, 0.0f, 1.0f)) * height;
}

bool gridRowVisible (float rowDb, float floorDb, float ceilDb)
{
    return rowDb >= floorDb && rowDb <= ceilDb;
}

int marginLabelTop (float y, float height)
{
    return clampedBoxTop (std::lround (y - static_cast<float> (marginLabelHeight) * 0.5f), height, marginLabelHeight);
}

int headroomLabelTop (float y, float height)
{
    return clampedBoxTop (std::lround (y) - headroomLabelRise, height, headroomLabelHeight);
}

float heldPeakDb (float linear)
{
    return std::clamp (toDb (linear), silenceDb, heldPeakCeilingDb);
}

juce::String leftPeakReadout (float heldDb)
{
    return juce::String (std::max (heldDb, leftReadoutFloorDb), 1);
}

juce::String rightPeakReadout (float heldDb)
{
    return juce::String (heldDb, 1) + " dB";
}

juce::String headroomLevelText (float headroomDb)
{
    // The stored value of a tenth lies a little off it (-0.8 is kept as -0.79999924); the text shows
    // the step it stands for, with its decimal only when that is not zero.
    const int tenths = static_cast<int> (std::lround (headroomDb * headroomStepsPerDb));
    const auto text = tenths % headroomStepsPerDb == 0 ? juce::String (tenths / headroomStepsPerDb)
                                                       : juce::String ((double) tenths / headroomStepsPerDb, 1);
    return text + "dBFS";
}

float lissajousRadius (float width, float height)
{
    return std::min (width, height) * lissajousRadiusFraction;
}

juce::Point<float> lissajousPoint (float left, float right, float width, float height)
{
    juce::Point<float> offset { finiteOr (left, 0.0f), -finiteOr (right, 0.0f) };

    const float reach = std::max (std::abs (offset.x), std::abs (offset.y));
    if (reach > farthestLissajousReach)
        offset *= farthestLissajousReach / reach;

    const float radius = lissajousRadius (width, height);
    return { width * 0.5f + radius * offset.x, height * 0.5f + radius * offset.y };
}
} // namespace OrvaneDisplayGeometry

namespace
{
using namespace OrvaneDisplayGeometry;
using namespace ParameterReading;

const juce::Colour backgroundTop { 0xff101216 };
const juce::Colour headroomColour { 0xffc8922a };
const juce::Colour peakHoldRightColour { 0xffff8888 };
const juce::Colour dimLabelColour { 0xff4d6478 };
const juce::Colour zeroLabelColour { 0xff7b9db8 };

constexpr float leftFillAlpha = 0.18f;
constexpr float rightFillAlpha = 0.14f;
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
constexpr int legendRise = 18;
constexpr int legendLeftX = plotLeft + 4;
constexpr int legendRightX = plotLeft + 18;
constexpr int legendLetterWidth = 12;
constexpr int legendLetterHeight = 14;
constexpr float legendMarkWidth = 8.0f;
constexpr float legendMarkHeight = 2.0f;
constexpr float legendMarkCorner = 1.0f;

// A faint wide stroke under a bright narrow one gives a trace its glow.
struct GlowStroke
{
    float glowAlpha, glowWidth, lineAlpha, lineWidth;
};

constexpr GlowStroke leftTraceStroke { 0.22f, 2.6f, 0.95f, 1.2f };
constexpr GlowStroke rightTraceStroke { 0.2f, 2.6f, 0.9f, 1.2f };
constexpr GlowStroke lissajousStroke { 0.2f, 3.0f, 0.95f, 1.35f };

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

// The parameter values one paint draws with; the initial values are the fallbacks for a
// parameter that is missing or of another class.
struct DisplaySettings
{
    int mode = OrvaneAudioProcessor::rmsMode;
    float windowSec = 2.0f;
    float zoom = 1.0f;
    bool showGrid = true;
    bool showFill = true;
    bool showPeakHold = true;
    float headroomDb = -18.0f;
    float floorDb = -60.0f;
    float ceilDb = 6.0f;
};

struct Frame
{
    int width, height, plotWidthPixels;

    float right() const { return static_cast<float> (width); }
    float bottom() const { return static_cast<float> (height); }
};

struct DbScale
{
    float floorDb, ceilDb, height;

    float yFor (float db) const { return dbToY (db, floorDb, ceilDb, height); }
};

DisplaySettings readSettings (const juce::AudioProcessorValueTreeState& tree)
{
    const DisplaySettings fallback;
    DisplaySettings settings;
    settings.mode = readChoice (tree, "display_mode", fallback.mode);
    settings.windowSec = readFloat (tree, "window_sec", fallback.windowSec);
    settings.zoom = readFloat (tree, "zoom", fallback.zoom);
    settings.showGrid = readBool (tree, "show_grid", fallback.showGrid);
    settings.showFill = readBool (tree, "show_fill", fallback.showFill);
    settings.showPeakHold = readBool (tree, "show_peak_hold", fallback.showPeakHold);
    settings.headroomDb = readFloat (tree, "headroom_db", fallback.headroomDb);
    settings.floorDb = readFloat (tree, "floor_db", fallback.floorDb);
    settings.ceilDb = readFloat (tree, "ceil_db", fallback.ceilDb);
    return settings;
}

void fillBackground (juce::Graphics& g, const Frame& frame)
{
    g.setGradientFill (juce::ColourGradient (backgroundTop, 0.0f, 0.0f, Palette::background, 0.0f, frame.bottom(), false));
    g.fillAll();
}

// The frame's size in the physical pixels of a context of that pixel scale.
juce::Point<int> physicalSize (const Frame& frame, float scale)
{
    return { juce::roundToInt (frame.right() * scale), juce::roundToInt (frame.bottom() * scale) };
}

// At a whole pixel scale every whole pixel of the component is a whole block of physical pixels. At a
// scale such as 1.25 its edges, and its origin on the screen, may fall between physical pixels: an image
// of its physical pixels is then resampled when drawn, its edges blended with what lies outside it.
bool pixelsAreWholeBlocks (float scale)
{
    const float wholePart = std::floor (scale);
    return wholePart >= 1.0f && ! (scale > wholePart);
}

// The copy lands on whole physical pixels, where the gradient's opaque colours replace what lay there
// exactly as the gradient fill would have. Held without alpha, they are stored in place, where pixels
// with an alpha channel would each be blended.
void drawBackground (juce::Graphics& g, OrvaneDisplayBackground& background, const Frame& frame,
                     const juce::ImageType& imageType)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (! pixelsAreWholeBlocks (scale))
    {
        fillBackground (g, frame);
        return;
    }

    const auto size = physicalSize (frame, scale);

    if (background.scale != scale || background.image.getBounds().getBottomRight() != size)
    {
        background.image = juce::Image (juce::Image::RGB, size.x, size.y, true, imageType);
        background.scale = scale;
        juce::Graphics cache (background.image);
        cache.addTransform (juce::AffineTransform::scale (scale));
        fillBackground (cache, frame);
    }

    g.drawImageTransformed (background.image, juce::AffineTransform::scale (1.0f / scale));
}

void drawPlotLine (juce::Graphics& g, const Frame& frame, float y, float thickness)
{
    g.drawLine (static_cast<float> (plotLeft), y, frame.right(), y, thickness);
}

void drawMarginLabel (juce::Graphics& g, const juce::String& text, float y, const Frame& frame)
{
    g.drawText (text, marginLabelBox.withY (marginLabelTop (y, frame.bottom())), juce::Justification::centredRight,
                false);
}

void drawGridLines (juce::Graphics& g, const Frame& frame, const DbScale& scale)
{
    for (const auto& row : gridRows)
    {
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

    const int top = headroomLabelTop (y, frame.bottom());
    g.setFont (makeMonoFont (headroomFontHeight));
    g.setColour (headroomColour);
    g.drawText ("VU 0", headroomNameX, top, headroomNameWidth, headroomLabelHeight,
                juce::Justification::centredLeft, false);
    g.drawText (headroomLevelText (headroomDb), frame.width - headroomLevelInsetFromRight, top, headroomLevelWidth,
                headroomLabelHeight, juce::Justification::centredRight, false);
}

void drawZeroDbLine (juce::Graphics& g, const Frame& frame, const DbScale& scale)
{
    g.setColour (juce::Colours::white.withAlpha (zeroLineAlpha));
    drawPlotLine (g, frame, scale.yFor (0.0f), zeroLineThickness);
}

void drawPeakHoldLines (juce::Graphics& g, const Frame& frame, const DbScale& scale, const OrvaneAudioProcessor& processor)
{
    // Relaxed loads: each held peak is a value of its own, and a paint may show two blocks.
    const float leftDb = heldPeakDb (processor.peakHoldLeft.load (std::memory_order_relaxed));
    const float rightDb = heldPeakDb (processor.peakHoldRight.load (std::memory_order_relaxed));
    const float leftY = scale.yFor (leftDb);
    const float rightY = scale.yFor (rightDb);

    g.setColour (Palette::alertRed.withAlpha (peakHoldAlpha));
    drawPlotLine (g, frame, leftY, peakHoldLineThickness);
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

void extendTrace (juce::Path& path, int index, juce::Point<float> point)
{
    if (index == 0)
        path.startNewSubPath (point);
    else
        path.lineTo (point);
}

// Each point of a path takes three floats: its marker and its two coordinates.
void reservePoints (juce::Path& path, int points)
{
    path.preallocateSpace (3 * points);
}

// Oldest value at the plot's left edge, newest at the right edge.
template <typename ValueToY>
void buildTimeTraces (OrvaneDisplayBuffers& buffers, int count, const Frame& frame, ValueToY valueToY)
{
    auto& left = buffers.leftTrace;
    auto& right = buffers.rightTrace;
    left.clear();
    right.clear();
    const int points = visitedIndexCount (count, frame.plotWidthPixels);
    reservePoints (left, points);
    reservePoints (right, points);

    forEachVisitedIndex (count, frame.plotWidthPixels, [&] (int index) {
        const float x = traceX (index, count, frame.plotWidthPixels);
        const auto oldestFirst = static_cast<size_t> (count - 1 - index);
        extendTrace (left, index, { x, valueToY (buffers.left[oldestFirst]) });
        extendTrace (right, index, { x, valueToY (buffers.right[oldestFirst]) });
    });
}

void fillDownToBottom (juce::Graphics& g, juce::Path& area, juce::Colour colour, const Frame& frame)
{
    const auto left = static_cast<float> (plotLeft);
    area.lineTo (frame.right(), frame.bottom());
    area.lineTo (left, frame.bottom());
    area.closeSubPath();

    g.setGradientFill (juce::ColourGradient (colour, left, 0.0f, juce::Colours::transparentBlack, left, frame.bottom(), false));
    g.fillPath (area);
}

void fillUnderTrace (juce::Graphics& g, const juce::Path& trace, juce::Path& area, juce::Colour colour, const Frame& frame)
{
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

void renderTraces (juce::Graphics& g, OrvaneDisplayBuffers& buffers, bool showFill, const Frame& frame)
{
    if (showFill)
    {
        fillUnderTrace (g, buffers.leftTrace, buffers.area, Palette::accent.withAlpha (leftFillAlpha), frame);
        fillUnderTrace (g, buffers.rightTrace, buffers.area, Palette::accentLight.withAlpha (rightFillAlpha), frame);
    }

    strokeWithGlow (g, buffers.leftTrace, Palette::accent, leftTraceStroke);
    strokeWithGlow (g, buffers.rightTrace, Palette::accentLight, rightTraceStroke);
}

// The area under the columns' tops, whole rows given per column, as rectangles that tile it, at most
// one per column: walking the columns, a rising top closes the rectangles of the higher tops before
// it. A fill is then one gradient over a clip of whole rectangles: its cost grows with the columns and
// the rows the tops step, with no edge table to sort.
void addAreaUnderTops (juce::RectangleList<int>& area, const std::vector<int>& tops, int bottom,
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
            area.addWithoutMerging ({ plotLeft + open.x, open.y, column - open.x, lower - open.y });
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
void forEachRunOfEqualSpans (const std::vector<ColumnSpan>& spans, FillRun&& fill)
{
    const auto columns = spans.size();

    for (size_t first = 0; first < columns;)
    {
        auto end = first + 1;
        while (end < columns && spans[end].top == spans[first].top && spans[end].bottom == spans[first].bottom)
            ++end;

        fill (spans[first], static_cast<float> (plotLeft) + static_cast<float> (first), static_cast<float> (end - first));
        first = end;
    }
}

// Each column's band of the line, one rectangle per run of equal columns, over the glow's band, which
// is drawn only where the line leaves its colour showing: under the rows the line covers entirely, the
// glow would add a twentieth of a fifth of its colour, and over noise it would cover the whole plot
// once more. The cost grows with the plot's width and the pixels covered, whatever the crossings.
void fillColumnsWithGlow (juce::Graphics& g, const std::vector<ColumnSpan>& spans, juce::Colour colour,
                          const GlowStroke& stroke)
{
    g.setColour (colour.withAlpha (stroke.glowAlpha));
    forEachRunOfEqualSpans (spans, [&] (const ColumnSpan& span, float x, float width) {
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
    forEachRunOfEqualSpans (spans, [&] (const ColumnSpan& span, float x, float width) {
        const ColumnBand line (span, stroke.lineWidth);
        g.fillRect (juce::Rectangle<float> (x, line.top, width, line.bottom - line.top));
    });
}

// The fill reaches down from the row that holds the lower edge of the trace's line: above it the line,
// drawn over the fill at 0.9 to 0.95 opacity, would leave a twentieth of it showing.
void fillUnderSpans (juce::Graphics& g, const std::vector<ColumnSpan>& spans, float lineWidth, OrvaneDisplayBuffers& buffers,
                     juce::Colour colour, const Frame& frame)
{
    buffers.fillTops.resize (spans.size());
    std::transform (spans.begin(), spans.end(), buffers.fillTops.begin(), [lineWidth] (const ColumnSpan& span) {
        return static_cast<int> (std::floor (ColumnBand (span, lineWidth).bottom));
    });
    addAreaUnderTops (buffers.fillArea, buffers.fillTops, frame.height, buffers.openTops);

    const juce::Graphics::ScopedSaveState keepClip (g);
    g.reduceClipRegion (buffers.fillArea);
    const auto left = static_cast<float> (plotLeft);
    g.setGradientFill (juce::ColourGradient (colour, left, 0.0f, juce::Colours::transparentBlack, left, frame.bottom(), false));
    g.fillRect (buffers.fillArea.getBounds());
}

// Where the columns hold more values than one, each trace is the band between its columns' extremes,
// with the fills, glows and lines of the traces drawn through every value.
void renderBands (juce::Graphics& g, OrvaneDisplayBuffers& buffers, bool showFill, const Frame& frame)
{
    if (showFill)
    {
        fillUnderSpans (g, buffers.leftSpans, leftTraceStroke.lineWidth, buffers, Palette::accent.withAlpha (leftFillAlpha), frame);
        fillUnderSpans (g, buffers.rightSpans, rightTraceStroke.lineWidth, buffers,
                        Palette::accentLight.withAlpha (rightFillAlpha), frame);
    }

    fillColumnsWithGlow (g, buffers.leftSpans, Palette::accent, leftTraceStroke);
    fillColumnsWithGlow (g, buffers.rightSpans, Palette::accentLight, rightTraceStroke);
}

template <typename KeyOf, typename YOfKey>
void drawTimeTraces (juce::Graphics& g, OrvaneDisplayBuffers& buffers, int count, const Frame& frame, bool showFill,
                     KeyOf keyOf, YOfKey yOfKey)
{
    if (drawsEveryValue (count, frame.plotWidthPixels))
    {
        buildTimeTraces (buffers, count, frame, [&] (float value) { return yOfKey (keyOf (value)); });
        renderTraces (g, buffers, showFill, frame);
        return;
    }

    traceColumnSpans (buffers.left, count, frame.plotWidthPixels, keyOf, yOfKey, buffers.leftSpans);
    traceColumnSpans (buffers.right, count, frame.plotWidthPixels, keyOf, yOfKey, buffers.rightSpans);
    renderBands (g, buffers, showFill, frame);
}

// The decimation's step follows the plot's width: passing half the width halves the points visited.
template <typename Visitor>
void forEachLissajousPoint (const OrvaneDisplayBuffers& buffers, int count, const Frame& frame, int plotWidthForStep,
                            Visitor&& visit)
{
    forEachVisitedIndex (count, plotWidthForStep, [&] (int index) {
        const auto i = static_cast<size_t> (index);
        visit (index, lissajousPoint (buffers.left[i], buffers.right[i], frame.right(), frame.bottom()));
    });
}

// Newest point first; the figure spans the whole component, margin included.
void strokeLissajousPath (juce::Graphics& g, OrvaneDisplayBuffers& buffers, int count, const Frame& frame)
{
    auto& figure = buffers.leftTrace;
    figure.clear();
    reservePoints (figure, visitedIndexCount (count, frame.plotWidthPixels));
    forEachLissajousPoint (buffers, count, frame, frame.plotWidthPixels,
                           [&] (int index, juce::Point<float> point) { extendTrace (figure, index, point); });

    strokeWithGlow (g, figure, Palette::accent, lissajousStroke);
}

// The largest whole number not above the value, without a library call on every pixel of a line.
int floorToInt (float value)
{
    const auto truncated = static_cast<int> (value);
    return value < static_cast<float> (truncated) ? truncated - 1 : truncated;
}

// A mask of coverage, one byte per physical pixel, written across or along its rows.
struct CoverageMask
{
    juce::uint8* data;
    int lineStride, width, height;

    explicit CoverageMask (juce::Image::BitmapData& pixels)
        : data (pixels.data), lineStride (pixels.lineStride), width (pixels.width), height (pixels.height)
    {
    }

    // Keeps the larger of the present and the new coverage: where lines cross, the coverage saturates
    // as it does where one stroked path crosses itself.
    static void raise (juce::uint8* pixel, float coverage)
    {
        *pixel = std::max (*pixel, static_cast<juce::uint8> (coverage * 255.0f + 0.5f));
    }

    // Covers [low, high) across the axis that is not walked, at one step along the walked one, each
    // pixel by the share of it inside, times the share of the step the line covers.
    void coverAcross (bool walkingRows, int step, float low, float high, float share)
    {
        const int acrossStride = walkingRows ? 1 : lineStride;
        auto* const start = walkingRows ? data + step * lineStride : data + step;
        const int lastPixel = std::min (floorToInt (high), (walkingRows ? width : height) - 1);

        for (int pixel = std::max (floorToInt (low), 0); pixel <= lastPixel; ++pixel)
        {
            const auto edge = static_cast<float> (pixel);
            raise (start + pixel * acrossStride, (std::min (high, edge + 1.0f) - std::max (low, edge)) * share);
        }
    }
};

// The glow and the line of one line of the figure, with butt ends, added to their masks. The line is
// walked a pixel at a time along its longer axis and covered across the other as far as each stroke
// reaches there, so that its cost is the pixels it covers, not the crossings of the whole figure that
// the edge table of one stroked path would sort on every row.
void coverLine (CoverageMask& glow, CoverageMask& line, juce::Point<float> from, juce::Point<float> to,
                float glowWidth, float lineWidth)
{
    const bool walkingRows = std::abs (to.y - from.y) > std::abs (to.x - from.x);
    const auto along = [walkingRows] (juce::Point<float> p) { return walkingRows ? p.y : p.x; };
    const auto across = [walkingRows] (juce::Point<float> p) { return walkingRows ? p.x : p.y; };

    if (along (from) > along (to))
        std::swap (from, to);

    const float start = along (from), end = along (to);

    if (! (end > start))
        return; // a line of no length: a butt-ended stroke covers nothing

    const float slope = (across (to) - across (from)) / (end - start);
    const float reachPerWidth = 0.5f * from.getDistanceFrom (to) / (end - start);
    const float glowReach = glowWidth * reachPerWidth, lineReach = lineWidth * reachPerWidth;
    const int steps = walkingRows ? glow.height : glow.width;
    const int firstStep = std::max (floorToInt (start), 0);
    const int lastStep = std::min (-floorToInt (-end) - 1, steps - 1);

    for (int step = firstStep; step <= lastStep; ++step)
    {
        const float stepStart = std::max (start, static_cast<float> (step));
        const float stepEnd = std::min (end, static_cast<float> (step + 1));
        const float share = stepEnd - stepStart;
        const float centre = across (from) + slope * ((stepStart + stepEnd) * 0.5f - start);
        glow.coverAcross (walkingRows, step, centre - glowReach, centre + glowReach, share);
        line.coverAcross (walkingRows, step, centre - lineReach, centre + lineReach, share);
    }
}

// A new image starts transparent: JUCE leaves the memory of one made without clearing as it was.
void prepareImage (juce::Image& image, juce::Image::PixelFormat format, int width, int height, const juce::ImageType& type)
{
    if (image.getFormat() != format || image.getWidth() != width || image.getHeight() != height)
        image = juce::Image (format, width, height, true, type);
}

void prepareMask (juce::Image& mask, int width, int height, const juce::ImageType& type)
{
    if (mask.getWidth() == width && mask.getHeight() == height)
        mask.clear (mask.getBounds());
    else
        prepareImage (mask, juce::Image::SingleChannel, width, height, type);
}

// Beyond one value per pixel column, the figure visits a value per two columns' worth of history: its
// lines cross the whole figure, and each costs its length in pixels twice over.
int longFigureStepWidth (const Frame& frame)
{
    return std::max (frame.plotWidthPixels / 2, 1);
}

// Glow and line share their colour, so the line drawn over the glow is that colour at the opacity of
// both layers together: 1 - (1 - glow alpha x glow coverage) x (1 - line alpha x line coverage). The
// figure image takes that colour and opacity in every pixel of the area, so that one plain image draw
// shows both layers: filling the colour through a mask instead would first turn every change of the
// mask's level along a row into an edge of an edge table.
void paintFigure (juce::Image& figure, const juce::Image& glowMask, const juce::Image& lineMask, juce::Rectangle<int> area)
{
    std::array<juce::PixelARGB, 256> shades;
    for (size_t level = 0; level < shades.size(); ++level)
        shades[level] = Palette::accent.withAlpha (static_cast<juce::uint8> (level)).getPixelARGB();

    juce::Image::BitmapData target (figure, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData glow (glowMask, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData line (lineMask, juce::Image::BitmapData::readOnly);
    const float glowAlpha = lissajousStroke.glowAlpha / 255.0f, lineAlpha = lissajousStroke.lineAlpha / 255.0f;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        auto* targetRow = reinterpret_cast<juce::PixelARGB*> (target.getLinePointer (y));
        const auto* glowRow = glow.getLinePointer (y);
        const auto* lineRow = line.getLinePointer (y);

        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const float clear = (1.0f - glowAlpha * glowRow[x]) * (1.0f - lineAlpha * lineRow[x]);
            targetRow[x] = shades[static_cast<size_t> ((1.0f - clear) * 255.0f + 0.5f)];
        }
    }
}

// Where the component's pixels are no whole blocks of physical ones, JUCE resamples the figure image,
// reading a pixel more on either side of each it shows, and the clip's edges round outwards: the area
// shaded reaches this far beyond the one shown, so that no pixel left from an earlier paint shows.
constexpr int resampledReach = 2;

// The figure's glow and line as coverage in two masks of the component's physical pixels, drawn as one
// image of the strokes' colour. Only the area the lines can reach is shaded and drawn: the clip to it,
// in the component's whole pixels, decides which physical pixels the draw takes from the image.
void coverLissajousFigure (juce::Graphics& g, OrvaneDisplayBuffers& buffers, int count, const Frame& frame,
                          const juce::ImageType& imageType)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto [maskWidth, maskHeight] = physicalSize (frame, scale);
    prepareMask (buffers.glowMask, maskWidth, maskHeight, imageType);
    prepareMask (buffers.lineMask, maskWidth, maskHeight, imageType);
    juce::Point<float> lowest, highest;

    {
        juce::Image::BitmapData glowPixels (buffers.glowMask, juce::Image::BitmapData::readWrite);
        juce::Image::BitmapData linePixels (buffers.lineMask, juce::Image::BitmapData::readWrite);
        CoverageMask glow (glowPixels), line (linePixels);
        const auto& stroke = lissajousStroke;
        juce::Point<float> previous;

        forEachLissajousPoint (buffers, count, frame, longFigureStepWidth (frame), [&] (int index, juce::Point<float> point) {
            lowest = index > 0 ? juce::Point<float> (std::min (lowest.x, point.x), std::min (lowest.y, point.y)) : point;
            highest = index > 0 ? juce::Point<float> (std::max (highest.x, point.x), std::max (highest.y, point.y)) : point;
            point *= scale;
            if (index > 0)
                coverLine (glow, line, previous, point, stroke.glowWidth * scale, stroke.lineWidth * scale);
            previous = point;
        });
    }

    // A line's stroke reaches at most half its width times the square root of two across its axis.
    const auto shown = juce::Rectangle<float> (lowest, highest).expanded (lissajousStroke.glowWidth + 1.0f).getSmallestIntegerContainer()
                           .getIntersection ({ frame.width, frame.height });
    const auto shaded = (shown.toFloat() * scale).getSmallestIntegerContainer().expanded (resampledReach)
                            .getIntersection ({ maskWidth, maskHeight });

    prepareImage (buffers.figure, juce::Image::ARGB, maskWidth, maskHeight, imageType);
    paintFigure (buffers.figure, buffers.glowMask, buffers.lineMask, shaded);

    const juce::Graphics::ScopedSaveState keepClip (g);
    g.reduceClipRegion (shown);
    g.drawImageTransformed (buffers.figure, juce::AffineTransform::scale (1.0f / scale));
}

void drawLissajous (juce::Graphics& g, OrvaneDisplayBuffers& buffers, int count, const Frame& frame,
                    const juce::ImageType& imageType)
{
    if (drawsEveryValue (count, frame.plotWidthPixels))
        strokeLissajousPath (g, buffers, count, frame);
    else
        coverLissajousFigure (g, buffers, count, frame, imageType);
}

void drawTraces (juce::Graphics& g, OrvaneDisplayBuffers& buffers, const Frame& frame, const DisplaySettings& settings,
                 const DbScale& scale, const juce::ImageType& imageType)
{
    const int count = static_cast<int> (std::min (buffers.left.size(), buffers.right.size()));

    if (count < 2)
        return;

    if (settings.mode == OrvaneAudioProcessor::lissaMode)
        drawLissajous (g, buffers, count, frame, imageType);
    else if (settings.mode == OrvaneAudioProcessor::waveMode)
        drawTimeTraces (g, buffers, count, frame, settings.showFill, waveKey,
                        [&] (float key) { return waveYOfKey (key, frame.bottom()); });
    else
        drawTimeTraces (g, buffers, count, frame, settings.showFill, levelKey,
                        [&] (float key) { return scale.yFor (levelDb (key)); });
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

// Each mark sits on the top edge of its channel letter, pairing the channel with its hold colour.
void drawPeakHoldLegendMarks (juce::Graphics& g, const Frame& frame)
{
    const auto top = static_cast<float> (frame.height - legendRise);
    g.setColour (Palette::alertRed.withAlpha (peakHoldAlpha));
    g.fillRoundedRectangle (static_cast<float> (legendLeftX - 1), top, legendMarkWidth, legendMarkHeight, legendMarkCorner);
    g.setColour (peakHoldRightColour.withAlpha (peakHoldAlpha));
    g.fillRoundedRectangle (static_cast<float> (legendRightX - 1), top, legendMarkWidth, legendMarkHeight, legendMarkCorner);
}
} // namespace

OrvaneWaveformDisplay::OrvaneWaveformDisplay (OrvaneAudioProcessor& processor)
    : OrvaneWaveformDisplay (processor, softwareImages)
{
}

OrvaneWaveformDisplay::OrvaneWaveformDisplay (OrvaneAudioProcessor& processor, const juce::ImageType& typeOfImages)
    : audioProcessor (processor), imageType (typeOfImages)
{
    setOpaque (true);
}

OrvaneWaveformDisplay::~OrvaneWaveformDisplay() = default;

void OrvaneWaveformDisplay::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const Frame frame { getWidth(), getHeight(), plotWidth (getWidth()) };
    drawBackground (g, background, frame, imageType);

    const auto settings = readSettings (audioProcessor.apvts);
    const bool levelView = isLevelMode (settings.mode);

    audioProcessor.copyHistory (requestCount (audioProcessor.getSampleRate(), audioProcessor.getBlockSize(),
                                              settings.windowSec, settings.zoom),
                                buffers.left, buffers.right);

    const DbScale scale { settings.floorDb, settings.ceilDb, frame.bottom() };

    if (levelView)
    {
        if (settings.showGrid)
            drawGridLines (g, frame, scale);

        drawHeadroomMarker (g, frame, scale, settings.headroomDb);
        drawZeroDbLine (g, frame, scale);

        if (settings.showPeakHold)
            drawPeakHoldLines (g, frame, scale, audioProcessor);
    }

    drawTraces (g, buffers, frame, settings, scale, imageType);

    if (levelView && settings.showGrid)
        drawScaleLabels (g, frame, scale);

    drawChannelLegend (g, frame);

    if (levelView && settings.showPeakHold)
        drawPeakHoldLegendMarks (g, frame);
}
