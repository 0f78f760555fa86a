// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvaneToggleButton.h"

#include "style/OrvaneLookAndFeel.h"

#include "RenderTesting.h"

#include <optional>

namespace
{
// The bare end of the track must show this fill whether the toggle is on or off.
const juce::Colour trackFill { 0xff2a2e33 };

// The image has the toggle's own size, so setSize must come first.
juce::Image render (OrvaneToggleButton& toggle)
{
    return paintedImage (toggle.getWidth(), toggle.getHeight(), panelBand,
                         [&] (juce::Graphics& g) { toggle.paintButton (g, false, false); });
}

// The centre of the knob, on or off, for a 132 x 20 toggle.
constexpr juce::Point<int> knobCentreOff { 104, 10 };
// Follows from knobBounds: the knob starts at x = 116 when on and is 12 wide, so its centre is
// 122. When off it starts at 98, which gives 104.
constexpr juce::Point<int> knobCentreOn { 122, 10 };
} // namespace

TEST (OrvaneToggleButton, SwitchSitsAtTheRightEnd)
{
    const juce::Rectangle<float> bounds { 0.0f, 0.0f, 132.0f, 20.0f };
    const auto track = OrvaneToggleButton::trackBounds (bounds);

    // The track is 34 x 16. Its right edge lies 2 in from the bounds' 132, and it is centred in
    // the height of 20.
    EXPECT_EQ (track, juce::Rectangle<float>::leftTopRightBottom (96.0f, 2.0f, 130.0f, 18.0f));
    // The knob keeps 2 from the track's edges: 96 + 2 = 98 when off, and 130 - 2 - 12 = 116 when
    // on.
    EXPECT_EQ (OrvaneToggleButton::knobBounds (track, false), juce::Rectangle<float> (98.0f, 4.0f, 12.0f, 12.0f));
    EXPECT_EQ (OrvaneToggleButton::knobBounds (track, true), juce::Rectangle<float> (116.0f, 4.0f, 12.0f, 12.0f));
}

TEST (OrvaneToggleButton, KnobSlidesAlongTheTrack)
{
    OrvaneToggleButton toggle;
    toggle.setSize (132, 20);

    for (const auto isOn : { false, true })
    {
        toggle.setToggleState (isOn, juce::dontSendNotification);
        const auto image = render (toggle);
        const auto knob = isOn ? knobCentreOn : knobCentreOff;
        // The other state's knob centre, which must show the plain track now that the knob has
        // moved away.
        const auto bareTrack = isOn ? knobCentreOff : knobCentreOn;

        EXPECT_TRUE (coloursMatch (image.getPixelAt (knob.x, knob.y), isOn ? Palette::accent : Palette::inactiveGrey))
            << isOn;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (bareTrack.x, bareTrack.y), trackFill)) << isOn;
        // No text is set, so nothing may be drawn here. Column 95 is left out because the track's
        // outline reaches into it.
        EXPECT_TRUE (inkBounds (image, { 0, 0, 95, 20 }, panelBand, 0).isEmpty()) << isOn;
        // The ink has to span the track to within one pixel of its edges, which allows for rounded
        // corners.
        EXPECT_TRUE (inkBounds (image, { 96, 2, 34, 16 }, panelBand, 0).contains (juce::Rectangle<int> (97, 3, 32, 14)));
    }
}

TEST (OrvaneToggleButton, KnobColourRules)
{
    const auto green = juce::Colour (0xff22cc44);
    const struct
    {
        const char* name;
        bool isOn;
        std::optional<juce::Colour> tickColour; // nothing: the button's own tick colour removed
        // Nothing means that the on colour is left unset; the knob then takes the tick colour when
        // on.
        std::optional<juce::Colour> onColour;
        juce::Colour expected;
    } cases[] = {
        { "off", false, Palette::accent, std::nullopt, Palette::inactiveGrey },
        { "off with an on colour", false, Palette::accent, Palette::alertRed, Palette::inactiveGrey },
        { "on", true, Palette::accent, std::nullopt, Palette::accent },
        { "on with its own tick colour", true, green, std::nullopt, green },
        { "on with an on colour", true, green, Palette::alertRed, Palette::alertRed },
        { "on without a tick colour of its own", true, std::nullopt, std::nullopt, Palette::accent },
    };

    for (const auto& c : cases)
    {
        // A new toggle for each case, as colours set on one would stay for the next.
        OrvaneToggleButton toggle;
        toggle.setSize (132, 20);
        toggle.setToggleState (c.isOn, juce::dontSendNotification);

        if (c.tickColour)
            toggle.setColour (juce::ToggleButton::tickColourId, *c.tickColour);
        else
            toggle.removeColour (juce::ToggleButton::tickColourId);

        if (c.onColour)
            toggle.setColour (OrvaneToggleButton::onColourId, *c.onColour);

        // An on colour must not show while the toggle is off, so the knob is read where the
        // current state puts it.
        const auto knob = c.isOn ? knobCentreOn : knobCentreOff;
        EXPECT_TRUE (coloursMatch (render (toggle).getPixelAt (knob.x, knob.y), c.expected)) << c.name;
    }
}

TEST (OrvaneToggleButton, TextStaysLeftOfTheSwitch)
{
    loadEmbeddedTypefaces();
    OrvaneToggleButton toggle;
    toggle.setSize (132, 20);
    toggle.setButtonText ("A caption far too long to fit beside the switch");
    // White stands out from the band and from the switch, so the ink found below can be matched to
    // the text.
    toggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);

    // Up to the track's outline, which starts half a pixel left of the track.
    const auto text = inkBounds (render (toggle), { 0, 0, 95, 20 }, panelBand, 0);

    // Without this check a caption that is not drawn at all would pass the next one, since an
    // empty area ends at 0.
    EXPECT_FALSE (text.isEmpty());
    // Leaves a gap of 6 before the track, which starts at x = 96.
    EXPECT_LE (text.getRight(), 90);
    EXPECT_TRUE (isMostlyInk (strongestInk (render (toggle), text, panelBand), panelBand, juce::Colours::white));
}
