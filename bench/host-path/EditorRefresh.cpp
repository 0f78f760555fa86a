// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorRefresh.h"

#include "HostPathHarness.h"
#include "ScreenUpdates.h"
#include "TestEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace HostPath;

// The floor any editor of this size pays with JUCE's software renderer: an 800 x 480 component that
// repaints a gradient and one 560-point path thirty times a second.
class PlainComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int width = 800, height = 480, pathPoints = 560, refreshRateHz = 30;

    PlainComponent()
    {
        setOpaque (true);
        setSize (width, height);
        for (int i = 0; i < pathPoints; ++i)
        {
            const juce::Point<float> point { (float) i * width / (pathPoints - 1), height * (0.5f - 0.4f * std::sin ((float) i * 0.05f)) };
            i == 0 ? path.startNewSubPath (point) : path.lineTo (point);
        }
        startTimerHz (refreshRateHz);
    }

    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff101216), 0.0f, 0.0f, juce::Colour (0xff0a0a0b), 0.0f, height, false));
        g.fillAll();
        g.setColour (juce::Colour (0xff378add));
        g.strokePath (path, juce::PathStrokeType (1.2f));
    }

private:
    void timerCallback() override { repaint(); }

    juce::Path path;
};

// ORVANE played at real-time pace (48 kHz in blocks of 512, a 1 kHz tone at -6 dBFS left and -12 dBFS
// right) while a window stays open for a while: the plain component, or ORVANE's editor in one view at
// one window length. After every change of view or window the audio thread first runs as many blocks as
// the longest window holds at full speed, so that the history the editor draws is full of the view's
// values. The process's processor time less the audio thread's and the update counter's is what the
// open window costs, with what ORVANE's message thread costs when idle; each case of a round is measured
// beside the plain component's figure of the same round. A case with no window open at all gives that
// idle cost alone, and one with the editor open in a window that the host has unmapped, as a host that
// keeps its plug-in windows hides one the user closed, gives what a hidden editor costs.
class EditorRefresh
{
public:
    static constexpr int blockSize = 512;
    static constexpr int rounds = 3;
    static constexpr int settleMilliseconds = 1500;
    static constexpr int measureMilliseconds = 6000;
    static constexpr int closedMilliseconds = 300;
    static constexpr int shownBeforeHiddenMilliseconds = 300;
    // A window's drawing timer runs until JUCE gives back the window's image, three seconds after its
    // last paint: a hidden editor is measured once that is over, as it stays for the session.
    static constexpr int hiddenSettleMilliseconds = 4000;
    static constexpr int blocksToFillLongestWindow = 3000;
    static constexpr float toneHz = 1000.0f, leftGain = 0.5f, rightGain = 0.25f;

    explicit EditorRefresh (juce::AudioPluginInstance& pluginToRun) : plugin (pluginToRun)
    {
        for (auto* parameter : plugin.getParameters())
        {
            if (parameter->getName (64) == "Display Mode")
                modeParameter = parameter;
            else if (parameter->getName (64) == "Window")
                windowParameter = parameter;
        }
    }

    bool run()
    {
        if (modeParameter == nullptr || windowParameter == nullptr)
        {
            std::fprintf (stderr, "ORVANE's view and window parameters were not found\n");
            return false;
        }

        plugin.prepareToPlay (sampleRate, blockSize);
        std::thread audio ([this] { playTone(); });
        audioClock = ScreenUpdates::clockOf (audio);
        TestEnvironment::pumpMessages (settleMilliseconds);

        for (int round = 0; round < rounds; ++round)
            for (const auto& subject : subjects())
                results[subject.name].push_back (measure (subject));

        stopped = true;
        audio.join();
        print();
        return true;
    }

private:
    static constexpr int plainComponent = -1, noWindow = -2;

    struct Subject
    {
        std::string name;
        int view; // an editor view, or plainComponent or noWindow
        float windowSeconds;
        bool hidden = false;
    };

    struct Figures
    {
        double coreShare, updatesPerSecond, millisecondsPerUpdate;
    };

    static std::vector<Subject> subjects()
    {
        std::vector<Subject> list { { "no window", noWindow, 2.0f },
                                    { "WAVE 2 s hidden", 0, 2.0f, true },
                                    { "plain component", plainComponent, 2.0f } };
        const char* const views[] { "WAVE", "RMS", "PEAK", "LISSA" };
        for (int view = 0; view < 4; ++view)
            for (const float window : { 2.0f, 30.0f })
                list.push_back ({ std::string (views[view]) + (window > 2.0f ? " 30 s" : " 2 s"), view, window });
        return list;
    }

