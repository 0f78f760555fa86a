// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/OrvaneDisplayGeometry.h"

#include "processor/OrvaneAudioProcessor.h"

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

juce::Point<int> physicalSize (const Frame& frame, float scale)
{
    return { juce::roundToInt (frame.right() * scale), juce::roundToInt (frame.bottom() * scale) };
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
