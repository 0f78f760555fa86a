// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"
#include "TestAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <tuple>

using namespace engine_test;

namespace
{
// ---- Helpers ---------------------------------------------------------------------
struct Readings
{
    // Plain copies of the meter's outputs, so that a reading can be kept while the processor moves
    // on, or be set against another processor's.
    float peakMaxLeft, peakMaxRight, peakHoldLeft, peakHoldRight, loudnessDb;
    bool clipLeft, clipRight;
    double elapsedSeconds;
    std::vector<float> historyLeft, historyRight;

    // The comparison is exact, and a NaN in either reading makes the two unequal. A field added
    // above must go into both ties at the same place, or a difference in it passes unseen.
    bool operator== (const Readings& other) const
    {
        return std::tie (peakMaxLeft, peakMaxRight, peakHoldLeft, peakHoldRight, loudnessDb, clipLeft, clipRight,
                         elapsedSeconds, historyLeft, historyRight)
               == std::tie (other.peakMaxLeft, other.peakMaxRight, other.peakHoldLeft, other.peakHoldRight,
                            other.loudnessDb, other.clipLeft, other.clipRight, other.elapsedSeconds,
                            other.historyLeft, other.historyRight);
    }
};

// Loads the running peaks without exchanging them for zero, so reading does not disturb the
// processor. Sixteen history points reach back past the first block in the tests that compare
// readings, which have processed at most seven by then.
Readings readAll (const OrvaneAudioProcessor& processor)
{
    Readings readings { processor.peakMaxLeft, processor.peakMaxRight, processor.peakHoldLeft,
                        processor.peakHoldRight, processor.loudnessDb, processor.clipLeft,
                        processor.clipRight, processor.elapsedSeconds, {}, {} };
    processor.copyHistory (16, readings.historyLeft, readings.historyRight);
    return readings;
}

// A host can lack a time in two ways: it gives no position, or a position without a time in
// seconds. The two fields set these cases apart.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo position;
        if (seconds.hasValue())
            position.setTimeInSeconds (*seconds);
        return position;
    }

    bool hasPosition = true;
    juce::Optional<double> seconds;
};

// The share of the distance to the target that remains after one block of 10 ms: 300 ms gives exp
// (-1 / 30), about 0.967. It holds only for blocks of 480 samples at 48 kHz.
float envelopeStep (float milliseconds) { return std::exp (-0.01f / (milliseconds * 0.001f)); }

// Two prepared processors in one level view, the first with Stereo Link on, fed alike, so that
// what the link changes shows.
struct LinkedAndUnlinked
{
    explicit LinkedAndUnlinked (int mode)
    {
        for (auto* each : { &linked, &unlinked })
        {
            each->prepareToPlay (sampleRate, blockSize);
            setParameter (*each, "display_mode", (float) mode);
        }
        setParameter (linked, "stereo_link", 1.0f);
    }

    // Qualified, because the unqualified name would find this member instead of the helper it has
    // to call.
    void processConstant (float left, float right, int times = 1)
    {
        engine_test::processConstant (linked, left, right, times);
        engine_test::processConstant (unlinked, left, right, times);
    }

    OrvaneAudioProcessor linked, unlinked;
};
} // namespace

struct MeteringEngine : PreparedProcessor
{
};

// ---- Worked figures --------------------------------------------------------------
TEST_F (MeteringEngine, LoudnessOfSteadyDcFollowsTheWorkedFigures)
{
    // Each 10 ms block is a fortieth of the 0.4 s time constant, so the mean square after n blocks
    // is 0.25 (1 - exp (-n / 40)): 0.00617 or -22.10 dB after one block, 0.158 or -8.01 dB after
    // 40.
    const struct { int blocks; float db; } figures[] = { { 1, -22.10f }, { 10, -12.57f }, { 40, -8.01f }, { 2000, -6.02f } };

    int processed = 0;
    for (const auto& figure : figures)
    {
        // The figures count blocks from the start of the test, so only the difference is
        // processed: 1, 9, 30, then 1960.
        processConstant (processor, 0.5f, 0.5f, figure.blocks - processed);
        processed = figure.blocks;
        EXPECT_NEAR (processor.loudnessDb, figure.db, 0.01f) << figure.blocks << " blocks";
    }
}

TEST_F (MeteringEngine, LoudnessOfFullScaleSineSettlesAtMinus3dB)
{
    auto buffer = constantBlock (0.0f, 0.0f);
    // With whole periods the block's RMS is 1 / sqrt (2), and the repeated blocks join up without
    // a jump.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i) // 1 kHz: ten whole periods per block
            buffer.setSample (channel, i, std::sin (juce::MathConstants<float>::twoPi * (float) i / 48.0f));

    // Twenty seconds are fifty time constants, enough for the mean square to reach 0.5, which is
    // -3.01 dB.
    process (processor, buffer, 2000);
    EXPECT_NEAR (processor.loudnessDb, -3.01f, 0.01f);
}

