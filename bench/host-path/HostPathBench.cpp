// SPDX-License-Identifier: GPL-3.0-or-later
// Plug-ins timed as a host runs them: each module loaded through JUCE's own plug-in hosting and fed
// fresh noise every block, at 48 kHz in stereo. ORVANE's module runs beside a do-nothing VST3 built
// with the same wrapper, and the LV2 meters users already run beside a do-nothing LV2, so that each
// plug-in's own cost is its figure above its floor, every figure measured in the same run. Beside
// the cost per frame, each block is timed on its own for the tail a host's deadline has to allow for.
// With --editor-contention (under a display, such as xvfb-run's) it times ORVANE alone, automated,
// while the message thread opens and closes its editor, against the same run with no editor.
// With --editor-refresh (under a display too) it measures what the open editor costs the process
// outside the audio thread per screen update, in every view at the default and the longest window,
// beside a plain component of the editor's size repainted as often, and what it costs with no window
// open and with its window hidden by the host.
// With --idle-module (under a display too) it measures what the loaded module costs while nothing is
// asked of it, how long unloading it takes, and its editor driven by the module's own message thread.
#include "ScreenUpdates.h"
#include "TestEnvironment.h"
#include "ThreadActivity.h"
#include "host/EmbeddingWindow.h"
#include "host/HostedModule.h"
#include "host/ModuleUnderTest.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The SDK's own headers, from the copy that JUCE's hosting code compiles and puts on the include path.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wnon-virtual-dtor")
#include <pluginterfaces/gui/iplugview.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr int largestBlock = 4096;
const std::vector<int> blockSizes { 32, 64, 128, 512, 4096 };

// Each batch of blocks starts where the last one, whatever plug-in ran it, stopped: no block reads
// memory touched since the walk last passed it, 32 MiB earlier, well beyond the caches.
constexpr int noiseFrames = 1 << 22;
constexpr int framesPerBatch = 1 << 15;

const juce::String meterBundleUri { "http://gareus.org/oss/lv2/meters#" };
const std::vector<const char*> needleMeters { "NORstereo", "DINstereo", "BBCstereo", "EBUstereo", "VUstereo" };
const char* const goniometer = "goniometer";

std::vector<const char*> lv2Meters()
{
    auto meters = needleMeters;
    meters.push_back (goniometer);
    return meters;
}

const char* const orvaneName = "ORVANE";
const char* const nullVst3Name = "null VST3";
const char* const nullLv2Name = "null LV2";
const char* const clockName = "clock";

constexpr double microsecondsPerSecond = 1.0e6;
constexpr double tailFraction = 0.99;

struct Subject
{
    std::string name;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

// A transport that is playing, as in a session being mixed: the time it reports follows the blocks.
class PlayingTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        position.setTimeInSamples (samples);
        position.setTimeInSeconds ((double) samples / sampleRate);
        position.setBpm (120.0);
        return position;
    }

    void advance (int numSamples) { samples += numSamples; }

private:
    juce::int64 samples = 0;
};

class Noise
{
public:
    Noise() : buffer (numChannels, noiseFrames)
    {
        juce::Random random (18);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < noiseFrames; ++i)
                buffer.setSample (channel, i, random.nextFloat() * 1.8f - 0.9f);
    }

    // The next block of the walk, in place: every plug-in timed here passes its input through, so
    // the noise stays as it was made.
    void nextBlock (juce::AudioBuffer<float>& block, int numSamples)
    {
        if (position + numSamples > noiseFrames)
            position = 0;
        block.setDataToReferTo (buffer.getArrayOfWritePointers(), numChannels, position, numSamples);
        position += numSamples;
    }

    const juce::AudioBuffer<float>& samples() const { return buffer; }

private:
    juce::AudioBuffer<float> buffer;
    int position = 0;
};

