// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneWaveformDisplay.h"

#include "processor/ParameterReading.h"
#include "style/OrvaneLookAndFeel.h"

#include <algorithm>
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

float waveY (float sample, float height)
{
    return (0.5f - std::clamp (finiteOr (sample, 0.0f), -1.0f, 1.0f) * 0.5f) * height;
}

float levelDb (float linear)
{
    return toDb (std::abs (linear));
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

struct TracePair
{
    juce::Path left, right;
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
TracePair buildTimeTraces (const std::vector<float>& left, const std::vector<float>& right, int count,
                           const Frame& frame, ValueToY valueToY)
{
    TracePair traces;
    const int points = visitedIndexCount (count, frame.plotWidthPixels);
    reservePoints (traces.left, points);
    reservePoints (traces.right, points);

    forEachVisitedIndex (count, frame.plotWidthPixels, [&] (int index) {
        const float x = traceX (index, count, frame.plotWidthPixels);
        const auto oldestFirst = static_cast<size_t> (count - 1 - index);
        extendTrace (traces.left, index, { x, valueToY (left[oldestFirst]) });
        extendTrace (traces.right, index, { x, valueToY (right[oldestFirst]) });
    });

    return traces;
}

void fillUnderTrace (juce::Graphics& g, const juce::Path& trace, juce::Colour colour, const Frame& frame)
{
    const auto left = static_cast<float> (plotLeft);
    juce::Path area (trace);
    area.lineTo (frame.right(), frame.bottom());
    area.lineTo (left, frame.bottom());
    area.closeSubPath();

    g.setGradientFill (juce::ColourGradient (colour, left, 0.0f, juce::Colours::transparentBlack, left, frame.bottom(), false));
    g.fillPath (area);
}

void strokeWithGlow (juce::Graphics& g, const juce::Path& path, juce::Colour colour, const GlowStroke& stroke)
{
    g.setColour (colour.withAlpha (stroke.glowAlpha));
    g.strokePath (path, juce::PathStrokeType (stroke.glowWidth));
    g.setColour (colour.withAlpha (stroke.lineAlpha));
    g.strokePath (path, juce::PathStrokeType (stroke.lineWidth));
}

void renderTraces (juce::Graphics& g, const TracePair& traces, bool showFill, const Frame& frame)
{
    if (showFill)
    {
        fillUnderTrace (g, traces.left, Palette::accent.withAlpha (leftFillAlpha), frame);
        fillUnderTrace (g, traces.right, Palette::accentLight.withAlpha (rightFillAlpha), frame);
    }

    strokeWithGlow (g, traces.left, Palette::accent, leftTraceStroke);
    strokeWithGlow (g, traces.right, Palette::accentLight, rightTraceStroke);
}

// Newest point first; the figure spans the whole component, margin included.
void drawLissajous (juce::Graphics& g, const std::vector<float>& left, const std::vector<float>& right, int count,
                    const Frame& frame)
{
    juce::Path figure;
    reservePoints (figure, visitedIndexCount (count, frame.plotWidthPixels));

    forEachVisitedIndex (count, frame.plotWidthPixels, [&] (int index) {
        const auto i = static_cast<size_t> (index);
        extendTrace (figure, index, lissajousPoint (left[i], right[i], frame.right(), frame.bottom()));
    });

    strokeWithGlow (g, figure, Palette::accent, lissajousStroke);
}

void drawTraces (juce::Graphics& g, const std::vector<float>& left, const std::vector<float>& right,
                 const Frame& frame, const DisplaySettings& settings, const DbScale& scale)
{
    const int count = static_cast<int> (std::min (left.size(), right.size()));

    if (count < 2)
        return;

    if (settings.mode == OrvaneAudioProcessor::lissaMode)
        drawLissajous (g, left, right, count, frame);
    else if (settings.mode == OrvaneAudioProcessor::waveMode)
        renderTraces (g, buildTimeTraces (left, right, count, frame, [&] (float s) { return waveY (s, frame.bottom()); }),
                      settings.showFill, frame);
    else
        renderTraces (g,
                      buildTimeTraces (left, right, count, frame,
                                       [&] (float s) { return scale.yFor (levelDb (s)); }),
                      settings.showFill, frame);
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
    : audioProcessor (processor)
{
    setOpaque (true);
}

OrvaneWaveformDisplay::~OrvaneWaveformDisplay() = default;

void OrvaneWaveformDisplay::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const Frame frame { getWidth(), getHeight(), plotWidth (getWidth()) };
    fillBackground (g, frame);

    const auto settings = readSettings (audioProcessor.apvts);
    const bool levelView = isLevelMode (settings.mode);

    std::vector<float> left, right;
    audioProcessor.copyHistory (requestCount (audioProcessor.getSampleRate(), audioProcessor.getBlockSize(),
                                              settings.windowSec, settings.zoom),
                                left, right);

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

    drawTraces (g, left, right, frame, settings, scale);

    if (levelView && settings.showGrid)
        drawScaleLabels (g, frame, scale);

    drawChannelLegend (g, frame);

    if (levelView && settings.showPeakHold)
        drawPeakHoldLegendMarks (g, frame);
}
