// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The colours shared by the editor, the displays and the small components.
namespace Palette
{
inline const juce::Colour background { 0xff0a0a0b };
inline const juce::Colour track { 0xff18181c };
inline const juce::Colour accent { 0xff378add };
inline const juce::Colour accentLight { 0xff5ba8e0 };
inline const juce::Colour textDim { 0xff4a6070 };
inline const juce::Colour textBright { 0xffeef4fb };
inline const juce::Colour levelRed { 0xffe84b3d };
inline const juce::Colour levelOrange { 0xffe88a3d };
inline const juce::Colour levelYellow { 0xffe8c03d };
inline const juce::Colour headroomGold { 0xfff0ca4a };
inline const juce::Colour alertRed { 0xffff5555 };
inline const juce::Colour inactiveGrey { 0xff8a939c };
} // namespace Palette

// The traffic-light rule for levels: red from 0 dBFS, orange from -6, yellow from -12, else the
// caller's own colour (also for a level that is not a number).
juce::Colour levelColour (float levelDb, juce::Colour normalColour);

// The process-wide typefaces of the two embedded fonts; empty until loadEmbeddedTypefaces fills them.
juce::Typeface::Ptr& getSoraTypeface();
juce::Typeface::Ptr& getMonoTypeface();

// Replaces both typefaces (Sora first) with fresh ones made from the embedded font data. A font that
// does not load leaves its holder empty, and the font functions then fall back to fonts by name.
void loadEmbeddedTypefaces();

// Fonts of the given full pixel height, never less than 10 pixels high.
juce::Font makeMonoFont (float height);
juce::Font makeSoraFont (float height);

// JUCE's V4 look with the plug-in's colours for sliders, toggles and text buttons.
class OrvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OrvaneLookAndFeel();
    ~OrvaneLookAndFeel() override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneLookAndFeel)
};
