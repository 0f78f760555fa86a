// SPDX-License-Identifier: GPL-3.0-or-later
// Plug-ins timed as a host runs them: each module loaded through JUCE's own plug-in hosting and fed
// fresh noise every block, at 48 kHz in stereo. ORVANE's module runs beside a do-nothing VST3 built
// with the same wrapper, and the LV2 meters users already run beside a do-nothing LV2, so that each
// plug-in's own cost is its figure above its floor, every figure measured in the same run.
#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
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

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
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

    // Processor seconds of every batch, by block size and subject.
    std::map<int, std::map<std::string, std::vector<double>>> batchSeconds;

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

    double timeBatch (juce::AudioPluginInstance& instance, int blockSize, juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> block;
        const int blocks = framesPerBatch / blockSize;
        const double start = threadSeconds();
        for (int i = 0; i < blocks; ++i)
        {
            noise.nextBlock (block, blockSize);
            instance.processBlock (block, midi);
            transport.advance (blockSize);
        }
        return threadSeconds() - start;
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
                thisRun[subject.name].push_back (batch);
                seconds[subject.name].push_back (batch);
                total += batch;
            }
            first = (first + 1) % subjects.size();
            state.SetIterationTime (total);
        }

        const auto figures = nsPerFrame (thisRun);
        for (const auto& [name, value] : figures)
            state.counters[name] = value;
        for (const auto& [name, value] : ratios (figures))
            state.counters["x " + name] = value;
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
    }
};
} // namespace

int main (int argc, char** argv)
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