TEST_F (MeteringEngine, RmsEnvelopeRisesWithTheAttackTimeConstant)
{
    // Neither the view nor the attack is set here, so the figures rest on the starting values, RMS
    // and 300 ms: 0.5 (1 - exp (-1 / 30)) = 0.0164 after one block and 0.5 (1 - 1 / e) = 0.316
    // after 30.
    const struct { int blocks; float level; } figures[] = { { 1, 0.0164f }, { 30, 0.316f } };

    int processed = 0;
    for (const auto& figure : figures)
    {
        processConstant (processor, 0.5f, 0.5f, figure.blocks - processed);
        processed = figure.blocks;
        const auto [left, right] = newestPair (processor);
        EXPECT_NEAR (left, figure.level, 5.0e-4f) << figure.blocks << " blocks";
        EXPECT_EQ (left, right);
    }
}

TEST_F (MeteringEngine, LoudnessFollowsTheMeanOfTheTwoChannelsRms)
{
    // Steady DC: each block RMS is the level itself, so the figure settles at 20 log10 of the mean.
    const struct { float left, right, db; } cases[] = {
        { 0.8f, 0.2f, -6.02f }, // the mean 0.5; the louder channel would read -1.94 dB
        { 0.0f, 0.5f, -12.04f },
    };

    // Averaging the squares instead of the RMS values would show in both cases: 0.8 and 0.2 would
    // read -4.69 dB, 0.0 and 0.5 would read -9.03 dB.
    for (const auto& c : cases)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        processConstant (processor, c.left, c.right, 2000);
        EXPECT_NEAR (processor.loudnessDb, c.db, 0.01f) << c.left << " / " << c.right;
    }
}

// Attack and release far apart, so that either one read in place of the other is seen.
TEST_F (MeteringEngine, EnvelopesRiseWithTheAttackAndFallWithTheRelease)
{
    const float attackMs = 20.0f, releaseMs = 700.0f;
    setParameter (processor, "attack_ms", attackMs);
    setParameter (processor, "release_ms", releaseMs);
    // One block keeps exp (-0.5) = 0.607 of the distance during the attack, but exp (-1 / 70) =
    // 0.986 during the release.
    const double attack = envelopeStep (attackMs), release = envelopeStep (releaseMs);
    const int n = 5;

    // From e towards x over n blocks of one time constant: x + (e - x) c^n.
    const auto approach = [n] (double e, double x, double c) { return x + (e - x) * std::pow (c, n); };
    // Five attack blocks leave exp (-2.5) = 0.082 of the distance, so the envelope stands at about
    // 0.459. The falling RMS step starts from there and ends near 0.434.
    const double risen = approach (0.0, 0.5, attack);

    struct Step { const char* what; int mode; float level; int blocks; double expected; };
    const Step steps[] = {
        { "RMS rising from silence", rms, 0.5f, n, risen },
        { "RMS falling", rms, 0.1f, n, approach (risen, 0.1, release) },
        { "PEAK jumping up at once", peak, 0.8f, 1, 0.8 },
        { "PEAK falling", peak, 0.2f, n, approach (0.8, 0.2, release) },
    };

    // The steps share one processor and their order matters: each falling step starts from the
    // level its predecessor left.
    for (const auto& step : steps)
    {
        // The second step of each pair sets the mode already in force, which must not restart the
        // envelope, or there would be nothing to fall from.
        setParameter (processor, "display_mode", (float) step.mode);
        processConstant (processor, step.level, step.level, step.blocks);
        EXPECT_NEAR (newestPair (processor).first, step.expected, 1.0e-5) << step.what;
    }
}

// Each block steps with its own duration and the time constants in force, both of which may
// change from one block to the next; the figures follow the formulas to the bit.
TEST_F (MeteringEngine, EnvelopeAndLoudnessStepWithEachBlocksDurationAndTimeConstants)
{
    const struct { int numSamples; float attackMs, releaseMs, level; } blocks[] = {
        { 480, 300.0f, 300.0f, 0.5f }, { 480, 300.0f, 300.0f, 0.5f }, { 240, 300.0f, 300.0f, 0.5f },
        { 240, 50.0f, 300.0f, 0.5f },  { 240, 50.0f, 300.0f, 0.1f },  { 240, 50.0f, 800.0f, 0.1f },
        { 1, 50.0f, 800.0f, 0.1f },    { 4096, 50.0f, 800.0f, 0.9f },
    };

    // The test's own copy of the engine's state, carried from block to block. Both start at zero,
    // as after preparing.
    float envelope = 0.0f, meanSquare = 0.0f;
    for (const auto& block : blocks)
    {
        setParameter (processor, "attack_ms", block.attackMs);
        setParameter (processor, "release_ms", block.releaseMs);
        auto buffer = constantBlock (block.level, block.level, block.numSamples);
        process (processor, buffer);

        const float dt = (float) block.numSamples / (float) sampleRate;
        // The sign of the change picks the constant. When level and envelope are equal the choice
        // does not matter, since the distance is zero and the result is the level.
        const float milliseconds = block.level >= envelope ? block.attackMs : block.releaseMs;
        // The result is compared bit for bit, so the float type and the grouping of these
        // operations are part of the test: an algebraically equal form may round differently and
        // fail.
        envelope = std::exp (-dt / (milliseconds * 0.001f)) * (envelope - block.level) + block.level;
        // The weight of the new block grows with its length: about 0.025 for 480 samples, 0.19 for
        // 4096, and 0.00005 for a single one.
        const float alpha = 1.0f - std::exp (-dt / 0.4f);
        meanSquare = block.level * block.level * alpha + (1.0f - alpha) * meanSquare;

        const auto where = testing::Message() << block.numSamples << " samples, level " << block.level;
        EXPECT_EQ (newestPair (processor).first, envelope) << where;
        EXPECT_EQ (processor.loudnessDb.load(), 20.0f * std::log10 (std::sqrt (meanSquare))) << where;
    }
}

