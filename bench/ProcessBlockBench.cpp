// SPDX-License-Identifier: GPL-3.0-or-later
// The audio thread's work per block beside two floors measured in the same run, and the display's
// history snapshot beside a plain copy of as many values.
#include "processor/OrvaneAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define ORVANE_BENCH_SSE2 1
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int samplesPerBatch = 1 << 18;
constexpr int snapshotValuesPerBatch = 1 << 20;

// Memory floor: the block copied once, as a host wrapper copies it in or out.
void copyBlock (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    const auto bytes = sizeof (float) * (size_t) source.getNumSamples();
    for (int channel = 0; channel < source.getNumChannels(); ++channel)
        std::memcpy (destination.getWritePointer (channel), source.getReadPointer (channel), bytes);
}

struct Measures
{
    double sumOfSquares = 0.0;
    float peak = 0.0f;
};

// Compute floor: peak and double-precision sum of squares of one channel fused into a single pass,
// eight floats a step into independent lanes, at the instruction set the product is built for.
Measures measureFused (const float* samples, int count)
{
    Measures measures;
    int i = 0;
#if ORVANE_BENCH_SSE2
    const __m128 signBit = _mm_set1_ps (-0.0f);
    __m128 peakA = _mm_setzero_ps(), peakB = _mm_setzero_ps();
    __m128d sumA = _mm_setzero_pd(), sumB = _mm_setzero_pd(), sumC = _mm_setzero_pd(), sumD = _mm_setzero_pd();

    for (; i + 8 <= count; i += 8)
    {
        const __m128 low = _mm_loadu_ps (samples + i);
        const __m128 high = _mm_loadu_ps (samples + i + 4);
        peakA = _mm_max_ps (_mm_andnot_ps (signBit, low), peakA);
        peakB = _mm_max_ps (_mm_andnot_ps (signBit, high), peakB);

        const __m128d a = _mm_cvtps_pd (low), b = _mm_cvtps_pd (_mm_movehl_ps (low, low));
        const __m128d c = _mm_cvtps_pd (high), d = _mm_cvtps_pd (_mm_movehl_ps (high, high));
        sumA = _mm_add_pd (sumA, _mm_mul_pd (a, a));
        sumB = _mm_add_pd (sumB, _mm_mul_pd (b, b));
        sumC = _mm_add_pd (sumC, _mm_mul_pd (c, c));
        sumD = _mm_add_pd (sumD, _mm_mul_pd (d, d));
    }

    float peaks[4];
    _mm_storeu_ps (peaks, _mm_max_ps (peakA, peakB));
    double sums[2];
    _mm_storeu_pd (sums, _mm_add_pd (_mm_add_pd (sumA, sumB), _mm_add_pd (sumC, sumD)));
    measures.peak = std::max (std::max (peaks[0], peaks[1]), std::max (peaks[2], peaks[3]));
    measures.sumOfSquares = sums[0] + sums[1];
#endif
    for (; i < count; ++i)
    {
        measures.peak = std::max (measures.peak, std::abs (samples[i]));
        measures.sumOfSquares += (double) samples[i] * (double) samples[i];
    }
    return measures;
}

float measureBothChannels (const juce::AudioBuffer<float>& buffer)
{
    float result = 0.0f;
    const int numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto measures = measureFused (buffer.getReadPointer (channel), numSamples);
        result += (float) std::sqrt (measures.sumOfSquares / numSamples) + measures.peak;
    }
    return result;
}

// Processor time rather than wall time: on a machine shared with other work, time spent running
// someone else's program is not charged to ours.
template <typename Work>
double secondsFor (int repeats, Work&& work)
{
    const auto start = std::clock();
    for (int i = 0; i < repeats; ++i)
        work();
    return (double) (std::clock() - start) / CLOCKS_PER_SEC;
}

