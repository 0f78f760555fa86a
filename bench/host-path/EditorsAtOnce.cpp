// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorsAtOnce.h"

#include "HostPathHarness.h"
#include "ScreenUpdates.h"
#include "TestEnvironment.h"
#include "host/ModuleUnderTest.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace HostPath;
using ModuleUnderTest::editorHeight;
using ModuleUnderTest::editorWidth;

// One, two and four instances of ORVANE, each with its editor open in a window of its own side by side
// on one display, as on a mixer with several analysers in view, all played at real-time pace with the
// noise walk, the busiest signal, on one audio thread. Each editor's updates are counted in its own
// window; the process's processor time outside the audio thread (and the counter) is what the open
// editors cost together. Every case of a round is compared with one editor open in the same view and
// window in that round: an editor among several must cost no more per update than one alone, and each
// must still update as often, which a lock, a queue or a timer that made the editors wait on each
// other would show.
class EditorsAtOnce
{
public:
    static constexpr int mostEditors = 4;
    static constexpr int blockSize = 512;
    static constexpr int rounds = 3;
    static constexpr int settleMilliseconds = 1500;
    static constexpr int measureMilliseconds = 4000;
    static constexpr int closedMilliseconds = 300;
    static constexpr int blocksToFillLongestWindow = 3000;

    bool run()
    {
        if (! screenHoldsEveryEditor())
            return false;

        juce::VST3PluginFormat vst3;
        for (int i = 0; i < mostEditors; ++i)
        {
            auto instance = instantiate (vst3, orvaneBundle());
            if (instance == nullptr)
                return false;
            instance->prepareToPlay (sampleRate, blockSize);
            instances.push_back (std::move (instance));
        }

        std::thread audio ([this] { playNoise(); });
        audioClock = ScreenUpdates::clockOf (audio);
        TestEnvironment::pumpMessages (settleMilliseconds);

        for (int round = 0; round < rounds; ++round)
            for (const auto& view : views())
                for (const auto& editors : { 1, 2, 4 })
                    results[{ view.name, editors }].push_back (measure (view, editors));

        stopped = true;
        audio.join();
        print();
        instances.clear();
        return true;
    }

private:
    struct View
    {
        std::string name;
        int mode;
        float windowSeconds;
    };

    struct Figures
    {
        double fewestUpdatesPerSecond, millisecondsPerEditorUpdate;
    };

    static std::vector<View> views()
    {
        return { { "WAVE 2 s", 0, 2.0f }, { "WAVE 30 s", 0, 30.0f }, { "LISSA 2 s", 3, 2.0f }, { "LISSA 30 s", 3, 30.0f } };
    }

    static bool screenHoldsEveryEditor()
    {
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        if (display != nullptr && display->totalArea.getWidth() >= 2 * editorWidth && display->totalArea.getHeight() >= 2 * editorHeight)
            return true;

        std::fprintf (stderr, "the editors need a screen of %d x %d at least, side by side\n", 2 * editorWidth, 2 * editorHeight);
        return false;
    }

    void playNoise()
    {
        Noise noise;
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;

        playAtRealTimePace (blockSize, stopped, blocksToRunAtOnce, [&] {
            for (auto& instance : instances)
            {
                noise.nextBlock (block, blockSize);
                instance->processBlock (block, midi);
            }
        });
    }

    static void show (juce::AudioPluginInstance& instance, const View& view)
    {
        for (auto* parameter : instance.getParameters())
        {
            if (parameter->getName (64) == "Display Mode")
                parameter->setValueNotifyingHost ((float) view.mode / 3.0f);
            else if (parameter->getName (64) == "Window")
                // The parameter's own range turns seconds into its normalised value.
                parameter->setValueNotifyingHost (parameter->getValueForText (juce::String (view.windowSeconds)));
        }
    }

    double outsideAudioSeconds (ScreenUpdates& updates) const
    {
        return secondsOf (CLOCK_PROCESS_CPUTIME_ID) - secondsOf (audioClock) - secondsOf (updates.listenerClock());
    }

    Figures measure (const View& view, int editorCount)
    {
        std::vector<std::unique_ptr<juce::Component>> windows;
        std::vector<unsigned long> nativeWindows;

        for (int i = 0; i < editorCount; ++i)
        {
            auto& instance = *instances[(size_t) i];
            show (instance, view);
            windows.emplace_back (instance.createEditorIfNeeded());
            windows.back()->setTopLeftPosition ((i % 2) * editorWidth, (i / 2) * editorHeight);
            windows.back()->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            windows.back()->setVisible (true);
            nativeWindows.push_back ((unsigned long) windows.back()->getPeer()->getNativeHandle());
        }
        blocksToRunAtOnce = blocksToFillLongestWindow;
        TestEnvironment::pumpMessages (settleMilliseconds);

        // The counter goes before the windows it watches.
        auto updates = std::make_unique<ScreenUpdates> (nativeWindows);
        const double processorStart = outsideAudioSeconds (*updates), wallStart = wallSeconds();
        TestEnvironment::pumpMessages (measureMilliseconds);
        const double processor = outsideAudioSeconds (*updates) - processorStart, wall = wallSeconds() - wallStart;

        int fewest = updates->countOf (0), total = 0;
        for (std::size_t i = 0; i < nativeWindows.size(); ++i)
        {
            fewest = std::min (fewest, updates->countOf (i));
            total += updates->countOf (i);
        }

        updates.reset();
        windows.clear();
        TestEnvironment::pumpMessages (closedMilliseconds);
        return { fewest / wall, total > 0 ? 1.0e3 * processor / total : 0.0 };
    }

    void print() const
    {
        std::printf ("\nORVANE's editors open at once, each of %d instances played at real-time pace with noise, %d samples "
                     "a block; %d rounds of %d s each\n",
                     mostEditors, blockSize, rounds, measureMilliseconds / 1000);
        std::printf ("%-12s %8s %22s %22s %18s\n", "view", "editors", "fewest updates / s", "ms / editor update",
                     "x one editor");
        for (const auto& view : views())
            for (const auto& editors : { 1, 2, 4 })
            {
                const auto& figures = results.at ({ view.name, editors });
                const auto& alone = results.at ({ view.name, 1 });
                std::vector<double> rate, perUpdate, ratio;
                for (std::size_t round = 0; round < figures.size(); ++round)
                {
                    rate.push_back (figures[round].fewestUpdatesPerSecond);
                    perUpdate.push_back (figures[round].millisecondsPerEditorUpdate);
                    ratio.push_back (figures[round].millisecondsPerEditorUpdate / alone[round].millisecondsPerEditorUpdate);
                }
                std::printf ("%-12s %8d %22.1f %22.2f %18.2f\n", view.name.c_str(), editors, median (rate), median (perUpdate),
                             median (ratio));
            }
        std::printf ("medians over the rounds; fewest: the editor that updated least; x one editor: each round's figure "
                     "over one editor's alone in the same view in that round\n");
    }

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    clockid_t audioClock {};
    std::atomic<int> blocksToRunAtOnce { 0 };
    std::atomic<bool> stopped { false };
    std::map<std::pair<std::string, int>, std::vector<Figures>> results;
};
} // namespace

int runEditorsAtOnce()
{
    TestEnvironment::createWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI juce;
    return EditorsAtOnce().run() ? 0 : 1;
}