// ---- The same figures on every platform -----------------------------------------------
// The numbers a user reads must not depend on the system the plug-in runs on. What the engine computes
// with IEEE arithmetic alone (peaks, clip latches, held peaks before they decay, elapsed time) must be
// bit for bit the same everywhere. What passes through the C runtime's expf and log10f (the envelopes,
// the held peaks' release, the loudness) may differ in the last bits from one runtime to another (glibc
// on Linux, MinGW's on Windows), each being accurate to about one unit in the last place: it must agree
// within a relative 1e-5 (linear levels) or 1e-4 dB, far below what the editor shows (0.1 dB). The
// expected figures are this programme's readings on Linux (x86-64, glibc).
TEST_F (MeteringEngine, ReadingsOfAFixedProgrammeAreTheSameOnEveryPlatform)
{
    // The block field is the number of blocks processed when the row is read. The two peaks cover
    // the blocks since the previous row; the latches and held levels carry on across rows.
    struct Figures
    {
        int block;
        float peakLeft, peakRight;
        bool clipLeft, clipRight;
        float heldLeft, heldRight, envelopeLeft, envelopeRight, loudnessDb;
    };
    // The 1.25 sample falls between the first two rows. In the third the left peak is back below
    // 0.8 because the earlier reading took it, the latch is still set, and the held level has been
    // released after its 50 blocks.
    const Figures expected[] = {
        { 60, 0.799957037f, 0.798042119f, false, false, 0.799957037f, 0.739107013f, 0.173592538f, 0.2770181f, -12.7577648f },
        { 130, 1.25f, 0.799990594f, true, false, 1.25f, 0.799990594f, 0.221125096f, 0.297547519f, -11.741745f },
        { 250, 0.799797297f, 0.799838006f, true, false, 0.796824992f, 0.799838006f, 0.224266529f, 0.303140521f, -11.5464573f },
    };
    // The linear tolerance is scaled by each figure, so an envelope of 0.17 may be off by 1.7e-6;
    // the one in dB is used as it is.
    constexpr float linearTolerance = 1.0e-5f, dbTolerance = 1.0e-4f;
    constexpr int burstBlock = 120;

    setParameter (processor, "display_mode", (float) rms);
    setParameter (processor, "hold_time_sec", 0.5f);
    // Noise from integer arithmetic alone, so that the input is the same bits everywhere, swelling and
    // fading in steps of 40 blocks, the channels out of step, with one clipping sample on the left.
    std::uint32_t state = 12345u;
    const auto noise = [&state]
    {
        // Unsigned 32-bit arithmetic wraps modulo 2^32 by the rules of the language, so the
        // sequence does not depend on the platform.
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float's significand and the divisor is 2^23, so nothing is
        // rounded: 0 maps to -1, 2^23 to 0, and the largest value to just below 1.
        return (float) (state >> 8) / 8388608.0f - 1.0f;
    };

    int block = 0;
    for (const auto& figures : expected)
    {
        // The block counter runs on from row to row, so the three rows cover 60, 70 and 120
        // blocks.
        for (; block < figures.block; ++block)
        {
            auto buffer = constantBlock (0.0f, 0.0f);
            // Over 40 blocks the left level climbs from 0.02 to 0.8 while the right one sinks from
            // 0.8 to 0.215. Both stay below full scale, so the noise by itself cannot clip.
            const float leftLevel = 0.02f * (float) (block % 40 + 1), rightLevel = 0.8f - 0.015f * (float) (block % 40);
            for (int i = 0; i < blockSize; ++i)
            {
                // Both channels draw from one sequence, left before right. Another order would
                // change the input and with it the expected figures.
                buffer.setSample (0, i, noise() * leftLevel);
                buffer.setSample (1, i, noise() * rightLevel);
            }
            // Block 120 begins a new swell, where the left noise is at its quietest, so this one
            // sample sets the peak and the latch.
            if (block == burstBlock)
                buffer.setSample (0, blockSize / 2, 1.25f);
            process (processor, buffer);
        }

        const auto where = testing::Message() << std::setprecision (9) << "after block " << block;
        // Taking the peak by exchange starts the next row's interval from zero.
        EXPECT_EQ (processor.peakMaxLeft.exchange (0.0f), figures.peakLeft) << where;
        EXPECT_EQ (processor.peakMaxRight.exchange (0.0f), figures.peakRight) << where;
        EXPECT_EQ (processor.clipLeft, figures.clipLeft) << where;
        EXPECT_EQ (processor.clipRight, figures.clipRight) << where;
        // One division of the sample count, 28800 / 48000 = 0.6 s for the first row. A running sum
        // of block durations could end in different last bits and fail the exact comparison.
        EXPECT_EQ (processor.elapsedSeconds, block * blockSize / sampleRate) << where;
        const auto [envelopeLeft, envelopeRight] = newestPair (processor);
        const std::pair<float, float> near[] = {
            { processor.peakHoldLeft, figures.heldLeft },
            { processor.peakHoldRight, figures.heldRight },
            { envelopeLeft, figures.envelopeLeft },
            { envelopeRight, figures.envelopeRight },
        };
        for (const auto& [actual, figure] : near)
            EXPECT_NEAR (actual, figure, std::abs (figure) * linearTolerance) << where;
        EXPECT_NEAR (processor.loudnessDb, figures.loudnessDb, dbTolerance) << where;
    }
}

