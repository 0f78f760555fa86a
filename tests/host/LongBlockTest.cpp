// SPDX-License-Identifier: GPL-3.0-or-later
// A block longer than the largest the host's setup named: the interface forbids one, yet hosts have
// faults too, and for a pass-through plug-in a block refused or half written is a dropout in the mix.
#include "AuditedCalls.h"
#include "LoadedPlugin.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using AuditedCalls::Kind;

constexpr double sampleRate = 48000.0;
constexpr int32 largestBlock = 512;
constexpr int warmUpCalls = 8;
// A value neither ramp holds, so that output the module never wrote shows.
constexpr float unwritten = 7.0f;
constexpr float leftStep = 1.0f / 4096.0f;
constexpr float rightStep = -1.0f / 1024.0f;

// A stereo block whose channels are ramps of different slopes, so that a sample written at the wrong
// place or on the other channel shows as surely as one left unwritten.
class RampBlock
{
public:
    explicit RampBlock (int32 numSamples)
        : input { ramp (numSamples, -0.5f, leftStep), ramp (numSamples, 0.75f, rightStep) },
          output (input.size(), std::vector<float> (static_cast<size_t> (numSamples), unwritten))
    {
        for (size_t channel = 0; channel < input.size(); ++channel)
        {
            inputChannels[channel] = input[channel].data();
            outputChannels[channel] = output[channel].data();
        }
        inputBus.numChannels = outputBus.numChannels = int32 (input.size());
        inputBus.channelBuffers32 = inputChannels;
        outputBus.channelBuffers32 = outputChannels;

        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
    }

    // The first sample whose output differs from its input, as "channel 1, sample 512"; empty if none.
    std::string firstDifference() const
    {
        for (size_t channel = 0; channel < input.size(); ++channel)
            for (size_t sample = 0; sample < input[channel].size(); ++sample)
                if (std::memcmp (&output[channel][sample], &input[channel][sample], sizeof (float)) != 0)
                    return "channel " + std::to_string (channel) + ", sample " + std::to_string (sample);
        return {};
    }

    Vst::ProcessData data;

private:
    static std::vector<float> ramp (int32 numSamples, float start, float step)
    {
        std::vector<float> samples (static_cast<size_t> (numSamples));
        for (size_t index = 0; index < samples.size(); ++index)
            samples[index] = start + float (index) * step;
        return samples;
    }

    std::vector<std::vector<float>> input, output;
    float* inputChannels[2];
    float* outputChannels[2];
    Vst::AudioBusBuffers inputBus, outputBus;
};

struct LongBlock
{
    int32 numSamples;
    int pieces; // blocks of the setup's largest size it takes
};

void PrintTo (const LongBlock& block, std::ostream* out)
{
    *out << block.numSamples << " samples, " << block.pieces << " pieces";
}

class LongBlocks : public LoadedPlugin, public testing::WithParamInterface<LongBlock>
{
};

// Each piece reaches the plug-in's processBlock, which meters it and appends it to the display history
// under the history lock, inside JUCE's callback lock: so a block metered whole takes as many locks as
// its pieces would as blocks of their own, and one passed on unmetered takes fewer.
TEST_P (LongBlocks, PassThroughBitForBitAndAreMeteredPieceByPiece)
{
    const auto [numSamples, pieces] = GetParam();
    ASSERT_NO_FATAL_FAILURE (startProcessing (2, largestBlock, sampleRate));
    RampBlock largest { largestBlock };
    for (int call = 0; call < warmUpCalls; ++call)
        ASSERT_EQ (processor->process (largest.data), kResultOk);

    RampBlock longBlock { numSamples };
    tresult result = kResultFalse;
    const auto largestCounts = AuditedCalls::during ([&] { processor->process (largest.data); });
    const auto longCounts = AuditedCalls::during ([&] { result = processor->process (longBlock.data); });
    stopProcessing();

    EXPECT_EQ (result, kResultOk);
    EXPECT_EQ (longBlock.firstDifference(), "");
    EXPECT_GE (largestCounts.of (Kind::lock), 2) << largestCounts.list();
    EXPECT_EQ (longCounts.of (Kind::lock), pieces * largestCounts.of (Kind::lock)) << longCounts.list();
}

INSTANTIATE_TEST_SUITE_P (Sizes,
                          LongBlocks,
                          testing::Values (LongBlock { largestBlock + 1, 2 }, LongBlock { 2 * largestBlock, 2 },
                                           LongBlock { 5 * largestBlock / 2, 3 }),
                          [] (const auto& test) { return std::to_string (test.param.numSamples) + "Samples"; });
} // namespace
