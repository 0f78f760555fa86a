// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/OrvaneAudioProcessorEditor.h"

OrvaneAudioProcessorEditor::OrvaneAudioProcessorEditor (OrvaneAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor), audioProcessor (processor)
{
    setOpaque (true);
    setResizable (false, false);
    setSize (editorWidth, editorHeight);
}

OrvaneAudioProcessorEditor::~OrvaneAudioProcessorEditor() = default;

void OrvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0b0c0f));
}
