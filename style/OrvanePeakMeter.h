// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The vertical level meter of one channel: a bar rising over -60 to +6 dB, blue at the bottom and
// turning to the level's warning colour towards the top. The owner writes `levelDb` and repaints.
class OrvanePeakMeter : public juce::Component
{
public:
    static constexpr float bottomDb = -60.0f;
    static constexpr float topDb = 6.0f;

    explicit OrvanePeakMeter (bool isRightChannel);
    ~OrvanePeakMeter() override;

    void paint (juce::Graphics& g) override;

    // The share of the meter's height a level fills: 0 at -60 dB and below and for NaN, 1 at +6 dB and above.
    static float fillFraction (float levelDb);

    const bool isRightChannel;
    float levelDb = -120.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanePeakMeter)
};