// ---- Block-level behaviour ----------------------------------------------------------
TEST_F (MeteringEngine, OutputEqualsInput)
{
    auto buffer = constantBlock (0.0f, 0.0f);
    juce::Random random (7);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);
    // The processor works in place, so the input has to be copied before the call.
    const juce::AudioBuffer<float> input (buffer);

    process (processor, buffer);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), input.getSample (channel, i));
}

TEST_F (MeteringEngine, MonoInputCopiesLeftToRight)
{
    OrvaneAudioProcessor mono;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    // The bus layout has to be settled before preparing, and the test stops here if mono is
    // refused.
    ASSERT_TRUE (mono.setBusesLayout (layout));
    mono.prepareToPlay (sampleRate, blockSize);

    auto stereoBuffer = constantBlock (0.5f, 0.5f);
    // The stereo reference carries the same loud sample in both channels, so the mean of its two
    // RMS values equals the RMS of the mono block and the loudness figures can be compared
    // exactly.
    stereoBuffer.setSample (0, 100, 1.5f);
    stereoBuffer.setSample (1, 100, 1.5f);
    juce::AudioBuffer<float> monoBuffer (1, blockSize);
    monoBuffer.copyFrom (0, 0, stereoBuffer, 0, 0, blockSize);

    process (mono, monoBuffer);
    process (processor, stereoBuffer);

    const auto [left, right] = newestPair (mono);
    // Without this check two channels left at zero would pass as equal.
    EXPECT_GT (left, 0.0f);
    EXPECT_EQ (left, right);
    EXPECT_EQ (mono.peakMaxLeft.load(), 1.5f);
    EXPECT_EQ (mono.peakMaxRight.load(), 1.5f);
    EXPECT_TRUE (mono.clipLeft);
    // The right peak is copied from the left, but the right latch stays clear, as there is no
    // right channel that clipped.
    EXPECT_FALSE (mono.clipRight);
    EXPECT_EQ (mono.loudnessDb.load(), processor.loudnessDb.load());
}

TEST_F (MeteringEngine, ClipLatchesFromTheThresholdUp)
{
    // The second sample is the largest float below 1.0001, so together with the third it pins the
    // threshold to the exact value and shows that the threshold itself latches.
    const struct { float sample; bool latches; } cases[] = {
        { 1.0f, false },
        { std::nextafter (1.0001f, 0.0f), false },
        { 1.0001f, true },
        { 1.0002f, true },
        { -1.0002f, true },
    };

    for (const auto& c : cases)
    {
        // A latch stays set until it is cleared, so a shared processor would carry one case's clip
        // into the next.
        OrvaneAudioProcessor fresh;
        fresh.prepareToPlay (sampleRate, blockSize);
        auto buffer = constantBlock (0.0f, 0.0f);
        buffer.setSample (0, 10, c.sample);
        buffer.setSample (1, 20, c.sample);
        process (fresh, buffer);
        EXPECT_EQ (fresh.clipLeft, c.latches) << c.sample;
        EXPECT_EQ (fresh.clipRight, c.latches) << c.sample;
    }
}