void setDisplayMode (OrvaneAudioProcessor& processor, int mode)
{
    auto* displayMode = processor.apvts.getParameter ("display_mode");
    displayMode->setValueNotifyingHost (displayMode->convertTo0to1 ((float) mode));
}

// Each iteration times a batch of processBlock calls and then each floor over the same buffer, so
// all three see the same machine load; the reported time is processBlock's. Figures are
// nanoseconds per stereo frame.
void processBlockBesideFloors (benchmark::State& state)
{
    const auto numSamples = (int) state.range (0);
    const auto mode = (int) state.range (1);
    const int repeats = std::max (1, samplesPerBatch / numSamples);

    OrvaneAudioProcessor processor;
    processor.prepareToPlay (sampleRate, numSamples);
    setDisplayMode (processor, mode);

    juce::AudioBuffer<float> buffer (2, numSamples), copy (2, numSamples);
    juce::Random random (1);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 1.8f - 0.9f);
    juce::MidiBuffer midi;

    double processSeconds = 0.0, memorySeconds = 0.0, computeSeconds = 0.0;
    for (auto _ : state)
    {
        const double seconds = secondsFor (repeats, [&] {
            processor.processBlock (buffer, midi);
            benchmark::ClobberMemory();
        });
        memorySeconds += secondsFor (repeats, [&] {
            copyBlock (buffer, copy);
            benchmark::ClobberMemory();
        });
        computeSeconds += secondsFor (repeats, [&] { benchmark::DoNotOptimize (measureBothChannels (buffer)); });
        processSeconds += seconds;
        state.SetIterationTime (seconds);
    }

    const double frames = (double) state.iterations() * repeats * numSamples;
    state.counters["ns_per_frame"] = processSeconds * 1.0e9 / frames;
    state.counters["memory_floor"] = memorySeconds * 1.0e9 / frames;
    state.counters["compute_floor"] = computeSeconds * 1.0e9 / frames;
    state.counters["x_compute_floor"] = processSeconds / computeSeconds;
}

// A snapshot as the display takes it, beside copying as many values of both channels once.
void copyHistoryBesidePlainCopy (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const int repeats = std::max (1, snapshotValuesPerBatch / count);

    OrvaneAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 1);
    setDisplayMode (processor, OrvaneAudioProcessor::waveMode);

    // A write position near the ring's start, so that every snapshot wraps around its end.
    juce::AudioBuffer<float> block (2, 1);
    juce::MidiBuffer midi;
    for (int i = 0; i < 100; ++i)
    {
        block.setSample (0, 0, (float) i);
        block.setSample (1, 0, (float) -i);
        processor.processBlock (block, midi);
    }

    std::vector<float> left, right;
    const std::vector<float> source ((size_t) count, 0.5f);
    std::vector<float> plainLeft ((size_t) count), plainRight ((size_t) count);

    double snapshotSeconds = 0.0, copySeconds = 0.0;
    for (auto _ : state)
    {
        const double seconds = secondsFor (repeats, [&] {
            processor.copyHistory (count, left, right);
            benchmark::ClobberMemory();
        });
        copySeconds += secondsFor (repeats, [&] {
            std::copy (source.begin(), source.end(), plainLeft.begin());
            std::copy (source.begin(), source.end(), plainRight.begin());
            benchmark::ClobberMemory();
        });
        snapshotSeconds += seconds;
        state.SetIterationTime (seconds);
    }

    const double calls = (double) state.iterations() * repeats;
    state.counters["us_per_call"] = snapshotSeconds * 1.0e6 / calls;
    state.counters["plain_copy_us"] = copySeconds * 1.0e6 / calls;
}
} // namespace

BENCHMARK (processBlockBesideFloors)
    ->ArgNames ({ "samples", "mode" })
    ->ArgsProduct ({ { 32, 64, 512, 4096 }, { 0, 1, 2, 3 } })
    ->UseManualTime();

BENCHMARK (copyHistoryBesidePlainCopy)->ArgName ("values")->Arg (190)->Arg (16384)->UseManualTime();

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
