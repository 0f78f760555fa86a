// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"

#include <algorithm>
#include <atomic>
#include <thread>

using namespace engine_test;

namespace
{
// In WAVE mode a one-sample block stores its own samples, so a block can carry its number.
void processNumberedBlocks (OrvaneAudioProcessor& processor, int first, int last)
{
    juce::AudioBuffer<float> buffer (2, 1);
    for (int block = first; block <= last; ++block)
    {
        buffer.setSample (0, 0, (float) block);
        buffer.setSample (1, 0, (float) -block);
        process (processor, buffer);
    }
}

std::vector<float> negated (std::vector<float> values)
{
    for (auto& value : values)
        value = -value;
    return values;
}
} // namespace

struct DisplayHistory : PreparedProcessor
{
    DisplayHistory() { setParameter (processor, "display_mode", wave); }

    std::vector<float> left, right;
};

TEST_F (DisplayHistory, SnapshotIsEmptyBeforePreparingOrForNoPoints)
{
    OrvaneAudioProcessor unprepared;
    processConstant (unprepared, 0.5f, 0.5f);
    left.assign (3, 1.0f);
    right.assign (3, 1.0f);
    unprepared.copyHistory (16, left, right);
    EXPECT_TRUE (left.empty() && right.empty());

    processNumberedBlocks (processor, 1, 3);
    for (const int maxPoints : { 0, -1 })
    {
        left.assign (3, 1.0f);
        right.assign (3, 1.0f);
        processor.copyHistory (maxPoints, left, right);
        EXPECT_TRUE (left.empty() && right.empty()) << maxPoints;
    }
}

TEST_F (DisplayHistory, SnapshotIsNewestFirstWithZerosBeyondTheBlocksProcessed)
{
    processNumberedBlocks (processor, 1, 3);
    processor.copyHistory (5, left, right);
    EXPECT_EQ (left, (std::vector<float> { 3, 2, 1, 0, 0 }));
    EXPECT_EQ (right, negated (left));
}

TEST_F (DisplayHistory, SnapshotNeverExceedsTheCapacity)
{
    processor.copyHistory (OrvaneAudioProcessor::historyCapacity + 100, left, right);
    EXPECT_EQ (left.size(), (size_t) OrvaneAudioProcessor::historyCapacity);
    EXPECT_EQ (right.size(), (size_t) OrvaneAudioProcessor::historyCapacity);
}

TEST_F (DisplayHistory, RingOverwritesTheOldestPairWhenFull)
{
    const int capacity = OrvaneAudioProcessor::historyCapacity;
    processNumberedBlocks (processor, 1, capacity + 1);
    processor.copyHistory (capacity, left, right);
    EXPECT_EQ (left.front(), (float) (capacity + 1));
    EXPECT_EQ (left.back(), 2.0f);
    EXPECT_EQ (right.back(), -2.0f);
}

// Block b stores b, so i places back from the newest of n blocks a snapshot holds n - i, or 0
// where no block has written yet; write positions on both sides of the ring's wrap.
TEST_F (DisplayHistory, SnapshotHoldsEveryPairNewestFirstAcrossTheWrap)
{
    const int capacity = OrvaneAudioProcessor::historyCapacity;
    int processed = 0;
    for (const int blocks : { 1, 5, 16383, 16385, capacity - 1, capacity, capacity + 1, capacity + 16390 })
    {
        processNumberedBlocks (processor, processed + 1, blocks);
        processed = blocks;
        for (const int maxPoints : { 1, 7, 16384, capacity })
        {
            std::vector<float> expected ((size_t) maxPoints);
            for (int i = 0; i < maxPoints; ++i)
                expected[(size_t) i] = (float) std::max (blocks - i, 0);

            processor.copyHistory (maxPoints, left, right);
            ASSERT_EQ (left, expected) << blocks << " blocks, " << maxPoints << " points";
            ASSERT_EQ (right, negated (expected)) << blocks << " blocks, " << maxPoints << " points";
        }
    }
}

