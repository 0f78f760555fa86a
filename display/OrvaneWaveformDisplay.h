// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "display/OrvaneColumnBands.h"
#include "display/OrvaneDisplayBackground.h"
#include "display/OrvaneDisplayGeometry.h"
#include "display/OrvaneLissajousRaster.h"
#include "display/OrvanePathTraces.h"
#include "processor/OrvaneAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The editor's main display: the recent history in WAVE, RMS, PEAK or LISSA mode, drawn from
// scratch on every paint from the processor's parameters and a fresh copy of its history. Each paint
// reads the settings and hands each layer to the renderer that draws it: the background, the level
// views' markings, and the traces as paths, column bands or the figure's raster. Of the renderers only
// the background carries drawing from one paint to the next; the others keep their storage alone, so
// that painting thirty times a second does not allocate it anew.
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
    using Frame = OrvaneDisplayGeometry::Frame;

    void drawTraces (juce::Graphics& g, const Frame& frame, int mode, bool showFill, const OrvaneDisplayGeometry::DbScale& scale);

    template <typename KeyOf, typename YOfKey>
    void drawTimeTraces (juce::Graphics& g, const Frame& frame, int count, bool showFill, KeyOf keyOf, YOfKey yOfKey);

    void drawLissajous (juce::Graphics& g, const Frame& frame, int count);

    // Their pixels are read and written in memory, as only a software image allows.
    static inline const juce::SoftwareImageType softwareImages;

    OrvaneAudioProcessor& audioProcessor;

    // The newest history, filled afresh on every paint.
    std::vector<float> left, right;

    OrvaneDisplayBackground background;
    OrvanePathTraces pathTraces;
    OrvaneColumnBands columnBands;
    OrvaneLissajousRaster lissajousRaster;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneWaveformDisplay)
};
