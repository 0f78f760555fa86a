// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The two measures of count samples of one channel from sample start on. Each gives 0 for a
// channel the buffer does not have or a count that is not positive.
namespace BlockMeasures
{
struct Measures
{
    float rms = 0.0f, peak = 0.0f;
};

// Both measures in one pass over the samples, each exactly as the function of its name gives it.
Measures measure (const juce::AudioBuffer<float>& buffer, int channel, int start, int count);

// Square root of the mean square, each sample squared and summed in double precision.
float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int count);

// The largest absolute sample, starting from 0; NaN samples are passed over.
float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int count);
} // namespace BlockMeasures
