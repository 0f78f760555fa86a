// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvaneClipButton.h"

#include "style/OrvaneLookAndFeel.h"

namespace
{
// Paints a button whose look follows `latched` and its size alone, so hovering or pressing changes
// nothing on screen.
const juce::String indicatorText { "CLIP" };

constexpr float cornerSize = 4.0f;
constexpr int smallestFontHeight = 10;
constexpr int largestFontHeight = 15;
} // namespace

OrvaneClipButton::OrvaneClipButton (const juce::String& buttonText) : juce::Button (buttonText) {}

OrvaneClipButton::~OrvaneClipButton() = default;

float OrvaneClipButton::fontHeightFor (int buttonHeight)
{
    // A height of 14 gives 13; 9 would give 8 and is raised to 10.
    return (float) juce::jlimit (smallestFontHeight, largestFontHeight, buttonHeight - 1);
}

void OrvaneClipButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (latched)
    {
        g.setColour (Palette::levelRed);
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), cornerSize);
    }

    // Unlatched, only this text is drawn, so whatever lies behind the button shows through.
    g.setColour (latched ? juce::Colours::white : Palette::textDim);
    g.setFont (makeMonoFont (fontHeightFor (getHeight())));
    g.drawText (indicatorText, getLocalBounds(), juce::Justification::centred, true);
}
