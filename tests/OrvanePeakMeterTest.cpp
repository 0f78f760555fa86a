// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvanePeakMeter.h"

#include "style/OrvaneLookAndFeel.h"

#include "RenderTesting.h"

#include <limits>

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();
// Treated as silence: the fraction is 0 and the trough stays empty.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// The editor's meter: 26 x 286, so the trough is (0.5, 0.5, 25, 285).
constexpr int meterWidth = 26;
constexpr int meterHeight = 286;
constexpr float troughTop = 0.5f;
constexpr float troughBottom = 285.5f;
// Half of the meter's width, as far from the outline at either side as a column can be.
constexpr int middleColumn = 13;

// The white underneath is not the meter's background, so a pixel the meter leaves unpainted would
// be noticed.
juce::Image render (OrvanePeakMeter& meter, int width = meterWidth, int height = meterHeight)
{
    return paintedImage (width, height, juce::Colours::white, [&] (juce::Graphics& g) { meter.paint (g); });
}

// Makes a new meter for each call, so no level is carried over from one image to the next.
juce::Image renderAt (float levelDb, bool isRightChannel = false)
{
    OrvanePeakMeter meter (isRightChannel);
    meter.setSize (meterWidth, meterHeight);
    meter.levelDb = levelDb;
    return render (meter);
}

// The gradient's colour at the centre of a pixel row: accent at the trough's bottom, the top colour at its top.
juce::Colour gradientAt (int row, juce::Colour topColour)
{
    const juce::ColourGradient gradient (Palette::accent, 0.0f, troughBottom, topColour, 0.0f, troughTop, false);
    // Position 0 is the bottom of the trough and 1 its top. Row 143 has its centre at 143.5, which
    // gives (285.5 - 143.5) / 285, about 0.498.
    return gradient.getColourAtPosition ((troughBottom - ((float) row + 0.5f)) / (troughBottom - troughTop));
}

bool troughIsEmpty (const juce::Image& image)
{
    // Skips a border two pixels wide, where the outline and the half covered edge pixels mix with
    // the track colour. Inside it the match must be exact.
    for (int y = 2; y < meterHeight - 2; ++y)
        for (int x = 2; x < meterWidth - 2; ++x)
            if (image.getPixelAt (x, y) != Palette::track)
                return false;

    return true;
}

} // namespace

TEST (OrvanePeakMeter, FillFractionCoversMinusSixtyToPlusSix)
{
    const struct
    {
        // The fraction is (level + 60) / 66, held between 0 and 1: -27 dB gives 33 / 66 = 0.5.
        // Infinite levels go to the nearer end.
        float levelDb, fraction;
    } cases[] = { { -120.0f, 0.0f },       { -60.0f, 0.0f },  { -27.0f, 0.5f },       { 0.0f, 60.0f / 66.0f },
                  { 6.0f, 1.0f },          { 20.0f, 1.0f },   { infinity, 1.0f },     { -infinity, 0.0f },
                  { notANumber, 0.0f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (OrvanePeakMeter::fillFraction (c.levelDb), c.fraction) << c.levelDb;
}

TEST (OrvanePeakMeter, BarRisesToItsLevelInTheGradientOfItsTopColour)
{
    const struct
    {
        bool isRightChannel;
        // The trough's height of 285 times the fraction, so -27 dB gives 142.5.
        float levelDb, barHeight;
        juce::Colour topColour;
    } cases[] = {
        { false, -27.0f, 142.5f, Palette::accent },
        { false, 0.0f, 285.0f * 60.0f / 66.0f, Palette::levelRed },
        { true, -12.0f, 285.0f * 48.0f / 66.0f, Palette::levelYellow },
        { true, -12.5f, 285.0f * 47.5f / 66.0f, Palette::accentLight },
    };

    for (const auto& c : cases)
    {
        const auto image = renderAt (c.levelDb, c.isRightChannel);
        // The bar's top may fall inside a pixel row. At 0 dB it is 285.5 - 259.09 = 26.41: row 25
        // is still empty, row 27 is the first full one, and the partly covered row 26 is not
        // tested.
        const auto barTop = troughBottom - c.barHeight;
        const auto firstFullRow = (int) std::ceil (barTop);
        const auto lastEmptyRow = (int) std::floor (barTop) - 1;

        EXPECT_EQ (image.getPixelAt (middleColumn, lastEmptyRow), Palette::track) << c.levelDb;

        // Samples the top of the bar, about its middle and a row just above the trough's bottom,
        // so a gradient with the wrong ends or direction would show.
        for (auto row : { firstFullRow, (firstFullRow + meterHeight) / 2, meterHeight - 3 })
            EXPECT_TRUE (coloursMatch (image.getPixelAt (middleColumn, row), gradientAt (row, c.topColour), 3))
                << c.levelDb << " dB, row " << row;
    }
}

TEST (OrvanePeakMeter, RedShowsAtTheTopOnlyNearFullScale)
{
    const auto image = renderAt (0.0f);
    // At 0 dB the bar starts at about row 26, so row 30 lies just inside its red end and row 280
    // close to its blue end.
    const auto nearTop = image.getPixelAt (middleColumn, 30);
    const auto nearBottom = image.getPixelAt (middleColumn, 280);

    EXPECT_GT (nearTop.getRed(), nearTop.getBlue());
    EXPECT_LT (nearBottom.getRed(), nearBottom.getBlue());
}

TEST (OrvanePeakMeter, SilenceShowsOnlyTheTrough)
{
    for (auto levelDb : { -120.0f, -60.0f, -infinity, notANumber })
    {
        const auto image = renderAt (levelDb);
        EXPECT_TRUE (troughIsEmpty (image)) << levelDb;
        // The trough begins at x = 0.5, so column 0 is half covered by the track colour, with the
        // faint outline over it. Row 143 is half way down, away from the corners.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (0, 143), Palette::background.overlaidWith (Palette::track.withAlpha (0.5f))
                                                                   .overlaidWith (Palette::accent.withAlpha (0.08f)),
                                   3))
            << levelDb;
    }
}

TEST (OrvanePeakMeter, FullScaleAndAboveFillTheMeterAndNoMore)
{
    // The reference for the louder levels below, which have to give the very same image.
    const auto full = renderAt (6.0f);

    EXPECT_FALSE (coloursMatch (full.getPixelAt (middleColumn, 2), Palette::track, 8));
    EXPECT_TRUE (coloursMatch (full.getPixelAt (middleColumn, 2), gradientAt (2, Palette::levelRed), 3));

    for (auto levelDb : { 6.01f, 40.0f, infinity })
        EXPECT_TRUE (sameImages (renderAt (levelDb), full)) << levelDb;
}

TEST (OrvanePeakMeter, WithoutAreaPaintsOnlyTheBackground)
{
    OrvanePeakMeter meter (false);
    meter.levelDb = 0.0f;
    // JUCE does not paint what lies behind an opaque component, so the meter has to fill its
    // background even when there is no room for a trough.
    EXPECT_TRUE (meter.isOpaque());

    // A 1 x 1 meter has an area, but half a pixel off each side leaves its trough with none.
    for (auto size : { juce::Point<int> (0, meterHeight), juce::Point<int> (meterWidth, 0), juce::Point<int> (1, 1) })
    {
        meter.setSize (size.x, size.y);
        // The image stays 26 x 286 whatever the meter's size, so the background has to reach over
        // the whole image.
        const auto image = render (meter);
        EXPECT_TRUE (inkBounds (image, image.getBounds(), Palette::background, 0).isEmpty()) << size.toString();
    }
}
