// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvaneHeadroomPresetButton.h"

#include "style/OrvaneLookAndFeel.h"

#include "RenderTesting.h"

namespace
{
// An opaque face, so that what JUCE draws under the outline shows.
const juce::Colour face { 0xff204060 };

// Both images a test compares come from here with the two mouse flags false, so they can differ
// only through the selected flag.
juce::Image render (bool selected)
{
    OrvaneHeadroomPresetButton button;
    button.setButtonText ("-18");
    button.setSize (24, 16);
    button.setColour (juce::TextButton::buttonColourId, face);
    button.selected = selected;
    return paintedImage (24, 16, panelBand, [&] (juce::Graphics& g) { button.paintButton (g, false, false); });
}
} // namespace

TEST (OrvaneHeadroomPresetButton, SelectedDrawsAGoldOutlineOverJucesFace)
{
    const auto selected = render (true);
    const auto plain = render (false);
    // One pixel from the middle of each side: in a 24 x 16 button the last column is 23 and the
    // last row is 15.
    const juce::Point<int> onTheOutline[] = { { 12, 0 }, { 0, 8 }, { 23, 8 }, { 12, 15 } };

    for (auto p : onTheOutline)
    {
        EXPECT_TRUE (coloursMatch (selected.getPixelAt (p.x, p.y), Palette::headroomGold)) << p.toString();
        // The wide tolerance makes this check stricter: a plain edge has to be clearly unlike
        // gold.
        EXPECT_FALSE (coloursMatch (plain.getPixelAt (p.x, p.y), Palette::headroomGold, 40)) << p.toString();
    }

    // Inside the outline both show the same face and text.
    EXPECT_TRUE (coloursMatch (plain.getPixelAt (3, 8), face, 8));

    // The two outermost rows and columns are left out, since the outline may touch them.
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 22; ++x)
            EXPECT_EQ (selected.getPixelAt (x, y), plain.getPixelAt (x, y)) << x << ", " << y;
}
