// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A display-mode tab: dim text when off, blue text on a faint blue face when on. The tabs form one
// radio group; a click does not toggle a tab, its owner sets the state from the display mode.
class OrvaneTabButton : public juce::ToggleButton
{
public:
    static constexpr int tabRadioGroupId = 90210;

    explicit OrvaneTabButton (const juce::String& buttonText);
    ~OrvaneTabButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneTabButton)
};
