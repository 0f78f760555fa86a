// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvaneTabButton.h"

#include "style/OrvaneLookAndFeel.h"

namespace
{
constexpr float cornerSize = 4.0f;
constexpr float litFaceAlpha = 0.08f;
constexpr float litOutlineAlpha = 0.18f;
constexpr float textHeight = 10.0f;
} // namespace

OrvaneTabButton::OrvaneTabButton (const juce::String& buttonText) : juce::ToggleButton (buttonText)
{
    // A click must leave the state alone, or the tab could light up before its owner has changed
    // the display mode.
    setClickingTogglesState (false);
    // Turning one tab on makes JUCE turn off the siblings that share this id under the same
    // parent.
    setRadioGroupId (tabRadioGroupId, juce::sendNotification);
    setColour (juce::ToggleButton::textColourId, Palette::textDim);
    setColour (juce::ToggleButton::tickColourId, Palette::accent);
    setColour (juce::ToggleButton::tickDisabledColourId, Palette::textDim);
}

OrvaneTabButton::~OrvaneTabButton() = default;

void OrvaneTabButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto lit = getToggleState();

    // An unlit tab draws no face, so whatever lies behind it shows around the text.
    if (lit)
    {
        const auto face = getLocalBounds().toFloat().reduced (0.5f);
        g.setColour (Palette::accent.withAlpha (litFaceAlpha));
        g.fillRoundedRectangle (face, cornerSize);
        g.setColour (Palette::accent.withAlpha (litOutlineAlpha));
        g.drawRoundedRectangle (face, cornerSize, 1.0f);
    }

    g.setColour (lit ? Palette::accent : Palette::textDim);
    g.setFont (makeMonoFont (textHeight));
    // The last argument lets JUCE shorten text that is too wide with an ellipsis.
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}