TEST_F (MeteringEngine, StereoLinkRaisesBothPeaksToTheLouderButClipsPerChannel)
{
    setParameter (processor, "stereo_link", 1.0f);
    // The second case has to be the louder one: the held level of 0.8 is still in force and would
    // hide a lower peak.
    const struct { float left, right; bool clipsLeft; } cases[] = { { 0.8f, 0.2f, false }, { 1.2f, 0.2f, true } };

    for (const auto& c : cases)
    {
        processConstant (processor, c.left, c.right);
        EXPECT_EQ (processor.peakMaxLeft.exchange (0.0f), c.left);
        EXPECT_EQ (processor.peakMaxRight.exchange (0.0f), c.left);
        EXPECT_EQ (processor.peakHoldLeft, c.left);
        EXPECT_EQ (processor.peakHoldRight, c.left);
        EXPECT_EQ (processor.clipLeft, c.clipsLeft);
        // The linked right peak reads 1.2 in the second case, yet the channel's own samples reach
        // 0.2, and those decide the latch.
        EXPECT_FALSE (processor.clipRight);
    }
}

// Each channel louder in turn, so that a link following one fixed channel shows.
TEST_F (MeteringEngine, StereoLinkFollowsTheLouderChannelWhicheverItIs)
{
    const struct { float left, right; } blocks[] = { { 0.2f, 0.7f }, { 0.6f, 0.1f }, { 0.05f, 0.3f }, { 0.9f, 0.4f } };

    for (const int mode : { rms, peak })
    {
        LinkedAndUnlinked pair (mode);
        // The names refer to the two processors inside the pair, so they see what the pair
        // processes later.
        auto& [linked, unlinked] = pair;

        float heldPeak = 0.0f;
        for (const auto& block : blocks)
        {
            pair.processConstant (block.left, block.right, 2);
            const float louder = std::max (block.left, block.right);
            // The 0.7 of the first step has to outlast four quieter blocks, or 40 ms, until 0.9
            // replaces it. The starting hold time must be longer than that.
            heldPeak = std::max (heldPeak, louder);

            const auto where = testing::Message() << "mode " << mode << ", " << block.left << " / " << block.right;
            const auto [envelopeLeft, envelopeRight] = newestPair (unlinked);
            // The link takes the larger envelope, not the envelope of the louder block. In PEAK at
            // the second step the right one has fallen from 0.7 to about 0.661 and still exceeds
            // the left one's 0.6.
            const float louderEnvelope = std::max (envelopeLeft, envelopeRight);
            EXPECT_EQ (newestPair (linked), std::make_pair (louderEnvelope, louderEnvelope)) << where;
            EXPECT_EQ (linked.peakMaxLeft.exchange (0.0f), louder) << where;
            EXPECT_EQ (linked.peakMaxRight.exchange (0.0f), louder) << where;
            EXPECT_EQ (linked.peakHoldLeft, heldPeak) << where;
            EXPECT_EQ (linked.peakHoldRight, heldPeak) << where;
        }
    }
}

TEST_F (MeteringEngine, SampleViewsStoreTheMiddleSampleOfEachBlock)
{
    // The index is the sample count halved and rounded down, so a block of two stores its second
    // sample and a block of one its only sample.
    const struct { int numSamples, index; } cases[] = { { 1, 0 }, { 2, 1 }, { 3, 1 }, { 512, 256 } };

    for (const int mode : { wave, lissa })
        for (const auto& c : cases)
        {
            OrvaneAudioProcessor fresh;
            fresh.prepareToPlay (sampleRate, blockSize);
            setParameter (fresh, "display_mode", (float) mode);

            juce::AudioBuffer<float> buffer (2, c.numSamples);
            for (int i = 0; i < c.numSamples; ++i)
            {
                // Sample i holds i + 1, so the stored value tells its position and an untouched
                // zero cannot pass. The negative right channel shows up swapped channels.
                buffer.setSample (0, i, (float) (i + 1));
                buffer.setSample (1, i, (float) -(i + 1));
            }
            process (fresh, buffer);

            const auto expected = (float) (c.index + 1);
            EXPECT_EQ (newestPair (fresh), std::make_pair (expected, -expected))
                << "mode " << mode << ", " << c.numSamples << " samples";
        }
}

TEST_F (MeteringEngine, LinkedLevelViewsStoreEqualPairsButKeepEnvelopesApart)
{
    for (const int mode : { rms, peak })
    {
        LinkedAndUnlinked pair (mode);
        auto& [linked, unlinked] = pair;

        pair.processConstant (0.5f, 0.1f, 3);
        const auto [left, right] = newestPair (linked);
        EXPECT_EQ (left, right) << "mode " << mode;
        // The left channel is the louder, so the linked pair must equal the left envelope that
        // runs without a link.
        EXPECT_EQ (left, newestPair (unlinked).first) << "mode " << mode;

        // With the link off, the right envelope must carry on from its own past. Had the link
        // raised it to 0.5, PEAK would now show about 0.487 on the right instead of 0.1.
        setParameter (linked, "stereo_link", 0.0f);
        pair.processConstant (0.5f, 0.1f);
        EXPECT_EQ (newestPair (linked), newestPair (unlinked)) << "mode " << mode;
    }
}

