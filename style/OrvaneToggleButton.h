// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// An on/off switch: a rounded track at the right end of the button with a knob that slides right when
// on, and the button text, if any, at the left.
class OrvaneToggleButton : public juce::ToggleButton
{
public:
    enum ColourIds
    {
        onColourId = 0x2002001 // the knob while on, in place of the tick colour
    };

    static constexpr float trackWidth = 34.0f;
    static constexpr float trackHeight = 16.0f;
    static constexpr float knobSize = 12.0f;

    OrvaneToggleButton();
    ~OrvaneToggleButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Where the switch goes within the given button bounds.
    static juce::Rectangle<float> trackBounds (juce::Rectangle<float> buttonBounds);
    static juce::Rectangle<float> knobBounds (juce::Rectangle<float> track, bool isOn);

private:
    juce::Colour knobColour() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneToggleButton)
};
