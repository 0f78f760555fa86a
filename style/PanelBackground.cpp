// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/PanelBackground.h"

#include "style/OrvaneLookAndFeel.h"

#include <BinaryData.h>

namespace
{
constexpr float fallbackBorderAlpha = 0.18f;
} // namespace

namespace PanelBackground
{
// The result can also be null for well-formed XML whose root is not an svg element, so callers
// must allow for null in either case.
std::unique_ptr<juce::Drawable> createDrawable (const void* svgData, size_t sizeInBytes)
{
    const auto document = juce::parseXML (juce::String::createStringFromData (svgData, (int) sizeInBytes));

    if (document == nullptr)
        return nullptr;

    return juce::Drawable::createFromSVG (*document);
}

std::unique_ptr<juce::Drawable> createEmbeddedDrawable()
{
    return createDrawable (BinaryData::VuMeterBackground_svg, (size_t) BinaryData::VuMeterBackground_svgSize);
}

void paint (juce::Graphics& g, const juce::Drawable* drawable, juce::Rectangle<int> bounds)
{
    if (drawable != nullptr)
    {
        // The image fills the bounds exactly, even where that changes its proportions.
        drawable->drawWithin (g, bounds.toFloat(), juce::RectanglePlacement::stretchToFit, 1.0f);
        return;
    }

    // This fills the whole clip region of the context, while the border below follows the bounds.
    g.fillAll (Palette::background);
    g.setColour (Palette::accent.withAlpha (fallbackBorderAlpha));
    g.drawRect (bounds, 1);
}
} // namespace PanelBackground