// A processor not yet prepared: while the audio thread rebuilds its rings (the first time from
// nothing) and numbers blocks from 1 again after each rebuild, every snapshot shows one moment:
// empty before the first rebuild, afterwards whole, counting down from its newest block to zeros.
TEST_F (DisplayHistory, SnapshotsDuringRebuildsShowOneMoment)
{
    OrvaneAudioProcessor rebuilt;
    setParameter (rebuilt, "display_mode", wave);
    constexpr int maxPoints = 256;
    std::atomic<bool> prepared { false }, done { false };

    std::thread audioThread ([&] {
        for (int rebuild = 0; rebuild < 20; ++rebuild)
        {
            rebuilt.prepareToPlay (sampleRate, blockSize);
            prepared.store (true);
            processNumberedBlocks (rebuilt, 1, 300);
        }
        done.store (true);
    });

    int snapshots = 0, broken = 0;
    while (! done.load())
    {
        const bool preparedBefore = prepared.load();
        rebuilt.copyHistory (maxPoints, left, right);
        ++snapshots;
        if (left.empty() && right.empty())
        {
            broken += preparedBefore ? 1 : 0;
            continue;
        }

        bool whole = left.size() == (size_t) maxPoints && right == negated (left);
        for (size_t i = 0; whole && i < left.size(); ++i)
            whole = left[i] == std::max (left[0] - (float) i, 0.0f);
        broken += whole ? 0 : 1;
    }
    audioThread.join();

    EXPECT_EQ (broken, 0) << "of " << snapshots;
    rebuilt.copyHistory (maxPoints, left, right);
    EXPECT_EQ (left.front(), 300.0f);
}

TEST_F (DisplayHistory, PeakSinceLastLookIsTakenByExchange)
{
    processConstant (processor, 0.4f, 0.1f);
    processConstant (processor, 0.6f, 0.3f);
    processConstant (processor, 0.5f, 0.2f);
    EXPECT_EQ (processor.peakMaxLeft.exchange (0.0f), 0.6f);
    EXPECT_EQ (processor.peakMaxRight.exchange (0.0f), 0.3f);
    EXPECT_EQ (processor.peakMaxLeft.exchange (0.0f), 0.0f);
    EXPECT_EQ (processor.peakMaxRight.exchange (0.0f), 0.0f);
}

TEST_F (DisplayHistory, ClearedClipLatchesRelatchWhileTheSignalClips)
{
    processConstant (processor, 1.5f, 1.5f);
    processor.clearClipLatches();
    EXPECT_FALSE (processor.clipLeft);
    EXPECT_FALSE (processor.clipRight);

    processConstant (processor, 1.5f, 0.5f);
    EXPECT_TRUE (processor.clipLeft);
    EXPECT_FALSE (processor.clipRight);
}

// One thread processes blocks whose samples name the block (left a, right -a / 2, a falling from
// block to block) while this one takes snapshots and peaks as the editor does.
TEST_F (DisplayHistory, ConcurrentSnapshotsAndPeaksStayWholeAndComplete)
{
    constexpr int numBlocks = 20000;
    constexpr int samplesPerBlock = 8;
    const auto blockLevel = [] (int block) { return 1.0f - (float) block / 65536.0f; };

    std::atomic<int> blocksDone { 0 };
    std::thread audioThread ([&] {
        juce::AudioBuffer<float> buffer (2, samplesPerBlock);
        for (int block = 0; block < numBlocks; ++block)
        {
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), blockLevel (block), samplesPerBlock);
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -0.5f * blockLevel (block), samplesPerBlock);
            process (processor, buffer);
            blocksDone.store (block + 1);
        }
    });

    // Blocks [doneBefore, doneAfter] may overlap the exchange; all blocks before doneBefore are complete.
    struct Look { int doneBefore; float peak; int doneAfter; };
    std::vector<Look> looks;
    int tornPairs = 0;

    while (blocksDone.load() < numBlocks)
    {
        processor.copyHistory (64, left, right);
        for (size_t i = 0; i < left.size(); ++i)
            tornPairs += right[i] != -0.5f * left[i] ? 1 : 0;

        const int doneBefore = blocksDone.load();
        const float peak = processor.peakMaxLeft.exchange (0.0f);
        looks.push_back ({ doneBefore, peak, blocksDone.load() });
    }
    audioThread.join();
    looks.push_back ({ numBlocks, processor.peakMaxLeft.exchange (0.0f), numBlocks });

    EXPECT_EQ (tornPairs, 0);

    // Levels fall from block to block, so the loudest block that ran wholly between two looks is
    // the first one after the earlier look; the later look must have seen at least that.
    int lostPeaks = 0;
    for (size_t i = 1; i < looks.size(); ++i)
    {
        const int firstBlockAfter = looks[i - 1].doneAfter + 1;
        if (firstBlockAfter < looks[i].doneBefore && looks[i].peak < blockLevel (firstBlockAfter))
            ++lostPeaks;
    }
    EXPECT_EQ (lostPeaks, 0);
    EXPECT_GT (looks.size(), 2u);
}
