// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/OrvaneAudioProcessor.h"

// The plug-in's window: a fixed 800 x 480 panel.
class OrvaneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int editorWidth = 800;
    static constexpr int editorHeight = 480;

    explicit OrvaneAudioProcessorEditor (OrvaneAudioProcessor& processor);
    ~OrvaneAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    OrvaneAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneAudioProcessorEditor)
};
