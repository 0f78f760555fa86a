// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvaneHeadroomPresetButton.h"

#include "style/OrvaneLookAndFeel.h"

namespace
{
// Draws the standard text button first and then, while `selected`, a rounded outline on top, so
// the button's own background cannot cover it.
constexpr float outlineCornerSize = 3.0f;
constexpr float outlineThickness = 1.25f;
} // namespace

OrvaneHeadroomPresetButton::OrvaneHeadroomPresetButton() = default;

OrvaneHeadroomPresetButton::~OrvaneHeadroomPresetButton() = default;

void OrvaneHeadroomPresetButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                              bool shouldDrawButtonAsDown)
{
    juce::TextButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    if (selected)
    {
        g.setColour (Palette::headroomGold);
        // The stroke is centred on its path, so the half-pixel inset keeps nearly all its width
        // inside the bounds.
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), outlineCornerSize, outlineThickness);
    }
}
