// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneWaveformDisplay.h"

#include "display/OrvaneDisplayMarkings.h"
#include "processor/ParameterReading.h"
#include "style/OrvaneLookAndFeel.h"

#include <algorithm>

namespace
{
using namespace OrvaneDisplayGeometry;
using namespace OrvaneDisplayMarkings;
using namespace ParameterReading;

// The braces fill the fields in order: colour, fill opacity, then the stroke's glow opacity, glow
// width, line opacity and line width. Both channels share the widths 2.6 and 1.2, so they differ
// only in colour and opacity.
const TraceStyle leftTraceStyle { Palette::accent, 0.18f, { 0.22f, 2.6f, 0.95f, 1.2f } };
const TraceStyle rightTraceStyle { Palette::accentLight, 0.14f, { 0.2f, 2.6f, 0.9f, 1.2f } };
// A bare stroke without a TraceStyle, since the figure has no fill and gets its colour as a
// separate argument.
constexpr GlowStroke lissajousStroke { 0.2f, 3.0f, 0.95f, 1.35f };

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

// Gathers the parameters once at the start of a paint, so that every layer of that paint works
// from the same values even if the host automates one meanwhile.
DisplaySettings readSettings (const juce::AudioProcessorValueTreeState& tree)
{
    // A default-built instance supplies the fallbacks, which keeps them stated in one place, the
    // initialisers of the struct.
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
} // namespace

// The shared image type is a static member, so it outlives each display, as the other constructor
// demands.
OrvaneWaveformDisplay::OrvaneWaveformDisplay (OrvaneAudioProcessor& processor)
    : OrvaneWaveformDisplay (processor, softwareImages)
{
}

// The background and the raster are the two members that take the image type; the path and band
// renderers are built without one.
OrvaneWaveformDisplay::OrvaneWaveformDisplay (OrvaneAudioProcessor& processor, const juce::ImageType& typeOfImages)
    : audioProcessor (processor), background (typeOfImages), lissajousRaster (typeOfImages)
{
    // JUCE then skips painting what lies behind this component, and in return paint must cover its
    // whole area.
    setOpaque (true);
}

OrvaneWaveformDisplay::~OrvaneWaveformDisplay() = default;

// Up to one value per pixel column the traces are paths through every value; beyond that the time
// views draw each column's band and the figure its coverage raster.
void OrvaneWaveformDisplay::drawTraces (juce::Graphics& g, const Frame& frame, int mode, bool showFill, const DbScale& scale)
{
    // The shorter channel sets the count, so an index below it is valid in both vectors.
    const int count = static_cast<int> (std::min (left.size(), right.size()));

    // A line needs two points. With an empty or single-value history the paint still shows its
    // background, markings and legend.
    if (count < 2)
        return;

    // Modes other than the two named take the last branch, the dB scale. A height is found in two
    // steps, value to key and key to y: the path traces get them joined into one function, the
    // column bands get them apart.
    if (mode == OrvaneAudioProcessor::lissaMode)
        drawLissajous (g, frame, count);
    else if (mode == OrvaneAudioProcessor::waveMode)
        drawTimeTraces (g, frame, count, showFill, waveKey, [&] (float key) { return waveYOfKey (key, frame.bottom()); });
    else
        drawTimeTraces (g, frame, count, showFill, levelKey, [&] (float key) { return scale.yFor (levelDb (key)); });
}

// Defined in this source file because its calls are all here, in drawTraces above, which
// instantiates it once for each pair of functions.
template <typename KeyOf, typename YOfKey>
void OrvaneWaveformDisplay::drawTimeTraces (juce::Graphics& g, const Frame& frame, int count, bool showFill, KeyOf keyOf,
                                            YOfKey yOfKey)
{
    if (drawsEveryValue (count, frame.plotWidthPixels))
        pathTraces.drawTimeTraces (g, left, right, count, frame, showFill, leftTraceStyle, rightTraceStyle,
                                   [&] (float value) { return yOfKey (keyOf (value)); });
    else
        columnBands.draw (g, left, right, count, frame, showFill, leftTraceStyle, rightTraceStyle, keyOf, yOfKey);
}

// Switches renderer at the same count as the time traces. Both channels together make one figure,
// hence the single colour.
void OrvaneWaveformDisplay::drawLissajous (juce::Graphics& g, const Frame& frame, int count)
{
    if (drawsEveryValue (count, frame.plotWidthPixels))
        pathTraces.drawLissajous (g, left, right, count, frame, Palette::accent, lissajousStroke);
    else
        lissajousRaster.draw (g, left, right, count, frame, Palette::accent, lissajousStroke);
}

// Layers go on from back to front: background, level markings, traces, scale labels, legends.
// Moving a call changes what covers what.
void OrvaneWaveformDisplay::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    const Frame frame { getWidth(), getHeight(), plotWidth (getWidth()) };
    background.draw (g, frame);

    const auto settings = readSettings (audioProcessor.apvts);
    const bool levelView = isLevelMode (settings.mode);

    // Comes after the settings because the window length and zoom decide how many values to ask
    // for. The copy refills the two member vectors, and drawTraces goes by their actual sizes, not
    // by the number requested.
    audioProcessor.copyHistory (requestCount (audioProcessor.getSampleRate(), audioProcessor.getBlockSize(),
                                              settings.windowSec, settings.zoom),
                                left, right);

    // The markings, traces and labels share this one scale, so a level falls at the same height in
    // each of them.
    const DbScale scale { settings.floorDb, settings.ceilDb, frame.bottom() };

    if (levelView)
    {
        if (settings.showGrid)
            drawGridLines (g, frame, scale);

        // The headroom marker and the zero line do not depend on the grid setting; they show in
        // every level view.
        drawHeadroomMarker (g, frame, scale, settings.headroomDb);
        drawZeroDbLine (g, frame, scale);

        // Relaxed loads: each held peak is a value of its own, and a paint may show two blocks.
        if (settings.showPeakHold)
            drawPeakHoldLines (g, frame, scale, audioProcessor.peakHoldLeft.load (std::memory_order_relaxed),
                               audioProcessor.peakHoldRight.load (std::memory_order_relaxed));
    }

    drawTraces (g, frame, settings.mode, settings.showFill, scale);

    // Drawn after the traces so that the fills do not cover the numbers, though the grid lines
    // they belong to lie underneath.
    if (levelView && settings.showGrid)
        drawScaleLabels (g, frame, scale);

    drawChannelLegend (g, frame);

    // The same condition as for the hold lines above, so the legend explains them exactly when
    // they are drawn.
    if (levelView && settings.showPeakHold)
        drawPeakHoldLegendMarks (g, frame);
}

