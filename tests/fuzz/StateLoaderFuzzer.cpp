// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes as a host's saved state. A fresh processor loads them and plays a
// block; every parameter must then hold a finite value in its range, and saving and loading that
// state again must give exactly the same values. A broken check aborts, so that libFuzzer reports
// the input that broke it.
#include "FuzzFailure.h"
#include "processor/OrvaneAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A ramp on the left and a louder, opposite one on the right, so that the channels differ.
void playOneBlock (OrvaneAudioProcessor& processor)
{
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        const float ramp = (float) i / (float) blockSize;
        buffer.setSample (0, i, 0.5f * ramp);
        buffer.setSample (1, i, -1.5f * ramp);
    }
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

void checkEveryParameterFiniteAndInRange (OrvaneAudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            fail ("a parameter without a range");

        const float normalised = ranged->getValue();
        const float value = ranged->convertFrom0to1 (normalised);
        const auto& range = ranged->getNormalisableRange();
        if (! (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f))
            fail (ranged->paramID + " holds the normalised value " + juce::String (normalised));
        if (! (value >= range.start && value <= range.end))
            fail (ranged->paramID + " is " + juce::String (value));
    }
}

void checkSavedStateRestoresTheSameValues (OrvaneAudioProcessor& processor)
{
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    OrvaneAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    const auto& before = processor.getParameters();
    const auto& after = restored.getParameters();
    for (int i = 0; i < before.size(); ++i)
    {
        const float was = before[i]->getValue(), is = after[i]->getValue();
        if (std::memcmp (&was, &is, sizeof was) != 0)
            fail (dynamic_cast<juce::RangedAudioParameter&> (*before[i]).paramID + " was saved as " + juce::String (was)
                  + " and restored as " + juce::String (is));
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Parameters and their listeners expect JUCE's message manager. It is never shut down: at exit,
    // JUCE's own statics may already be gone.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    OrvaneAudioProcessor processor;
    processor.setStateInformation (data, (int) size);
    playOneBlock (processor);
    checkEveryParameterFiniteAndInRange (processor);
    checkSavedStateRestoresTheSameValues (processor);
    return 0;
}
