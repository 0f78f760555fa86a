// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvaneHeadroomPresetBar.h"

#include "processor/ParameterReading.h"
#include "style/OrvaneLookAndFeel.h"

#include <cmath>

namespace
{
// Writes the headroom parameter from a row of buttons and lights the button that matches it. A
// click runs applyPreset, which sets the parameter and then calls refreshSelection; that reads the
// parameter back instead of assuming the clicked value. Table entry and button share an index
// throughout. Nothing here listens to the parameter, and the constructor selects no button, so
// none is lit until the first refresh.
const juce::String headroomId { "headroom_db" };
// Equal to the first preset, so an unreadable parameter lights "-18".
constexpr float defaultHeadroomDb = -18.0f;

struct Preset
{
    const char* text;
    float valueDb;
};

constexpr Preset presets[OrvaneHeadroomPresetBar::numPresets] = {
    { "-18", -18.0f }, { "-14", -14.0f }, { "-12", -12.0f }, { "-9", -9.0f }, { "-6", -6.0f },
};

// Wider than the parameter's 0.1 dB step, so a preset stays lit one step either side of its value;
// narrower than half the 2 dB between presets, so at most one is lit.
constexpr float matchToleranceDb = 0.11f;

// The pitch leaves 2 pixels between buttons; five of them span 4 * 26 + 24 = 128 pixels.
constexpr int buttonPitch = 26;
constexpr int buttonWidth = 24;
constexpr int buttonHeight = 16;

void setTextColour (juce::TextButton& button, juce::Colour colour)
{
    button.setColour (juce::TextButton::textColourOffId, colour);
    button.setColour (juce::TextButton::textColourOnId, colour);
}
} // namespace

OrvaneHeadroomPresetBar::OrvaneHeadroomPresetBar (juce::AudioProcessorValueTreeState& state) : valueTreeState (state)
{
    for (auto& button : presetButtons)
    {
        button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button.setColour (juce::TextButton::textColourOffId, Palette::textDim);
        button.setColour (juce::TextButton::textColourOnId, Palette::accent);
        addAndMakeVisible (button, -1);
    }

    for (size_t i = 0; i < presetButtons.size(); ++i)
        presetButtons[i].setButtonText (presets[i].text);

    // The value is copied into the callback; `this` stays valid because the buttons are members of
    // the bar.
    for (size_t i = 0; i < presetButtons.size(); ++i)
        presetButtons[i].onClick = [this, valueDb = presets[i].valueDb] { applyPreset (valueDb); };
}

OrvaneHeadroomPresetBar::~OrvaneHeadroomPresetBar() = default;

void OrvaneHeadroomPresetBar::resized()
{
    for (size_t i = 0; i < presetButtons.size(); ++i)
        presetButtons[i].setBounds ((int) i * buttonPitch, 0, buttonWidth, buttonHeight);
}

void OrvaneHeadroomPresetBar::applyPreset (float valueDb)
{
    // One value change and no gesture: to the host a preset is a single jump, not a drag.
    if (auto* parameter = valueTreeState.getParameter (headroomId))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (valueDb));

    // Shows the click at once, without waiting for the owner's next refresh.
    refreshSelection();
}

float OrvaneHeadroomPresetBar::currentHeadroomDb() const
{
    return ParameterReading::readFloat (valueTreeState, headroomId, defaultHeadroomDb);
}

void OrvaneHeadroomPresetBar::refreshSelection()
{
    const auto headroomDb = currentHeadroomDb();

    for (size_t i = 0; i < presetButtons.size(); ++i)
    {
        auto& button = presetButtons[i];
        // At -13.9 dB the distance to -14 is about 0.1, a match; at -13.8 it is about 0.2 and no
        // preset is lit.
        const auto matches = std::abs (headroomDb - presets[i].valueDb) < matchToleranceDb;
        setTextColour (button, matches ? Palette::headroomGold : Palette::textDim);

        // The outline depends on `selected`, so it needs a repaint only when that flips, which
        // keeps repeated refreshes cheap.
        if (button.selected != matches)
        {
            button.selected = matches;
            button.repaint();
        }
    }
}
