// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/PanelBackground.h"

#include "RenderTesting.h"

#include <BinaryData.h>

#include <string>

namespace
{
// These colours all have alpha ff, so a blend laid over one of them stays opaque and can be
// compared directly with a rendered pixel.
const juce::Colour panel { 0xff0a0a0b };
const juce::Colour band { 0xff111114 };
const juce::Colour logoBox { 0xff0d1218 };
const juce::Colour blue { 0xff378add };
const juce::Colour productNameInk { 0xffe8e8e8 };

// Gives the colour expected where a translucent blue rule lies on an opaque base. With the default
// opacity over band, red goes from 17 about 18% of the way to 55, and the result is about (24, 39,
// 56).
juce::Colour faintBlueOver (juce::Colour base, float opacity = 0.18f)
{
    return base.overlaidWith (blue.withAlpha (opacity));
}

std::unique_ptr<juce::XmlElement> embeddedDocument()
{
    // parseXML returns null for malformed data, so callers must check the result before using it.
    return juce::parseXML (juce::String::createStringFromData (BinaryData::VuMeterBackground_svg,
                                                                BinaryData::VuMeterBackground_svgSize));
}

// The panel is rendered on the first call and then shared by the tests that sample it, so they
// must only read it. It starts out transparent, so a place the drawing leaves uncovered keeps a
// low alpha, which EveryPixelIsOpaque relies on.
const juce::Image& renderedPanel()
{
    static const auto image = [] {
        const auto drawable = PanelBackground::createEmbeddedDrawable();
        return paintedImage (800, 480, juce::Colours::transparentBlack,
                             [&] (juce::Graphics& g) { PanelBackground::paint (g, drawable.get(), { 0, 0, 800, 480 }); });
    }();
    return image;
}

bool containsElement (const juce::XmlElement& element, const juce::String& tagName)
{
    // The namespace prefix is ignored, so a prefixed tag such as svg:text is found too. The search
    // is depth first, includes the starting element and stops at the first match.
    if (element.getTagNameWithoutNamespace() == tagName)
        return true;

    for (auto* child : element.getChildIterator())
        if (containsElement (*child, tagName))
            return true;

    return false;
}
} // namespace

TEST (PanelBackground, EmbeddedImageIsAnOutlinedSvgOf800By480)
{
    const auto document = embeddedDocument();
    // ASSERT ends the test here, because the checks below dereference the document.
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "svg");
    EXPECT_EQ (document->getIntAttribute ("width"), 800);
    EXPECT_EQ (document->getIntAttribute ("height"), 480);
    EXPECT_EQ (document->getStringAttribute ("viewBox"), "0 0 800 480");

    // Captions must be outlines, so that their look does not depend on the fonts installed where
    // the panel is drawn.
    for (const auto* tagName : { "text", "tspan", "image" })
        EXPECT_FALSE (containsElement (*document, tagName)) << tagName;

    const auto drawable = PanelBackground::createEmbeddedDrawable();
    ASSERT_NE (drawable, nullptr);
    EXPECT_EQ (drawable->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 800.0f, 480.0f));
}

TEST (PanelBackground, PlainRegionsHaveTheirColours)
{
    // Lines are expected as blue blended over whatever lies beneath them, so the base and opacity
    // differ by row: the display line, 0.07 over panel, comes to about (13, 19, 26).
    const struct
    {
        const char* region;
        int x, y;
        juce::Colour expected;
    } samples[] = {
        { "header band", 300, 25, band },
        { "header rule", 500, 43, faintBlueOver (band) },
        { "header divider", 190, 20, faintBlueOver (band) },
        { "logo box", 45, 30, logoBox },
        { "logo dot", 48, 10, blue },
        { "left sidebar", 80, 445, band },
        { "sidebar border", 159, 300, faintBlueOver (band) },
        { "section rule", 80, 138, faintBlueOver (band, 0.12f) },
        { "display area", 440, 150, panel },
        { "display line", 440, 64, faintBlueOver (panel, 0.07f) },
        { "right panel", 760, 440, band },
        { "right-panel border", 720, 300, faintBlueOver (band) },
        { "panel below the sidebar", 80, 457, panel },
        { "panel outline", 0, 457, faintBlueOver (panel) },
        { "footer rule", 400, 462, faintBlueOver (panel) },
        { "footer band", 400, 476, band },
    };

    for (const auto& sample : samples)
        EXPECT_TRUE (coloursMatch (renderedPanel().getPixelAt (sample.x, sample.y), sample.expected)) << sample.region;
}

