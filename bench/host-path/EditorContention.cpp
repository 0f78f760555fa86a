// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorContention.h"

#include "HostPathHarness.h"
#include "TestEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace HostPath;

// ORVANE automated as a host's automation lanes do it, every parameter moving every block, on an
// audio thread that runs block after block, while the message thread either only runs its loop or
// opens and closes the editor over and over; the two alternate, so that both share the machine's
// load alike. A block that waits for the message thread sleeps, so wall time is what shows it.
class EditorContention
{
public:
    static constexpr int blockSize = 512;
    static constexpr int rounds = 5;
    static constexpr int phaseMilliseconds = 2000;
    static constexpr int warmUpMilliseconds = 500;
    static constexpr int editorOpenMilliseconds = 40;
    // With 40 ms open and 10 ms closed, a 2000 ms phase fits about 40 openings at most, fewer as
    // building the editor takes time.
    static constexpr int editorClosedMilliseconds = 10;
    static constexpr int automationPeriodBlocks = 240;
    // 2097152 timings per buffer, shared by all rounds of a phase: 5 rounds of 2000 ms stay below
    // it as long as a block takes more than about 4.8 us.
    static constexpr std::size_t mostBlocksPerPhase = 1 << 21;

    explicit EditorContention (juce::AudioPluginInstance& pluginToTime) : plugin (pluginToTime)
    {
        for (auto& phase : phases)
        {
            // Sized before the audio thread exists, so that storing a timing never allocates on
            // that thread.
            phase.wall.resize (mostBlocksPerPhase);
            phase.processor.resize (mostBlocksPerPhase);
        }
        // A moving bypass lane would switch the processing off and on during the timing. Where the
        // plug-in has no bypass parameter the comparison is with null and every parameter becomes
        // a lane.
        for (auto* parameter : plugin.getParameters())
            if (parameter != plugin.getBypassParameter())
                lanes.push_back (parameter);
        plugin.setPlayHead (&transport);
    }

    // Called on the message thread. The plug-in is prepared before the audio thread starts, and
    // the phases change while that thread keeps running, so no round begins with a cold start.
    void run()
    {
        plugin.prepareToPlay (sampleRate, blockSize);
        std::thread audio ([this] { processUntilStopped(); });
        runMessageLoop (warmUpMilliseconds);
        for (int round = 0; round < rounds; ++round)
        {
            runPhase (withoutEditor, [this] { runMessageLoop (phaseMilliseconds); });
            runPhase (withEditor, [this] { openAndCloseEditorFor (phaseMilliseconds); });
        }
        stopped = true;
        // The timings and block counts are plain data written by the audio thread; only after the
        // join may this thread read them.
        audio.join();
        print();
    }

private:
    // The first blocks page in the plug-in's code and memory; they are run but not kept.
    enum PhaseIndex
    {
        // The first two values index the phases array. The warm-up value lies past its end and
        // must be filtered out before indexing.
        withoutEditor = 0,
        withEditor = 1,
        warmingUp = 2
    };

    struct Phase
    {
        const char* name;
        std::vector<double> wall, processor;
        std::size_t blocks = 0;
    };

    template <typename MessageThreadWork>
    void runPhase (PhaseIndex index, MessageThreadWork&& work)
    {
        // The audio thread picks the new phase up at its next block; nothing waits for the block
        // in progress.
        currentPhase = index;
        work();
    }

    static void runMessageLoop (int milliseconds) { TestEnvironment::pumpMessages (milliseconds); }

