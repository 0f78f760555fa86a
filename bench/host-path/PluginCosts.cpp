// SPDX-License-Identifier: GPL-3.0-or-later
// Plug-ins timed as a host runs them: each module loaded through JUCE's own plug-in hosting and fed
// fresh noise every block, at 48 kHz in stereo. ORVANE's module runs beside a do-nothing VST3 built
// with the same wrapper, and the LV2 meters users already run beside a do-nothing LV2, so that each
// plug-in's own cost is its figure above its floor, every figure measured in the same run. Beside
// the cost per frame, each block is timed on its own for the tail a host's deadline has to allow for.
#include "PluginCosts.h"

#include "HostPathHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace HostPath;

const std::vector<int> blockSizes { 32, 64, 128, 512, 4096 };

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

struct Subject
{
    std::string name;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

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

} // namespace

int runPluginCosts (int argc, char** argv)
{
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
