// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostPathHarness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace HostPath
{
Noise::Noise() : buffer (numChannels, noiseFrames)
{
    // The fixed seed makes every run play the same samples, each in the range -0.9 up to 0.9.
    juce::Random random (18);
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < noiseFrames; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 1.8f - 0.9f);
}

void Noise::nextBlock (juce::AudioBuffer<float>& block, int numSamples)
{
    // A remainder too short for a whole block is skipped, so a block never straddles the end;
    // numSamples must not exceed noiseFrames.
    if (position + numSamples > noiseFrames)
        position = 0;
    // The block only refers to this buffer, so it must not be used after the Noise is gone, and a
    // write to it changes the walk.
    block.setDataToReferTo (buffer.getArrayOfWritePointers(), numChannels, position, numSamples);
    position += numSamples;
}

double secondsOf (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

double threadSeconds() { return secondsOf (CLOCK_THREAD_CPUTIME_ID); }
double wallSeconds() { return secondsOf (CLOCK_MONOTONIC); }

double mean (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : std::accumulate (values.begin(), values.end(), 0.0) / (double) values.size();
}

// Needs at least one value. Taken by value, so that sorting leaves the caller's order, such as one
// entry per round, as it was.
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) * 0.5;
}

double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    // Nearest rank, without interpolation: 20 values at 0.9 give index 17, the 18th smallest. The
    // fraction must be above 0.
    const auto rank = (std::size_t) std::ceil (fraction * (double) values.size()) - 1;
    const auto at = values.begin() + (std::ptrdiff_t) std::min (rank, values.size() - 1);
    std::nth_element (values.begin(), at, values.end());
    return *at;
}

double longest (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end());
}

juce::String orvaneBundle()
{
    // The environment variable, read at run time, wins over the path compiled in.
    return juce::SystemStats::getEnvironmentVariable ("ORVANE_VST3_BUNDLE", ORVANE_VST3_BUNDLE);
}

std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, fileOrIdentifier);
    if (found.isEmpty())
    {
        std::fprintf (stderr, "not found: %s\n", fileOrIdentifier.toRawUTF8());
        return nullptr;
    }

    juce::String error;
    // Only the first plug-in found is loaded. Callers prepare it again with the block size they
    // play.
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, largestBlock, error);
    if (instance == nullptr)
        std::fprintf (stderr, "cannot load %s: %s\n", fileOrIdentifier.toRawUTF8(), error.toRawUTF8());
    return instance;
}
} // namespace HostPath
