// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/OrvaneDisplayGeometry.h"

#include <juce_graphics/juce_graphics.h>

// What the display draws around and over the traces: the level views' grid, dB labels, headroom,
// zero and peak-hold lines, and the channel legend of every view.
namespace OrvaneDisplayMarkings
{
using OrvaneDisplayGeometry::DbScale;
using OrvaneDisplayGeometry::Frame;

void drawGridLines (juce::Graphics& g, const Frame& frame, const DbScale& scale);
void drawScaleLabels (juce::Graphics& g, const Frame& frame, const DbScale& scale);

// The dashed "VU 0" line at the headroom level with its two labels.
void drawHeadroomMarker (juce::Graphics& g, const Frame& frame, const DbScale& scale, float headroomDb);
void drawZeroDbLine (juce::Graphics& g, const Frame& frame, const DbScale& scale);

// The held peaks, linear, as lines with their readouts.
void drawPeakHoldLines (juce::Graphics& g, const Frame& frame, const DbScale& scale, float heldLeft, float heldRight);

void drawChannelLegend (juce::Graphics& g, const Frame& frame);

// Each mark sits on the top edge of its channel letter, pairing the channel with its hold colour.
void drawPeakHoldLegendMarks (juce::Graphics& g, const Frame& frame);
} // namespace OrvaneDisplayMarkings