double secondsOf (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// Blocks are timed in processor time of the thread that runs them. On a shared machine a block's
// wall time also holds whatever ran while the thread was preempted, and the tail of wall times is
// then mostly the scheduler's; processor time keeps what the block itself cost, its cache, TLB and
// page misses, a system call, a lock that spins. A lock the thread sleeps on does not show in it:
// the editor contention run, which looks for just that, takes wall time as well.
double threadSeconds() { return secondsOf (CLOCK_THREAD_CPUTIME_ID); }
double wallSeconds() { return secondsOf (CLOCK_MONOTONIC); }

double mean (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : std::accumulate (values.begin(), values.end(), 0.0) / (double) values.size();
}

// The smallest value that the given fraction of all values do not exceed.
double percentile (std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    const auto rank = (std::size_t) std::ceil (fraction * (double) values.size()) - 1;
    const auto at = values.begin() + (std::ptrdiff_t) std::min (rank, values.size() - 1);
    std::nth_element (values.begin(), at, values.end());
    return *at;
}

double longest (const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end());
}

// The module this build made, or another copy of it (an absolute path), such as one built from
// older sources, to compare the two.
juce::String orvaneBundle()
{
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
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, largestBlock, error);
    if (instance == nullptr)
        std::fprintf (stderr, "cannot load %s: %s\n", fileOrIdentifier.toRawUTF8(), error.toRawUTF8());
    return instance;
}

struct Bench
{
    Noise noise;
    PlayingTransport transport;
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    std::vector<Subject> subjects;

    // Processor seconds of every batch, and of every block in them, by block size and subject.
    std::map<int, std::map<std::string, std::vector<double>>> batchSeconds;
    std::map<int, std::map<std::string, std::vector<double>>> blockSeconds;
    std::vector<double> batchBlockSeconds;

    bool load()
    {
        add (orvaneName, instantiate (vst3, orvaneBundle()));
        add (nullVst3Name, instantiate (vst3, NULL_VST3_BUNDLE));
        lv2.searchPathsForPlugins (juce::FileSearchPath { NULL_LV2_SEARCH_PATH }, false, false);
        add (nullLv2Name, instantiate (lv2, NULL_LV2_URI));
        for (const auto* meter : lv2Meters())
            add (meter, instantiate (lv2, meterBundleUri + meter));

        return findSubject (orvaneName) && findSubject (nullVst3Name) && findSubject (nullLv2Name);
    }

    void add (const char* name, std::unique_ptr<juce::AudioPluginInstance> instance)
    {
        if (instance == nullptr)
            return;
        instance->setPlayHead (&transport);
        subjects.push_back ({ name, std::move (instance) });
    }

    const Subject* findSubject (const std::string& name) const
    {
        for (const auto& subject : subjects)
            if (subject.name == name)
                return &subject;
        return nullptr;
    }

    void prepare (int blockSize)
    {
        for (auto& subject : subjects)
        {
            subject.instance->releaseResources();
            subject.instance->prepareToPlay (sampleRate, blockSize);
        }
    }

