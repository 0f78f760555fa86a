// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <typeinfo>

// Parameters are looked up by ID where they are read and never cached; one that is missing or of
// another class gives the reader's fallback.
namespace ParameterReading
{
// Every parameter of ours is exactly the class it is read as, so the type is compared first: that
// costs a few instructions where dynamic_cast searches the class hierarchy, and the audio thread
// reads five parameters a block. Any other parameter still gets the full cast.
template <typename Parameter>
Parameter* find (const juce::AudioProcessorValueTreeState& state, juce::StringRef id)
{
    auto* parameter = state.getParameter (id);
    if (parameter != nullptr && typeid (*parameter) == typeid (Parameter))
        return static_cast<Parameter*> (parameter);
    return dynamic_cast<Parameter*> (parameter);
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

// A bool holding NaN reads as off, as JUCE's button attachment shows it, so that a toggle never
// looks off while what it switches stays on.
inline bool readBool (const juce::AudioProcessorValueTreeState& state, juce::StringRef id, bool fallback)
{
    const auto* parameter = find<juce::AudioParameterBool> (state, id);
    return parameter != nullptr ? parameter->get() : fallback;
}

// JUCE snaps a NaN a host hands a choice to an index when the value is set: the plain NaN to the first
// choice, a NaN with payload bits to an index such as 2^29 or INT_MIN. JUCE's normalised value, which
// the host shows and the saved state keeps, clamps such an index into the choices; so does this reader,
// so that the plug-in shows the view the host names and a reloaded project restores.
inline int readChoice (const juce::AudioProcessorValueTreeState& state, juce::StringRef id, int fallback)
{
    const auto* parameter = find<juce::AudioParameterChoice> (state, id);
    if (parameter == nullptr)
        return fallback;

    return juce::jlimit (0, parameter->choices.size() - 1, parameter->getIndex());
}
} // namespace ParameterReading