TEST_F (MeteringEngine, ModeSwitchRestartsTheEnvelopesFromSilence)
{
    setParameter (processor, "display_mode", peak);
    processConstant (processor, 0.5f, 0.5f, 5);
    EXPECT_EQ (newestPair (processor).first, 0.5f);

    setParameter (processor, "display_mode", rms);
    processConstant (processor, 0.5f, 0.5f);
    // One RMS block from silence gives 0.0164, while an envelope kept from PEAK would still read
    // 0.5.
    EXPECT_NEAR (newestPair (processor).first, 0.0164f, 5.0e-4f);

    setParameter (processor, "display_mode", peak);
    // A silent block tells a fresh start from an old envelope: falling from the former 0.5 would
    // still read about 0.48.
    processConstant (processor, 0.0f, 0.0f);
    EXPECT_EQ (newestPair (processor), std::make_pair (0.0f, 0.0f));
}

TEST_F (MeteringEngine, PeakHoldHoldsForTheHoldTimeThenReleases)
{
    setParameter (processor, "hold_time_sec", 0.5f); // 50 blocks
    processConstant (processor, 0.9f, 0.9f);

    // Stops one block short of the hold time. A block of 0.01 s has no exact binary value, so
    // whether the time runs out in the 50th block could hang on rounding.
    processConstant (processor, 0.0f, 0.0f, 49);
    EXPECT_EQ (processor.peakHoldLeft, 0.9f);
    EXPECT_EQ (processor.peakHoldRight, 0.9f);

    processConstant (processor, 0.0f, 0.0f, 3);
    const float released = processor.peakHoldLeft;
    EXPECT_LT (released, 0.9f);

    processConstant (processor, 0.0f, 0.0f);
    // Over silence the held level shrinks by the release step itself, so the ratio of two
    // neighbouring readings gives exp (-1 / 30), the step of the 300 ms release in force from the
    // start.
    EXPECT_NEAR (processor.peakHoldLeft / released, envelopeStep (300.0f), 1.0e-5f);
}

// Blocks of 375 samples at 48 kHz last 2^-7 s, so the remaining hold time counts down without
// rounding: 0.5 s runs out exactly at the end of the 64th quieter block, 0.51 s between the 65th
// and the 66th. The held level must start to fall in the block in which the time runs out.
TEST_F (MeteringEngine, PeakHoldStartsToFallInTheBlockInWhichItsTimeRunsOut)
{
    constexpr int samplesPerBlock = 375;
    constexpr float blockSeconds = 1.0f / 128.0f;
    const float releaseMs = 120.0f;
    const float releaseStep = std::exp (-blockSeconds / (releaseMs * 0.001f));
    const struct { float holdSeconds; int fallingBlock; } cases[] = { { 0.5f, 64 }, { 0.51f, 66 } };

    for (const auto& c : cases)
    {
        OrvaneAudioProcessor fresh;
        fresh.prepareToPlay (sampleRate, samplesPerBlock);
        setParameter (fresh, "release_ms", releaseMs);
        setParameter (fresh, "hold_time_sec", c.holdSeconds);

        auto peakBlock = constantBlock (0.9f, 0.6f, samplesPerBlock);
        auto quietBlock = constantBlock (0.25f, 0.125f, samplesPerBlock);
        process (fresh, peakBlock);
        // The peak block does not use up hold time, so 63 or 65 quieter blocks go by with the held
        // level unchanged.
        process (fresh, quietBlock, c.fallingBlock - 1);
        EXPECT_EQ (fresh.peakHoldLeft, 0.9f) << c.holdSeconds << " s";
        EXPECT_EQ (fresh.peakHoldRight, 0.6f) << c.holdSeconds << " s";

        float left = 0.9f, right = 0.6f;
        for (int block = c.fallingBlock; block < c.fallingBlock + 3; ++block)
        {
            process (fresh, quietBlock);
            // The held level falls towards the current block's peak, not towards zero: the first
            // step takes the left one from 0.9 to about 0.937 * 0.65 + 0.25 = 0.859.
            left = releaseStep * (left - 0.25f) + 0.25f;
            right = releaseStep * (right - 0.125f) + 0.125f;
            EXPECT_EQ (fresh.peakHoldLeft, left) << c.holdSeconds << " s, block " << block;
            EXPECT_EQ (fresh.peakHoldRight, right) << c.holdSeconds << " s, block " << block;
        }
    }
}

TEST_F (MeteringEngine, ResetRequestRestartsTheHoldFromTheNextBlock)
{
    processConstant (processor, 0.9f, 0.8f);
    processor.resetPeakHold();
    // The held levels read zero at once, before another block has been processed.
    EXPECT_EQ (processor.peakHoldLeft, 0.0f);
    EXPECT_EQ (processor.peakHoldRight, 0.0f);

    // Both levels are lower than before the reset, so a hold that had survived it would still read
    // 0.9 and 0.8.
    processConstant (processor, 0.3f, 0.2f);
    EXPECT_EQ (processor.peakHoldLeft, 0.3f);
    EXPECT_EQ (processor.peakHoldRight, 0.2f);
}

