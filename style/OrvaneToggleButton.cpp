// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvaneToggleButton.h"

#include "style/OrvaneLookAndFeel.h"

#include <cmath>

namespace
{
const juce::Colour trackFill { 0xff2a2e33 };
const juce::Colour trackOutline { 0xff3a3f45 };

// Half of the track height of 16, so the ends of the track are semicircles.
constexpr float trackCornerSize = 8.0f;
constexpr float trackRightMargin = 2.0f;
constexpr float knobMargin = 2.0f;
constexpr int textGap = 6;
constexpr float textHeight = 10.0f;
} // namespace

OrvaneToggleButton::OrvaneToggleButton()
{
    setClickingTogglesState (true);
    setColour (juce::ToggleButton::textColourId, Palette::textDim);
    setColour (juce::ToggleButton::tickColourId, Palette::accent);
}

OrvaneToggleButton::~OrvaneToggleButton() = default;

// Right-aligned and centred vertically: a button of 100 by 24 at the origin gets a track at x =
// 100 - 34 - 2 = 64 and y = 12 - 8 = 4.
juce::Rectangle<float> OrvaneToggleButton::trackBounds (juce::Rectangle<float> buttonBounds)
{
    return { buttonBounds.getRight() - trackWidth - trackRightMargin, buttonBounds.getCentreY() - trackHeight * 0.5f,
             trackWidth, trackHeight };
}

// With that track, which spans 64 to 98, the knob's left edge is at 66 when off and at 98 - 12 - 2
// = 84 when on, a travel of 18 pixels.
juce::Rectangle<float> OrvaneToggleButton::knobBounds (juce::Rectangle<float> track, bool isOn)
{
    const auto left = isOn ? track.getRight() - knobSize - knobMargin : track.getX() + knobMargin;
    return { left, track.getY() + knobMargin, knobSize, knobSize };
}

juce::Colour OrvaneToggleButton::knobColour() const
{
    if (! getToggleState())
        return Palette::inactiveGrey;

    // This asks for a colour set on this very button. Calling findColour without the check would
    // fall through to the look-and-feel, which need not know this id.
    if (isColourSpecified (onColourId))
        return findColour (onColourId);

    return isColourSpecified (juce::ToggleButton::tickColourId) ? findColour (juce::ToggleButton::tickColourId)
                                                                  : Palette::accent;
}

void OrvaneToggleButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto track = trackBounds (getLocalBounds().toFloat());

    g.setColour (trackFill);
    g.fillRoundedRectangle (track, trackCornerSize);
    g.setColour (trackOutline);
    g.drawRoundedRectangle (track, trackCornerSize, 1.0f);

    g.setColour (knobColour());
    g.fillEllipse (knobBounds (track, getToggleState()));

    g.setColour (findColour (juce::ToggleButton::textColourId));
    g.setFont (makeMonoFont (textHeight));
    // The floor keeps the text at least 6 pixels clear of a track that starts at a fractional
    // position.
    const auto textArea = getLocalBounds().withRight ((int) std::floor (track.getX()) - textGap);
    g.drawText (getButtonText(), textArea, juce::Justification::centredLeft, true);
}
