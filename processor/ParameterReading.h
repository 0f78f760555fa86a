// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Parameters are looked up by ID where they are read and never cached; one that is missing or of
// another class gives the reader's fallback.
namespace ParameterReading
{
template <typename Parameter>
Parameter* find (const juce::AudioProcessorValueTreeState& state, juce::StringRef id)
{
    return dynamic_cast<Parameter*> (state.getParameter (id));
}

inline float readFloat (const juce::AudioProcessorValueTreeState& state, juce::StringRef id, float fallback)
{
    const auto* parameter = find<juce::AudioParameterFloat> (state, id);
    return parameter != nullptr ? parameter->get() : fallback;
}

inline bool readBool (const juce::AudioProcessorValueTreeState& state, juce::StringRef id, bool fallback)
{
    const auto* parameter = find<juce::AudioParameterBool> (state, id);
    return parameter != nullptr ? parameter->get() : fallback;
}

inline int readChoice (const juce::AudioProcessorValueTreeState& state, juce::StringRef id, int fallback)
{
    const auto* parameter = find<juce::AudioParameterChoice> (state, id);
    return parameter != nullptr ? parameter->getIndex() : fallback;
}
} // namespace ParameterReading