    // A plug-in that changed its input would change what the next one is fed.
    bool everyOnePassesAudioThrough()
    {
        const int numSamples = 512;
        prepare (numSamples);
        juce::AudioBuffer<float> block (numChannels, numSamples);
        juce::MidiBuffer midi;
        bool allPass = true;
        for (auto& subject : subjects)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                block.copyFrom (channel, 0, noise.samples(), channel, 0, numSamples);
            subject.instance->processBlock (block, midi);
            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    if (block.getSample (channel, i) != noise.samples().getSample (channel, i))
                    {
                        std::fprintf (stderr, "%s does not pass its input through\n", subject.name.c_str());
                        allPass = false;
                        channel = numChannels;
                        break;
                    }
        }
        return allPass;
    }

    // The times of one batch land in batchBlockSeconds, sized before the batch starts, so that
    // nothing between two readings of the clock but the process call allocates or copies.
    template <typename ProcessOneBlock>
    double timeBlocks (int blockSize, ProcessOneBlock&& process)
    {
        const auto blocks = (std::size_t) (framesPerBatch / blockSize);
        batchBlockSeconds.assign (blocks, 0.0);
        juce::AudioBuffer<float> block;
        for (auto& seconds : batchBlockSeconds)
        {
            noise.nextBlock (block, blockSize);
            const double start = threadSeconds();
            process (block);
            seconds = threadSeconds() - start;
            transport.advance (blockSize);
        }
        return std::accumulate (batchBlockSeconds.begin(), batchBlockSeconds.end(), 0.0);
    }

    void keepBlockTimes (int blockSize, const std::string& name)
    {
        auto& kept = blockSeconds[blockSize][name];
        kept.insert (kept.end(), batchBlockSeconds.begin(), batchBlockSeconds.end());
    }

    double timeBatch (juce::AudioPluginInstance& instance, int blockSize, juce::MidiBuffer& midi)
    {
        return timeBlocks (blockSize, [&] (juce::AudioBuffer<float>& block) { instance.processBlock (block, midi); });
    }

    // Two readings of the clock with nothing between them: the share of every block's time that is
    // the timing itself.
    void timeClockAlone (int blockSize)
    {
        timeBlocks (blockSize, [] (juce::AudioBuffer<float>&) {});
        keepBlockTimes (blockSize, clockName);
    }

    // Every iteration runs one batch of each plug-in, starting with a different one each time, so
    // that all of them share the machine's load alike.
    void run (benchmark::State& state, int blockSize)
    {
        prepare (blockSize);
        juce::MidiBuffer midi;
        auto& seconds = batchSeconds[blockSize];
        std::map<std::string, std::vector<double>> thisRun;

        std::size_t first = 0;
        for (auto _ : state)
        {
            double total = 0.0;
            for (std::size_t k = 0; k < subjects.size(); ++k)
            {
                auto& subject = subjects[(first + k) % subjects.size()];
                const double batch = timeBatch (*subject.instance, blockSize, midi);
                keepBlockTimes (blockSize, subject.name);
                thisRun[subject.name].push_back (batch);
                seconds[subject.name].push_back (batch);
                total += batch;
            }
            timeClockAlone (blockSize);
            first = (first + 1) % subjects.size();
            state.SetIterationTime (total);
        }

        const auto figures = nsPerFrame (thisRun);
        for (const auto& [name, value] : figures)
            state.counters[name] = value;
        for (const auto& [name, value] : ratios (figures))
            state.counters["x " + name] = value;
        for (const auto& subject : subjects)
        {
            const auto& times = blockSeconds[blockSize][subject.name];
            state.counters[subject.name + " us"] = mean (times) * microsecondsPerSecond;
            state.counters[subject.name + " p99us"] = percentile (times, tailFraction) * microsecondsPerSecond;
        }
    }

    static double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto middle = values.size() / 2;
        return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) * 0.5;
    }

    static std::map<std::string, double> nsPerFrame (const std::map<std::string, std::vector<double>>& seconds)
    {
        std::map<std::string, double> figures;
        for (const auto& [name, values] : seconds)
            figures[name] = median (values) * 1.0e9 / framesPerBatch;
        return figures;
    }

    // Each plug-in's cost above its wrapper's floor: ORVANE above the null VST3, a meter above the null LV2.
    static double orvaneOwn (const std::map<std::string, double>& figures)
    {
        return figures.at (orvaneName) - figures.at (nullVst3Name);
    }

    static double meterOwn (const std::map<std::string, double>& figures, const std::string& meter)
    {
        return figures.at (meter) - figures.at (nullLv2Name);
    }

    // ORVANE's own cost over each meter's own cost.
    static std::map<std::string, double> ratios (const std::map<std::string, double>& figures)
    {
        std::map<std::string, double> result;
        for (const auto* meter : lv2Meters())
            if (figures.count (meter) != 0)
                result[meter] = orvaneOwn (figures) / meterOwn (figures, meter);
        return result;
    }

    std::optional<std::string> cheapestNeedle (const std::map<std::string, double>& figures) const
    {
        std::optional<std::string> cheapest;
        for (const auto* meter : needleMeters)
            if (figures.count (meter) != 0 && (! cheapest || figures.at (meter) < figures.at (*cheapest)))
                cheapest = meter;
        return cheapest;
    }

    void printSummary() const
    {
        std::printf ("\nns per stereo frame, medians of every batch in this run (%d frames a batch)\n", framesPerBatch);
        std::printf ("%-12s", "samples");
        for (const auto& subject : subjects)
            std::printf (" %11s", subject.name.c_str());
        std::printf ("  | %11s %11s %11s\n", "ORVANE own", "needle own", "ratio");

        for (const auto& [blockSize, seconds] : batchSeconds)
        {
            const auto figures = nsPerFrame (seconds);
            std::printf ("%-12d", blockSize);
            for (const auto& subject : subjects)
                std::printf (" %11.3f", figures.at (subject.name));

            std::printf ("  | %11.3f", orvaneOwn (figures));
            if (const auto needle = cheapestNeedle (figures))
                std::printf (" %11.3f %11.2f  (cheapest needle meter: %s)", meterOwn (figures, *needle),
                             orvaneOwn (figures) / meterOwn (figures, *needle), needle->c_str());
            std::printf ("\n");
        }
        std::printf ("own: above the plug-in's wrapper (ORVANE above the null VST3, a meter above the null LV2); "
                     "ratio: ORVANE's own over the cheapest needle meter's own\n");
        printBlockTimes();
    }

    void printBlockTimes() const
    {
        std::printf ("\nus per process block, processor time: mean and 99th percentile of every block in this run\n");
        std::printf ("%-12s", "samples");
        for (const auto& [blockSize, times] : blockSeconds)
            std::printf (" %9d %9s", blockSize, "");
        std::printf ("\n%-12s", "");
        for (std::size_t i = 0; i < blockSeconds.size(); ++i)
            std::printf (" %9s %9s", "mean", "p99");
        std::printf ("\n");

        std::vector<std::string> rows;
        for (const auto& subject : subjects)
            rows.push_back (subject.name);
        rows.push_back (clockName);

        for (const auto& name : rows)
        {
            std::printf ("%-12s", name.c_str());
            for (const auto& [blockSize, times] : blockSeconds)
                std::printf (" %9.2f %9.2f", mean (times.at (name)) * microsecondsPerSecond,
                             percentile (times.at (name), tailFraction) * microsecondsPerSecond);
            std::printf ("\n");
        }
        std::printf ("%s: two readings of the clock with nothing between, included in every figure above\n", clockName);
    }
};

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
    static constexpr int editorClosedMilliseconds = 10;
    static constexpr int automationPeriodBlocks = 240;
    static constexpr std::size_t mostBlocksPerPhase = 1 << 21;

    explicit EditorContention (juce::AudioPluginInstance& pluginToTime) : plugin (pluginToTime)
    {
        for (auto& phase : phases)
        {
            phase.wall.resize (mostBlocksPerPhase);
            phase.processor.resize (mostBlocksPerPhase);
        }
        for (auto* parameter : plugin.getParameters())
            if (parameter != plugin.getBypassParameter())
                lanes.push_back (parameter);
        plugin.setPlayHead (&transport);
    }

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
        audio.join();
        print();
    }

