// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A headroom preset: a plain text button that adds a gold outline while `selected`. The preset bar
// sets `selected` and repaints.
class OrvaneHeadroomPresetButton : public juce::TextButton
{
public:
    OrvaneHeadroomPresetButton();
    ~OrvaneHeadroomPresetButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    bool selected = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneHeadroomPresetButton)
};
