// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvaneLookAndFeel.h"

#include "RenderTesting.h"

#include <limits>

namespace
{
// Passed as a height or a level, this must give the smallest font and the normal colour.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// Empties both typeface holders for one test and puts the embedded typefaces back afterwards.
struct WithoutEmbeddedTypefaces
{
    // The holders are shared by the whole program and returned by reference, so assigning here
    // empties them for each font made afterwards.
    WithoutEmbeddedTypefaces()
    {
        getSoraTypeface() = nullptr;
        getMonoTypeface() = nullptr;
    }

    // Runs on an early return from the test as well, so a failure does not leave the holders empty
    // for the tests that follow.
    ~WithoutEmbeddedTypefaces() { loadEmbeddedTypefaces(); }
};
} // namespace

TEST (OrvaneLookAndFeel, EmbeddedTypefacesLoad)
{
    loadEmbeddedTypefaces();
    // ASSERT ends the test here if a holder is empty, before the pointers are dereferenced below.
    ASSERT_NE (getSoraTypeface(), nullptr);
    ASSERT_NE (getMonoTypeface(), nullptr);
    EXPECT_EQ (getSoraTypeface()->getName(), "Sora");
    EXPECT_EQ (getMonoTypeface()->getName(), "JetBrains Mono");
}

TEST (OrvaneLookAndFeel, FontsAreAtLeastTenPixelsHighInTheEmbeddedTypefaces)
{
    loadEmbeddedTypefaces();
    const struct
    {
        // Heights under 10 are raised to 10, as 6 is, larger ones are kept, as 12.5 is, and a
        // height that is not a number gives 10.
        float requested, expected;
    } heights[] = { { 6.0f, 10.0f }, { 10.0f, 10.0f }, { 11.0f, 11.0f }, { 12.5f, 12.5f }, { notANumber, 10.0f } };

    for (const auto& height : heights)
    {
        const auto mono = makeMonoFont (height.requested);
        const auto sora = makeSoraFont (height.requested);
        EXPECT_FLOAT_EQ (mono.getHeight(), height.expected) << height.requested;
        EXPECT_FLOAT_EQ (sora.getHeight(), height.expected) << height.requested;
        // Compares the pointers, so a different typeface object with the same name would not pass.
        EXPECT_EQ (mono.getTypefacePtr(), getMonoTypeface());
        EXPECT_EQ (sora.getTypefacePtr(), getSoraTypeface());
    }
}

TEST (OrvaneLookAndFeel, FontsFallBackByNameWhenAHolderIsEmpty)
{
    // Needs a name: an unnamed temporary would be destroyed at the end of this statement and load
    // the typefaces again before the fonts are made.
    const WithoutEmbeddedTypefaces withoutTypefaces;
    const auto mono = makeMonoFont (6.0f);
    const auto sora = makeSoraFont (12.5f);

    // The minimum height of 10 has to hold on this path too: 6 was asked for. The monospaced font
    // keeps its own name, while the other one falls back to JUCE's default sans serif.
    EXPECT_EQ (mono.getTypefaceName(), "JetBrains Mono");
    EXPECT_FLOAT_EQ (mono.getHeight(), 10.0f);
    EXPECT_FALSE (mono.isBold() || mono.isItalic());
    EXPECT_EQ (sora.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FLOAT_EQ (sora.getHeight(), 12.5f);
    EXPECT_FALSE (sora.isBold() || sora.isItalic());
}

TEST (OrvaneLookAndFeel, LevelColourBoundsAreInclusive)
{
    const auto normal = Palette::accentLight;
    const struct
    {
        // The values sit on both sides of each bound. 0 dB is already red and -0.01 dB still
        // orange; likewise -6 belongs to orange and -12 to yellow. Below that, and for a value
        // that is not a number, the caller's own colour comes back.
        float levelDb;
        juce::Colour expected;
    } cases[] = {
        { 3.0f, Palette::levelRed },      { 0.0f, Palette::levelRed },      { -0.01f, Palette::levelOrange },
        { -6.0f, Palette::levelOrange },  { -6.01f, Palette::levelYellow }, { -12.0f, Palette::levelYellow },
        { -12.01f, normal },              { -120.0f, normal },              { notANumber, normal },
    };

    for (const auto& c : cases)
        EXPECT_EQ (levelColour (c.levelDb, normal), c.expected) << c.levelDb;
}

TEST (OrvaneLookAndFeel, SetsTheEightColours)
{
    // The colours are read from the object itself, so no component or default look and feel has a
    // part in the result.
    const OrvaneLookAndFeel lookAndFeel;
    const struct
    {
        int colourId;
        juce::Colour expected;
    } colours[] = {
        { juce::Slider::thumbColourId, Palette::accent },
        { juce::Slider::trackColourId, Palette::track },
        { juce::Slider::backgroundColourId, Palette::track },
        { juce::ToggleButton::tickColourId, Palette::accent },
        { juce::ToggleButton::tickDisabledColourId, Palette::textDim },
        { juce::TextButton::buttonColourId, juce::Colours::transparentBlack },
        { juce::TextButton::textColourOffId, Palette::textDim },
        { juce::TextButton::textColourOnId, Palette::accent },
    };

    for (const auto& colour : colours)
        EXPECT_EQ (lookAndFeel.findColour (colour.colourId), colour.expected) << colour.colourId;
}

TEST (OrvaneLookAndFeel, ASliderWithoutAreaDrawsNothing)
{
    OrvaneLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setBounds (0, 0, 132, 24);
    // Only the width and height arguments vary. The image and the slider stay 132 x 24, so
    // whatever is drawn would show. The position 66 is half way between the ends 0 and 132.
    const auto drawSlider = [&] (int width, int height) {
        return paintedImage (132, 24, juce::Colours::transparentBlack, [&] (juce::Graphics& g) {
            lookAndFeel.drawLinearSlider (g, 0, 0, width, height, 66.0f, 0.0f, 132.0f, juce::Slider::LinearHorizontal,
                                          slider);
        });
    };
    const juce::Rectangle<int> everywhere { 0, 0, 132, 24 };

    // The full area must leave ink first, otherwise the two empty results below would prove
    // nothing. With a tolerance of 0 the faintest pixel counts.
    EXPECT_FALSE (inkBounds (drawSlider (132, 24), everywhere, juce::Colours::transparentBlack, 0).isEmpty());
    EXPECT_TRUE (inkBounds (drawSlider (0, 24), everywhere, juce::Colours::transparentBlack, 0).isEmpty());
    EXPECT_TRUE (inkBounds (drawSlider (132, 0), everywhere, juce::Colours::transparentBlack, 0).isEmpty());
}
