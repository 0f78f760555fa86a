// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvaneClipButton.h"

#include "style/OrvaneLookAndFeel.h"

#include "RenderTesting.h"

namespace
{
// Calls paintButton directly, with both state flags false, so no window or mouse is involved. The
// image takes the button's own size, so a test must call setSize first.
juce::Image render (OrvaneClipButton& button)
{
    return paintedImage (button.getWidth(), button.getHeight(), panelBand,
                         [&] (juce::Graphics& g) { button.paintButton (g, false, false); });
}
} // namespace

TEST (OrvaneClipButton, FontIsOnePixelLessThanTheButtonWithinTenToFifteen)
{
    // The height less one is held between 10 and 15: 8 gives 7, raised to 10; 13 gives 12; 30
    // gives 29, cut to 15.
    const struct
    {
        int buttonHeight;
        float fontHeight;
    } cases[] = { { 8, 10.0f }, { 11, 10.0f }, { 13, 12.0f }, { 16, 15.0f }, { 30, 15.0f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (OrvaneClipButton::fontHeightFor (c.buttonHeight), c.fontHeight) << c.buttonHeight;
}

TEST (OrvaneClipButton, LatchedFaceIsRedWithWhiteText)
{
    loadEmbeddedTypefaces();
    OrvaneClipButton button ("CLIP");
    button.setSize (54, 24);
    button.latched = true;
    const auto image = render (button);

    // Both points lie just outside the text box checked next, which spans x 4 to 49 and y 4 to 19,
    // so they show the fill alone.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (3, 12), Palette::levelRed));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 4), Palette::levelRed));
    EXPECT_TRUE (isMostlyInk (strongestInk (image, { 4, 4, 46, 16 }, Palette::levelRed), Palette::levelRed,
                              juce::Colours::white));
}

TEST (OrvaneClipButton, UnlatchedShowsOnlyDimText)
{
    loadEmbeddedTypefaces();
    OrvaneClipButton button ("CLIP");
    button.setSize (54, 24);
    const auto image = render (button);
    // The text's bounds are measured, not assumed, then compared with the middle of the 54 by 24
    // button, (27, 12), to within a pixel.
    const auto text = inkBounds (image, { 0, 0, 54, 24 }, panelBand, 0);

    EXPECT_TRUE (coloursMatch (image.getPixelAt (3, 12), panelBand));
    EXPECT_TRUE (isMostlyInk (strongestInk (image, text, panelBand), panelBand, Palette::textDim));
    EXPECT_NEAR (text.getCentreX(), 27, 1);
    EXPECT_NEAR (text.getCentreY(), 12, 1);
}

TEST (OrvaneClipButton, DrawsClipWhateverItsButtonText)
{
    loadEmbeddedTypefaces();
    OrvaneClipButton plain ("CLIP"), renamed ("A much longer button text");
    plain.setSize (120, 24);
    renamed.setSize (120, 24);

    // Equal sizes leave the text as the one difference, and a longer drawn text would widen the
    // ink bounds.
    EXPECT_EQ (inkBounds (render (renamed), { 0, 0, 120, 24 }, panelBand, 0),
               inkBounds (render (plain), { 0, 0, 120, 24 }, panelBand, 0));
}
