// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/BlockMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The measures as plain serial loops: one running double sum, one running maximum.
float serialRms (const float* samples, int count)
{
    double sumOfSquares = 0.0;
    for (int i = 0; i < count; ++i)
        sumOfSquares += (double) samples[i] * (double) samples[i];
    return (float) std::sqrt (sumOfSquares / count);
}

float serialPeak (const float* samples, int count)
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

bool withinOneUlp (float value, float reference)
{
    return value == reference || std::nextafter (reference, value) == value;
}

// Full 24-bit significands, so that every square carries 48 significant bits, at the exponent
// the caller picks.
float randomSignificand (juce::Random& random)
{
    const float significand = 1.0f + (float) random.nextInt (1 << 23) / (float) (1 << 23);
    return random.nextBool() ? significand : -significand;
}

// Ordinary audio, values over sixty octaves, and huge and tiny values together, so that small
// squares meet large sums.
enum class Mix
{
    audio,
    wide,
    extremes
};

float randomValue (juce::Random& random, Mix mix)
{
    switch (mix)
    {
        case Mix::audio:
            return random.nextFloat() * 2.0f - 1.0f;
        case Mix::wide:
            return std::ldexp (randomSignificand (random), random.nextInt (60) - 30);
        case Mix::extremes:
            return std::ldexp (randomSignificand (random), random.nextBool() ? 80 + random.nextInt (40) : -120 + random.nextInt (20));
    }
    return 0.0f;
}

struct Block
{
    juce::AudioBuffer<float> buffer;
    int channel, start, count;

    const float* samples() const { return buffer.getReadPointer (channel, start); }
};

// Both channels filled, so that reading the wrong one shows; the measured run starts at start.
Block randomBlock (juce::Random& random, int count)
{
    Block block { juce::AudioBuffer<float> (2, 8 + count), random.nextInt (2), random.nextInt (8), count };
    const auto mix = (Mix) random.nextInt (3);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < block.buffer.getNumSamples(); ++i)
            block.buffer.setSample (channel, i, randomValue (random, mix));
    return block;
}

Block constantBlock (float value, int count)
{
    Block block { juce::AudioBuffer<float> (2, count), 1, 0, count };
    block.buffer.clear (0, 0, count);
    juce::FloatVectorOperations::fill (block.buffer.getWritePointer (1), value, count);
    return block;
}
} // namespace

TEST (BlockMeasures, MatchTheSerialFormulasOverRandomBlocks)
{
    juce::Random random (2024);
    std::vector<int> counts { 1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 479, 480, 8191, 8192 };
    for (int i = 0; i < 300; ++i)
        counts.push_back (1 + random.nextInt (8192));

    for (const int count : counts)
    {
        const auto block = randomBlock (random, count);
        const auto rms = BlockMeasures::rms (block.buffer, block.channel, block.start, count);
        const auto reference = serialRms (block.samples(), count);
        ASSERT_TRUE (withinOneUlp (rms, reference))
            << rms << " against " << reference << ", " << count << " samples from " << block.start;
        ASSERT_EQ (BlockMeasures::peak (block.buffer, block.channel, block.start, count), serialPeak (block.samples(), count))
            << count << " samples from " << block.start;
    }
}

// A NaN sample is passed over by the peak and an infinite one is the peak; either makes the RMS
// not finite, a NaN winning over an infinity. The odd sample sits in the first lane, inside the
// stepped part and in the samples left over after it.
TEST (BlockMeasures, NonFiniteSamplesMeasureAsTheSerialFormulasDo)
{
    const struct
    {
        std::vector<float> odd;
        float peak;
        bool rmsIsNan;
    } cases[] = {
        { { notANumber }, 0.75f, true },
        { { infinity }, infinity, false },
        { { -infinity }, infinity, false },
        { { notANumber, infinity }, infinity, true },
        { { notANumber, notANumber, notANumber }, 0.75f, true },
    };

    for (const int count : { 13, 64, 67 })
        for (const int position : { 0, 5, count - 1 })
            for (const auto& c : cases)
            {
                auto block = constantBlock (0.25f, count);
                block.buffer.setSample (1, position == 0 ? count / 2 : 0, -0.75f);
                for (size_t i = 0; i < c.odd.size(); ++i)
                    block.buffer.setSample (1, (position + 2 * (int) i) % count, c.odd[i]);

                const auto peak = BlockMeasures::peak (block.buffer, 1, 0, count);
                const auto rms = BlockMeasures::rms (block.buffer, 1, 0, count);
                const auto where = testing::Message() << count << " samples, odd ones from " << position;
                EXPECT_EQ (peak, c.peak) << where;
                EXPECT_EQ (peak, serialPeak (block.samples(), count)) << where;
                EXPECT_EQ (std::isnan (rms), c.rmsIsNan) << where;
                EXPECT_EQ (std::isinf (rms), ! c.rmsIsNan) << where;
            }
}

// The peak starts from +0 and keeps its running value when a magnitude only ties it, so a run of
// negative zeros measures +0; a start from -0 in the lanes or before the samples left over after
// them would show here. Runs of lanes alone, of left-over samples alone, and of both.
TEST (BlockMeasures, PeakOfNegativeZerosIsPositiveZero)
{
    for (const int count : { 5, 16, 21 })
    {
        const auto block = constantBlock (-0.0f, count);
        const auto peak = BlockMeasures::peak (block.buffer, 1, 0, count);
        EXPECT_EQ (peak, 0.0f) << count << " samples";
        EXPECT_FALSE (std::signbit (peak)) << count << " samples";
    }
}

TEST (BlockMeasures, AbsentChannelOrNoSamplesMeasureZero)
{
    const auto block = constantBlock (0.5f, 16);
    const struct { int channel, count; } cases[] = { { 2, 16 }, { 3, 16 }, { 1, 0 }, { 1, -1 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (BlockMeasures::rms (block.buffer, c.channel, 0, c.count), 0.0f) << c.channel << ", " << c.count;
        EXPECT_EQ (BlockMeasures::peak (block.buffer, c.channel, 0, c.count), 0.0f) << c.channel << ", " << c.count;
    }
    EXPECT_EQ (BlockMeasures::rms (block.buffer, 1, 0, 16), 0.5f);
    EXPECT_EQ (BlockMeasures::peak (block.buffer, 1, 0, 16), 0.5f);
}