// One press clears the hold once: from the next block on it holds and rises again as usual, and a
// second press clears it again.
TEST_F (MeteringEngine, ResetClearsTheHoldOnceAndItBuildsUpAgainOverTheNextBlocks)
{
    processConstant (processor, 0.9f, 0.8f);

    // The channels hold independently: in the fourth block the right one rises to 0.4 while the
    // left one keeps its 0.5. The second press comes with a quieter block, so the drop to 0.05 and
    // 0.1 can only come from the reset.
    const struct { bool press; float left, right, heldLeft, heldRight; } blocks[] = {
        { true, 0.3f, 0.2f, 0.3f, 0.2f },   { false, 0.5f, 0.1f, 0.5f, 0.2f }, { false, 0.2f, 0.15f, 0.5f, 0.2f },
        { false, 0.1f, 0.4f, 0.5f, 0.4f },  { false, 0.0f, 0.0f, 0.5f, 0.4f }, { true, 0.05f, 0.1f, 0.05f, 0.1f },
        { false, 0.0f, 0.0f, 0.05f, 0.1f },
    };

    int number = 0;
    for (const auto& block : blocks)
    {
        if (block.press)
            processor.resetPeakHold();
        processConstant (processor, block.left, block.right);
        EXPECT_EQ (processor.peakHoldLeft, block.heldLeft) << "block " << number;
        EXPECT_EQ (processor.peakHoldRight, block.heldRight) << "block " << number;
        ++number;
    }
}

TEST_F (MeteringEngine, ElapsedTimeCountsSamplesWithoutAPlayHead)
{
    processConstant (processor, 0.0f, 0.0f, 100);
    // 100 blocks of 480 samples are 48000 samples, exactly one second, so the comparison needs no
    // tolerance.
    EXPECT_EQ (processor.elapsedSeconds, 1.0);
}

TEST_F (MeteringEngine, ElapsedTimeFollowsThePlayHead)
{
    // The processor keeps a plain pointer to this local object and outlives it, so the play head
    // has to be detached before the test ends.
    TestPlayHead playHead;
    processor.setPlayHead (&playHead);

    // A time that is absent, NaN or infinite leaves the last good one, 1.0, in place, and the next
    // finite time is taken up again. A jump backwards is followed like any other.
    const struct { bool hasPosition; juce::Optional<double> seconds; double expected; } steps[] = {
        { true, 5.0, 5.0 },  { true, 7.5, 7.5 }, { true, 1.0, 1.0 }, // relocated backwards
        { true, {}, 1.0 },   { false, {}, 1.0 }, { true, std::numeric_limits<double>::quiet_NaN(), 1.0 },
        { true, std::numeric_limits<double>::infinity(), 1.0 }, { true, 2.5, 2.5 },
    };

    for (const auto& step : steps)
    {
        playHead.hasPosition = step.hasPosition;
        playHead.seconds = step.seconds;
        processConstant (processor, 0.0f, 0.0f);
        EXPECT_EQ (processor.elapsedSeconds, step.expected);
    }

    // Blocks under a play head are not counted as samples processed.
    processor.setPlayHead (nullptr);
    processConstant (processor, 0.0f, 0.0f, 100);
    // The count is exactly these 100 blocks: continuing from the play head's 2.5 s would give 3.5,
    // and counting the eight blocks above would give 1.08.
    EXPECT_EQ (processor.elapsedSeconds, 1.0);
}

TEST_F (MeteringEngine, SilenceReadsTheLoudnessFloorFromTheFirstBlock)
{
    processConstant (processor, 0.0f, 0.0f);
    // The logarithm of a zero mean square is minus infinity, so this value comes from the floor.
    EXPECT_EQ (processor.loudnessDb, -120.0f);
}

TEST_F (MeteringEngine, EmptyBlockChangesNothing)
{
    // Unequal levels with a clipping right channel give the compared readings values that a reset
    // or a stray update would change.
    processConstant (processor, 0.7f, 1.5f, 3);
    const auto before = readAll (processor);

    // A block can be empty by having no channels or by having no samples. Neither may add a
    // history pair or advance the time.
    const struct { int channels, samples; } blocks[] = { { 0, blockSize }, { 2, 0 } };
    for (const auto& block : blocks)
    {
        juce::AudioBuffer<float> buffer (block.channels, block.samples);
        process (processor, buffer);
        EXPECT_TRUE (readAll (processor) == before) << block.channels << " channels, " << block.samples << " samples";
    }
}