    void openAndCloseEditorFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            // The caller owns the editor. It has to be deleted before the next turn, or the
            // plug-in would hand back the one still open instead of building a new one.
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
            if (editor == nullptr)
            {
                std::fprintf (stderr, "the plug-in made no editor\n");
                // Without an editor the phase still lasts its full length, and the count of
                // openings stays as it was.
                runMessageLoop (milliseconds);
                return;
            }
            editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            editor->setVisible (true);
            runMessageLoop (editorOpenMilliseconds);
            editor.reset();
            ++editorOpenings;
            runMessageLoop (editorClosedMilliseconds);
        }
    }

    // A triangle from 0 to 1 and back, each lane a little ahead of the one before.
    float laneValue (std::size_t lane, std::int64_t block) const
    {
        const auto period = (std::int64_t) automationPeriodBlocks;
        // Multiplying before dividing spreads the lanes evenly over the period. With 4 lanes, lane
        // 1 is 60 blocks ahead: at block 0 its step is 60 and its value 1 - |0.5 - 1| = 0.5. Step
        // 0 gives 0, step 120 gives 1.
        const auto step = (block + (std::int64_t) lane * period / (std::int64_t) lanes.size()) % period;
        return 1.0f - std::abs (2.0f * (float) step / (float) period - 1.0f);
    }

    void processUntilStopped()
    {
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;
        for (std::int64_t blockIndex = 0; ! stopped; ++blockIndex)
        {
            for (std::size_t lane = 0; lane < lanes.size(); ++lane)
                lanes[lane]->setValue (laneValue (lane, blockIndex));
            noise.nextBlock (block, blockSize);

            // Read once before the block, so a block that straddles a change counts for the phase
            // it started in.
            const auto phaseIndex = currentPhase.load();
            const double wallStart = wallSeconds(), processorStart = threadSeconds();
            plugin.processBlock (block, midi);
            // The processor clock is started last and read first, so the wall interval encloses
            // it. Setting the parameters and making the noise stay outside both.
            const double processorTime = threadSeconds() - processorStart, wallTime = wallSeconds() - wallStart;
            transport.advance (blockSize);

            if (phaseIndex == warmingUp)
                continue;
            auto& phase = phases[(std::size_t) phaseIndex];
            // Once the buffers are full, blocks still run and load the plug-in but are no longer
            // recorded.
            if (phase.blocks < mostBlocksPerPhase)
            {
                phase.wall[phase.blocks] = wallTime;
                phase.processor[phase.blocks] = processorTime;
                ++phase.blocks;
            }
        }
    }

    void print()
    {
        std::printf ("\nORVANE at %d samples, %zu parameters automated every block; the message thread opened and "
                     "closed its editor %d times\n",
                     blockSize, lanes.size(), editorOpenings);
        std::printf ("us per process block      %10s %10s %10s %10s | %10s %10s %10s\n", "blocks", "wall mean",
                     "wall p99", "wall most", "cpu mean", "cpu p99", "cpu most");
        for (auto& phase : phases)
        {
            // Cuts off the unused zeros at the end, which would otherwise pull down the mean and
            // the percentile.
            phase.wall.resize (phase.blocks);
            phase.processor.resize (phase.blocks);
            std::printf ("%-25s %10zu %10.2f %10.2f %10.2f | %10.2f %10.2f %10.2f\n", phase.name, phase.blocks,
                         mean (phase.wall) * microsecondsPerSecond,
                         percentile (phase.wall, tailFraction) * microsecondsPerSecond,
                         longest (phase.wall) * microsecondsPerSecond,
                         mean (phase.processor) * microsecondsPerSecond,
                         percentile (phase.processor, tailFraction) * microsecondsPerSecond,
                         longest (phase.processor) * microsecondsPerSecond);
        }
    }

    juce::AudioPluginInstance& plugin;
    std::vector<juce::AudioProcessorParameter*> lanes;
    Noise noise;
    PlayingTransport transport;
    // In the order of the phase indices; the audio thread alone writes the timings while it runs.
    std::array<Phase, 2> phases { Phase { "no editor", {}, {} }, Phase { "editor opened and closed", {}, {} } };
    std::atomic<int> currentPhase { warmingUp };
    std::atomic<bool> stopped { false };
    int editorOpenings = 0;
};

} // namespace

int runEditorContention()
{
    TestEnvironment::createWindowManagerAtoms();
    // Declared first and so destroyed last, after the plug-in instance and the format that need
    // JUCE running.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat vst3;
    auto orvane = instantiate (vst3, orvaneBundle());
    if (orvane == nullptr)
        return 1;

    EditorContention (*orvane).run();
    return 0;
}
