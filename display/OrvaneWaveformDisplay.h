// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/OrvaneAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Where things go on the display. Kept apart from the drawing so that every position can be
// checked without rendering, and so that paint reads as the sequence of layers it draws.
namespace OrvaneDisplayGeometry
{
// The 40-pixel column left of the plot holds the dB labels of the level views.
constexpr int plotLeft = 40;
constexpr int maxRequestCount = 16384;

// Label boxes: the margin labels and peak readouts, and the two headroom labels.
constexpr int marginLabelHeight = 14;
constexpr int headroomLabelHeight = 26;

bool isLevelMode (int mode);

// Seconds of history shown for the window and zoom parameters.
float timeSpanSeconds (float windowSec, float zoom);

// How many history pairs a paint asks for: one per processed block over the time span.
int requestCount (double sampleRate, int blockSize, float windowSec, float zoom);

int plotWidth (int componentWidth);

// The path holds about two points per horizontal pixel of the plot, whatever the history length.
int decimationStep (int count, int plotWidthPixels);

// Visits 0, step, 2 x step, ... below count, then count - 1 so the newest value is always drawn.
template <typename Visitor>
void forEachVisitedIndex (int count, int plotWidthPixels, Visitor&& visit)
{
    const int step = decimationStep (count, plotWidthPixels);

    for (int index = 0; index < count; index += step)
        visit (index);

    if (count > 0 && (count - 1) % step != 0)
        visit (count - 1);
}

int visitedIndexCount (int count, int plotWidthPixels);

// Index 0 is the oldest value, at the plot's left edge; count - 1 the newest, at the right edge.
float traceX (int index, int count, int plotWidthPixels);

// Signed sample to height: +1 at the top edge, -1 at the bottom, clipped beyond full scale.
float waveY (float sample, float height);

// Linear magnitude to dB with silence at -120 dB.
float levelDb (float linear);

// Linear in dB from floorDb at the bottom edge to ceilDb at the top edge, clamped to the edges.
float dbToY (float db, float floorDb, float ceilDb, float height);

bool gridRowVisible (float rowDb, float floorDb, float ceilDb);

// Top of a 14-pixel label box centred on y but kept inside the component.
int marginLabelTop (float y, float height);

// Top of the 26-pixel headroom label boxes, 4 pixels above the line where there is room.
int headroomLabelTop (float y, float height);

// A held linear peak as the dB level its line and readouts show.
float heldPeakDb (float linear);
juce::String leftPeakReadout (float heldDb);
juce::String rightPeakReadout (float heldDb);
juce::String headroomLevelText (float headroomDb);

float lissajousRadius (float width, float height);

// Left moves the point horizontally, right vertically with positive values upwards; a point more
// than a thousand radii out is brought in to that distance along its direction from the centre.
juce::Point<float> lissajousPoint (float left, float right, float width, float height);
} // namespace OrvaneDisplayGeometry

// The editor's main display: the recent history in WAVE, RMS, PEAK or LISSA mode, drawn from
// scratch on every paint from the processor's parameters and a fresh copy of its history.
class OrvaneWaveformDisplay : public juce::Component
{
public:
    explicit OrvaneWaveformDisplay (OrvaneAudioProcessor& processor);
    ~OrvaneWaveformDisplay() override;

    void paint (juce::Graphics& g) override;

private:
    OrvaneAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneWaveformDisplay)
};
