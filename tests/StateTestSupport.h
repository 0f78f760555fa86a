// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EngineTestSupport.h"
#include "StateFraming.h"
#include "processor/OrvaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

// Parameter values to save and restore, and the steps of a state's round trip, as a host takes them.
namespace state_test
{
using ParameterValues = std::pair<const char*, float>[13];

// Every parameter away from its default, as a user would leave them.
inline const ParameterValues savedValues = {
    { "display_mode", 3.0f }, { "window_sec", 12.34f }, { "zoom", 0.257f },     { "floor_db", -100.0f },
    { "ceil_db", 9.0f },      { "headroom_db", -9.7f }, { "show_grid", 0.0f },  { "show_fill", 0.0f },
    { "show_peak_hold", 0.0f }, { "stereo_link", 1.0f }, { "attack_ms", 17.0f }, { "release_ms", 880.0f },
    { "hold_time_sec", 4.21f },
};

// Away from the defaults and, where a parameter has more than two values, from the saved values, so
// that a state applied even in part shows.
inline const ParameterValues currentValues = {
    { "display_mode", 0.0f }, { "window_sec", 5.0f }, { "zoom", 2.0f },       { "floor_db", -40.0f },
    { "ceil_db", 3.0f },      { "headroom_db", -6.0f }, { "show_grid", 0.0f }, { "show_fill", 0.0f },
    { "show_peak_hold", 1.0f }, { "stereo_link", 1.0f }, { "attack_ms", 50.0f }, { "release_ms", 100.0f },
    { "hold_time_sec", 1.0f },
};

inline void setAll (OrvaneAudioProcessor& processor, const ParameterValues& values)
{
    for (const auto& [id, value] : values)
        engine_test::setParameter (processor, id, value);
}

inline juce::RangedAudioParameter& parameter (OrvaneAudioProcessor& processor, const char* id)
{
    auto* found = processor.apvts.getParameter (id);
    EXPECT_NE (found, nullptr) << id;
    return *found;
}

inline float valueOf (OrvaneAudioProcessor& processor, const char* id)
{
    auto& p = parameter (processor, id);
    return p.convertFrom0to1 (p.getValue());
}

using state_framing::framed;

inline juce::MemoryBlock stateOf (OrvaneAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace state_test
