// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvaneTabButton.h"

#include "style/OrvaneLookAndFeel.h"

#include "RenderTesting.h"

namespace
{
// The image takes the tab's own size, so a test must call setSize first. The two mouse flags go
// straight to paintButton and no mouse events are involved.
juce::Image render (OrvaneTabButton& tab, bool mouseOver = false, bool mouseDown = false)
{
    return paintedImage (tab.getWidth(), tab.getHeight(), panelBand,
                         [&] (juce::Graphics& g) { tab.paintButton (g, mouseOver, mouseDown); });
}

} // namespace

TEST (OrvaneTabButton, LitTabHasAFaintFaceAndBlueText)
{
    // Loaded here so that the text does not depend on which tests ran before.
    loadEmbeddedTypefaces();
    OrvaneTabButton tab ("WAVE");
    tab.setSize (52, 24);
    tab.setToggleState (true, juce::dontSendNotification);
    const auto image = render (tab);
    // The expected face is the accent at 8% over the band that the tab is painted on.
    const auto face = panelBand.overlaidWith (Palette::accent.withAlpha (0.08f));

    EXPECT_TRUE (coloursMatch (image.getPixelAt (3, 12), face));
    // The left column: half covered by the face, fully by the outline.
    const auto edge = panelBand.overlaidWith (Palette::accent.withAlpha (0.04f))
                          .overlaidWith (Palette::accent.withAlpha (0.18f));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (0, 12), edge));
    // The search area stays four pixels inside the tab, clear of the outline, and ink is measured
    // against the lit face rather than the band.
    EXPECT_TRUE (isMostlyInk (strongestInk (image, { 4, 4, 44, 16 }, face), face, Palette::accent));
}

TEST (OrvaneTabButton, UnlitTabDrawsOnlyDimTextWhateverTheMouseDoes)
{
    loadEmbeddedTypefaces();
    OrvaneTabButton tab ("WAVE");
    tab.setSize (52, 24);
    const auto image = render (tab);
    // Covers the whole tab at a tolerance of 0, so a face or outline would widen these bounds.
    const auto text = inkBounds (image, { 0, 0, 52, 24 }, panelBand, 0);

    EXPECT_TRUE (coloursMatch (image.getPixelAt (3, 12), panelBand));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (0, 12), panelBand));
    // 26 is the middle of the 52 pixel wide tab; one pixel is allowed for the shapes of the
    // letters.
    EXPECT_NEAR (text.getCentreX(), 26, 1);
    EXPECT_TRUE (isMostlyInk (strongestInk (image, text, panelBand), panelBand, Palette::textDim));
    EXPECT_TRUE (sameImages (render (tab, true, false), image));
    EXPECT_TRUE (sameImages (render (tab, true, true), image));
}

TEST (OrvaneTabButton, ClickingDoesNotToggleAndTabsFormOneRadioGroup)
{
    OrvaneTabButton wave ("WAVE"), rms ("RMS");
    // JUCE looks for the other members of a radio group among a button's siblings, so both tabs
    // need the same parent.
    juce::Component parent;
    parent.addAndMakeVisible (wave);
    parent.addAndMakeVisible (rms);

    EXPECT_FALSE (wave.getClickingTogglesState());
    EXPECT_EQ (wave.getRadioGroupId(), OrvaneTabButton::tabRadioGroupId);

    wave.setToggleState (true, juce::dontSendNotification);
    // Turning this tab on has to turn the first one off, even though neither call sends a
    // notification.
    rms.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (wave.getToggleState());
}
