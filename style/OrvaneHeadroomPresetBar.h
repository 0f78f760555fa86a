// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "style/OrvaneHeadroomPresetButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// Five buttons that set `headroom_db` to a preset with one click. The preset within 0.11 dB of the
// parameter is drawn selected, however the value was set; the owner calls refreshSelection to follow
// changes made elsewhere.
class OrvaneHeadroomPresetBar : public juce::Component
{
public:
    static constexpr int numPresets = 5;

    explicit OrvaneHeadroomPresetBar (juce::AudioProcessorValueTreeState& state);
    ~OrvaneHeadroomPresetBar() override;

    void resized() override;

    // Re-reads `headroom_db` and lights the matching preset, if any.
    void refreshSelection();

private:
    void applyPreset (float valueDb);
    float currentHeadroomDb() const;

    juce::AudioProcessorValueTreeState& valueTreeState;
    std::array<OrvaneHeadroomPresetButton, numPresets> presetButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneHeadroomPresetBar)
};