private:
    // The first blocks page in the plug-in's code and memory; they are run but not kept.
    enum PhaseIndex
    {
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
        currentPhase = index;
        work();
    }

    static void runMessageLoop (int milliseconds) { TestEnvironment::pumpMessages (milliseconds); }

    void openAndCloseEditorFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
            if (editor == nullptr)
            {
                std::fprintf (stderr, "the plug-in made no editor\n");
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

            const auto phaseIndex = currentPhase.load();
            const double wallStart = wallSeconds(), processorStart = threadSeconds();
            plugin.processBlock (block, midi);
            const double processorTime = threadSeconds() - processorStart, wallTime = wallSeconds() - wallStart;
            transport.advance (blockSize);

            if (phaseIndex == warmingUp)
                continue;
            auto& phase = phases[(std::size_t) phaseIndex];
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
    std::array<Phase, 2> phases { Phase { "no editor", {}, {} }, Phase { "editor opened and closed", {}, {} } };
    std::atomic<int> currentPhase { warmingUp };
    std::atomic<bool> stopped { false };
    int editorOpenings = 0;
};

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
        std::thread audio ([this] { playAtRealTimePace(); });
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

    void playAtRealTimePace()
    {
        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / sampleRate));
        auto next = std::chrono::steady_clock::now();
        std::int64_t frame = 0;

        while (! stopped)
        {
            for (int i = 0; i < blockSize; ++i, ++frame)
            {
                const auto phase = (float) std::fmod ((double) frame * toneHz / sampleRate, 1.0) * juce::MathConstants<float>::twoPi;
                block.setSample (0, i, leftGain * std::sin (phase));
                block.setSample (1, i, rightGain * std::sin (phase));
            }
            plugin.processBlock (block, midi);

            if (blocksToRunAtOnce > 0)
            {
                --blocksToRunAtOnce;
                next = std::chrono::steady_clock::now();
                continue;
            }
            next += period;
            std::this_thread::sleep_until (next);
        }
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
        TestEnvironment::pumpMessages (settleMilliseconds);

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
                std::printf ("%-16s %14.1f %14.1f %14s %18s\n", subject.name.c_str(), medianOf (share), medianOf (rate), "-", "-");
            else
                std::printf ("%-16s %14.1f %14.1f %14.2f %18.2f\n", subject.name.c_str(), medianOf (share), medianOf (rate),
                             medianOf (perUpdate), medianOf (ratio));
        }
        std::printf ("medians over the rounds; x plain: each round's figure over the plain component's of the same round\n");
    }

    static double medianOf (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values.size() % 2 == 1 ? values[values.size() / 2] : (values[values.size() / 2 - 1] + values[values.size() / 2]) * 0.5;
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

// ORVANE loaded as a DAW holds a plug-in with no editor open, and nothing asked of it: what the threads
// the module starts (its message thread, and JUCE's timer thread) cost each second, and how often they
// wake, then how long unloading it takes, the stop of those threads with it; a new module each cycle.
// Then its editor open in a host that offers no run loop, so that the module's own message thread
// drives its timer and its window: how often the screen updates.
class IdleModule
{
public:
    static constexpr int cycles = 20;
    static constexpr int settleMilliseconds = 300;
    static constexpr int idleMilliseconds = 1000;
    static constexpr int editorMilliseconds = 3000;
    static constexpr int editorWidth = 800, editorHeight = 480;

    bool run()
    {
        for (int cycle = 0; cycle < cycles; ++cycle)
            if (! measureIdleAndUnload())
                return false;

        if (! measureEditorRefresh())
            return false;

        print();
        return true;
    }

private:
    bool measureIdleAndUnload()
    {
        const auto before = ThreadActivity::threadIds();
        auto hosted = std::make_unique<HostedModule>();
        if (! hosted->isReady())
        {
            std::fprintf (stderr, "cannot load %s\n", ModuleUnderTest::binaryPath().toRawUTF8());
            return false;
        }
        const auto started = ThreadActivity::startedBetween (before, ThreadActivity::threadIds());
        sleepFor (settleMilliseconds);

        const auto activityStart = ThreadActivity::of (started);
        const double wallStart = wallSeconds();
        sleepFor (idleMilliseconds);
        const auto idle = ThreadActivity::of (started) - activityStart;
        const double wall = wallSeconds() - wallStart;
        coreShares.push_back (100.0 * idle.cpuSeconds / wall);
        wakeUpRates.push_back ((double) idle.wakeUps / wall);
        threadCounts.push_back ((double) started.size());

        const double unloadStart = wallSeconds();
        hosted.reset();
        unloadMilliseconds.push_back (1.0e3 * (wallSeconds() - unloadStart));
        return true;
    }

    bool measureEditorRefresh()
    {
        const EmbeddingWindow parent { editorWidth, editorHeight };
        const HostedModule hosted;
        if (! parent.isOpen() || ! hosted.isReady())
        {
            std::fprintf (stderr, "no display, or no plug-in for the editor\n");
            return false;
        }

        Steinberg::IPtr<Steinberg::IPlugView> view { hosted.editController().createView (Steinberg::Vst::ViewType::kEditor), false };
        if (view == nullptr || view->attached (parent.handle(), Steinberg::kPlatformTypeX11EmbedWindowID) != Steinberg::kResultOk)
        {
            std::fprintf (stderr, "the editor did not open\n");
            return false;
        }
        sleepFor (settleMilliseconds);

        const ScreenUpdates updates;
        const double wallStart = wallSeconds();
        sleepFor (editorMilliseconds);
        editorUpdatesPerSecond = updates.count() / (wallSeconds() - wallStart);

        view->removed();
        return true;
    }

    static void sleepFor (int milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); }

    void print() const
    {
        std::printf ("\nORVANE loaded with no editor open, nothing asked of it; %d cycles of loading, %d s idle and "
                     "unloading\n",
                     cycles, idleMilliseconds / 1000);
        std::printf ("%-36s %10s %10s %10s\n", "", "median", "90 %", "most");
        const std::pair<const char*, const std::vector<double>*> rows[] {
            { "its threads, % of a core", &coreShares },
            { "their wake-ups a second", &wakeUpRates },
            { "threads it started", &threadCounts },
            { "ms to unload (last release, exit)", &unloadMilliseconds },
        };
        for (const auto& [name, values] : rows)
            std::printf ("%-36s %10.3f %10.3f %10.3f\n", name, percentile (*values, 0.5), percentile (*values, 0.9), longest (*values));
        std::printf ("its editor, in a host with no run loop for it: %.1f screen updates a second over %d s\n",
                     editorUpdatesPerSecond, editorMilliseconds / 1000);
    }

    std::vector<double> coreShares, wakeUpRates, threadCounts, unloadMilliseconds;
    double editorUpdatesPerSecond = 0.0;
};

