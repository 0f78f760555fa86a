// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvaneLookAndFeel.h"

#include "style/JuceFontCompat.h"

#include <BinaryData.h>

namespace
{
// Smaller text is unreadable on the dark panel.
constexpr float minimumFontHeight = 10.0f;

constexpr float redFromDb = 0.0f;
constexpr float orangeFromDb = -6.0f;
constexpr float yellowFromDb = -12.0f;

const juce::String monoFallbackName { "JetBrains Mono" };

float usableFontHeight (float height)
{
    // std::max would keep a NaN argument; this comparison turns it into the minimum.
    return height > minimumFontHeight ? height : minimumFontHeight;
}

// Released when JUCE shuts down (the host unloading the module, or a program's initialiser going
// out of scope) rather than at process exit, so that the fonts' glyph caches are gone before
// JUCE counts leaked objects.
struct EmbeddedTypefaces : juce::DeletedAtShutdown
{
    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    juce::Typeface::Ptr sora, mono;

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (EmbeddedTypefaces)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)

juce::Font fontFromHolder (const juce::Typeface::Ptr& typeface, const juce::String& fallbackName, float height)
{
    const auto usableHeight = usableFontHeight (height);

    if (typeface != nullptr)
        return fontFromTypeface (typeface, usableHeight);

    return fontFromName (fallbackName, usableHeight);
}
} // namespace

juce::Colour levelColour (float levelDb, juce::Colour normalColour)
{
    if (levelDb >= redFromDb)
        return Palette::levelRed;

    if (levelDb >= orangeFromDb)
        return Palette::levelOrange;

    if (levelDb >= yellowFromDb)
        return Palette::levelYellow;

    return normalColour;
}

juce::Typeface::Ptr& getSoraTypeface()
{
    return EmbeddedTypefaces::getInstance()->sora;
}

juce::Typeface::Ptr& getMonoTypeface()
{
    return EmbeddedTypefaces::getInstance()->mono;
}

void loadEmbeddedTypefaces()
{
    getSoraTypeface() = juce::Typeface::createSystemTypefaceFor (BinaryData::SoraRegular_otf,
                                                                 (size_t) BinaryData::SoraRegular_otfSize);
    getMonoTypeface() = juce::Typeface::createSystemTypefaceFor (BinaryData::JetBrainsMonoRegular_ttf,
                                                                 (size_t) BinaryData::JetBrainsMonoRegular_ttfSize);
}

juce::Font makeMonoFont (float height)
{
    return fontFromHolder (getMonoTypeface(), monoFallbackName, height);
}

juce::Font makeSoraFont (float height)
{
    return fontFromHolder (getSoraTypeface(), juce::Font::getDefaultSansSerifFontName(), height);
}

OrvaneLookAndFeel::OrvaneLookAndFeel()
{
    setColour (juce::Slider::thumbColourId, Palette::accent);
    setColour (juce::Slider::trackColourId, Palette::track);
    setColour (juce::Slider::backgroundColourId, Palette::track);
    setColour (juce::ToggleButton::tickColourId, Palette::accent);
    setColour (juce::ToggleButton::tickDisabledColourId, Palette::textDim);
    setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    setColour (juce::TextButton::textColourOffId, Palette::textDim);
    setColour (juce::TextButton::textColourOnId, Palette::accent);
}

OrvaneLookAndFeel::~OrvaneLookAndFeel() = default;

void OrvaneLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    // A slider without area (one not laid out yet) has nothing to show.
    if (width > 0 && height > 0)
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                                slider);
}
