// SPDX-License-Identifier: GPL-3.0-or-later
#include "style/OrvanePeakMeter.h"

#include "style/OrvaneLookAndFeel.h"

namespace
{
constexpr float cornerSize = 2.0f;
constexpr float troughOutlineAlpha = 0.08f;
} // namespace

OrvanePeakMeter::OrvanePeakMeter (bool isRight) : isRightChannel (isRight)
{
    // An opaque component gets nothing painted behind it, so paint must cover the full bounds,
    // which its opening fill does.
    setOpaque (true);
}

OrvanePeakMeter::~OrvanePeakMeter() = default;

float OrvanePeakMeter::fillFraction (float levelDb)
{
    // Linear in dB over the 66 dB span: -27 dB gives 33 / 66 = 0.5, and 0 dB gives 60 / 66, about
    // 0.91.
    const auto fraction = (levelDb - bottomDb) / (topDb - bottomDb);

    if (! (fraction > 0.0f)) // also NaN
        return 0.0f;

    return juce::jmin (fraction, 1.0f);
}

void OrvanePeakMeter::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    // The half-pixel inset keeps the 1-pixel outline, which is centred on this edge, inside the
    // component.
    const auto trough = getLocalBounds().toFloat().reduced (0.5f);

    if (trough.isEmpty() || ! trough.isFinite())
        return;

    g.setColour (Palette::track);
    g.fillRoundedRectangle (trough, cornerSize);
    g.setColour (Palette::accent.withAlpha (troughOutlineAlpha));
    g.drawRoundedRectangle (trough, cornerSize, 1.0f);

    // The gradient spans the whole meter, not the bar, so the warning colour shows only near the top.
    const auto topColour = levelColour (levelDb, isRightChannel ? Palette::accentLight : Palette::accent);
    g.setGradientFill (juce::ColourGradient (Palette::accent, trough.getX(), trough.getBottom(), topColour,
                                             trough.getX(), trough.getY(), false));

    // The bar stands on the trough's bottom edge: in a trough 99 pixels high, -27 dB puts its top
    // 49.5 pixels up.
    const auto barHeight = juce::jlimit (0.0f, trough.getHeight(), trough.getHeight() * fillFraction (levelDb));
    g.fillRoundedRectangle (trough.withTop (trough.getBottom() - barHeight), cornerSize);
}
