// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/OrvaneAudioProcessor.h"

#include <gtest/gtest.h>

// Drives the processor as a host would: prepared at 48 kHz, fed blocks of 480 samples (10 ms).
namespace engine_test
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

constexpr int wave = OrvaneAudioProcessor::waveMode;
constexpr int rms = OrvaneAudioProcessor::rmsMode;
constexpr int peak = OrvaneAudioProcessor::peakMode;
constexpr int lissa = OrvaneAudioProcessor::lissaMode;

// Takes the value in the parameter's own units and normalises it to 0 to 1, the form hosts use.
// The assertion leaves this helper alone on an unknown id; the calling test carries on.
inline void setParameter (OrvaneAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline juce::AudioBuffer<float> constantBlock (float left, float right, int numSamples = blockSize)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
    return buffer;
}

// Repeats pass the same buffer again, so they see equal input only as long as the processor leaves
// the samples unchanged.
inline void process (OrvaneAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int times = 1)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < times; ++i)
        processor.processBlock (buffer, midi);
}

inline void processConstant (OrvaneAudioProcessor& processor, float left, float right, int times = 1)
{
    auto buffer = constantBlock (left, right);
    process (processor, buffer, times);
}

// The checked access throws when the snapshot is empty, as it is before preparing, so a test fails
// instead of reading past the end.
inline std::pair<float, float> newestPair (const OrvaneAudioProcessor& processor)
{
    std::vector<float> left, right;
    processor.copyHistory (1, left, right);
    return { left.at (0), right.at (0) };
}

struct PreparedProcessor : testing::Test
{
    // GoogleTest builds a new fixture for each test, so no envelope, latch or held peak carries
    // over.
    PreparedProcessor() { processor.prepareToPlay (sampleRate, blockSize); }

    OrvaneAudioProcessor processor;
};
} // namespace engine_test
