// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The clip indicator: "CLIP" in dim text, or white on red while a clip is latched. The owner sets
// `latched` and repaints; a click is for the owner to handle (it clears the latch).
class OrvaneClipButton : public juce::Button
{
public:
    explicit OrvaneClipButton (const juce::String& buttonText);
    ~OrvaneClipButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // The text height for a button of the given height: one pixel less, kept within 10 to 15 pixels.
    static float fontHeightFor (int buttonHeight);

    bool latched = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneClipButton)
};
