// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/OrvaneAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int samplesPerBatch = 1 << 16;

// The least any block meter must do: one double-precision sum of squares and one peak pass
// per channel over the block.
float measureBaseline (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;
    const int numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const float* samples = buffer.getReadPointer (channel);
        double sumOfSquares = 0.0;
        for (int i = 0; i < numSamples; ++i)
            sumOfSquares += (double) samples[i] * (double) samples[i];

        float peak = 0.0f;
        for (int i = 0; i < numSamples; ++i)
            peak = std::max (peak, std::abs (samples[i]));

        result += (float) std::sqrt (sumOfSquares / numSamples) + peak;
    }
    return result;
}

template <typename Work>
double secondsFor (int repeats, Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

// Each iteration times a batch of processBlock calls and then the baseline over the same buffer,
// so both see the same machine load; the reported time is processBlock's.
void processBlockBesideBaseline (benchmark::State& state)
{
    const auto numSamples = (int) state.range (0);
    const auto mode = (int) state.range (1);
    const int repeats = std::max (1, samplesPerBatch / numSamples);

    OrvaneAudioProcessor processor;
    processor.prepareToPlay (sampleRate, numSamples);
    auto* displayMode = processor.apvts.getParameter ("display_mode");
    displayMode->setValueNotifyingHost (displayMode->convertTo0to1 ((float) mode));

    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (1);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 1.8f - 0.9f);
    juce::MidiBuffer midi;

    double processSeconds = 0.0, baselineSeconds = 0.0;
    for (auto _ : state)
    {
        const double seconds = secondsFor (repeats, [&] {
            processor.processBlock (buffer, midi);
            benchmark::ClobberMemory();
        });
        baselineSeconds += secondsFor (repeats, [&] { benchmark::DoNotOptimize (measureBaseline (buffer)); });
        processSeconds += seconds;
        state.SetIterationTime (seconds);
    }

    const double samples = (double) state.iterations() * repeats * numSamples;
    state.counters["ns_per_sample"] = processSeconds * 1.0e9 / samples;
    state.counters["baseline_ns_per_sample"] = baselineSeconds * 1.0e9 / samples;
    state.counters["ratio"] = processSeconds / baselineSeconds;
}
} // namespace

BENCHMARK (processBlockBesideBaseline)
    ->ArgNames ({ "samples", "mode" })
    ->ArgsProduct ({ { 32, 512, 4096 }, { 0, 1, 2, 3 } })
    ->UseManualTime();

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