TEST (PanelBackground, EveryPixelIsOpaque)
{
    // JUCE's path rasteriser covers the last column of a shape that ends on the image's right edge
    // to 253 of 255; a gap in the panel would show far less.
    constexpr int leastAlpha = 250;
    const juce::Image::BitmapData pixels (renderedPanel(), juce::Image::BitmapData::readOnly);
    // Counting first gives one failure with a total instead of one for each bad pixel.
    int translucent = 0;

    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            translucent += pixels.getPixelColour (x, y).getAlpha() < leastAlpha ? 1 : 0;

    EXPECT_EQ (translucent, 0);
}

TEST (PanelBackground, CapitalsSpanTheirPlaces)
{
    // Ink is what differs from the band by more than a quarter of the faintest caption's contrast, so
    // overshooting curves and barely touched pixels do not count; positions hold to a pixel.
    constexpr int inkThreshold = 14;
    // Ink bounds are whole pixels while the places are fractional: for a left edge of 59.8, both
    // 59 and 60 pass.
    constexpr float tolerance = 1.0f;
    const struct
    {
        const char* text;
        float left, capTop, baseline;
        // Each area is x, y, width, height and must hold no ink but its own caption's. The two
        // header names meet at y 18 without overlapping, and both areas end at x 186, short of the
        // divider sampled at 190.
        juce::Rectangle<int> searchArea;
    } texts[] = {
        { "BRISENDAL", 59.8f, 6.6f, 15.0f, { 56, 3, 130, 15 } },
        { "ORVANE", 59.6f, 19.0f, 34.4f, { 56, 18, 130, 20 } },
        { "TIME SCALE", 14.6f, 64.7f, 71.0f, { 8, 60, 140, 15 } },
        { "BALLISTICS", 14.8f, 379.7f, 386.0f, { 8, 375, 140, 15 } },
        { "PEAK", 751.1f, 58.7f, 65.0f, { 740, 54, 58, 15 } },
        { "L", 743.3f, 77.4f, 83.0f, { 736, 73, 16, 14 } },
        { "R", 774.9f, 77.4f, 83.0f, { 768, 73, 16, 14 } },
        { "CH:", 136.0f, 469.7f, 476.0f, { 132, 466, 30, 13 } },
    };

    for (const auto& text : texts)
    {
        const auto ink = inkBounds (renderedPanel(), text.searchArea, band, inkThreshold);
        EXPECT_NEAR ((float) ink.getX(), text.left, tolerance) << text.text;
        EXPECT_NEAR ((float) ink.getY(), text.capTop, tolerance) << text.text;
        // getBottom is one past the last ink row, so ink ending in row 14 gives 15. It marks the
        // baseline because capitals have no descenders.
        EXPECT_NEAR ((float) ink.getBottom(), text.baseline, tolerance) << text.text;
    }
}

TEST (PanelBackground, ProductNameIsSetInItsColour)
{
    // Antialiased edges are mixed with the band, so only the strongest ink shows the fill colour
    // itself.
    EXPECT_TRUE (coloursMatch (strongestInk (renderedPanel(), { 56, 18, 130, 20 }, band), productNameInk));
}

TEST (PanelBackground, DataThatDoesNotParseGivesNoDrawable)
{
    // The third entry is a declaration without a root element, and the last starts with bytes that
    // are not valid UTF-8.
    const std::string damaged[] = { "", "not an image", "<?xml version=\"1.0\"?>", "\xff\xfe<" };

    for (const auto& data : damaged)
        EXPECT_EQ (PanelBackground::createDrawable (data.data(), data.size()), nullptr) << data;
}

TEST (PanelBackground, WithoutImageTheFallbackIsFlatWithAFaintBorder)
{
    // The white ground makes any pixel the fallback leaves unpainted stand out from both dark
    // colours.
    const auto image = paintedImage (800, 480, juce::Colours::white,
                                     [] (juce::Graphics& g) { PanelBackground::paint (g, nullptr, { 0, 0, 800, 480 }); });
    // The border is one pixel wide: (0, 0) belongs to it and (1, 1) does not, while 799 and 479
    // are the last column and row. The corner must carry a single coat of blue; a second would
    // lift its green from about 33 to 52.
    const juce::Point<int> border[] = { { 0, 0 }, { 400, 0 }, { 799, 240 }, { 400, 479 }, { 0, 240 } };
    const juce::Point<int> inside[] = { { 1, 1 }, { 400, 240 }, { 798, 478 } };

    for (auto p : border)
        EXPECT_TRUE (coloursMatch (image.getPixelAt (p.x, p.y), faintBlueOver (panel))) << p.toString();

    for (auto p : inside)
        EXPECT_TRUE (coloursMatch (image.getPixelAt (p.x, p.y), panel)) << p.toString();
}