// ---- Non-finite input ---------------------------------------------------------------
// A channel block holding a NaN or an infinity is metered as silence: the mended processor must
// read exactly like one fed silence on that channel, apart from the clip an infinity latches.
TEST_F (MeteringEngine, NonFiniteSamplesAreMeteredAsSilenceAndInfinityClips)
{
    const float badSamples[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity() };

    for (const int mode : { wave, rms, peak, lissa })
        for (const float bad : badSamples)
        {
            OrvaneAudioProcessor mended, reference;
            for (auto* each : { &mended, &reference })
            {
                each->prepareToPlay (sampleRate, blockSize);
                setParameter (*each, "display_mode", (float) mode);
                processConstant (*each, 0.5f, 0.25f, 3);
            }

            auto badBlock = constantBlock (0.5f, 0.25f);
            // The bad sample sits in the middle, the one WAVE and LISSA store, so those views
            // would put it into the history if it got through.
            badBlock.setSample (0, blockSize / 2, bad);
            process (mended, badBlock);
            // The reference hears silence on the left and the same right channel, so a bad left
            // sample must not touch the right readings.
            processConstant (reference, 0.0f, 0.25f);

            EXPECT_EQ (mended.clipLeft, std::isinf (bad)) << "mode " << mode << ", " << bad;
            // The latch is part of the compared readings and the reference has not clipped, so it
            // is cleared before the two are compared.
            mended.clearClipLatches();

            // The comparison goes on over further blocks because a NaN that entered an envelope or
            // the mean square would stay there and spoil later readings.
            for (int block = 0; block < 4; ++block)
            {
                EXPECT_TRUE (readAll (mended) == readAll (reference)) << "mode " << mode << ", " << bad << ", block " << block;
                processConstant (mended, 0.7f, 0.1f);
                processConstant (reference, 0.7f, 0.1f);
            }
        }
}

// A huge but finite block overflows the loudness mean square; the figure must pin to its top and
// decay from there rather than stick at the floor.
TEST_F (MeteringEngine, HugeBlockPinsLoudnessToItsTopThenDecays)
{
    // The square of 1e30 is 1e60, beyond the float maximum of about 3.4e38.
    processConstant (processor, 1.0e30f, 1.0e30f);
    EXPECT_EQ (processor.loudnessDb, 12.0f);

    processConstant (processor, 0.0f, 0.0f);
    // Decay from exactly 12 dB would read about 11.89 after this block. The reading stays at 12
    // because the mean square behind it is still far above the limit.
    EXPECT_EQ (processor.loudnessDb, 12.0f);

    // These 40 seconds are a hundred time constants, a fall of about 434 dB. An infinite mean
    // square would not fall at all, since a fraction of infinity is still infinity.
    processConstant (processor, 0.0f, 0.0f, 4000);
    EXPECT_GT (processor.loudnessDb, -120.0f);
    EXPECT_LT (processor.loudnessDb, 12.0f);
}

// ---- Real-time safety ----------------------------------------------------------------
TEST_F (MeteringEngine, ProcessBlockAllocatesNothing)
{
    TestPlayHead playHead;
    playHead.seconds = 3.0;
    // Made outside the counted section along with the MIDI buffer. The right channel clips, so
    // latching is covered too.
    auto buffer = constantBlock (0.5f, 1.5f);
    juce::MidiBuffer midi;

    for (const int mode : { wave, rms, peak, lissa })
        for (const float link : { 0.0f, 1.0f })
            for (auto* head : { static_cast<juce::AudioPlayHead*> (nullptr), static_cast<juce::AudioPlayHead*> (&playHead) })
            {
                setParameter (processor, "display_mode", (float) mode);
                setParameter (processor, "stereo_link", link);
                processor.setPlayHead (head);
                // The pending reset and the changed settings are met by the first counted block;
                // the other three run in the steady state.
                processor.resetPeakHold();

                const auto allocations = TestAllocator::heapCallsDuring ([&] {
                    // Calls the processor directly, as the process helper would construct a MIDI
                    // buffer inside the count.
                    for (int i = 0; i < 4; ++i)
                        processor.processBlock (buffer, midi);
                });
                EXPECT_EQ (allocations, 0) << "mode " << mode << ", link " << link;
            }
}

// The lock is shared with the audio thread, so the copy under it must not reach the allocator; with
// outputs that already have room for a whole ring, nothing in the call does.
TEST_F (MeteringEngine, CopyHistoryIntoOutputsWithRoomAllocatesNothing)
{
    processConstant (processor, 0.5f, 0.25f, 3);
    // The unprepared processor takes the path that returns an empty snapshot, which must not
    // allocate either.
    OrvaneAudioProcessor unprepared;

    std::vector<float> left, right;
    // One reservation serves the whole loop, since clearing or shortening a vector keeps its
    // capacity.
    left.reserve (OrvaneAudioProcessor::historyCapacity);
    right.reserve (OrvaneAudioProcessor::historyCapacity);

    for (auto* each : { &processor, &unprepared })
        for (const int maxPoints : { 1, 300, OrvaneAudioProcessor::historyCapacity, OrvaneAudioProcessor::historyCapacity + 1, 0 })
        {
            const auto allocations = TestAllocator::heapCallsDuring ([&] { each->copyHistory (maxPoints, left, right); });
            EXPECT_EQ (allocations, 0) << (each == &processor ? "prepared, " : "unprepared, ") << maxPoints << " points";
        }
}