const char* const editorContentionOption = "--editor-contention";
const char* const idleModuleOption = "--idle-module";
const char* const editorRefreshOption = "--editor-refresh";

// Takes the option out of the arguments, so that the benchmark library does not see it.
bool takeOption (int& argc, char** argv, const char* option)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], option) == 0)
        {
            std::copy (argv + i + 1, argv + argc, argv + i);
            --argc;
            return true;
        }
    return false;
}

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

int runIdleModule()
{
    TestEnvironment::createWindowManagerAtoms();
    return IdleModule().run() ? 0 : 1;
}

int runEditorContention()
{
    TestEnvironment::createWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat vst3;
    auto orvane = instantiate (vst3, orvaneBundle());
    if (orvane == nullptr)
        return 1;

    EditorContention (*orvane).run();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (takeOption (argc, argv, editorContentionOption))
        return runEditorContention();
    if (takeOption (argc, argv, editorRefreshOption))
        return runEditorRefresh();
    if (takeOption (argc, argv, idleModuleOption))
        return runIdleModule();

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    const juce::ScopedJuceInitialiser_GUI juce;
    Bench bench;
    if (! bench.load() || ! bench.everyOnePassesAudioThrough())
        return 1;

    for (const int blockSize : blockSizes)
        benchmark::RegisterBenchmark (("hostPath/samples:" + std::to_string (blockSize)).c_str(),
                                      [&bench, blockSize] (benchmark::State& state) { bench.run (state, blockSize); })
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    bench.printSummary();
    benchmark::Shutdown();
    return 0;
}
