// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/OrvaneAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <limits>
#include <vector>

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

// True while no pixel column holds more than one value: the path through every value is then drawn
// as it is. Beyond that a path's cost grows with its crossings of each pixel row, so a trace is drawn
// from what each column holds instead.
bool drawsEveryValue (int count, int plotWidthPixels);

// The lowest and highest y that the line through all values reaches within one pixel column.
struct ColumnSpan
{
    float top, bottom;

    void include (float y)
    {
        top = std::min (top, y);
        bottom = std::max (bottom, y);
    }
};

// The spans of the line through every value of a history given newest first, oldest at the plot's
// left edge as traceX places them, over columns 0 to plotWidthPixels - 1. yOfKey must not rise with
// its key, so that only each column's extreme keys, and the values on either side of each column
// boundary, need a height: a paint maps a few per column, not every value.
template <typename KeyOf, typename YOfKey>
void traceColumnSpans (const std::vector<float>& newestFirst, int count, int plotWidthPixels, KeyOf&& keyOf,
                       YOfKey&& yOfKey, std::vector<ColumnSpan>& spans)
{
    spans.assign (static_cast<size_t> (plotWidthPixels),
                  { std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest() });

    if (count < 1)
        return;

    const float pixelsPerStep = static_cast<float> (plotWidthPixels) / static_cast<float> (std::max (count - 1, 1));
    int column = -1;
    float lowKey = 0.0f, highKey = 0.0f, lastKey = 0.0f, lastX = 0.0f;

    const auto closeColumn = [&] {
        spans[static_cast<size_t> (column)].include (yOfKey (lowKey));
        spans[static_cast<size_t> (column)].include (yOfKey (highKey));
    };

    for (int index = 0; index < count; ++index)
    {
        const float key = keyOf (newestFirst[static_cast<size_t> (count - 1 - index)]);
        const float x = static_cast<float> (index) * pixelsPerStep;
        const int valueColumn = std::min (static_cast<int> (x), plotWidthPixels - 1);

        if (valueColumn == column)
        {
            lowKey = std::min (lowKey, key);
            highKey = std::max (highKey, key);
        }
        else
        {
            if (column >= 0)
            {
                closeColumn();

                // The line crosses each boundary between the two values at a height of its own.
                const float fromY = yOfKey (lastKey), toY = yOfKey (key);
                for (int boundary = column + 1; boundary <= valueColumn; ++boundary)
                {
                    const float y = fromY + (toY - fromY) * (static_cast<float> (boundary) - lastX) / (x - lastX);
                    spans[static_cast<size_t> (boundary - 1)].include (y);
                    spans[static_cast<size_t> (boundary)].include (y);
                }
            }

            column = valueColumn;
            lowKey = highKey = key;
        }

        lastKey = key;
        lastX = x;
    }

    closeColumn();
}

// Index 0 is the oldest value, at the plot's left edge; count - 1 the newest, at the right edge.
float traceX (int index, int count, int plotWidthPixels);

// Signed sample to height: +1 at the top edge, -1 at the bottom, clipped beyond full scale.
float waveY (float sample, float height);

// The WAVE height as a key that the height falls with: the sample clipped to full scale, 0 for a
// sample that is not finite.
float waveKey (float sample);
float waveYOfKey (float key, float height);

// Linear magnitude to dB with silence at -120 dB.
float levelDb (float linear);

// The magnitude whose dB a level trace shows, 0 (silence) for a value that is not finite.
float levelKey (float linear);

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

// What a paint fills afresh every time; kept from one paint to the next only for its storage.
struct OrvaneDisplayBuffers
{
    std::vector<float> left, right;
    std::vector<OrvaneDisplayGeometry::ColumnSpan> leftSpans, rightSpans;
    juce::Path leftTrace, rightTrace, area;
    juce::RectangleList<int> fillArea;
    std::vector<int> fillTops;
    std::vector<juce::Point<int>> openTops;
    juce::Image glowMask, lineMask, figure;
};

// The background gradient is the same on every paint of one size and pixel scale: at a whole scale it is
// drawn once into an image of the physical pixels and then copied on each paint instead of worked out
// pixel by pixel. At other scales each paint fills it, as a copy would not land on whole pixels.
struct OrvaneDisplayBackground
{
    juce::Image image;
    float scale = 0.0f;
};

// The editor's main display: the recent history in WAVE, RMS, PEAK or LISSA mode, drawn from
// scratch on every paint from the processor's parameters and a fresh copy of its history. Of the
// members below the processor only the background carries drawing from one paint to the next; the
// buffers keep their storage alone, so that painting thirty times a second does not allocate it anew.
class OrvaneWaveformDisplay : public juce::Component
{
public:
    explicit OrvaneWaveformDisplay (OrvaneAudioProcessor& processor);

    // The images the display keeps between paints are made of this type, which must outlive it. Every
    // pixel they show is drawn before it shows, whatever a new image of the type holds.
    OrvaneWaveformDisplay (OrvaneAudioProcessor& processor, const juce::ImageType& typeOfImages);

    ~OrvaneWaveformDisplay() override;

    void paint (juce::Graphics& g) override;

private:
    // Their pixels are read and written in memory, as only a software image allows.
    static inline const juce::SoftwareImageType softwareImages;

    OrvaneAudioProcessor& audioProcessor;
    const juce::ImageType& imageType;

    OrvaneDisplayBuffers buffers;
    OrvaneDisplayBackground background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneWaveformDisplay)
};
