// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <typeinfo>

// Parameters are looked up by ID where they are read and never cached; one that is missing or of
// another class, or that holds no number, gives the reader's fallback.
namespace ParameterReading
{
// The cast checks for the expected class itself, as every parameter of ours is created: comparing
// the type costs a few instructions where dynamic_cast searches the class hierarchy, and the audio
// thread reads five parameters a block.
template <typename Parameter>
Parameter* find (const juce::AudioProcessorValueTreeState& state, juce::StringRef id)
{
    auto* parameter = state.getParameter (id);
    return parameter != nullptr && typeid (*parameter) == typeid (Parameter) ? static_cast<Parameter*> (parameter) : nullptr;
}

// JUCE keeps whatever a host hands it, NaN included, and a NaN would stick in every envelope it
// reaches; such a parameter reads as absent. Infinities never arrive: JUCE limits them to the range.
inline float readFloat (const juce::AudioProcessorValueTreeState& state, juce::StringRef id, float fallback)
{
    // The plain value, not the normalised one: normalising a skewed range costs a power per read.
    const auto* parameter = find<juce::AudioParameterFloat> (state, id);
    const float value = parameter != nullptr ? parameter->get() : fallback;
    return std::isfinite (value) ? value : fallback;
}

// A bool's normalised value is its stored value and a choice's a linear map of it, so either shows
// a NaN as cheaply as the value itself.
template <typename Parameter>
const Parameter* findNumber (const juce::AudioProcessorValueTreeState& state, juce::StringRef id)
{
    const auto* parameter = find<Parameter> (state, id);
    return parameter != nullptr && std::isfinite (static_cast<const juce::AudioProcessorParameter*> (parameter)->getValue())
               ? parameter
               : nullptr;
}

inline bool readBool (const juce::AudioProcessorValueTreeState& state, juce::StringRef id, bool fallback)
{
    const auto* parameter = findNumber<juce::AudioParameterBool> (state, id);
    return parameter != nullptr ? parameter->get() : fallback;
}

inline int readChoice (const juce::AudioProcessorValueTreeState& state, juce::StringRef id, int fallback)
{
    const auto* parameter = findNumber<juce::AudioParameterChoice> (state, id);
    return parameter != nullptr ? parameter->getIndex() : fallback;
}
} // namespace ParameterReading