    void playTone()
    {
        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;
        std::int64_t frame = 0;

        playAtRealTimePace (blockSize, stopped, blocksToRunAtOnce, [&] {
            for (int i = 0; i < blockSize; ++i, ++frame)
            {
                const auto phase = (float) std::fmod ((double) frame * toneHz / sampleRate, 1.0) * juce::MathConstants<float>::twoPi;
                block.setSample (0, i, leftGain * std::sin (phase));
                block.setSample (1, i, rightGain * std::sin (phase));
            }
            plugin.processBlock (block, midi);
        });
    }

    static double secondsOnClock (clockid_t clock) { return secondsOf (clock); }

    double outsideAudioSeconds()
    {
        return secondsOf (CLOCK_PROCESS_CPUTIME_ID) - secondsOnClock (audioClock) - secondsOnClock (updates.listenerClock());
    }

    Figures measure (const Subject& subject)
    {
        std::unique_ptr<juce::Component> window;
        if (subject.view == plainComponent)
        {
            window = std::make_unique<PlainComponent>();
        }
        else if (subject.view != noWindow)
        {
            modeParameter->setValueNotifyingHost ((float) subject.view / 3.0f);
            // The parameter's own range turns seconds into its normalised value.
            windowParameter->setValueNotifyingHost (windowParameter->getValueForText (juce::String (subject.windowSeconds)));
            blocksToRunAtOnce = blocksToFillLongestWindow;
            window.reset (plugin.createEditorIfNeeded());
        }

        if (window != nullptr)
        {
            window->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            window->setVisible (true);
        }
        if (subject.hidden)
        {
            TestEnvironment::pumpMessages (shownBeforeHiddenMilliseconds);
            TestEnvironment::setWindowMapped (window->getPeer()->getNativeHandle(), false);
        }
        TestEnvironment::pumpMessages (subject.hidden ? hiddenSettleMilliseconds : settleMilliseconds);

        const double processorStart = outsideAudioSeconds(), wallStart = wallSeconds();
        const int updatesStart = updates.count();
        TestEnvironment::pumpMessages (measureMilliseconds);
        const double processor = outsideAudioSeconds() - processorStart, wall = wallSeconds() - wallStart;
        const int counted = updates.count() - updatesStart;

        window.reset();
        TestEnvironment::pumpMessages (closedMilliseconds);
        return { 100.0 * processor / wall, counted / wall, counted > 0 ? 1.0e3 * processor / counted : 0.0 };
    }

    void print() const
    {
        std::printf ("\nORVANE at real-time pace, %d samples a block; processor time outside the audio thread while one "
                     "window or none is open, %d rounds of %d s each\n",
                     blockSize, rounds, measureMilliseconds / 1000);
        std::printf ("%-16s %14s %14s %14s %18s\n", "window", "% of a core", "updates / s", "ms / update", "x plain / update");
        const auto& floor = results.at ("plain component");
        for (const auto& subject : subjects())
        {
            const auto& figures = results.at (subject.name);
            std::vector<double> share, rate, perUpdate, ratio;
            for (std::size_t round = 0; round < figures.size(); ++round)
            {
                share.push_back (figures[round].coreShare);
                rate.push_back (figures[round].updatesPerSecond);
                perUpdate.push_back (figures[round].millisecondsPerUpdate);
                ratio.push_back (figures[round].millisecondsPerUpdate / floor[round].millisecondsPerUpdate);
            }
            if (subject.view == noWindow || subject.hidden)
                std::printf ("%-16s %14.1f %14.1f %14s %18s\n", subject.name.c_str(), median (share), median (rate), "-", "-");
            else
                std::printf ("%-16s %14.1f %14.1f %14.2f %18.2f\n", subject.name.c_str(), median (share), median (rate),
                             median (perUpdate), median (ratio));
        }
        std::printf ("medians over the rounds; x plain: each round's figure over the plain component's of the same round\n");
    }

    juce::AudioPluginInstance& plugin;
    juce::AudioProcessorParameter* modeParameter = nullptr;
    juce::AudioProcessorParameter* windowParameter = nullptr;
    ScreenUpdates updates;
    clockid_t audioClock {};
    std::atomic<int> blocksToRunAtOnce { 0 };
    std::atomic<bool> stopped { false };
    std::map<std::string, std::vector<Figures>> results;
};

} // namespace

int runEditorRefresh()
{
    TestEnvironment::createWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat vst3;
    auto orvane = instantiate (vst3, orvaneBundle());
    if (orvane == nullptr)
        return 1;

    return EditorRefresh (*orvane).run() ? 0 : 1;
}
