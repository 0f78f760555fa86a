// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the input is a sequence of what hosts do to a playing plug-in through the VST3 interfaces,
// JUCE's VST3 wrapper compiled in as the module has it: set up processing at any sample rate and block
// size, ask for bus arrangements the plug-in may refuse, switch buses, activation and processing in any
// order, process blocks of 0 to 4096 samples holding NaN, infinities, subnormals and huge values, with
// or without a transport, with parameter changes outside [0, 1] or NaN, and save and load the state in
// between. After every step: audio that process() accepted passed through bit for bit, every reading
// the editor shows is finite, every parameter reads as a value in its range, and a saved state reloads
// as the same readings, in a fresh instance as in this one. A broken check aborts, so that libFuzzer
// reports the input.
#include "FuzzFailure.h"
#include "Vst3Plugin.h"
#include "host/ParameterChanges.h"
#include "processor/OrvaneAudioProcessor.h"
#include "processor/ParameterReading.h"

#include <fuzzer/FuzzedDataProvider.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using namespace Steinberg;

// ---- The processor behind the interfaces --------------------------------------------------------------
// The program links with --wrap for the plug-in's factory function, so that the processor JUCE's wrapper
// creates can be read directly: the readings the editor shows are not visible through VST3.
extern "C" juce::AudioProcessor* __real__Z18createPluginFilterv();
extern "C" juce::AudioProcessor* __wrap__Z18createPluginFilterv();

namespace
{
OrvaneAudioProcessor* newestProcessor = nullptr;
} // namespace

extern "C" juce::AudioProcessor* __wrap__Z18createPluginFilterv()
{
    auto* created = __real__Z18createPluginFilterv();
    newestProcessor = dynamic_cast<OrvaneAudioProcessor*> (created);
    return created;
}

namespace
{
constexpr int32 largestBlock = 4096;
constexpr int maxSteps = 48;

// ---- What the plug-in shows ---------------------------------------------------------------------------
struct Readings
{
    std::vector<float> values;

    bool operator== (const Readings& other) const
    {
        return values.size() == other.values.size()
               && std::memcmp (values.data(), other.values.data(), values.size() * sizeof (float)) == 0;
    }
};

// Every parameter as the plug-in reads it, each of which must lie in its range.
Readings parameterReadings (const OrvaneAudioProcessor& processor)
{
    Readings readings;
    for (auto* parameter : processor.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const auto& range = ranged.getNormalisableRange();
        const float fallback = ranged.convertFrom0to1 (ranged.getDefaultValue());
        float value = 0.0f;
        if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr)
            value = (float) ParameterReading::readChoice (processor.apvts, ranged.paramID, (int) fallback);
        else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
            value = ParameterReading::readBool (processor.apvts, ranged.paramID, fallback >= 0.5f) ? 1.0f : 0.0f;
        else
            value = ParameterReading::readFloat (processor.apvts, ranged.paramID, fallback);

        if (! (value >= range.start && value <= range.end))
            fail (ranged.paramID + " reads as " + juce::String (value));
        readings.values.push_back (value);
    }
    return readings;
}

void checkMetersFinite (OrvaneAudioProcessor& processor)
{
    const std::pair<const char*, double> meters[] = {
        { "peak L", processor.peakMaxLeft.load() },          { "peak R", processor.peakMaxRight.load() },
        { "held peak L", processor.peakHoldLeft.load() },    { "held peak R", processor.peakHoldRight.load() },
        { "loudness", processor.loudnessDb.load() },        { "elapsed time", processor.elapsedSeconds.load() },
    };
    for (const auto& [name, value] : meters)
        if (! std::isfinite (value))
            fail (juce::String (name) + " reads " + juce::String (value));

    std::vector<float> left, right;
    processor.copyHistory (OrvaneAudioProcessor::historyCapacity, left, right);
    for (const auto* history : { &left, &right })
        for (const auto value : *history)
            if (! std::isfinite (value))
                fail ("the history holds " + juce::String (value));
}

// ---- What a host may send -----------------------------------------------------------------------------
double pickSampleRate (FuzzedDataProvider& input)
{
    constexpr double rates[] = { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                 1.0, 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0, 1.0e-300 };
    return input.ConsumeBool() ? input.PickValueInArray (rates) : input.ConsumeFloatingPoint<double>();
}

int32 pickBlockSize (FuzzedDataProvider& input)
{
    constexpr int32 sizes[] = { 0, 1, 32, 64, 512, 1024, 4096, -1 };
    return input.ConsumeBool() ? input.PickValueInArray (sizes) : input.ConsumeIntegral<int32>();
}

Vst::SpeakerArrangement pickArrangement (FuzzedDataProvider& input)
{
    using namespace Vst::SpeakerArr;
    constexpr Vst::SpeakerArrangement arrangements[] = { kMono, kStereo, kEmpty, k30Cine, k51, kStereo | kMono };
    return input.ConsumeBool() ? input.PickValueInArray (arrangements) : input.ConsumeIntegral<Vst::SpeakerArrangement>();
}

float pickSpecialSample (FuzzedDataProvider& input)
{
    constexpr float specials[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::denorm_min(), -1.0e-40f, 1.0e30f, -1.0e30f,
                                   1.0001f, -1.0f, 0.0f, -0.0f };
    return input.PickValueInArray (specials);
}

double pickParameterValue (FuzzedDataProvider& input)
{
    constexpr double values[] = { 0.0, 1.0, 0.5, -1.0, 2.0, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 1.0e300 };
    if (input.ConsumeBool())
        return input.PickValueInArray (values);
    // Any bit pattern, NaNs with payloads among them.
    const auto bits = input.ConsumeIntegral<std::uint64_t>();
    double value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

// ---- The host -----------------------------------------------------------------------------------------
OrvaneAudioProcessor& createdProcessor()
{
    if (newestProcessor == nullptr)
        fail ("the wrapper created no ORVANE processor");
    return *newestProcessor;
}

class Host
{
public:
    Host() : processor (createdProcessor())
    {
        for (auto direction : { Vst::kInput, Vst::kOutput })
        {
            Vst::BusInfo info {};
            plugin.getComponent().getBusInfo (Vst::kAudio, direction, 0, info);
            busActive[direction] = (info.flags & Vst::BusInfo::kDefaultActive) != 0;
        }
        for (const auto& [id, value] : plugin.parameterValues())
            parameterIds.push_back (id);
        startPlaying();
    }

    void step (FuzzedDataProvider& input)
    {
        switch (input.ConsumeIntegralInRange (0, 7))
        {
            case 0: setUpProcessing (input); break;
            case 1: arrange (input); break;
            case 2: switchBus (input); break;
            case 3: plugin.getComponent().setActive (input.ConsumeBool()); break;
            case 4: plugin.getProcessor().setProcessing (input.ConsumeBool()); break;
            case 5: saveAndLoad(); break;
            default: process (input); break;
        }
        parameterReadings (processor);
        checkMetersFinite (processor);
    }

private:
    void setUpProcessing (FuzzedDataProvider& input)
    {
        const auto doublePrecision = input.ConsumeBool();
        Vst::ProcessSetup setup { input.ConsumeBool() ? Vst::kRealtime : Vst::kOffline,
                                  doublePrecision ? Vst::kSample64 : Vst::kSample32, pickBlockSize (input),
                                  pickSampleRate (input) };
        if (plugin.getProcessor().setupProcessing (setup) == kResultOk)
            acceptedSetup = setup;
    }

    void arrange (FuzzedDataProvider& input)
    {
        auto in = pickArrangement (input), out = pickArrangement (input);
        plugin.getProcessor().setBusArrangements (&in, input.ConsumeIntegralInRange (0, 1), &out,
                                                  input.ConsumeIntegralInRange (0, 1));
        readArrangement();
    }

    void switchBus (FuzzedDataProvider& input)
    {
        const auto direction = input.ConsumeBool() ? Vst::kInput : Vst::kOutput;
        const auto state = input.ConsumeBool();
        if (plugin.getComponent().activateBus (Vst::kAudio, direction, input.ConsumeIntegralInRange (0, 1), state) == kResultOk)
            busActive[direction] = state;
    }


    // Every input starts where a host starts playing: stereo, 48 kHz, blocks of up to 512 samples. From
    // there on, the host may send any block of up to 4096 samples in any state, and the plug-in may refuse
    // it.
    void startPlaying()
    {
        Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
        plugin.getProcessor().setBusArrangements (&stereo, 1, &stereo, 1);
        readArrangement();
        for (auto direction : { Vst::kInput, Vst::kOutput })
            if (plugin.getComponent().activateBus (Vst::kAudio, direction, 0, true) == kResultOk)
                busActive[direction] = true;
        if (plugin.getProcessor().setupProcessing (acceptedSetup) != kResultOk)
            fail ("a usual setup was refused");
        plugin.getComponent().setActive (true);
        plugin.getProcessor().setProcessing (true);
    }

    void readArrangement()
    {
        for (auto direction : { Vst::kInput, Vst::kOutput })
        {
            Vst::SpeakerArrangement arrangement = 0;
            plugin.getProcessor().getBusArrangement (direction, 0, arrangement);
            channels[direction] = Vst::SpeakerArr::getChannelCount (arrangement);
        }
    }

    // A project saved and opened again: the state reloads into a fresh instance, whose parameters all
    // change from their defaults, and into this one, where JUCE passes on only the values that change.
    void saveAndLoad()
    {
        const auto before = parameterReadings (processor);
        const auto saved = plugin.savedState();

        Vst3Plugin reopened;
        auto& reopenedProcessor = createdProcessor();
        reopened.restore (saved, {});
        if (! (parameterReadings (reopenedProcessor) == before))
            fail ("a saved state reloads into a fresh instance as other readings");

        plugin.restore (saved, {});
        if (! (parameterReadings (processor) == before))
            fail ("a saved state reloads as other readings");
    }

    void process (FuzzedDataProvider& input)
    {
        const auto numSamples = input.ConsumeIntegralInRange<int32> (0, largestBlock);
        const auto doublePrecision = acceptedSetup.symbolicSampleSize == Vst::kSample64;
        const auto inPlace = input.ConsumeBool();

        Block block (channels[Vst::kInput], channels[Vst::kOutput], numSamples, doublePrecision, inPlace);
        block.fill (input);

        Vst::ProcessContext context {};
        const auto withTransport = input.ConsumeBool();
        if (withTransport)
            fillTransport (context, input);

        changes.clear();
        addParameterChanges (input, numSamples);

        Vst::ProcessData data;
        data.processMode = acceptedSetup.processMode;
        data.symbolicSampleSize = acceptedSetup.symbolicSampleSize;
        data.numSamples = numSamples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &block.inputBus;
        data.outputs = &block.outputBus;
        data.inputParameterChanges = &changes;
        data.processContext = withTransport ? &context : nullptr;

        const auto result = plugin.getProcessor().process (data);
        if (result == kResultOk && busActive[Vst::kInput] && busActive[Vst::kOutput] && ! block.passedThrough())
            fail ("process() accepted a block and changed its audio");
    }

    void fillTransport (Vst::ProcessContext& context, FuzzedDataProvider& input)
    {
        context.state = input.ConsumeIntegral<uint32>();
        context.sampleRate = pickSampleRate (input);
        context.projectTimeSamples = input.ConsumeIntegral<int64>();
        context.systemTime = input.ConsumeIntegral<int64>();
        context.continousTimeSamples = input.ConsumeIntegral<int64>();
        context.projectTimeMusic = input.ConsumeFloatingPoint<double>();
        context.barPositionMusic = input.ConsumeFloatingPoint<double>();
        context.tempo = input.ConsumeFloatingPoint<double>();
        context.timeSigNumerator = input.ConsumeIntegral<int32>();
        context.timeSigDenominator = input.ConsumeIntegral<int32>();
    }

    void addParameterChanges (FuzzedDataProvider& input, int32 numSamples)
    {
        for (auto queues = input.ConsumeIntegralInRange (0, 4); --queues >= 0;)
        {
            const auto id = input.ConsumeBool() ? parameterIds[input.ConsumeIntegralInRange<size_t> (0, parameterIds.size() - 1)]
                                                : input.ConsumeIntegral<Vst::ParamID>();
            int32 index = 0;
            auto* queue = changes.addParameterData (id, index);
            if (queue == nullptr)
                continue;
            for (auto points = input.ConsumeIntegralInRange (0, 3); --points >= 0;)
            {
                const auto offset = input.ConsumeBool() ? input.ConsumeIntegralInRange<int32> (0, std::max (0, numSamples - 1))
                                                        : input.ConsumeIntegral<int32>();
                queue->addPoint (offset, pickParameterValue (input), index);
            }
        }
    }

    // The buses' audio: one buffer per channel, filled from the input, and a copy to compare with.
    struct Block
    {
        Block (int32 inputChannels, int32 outputChannels, int32 numSamples, bool doublePrecision, bool inPlace)
            : samples (numSamples), wide (doublePrecision)
        {
            const auto sampleBytes = wide ? sizeof (double) : sizeof (float);
            const auto channelBytes = (size_t) std::max (samples, 1) * sampleBytes;
            inputs.assign ((size_t) inputChannels, std::vector<unsigned char> (channelBytes));
            outputs.assign ((size_t) outputChannels, std::vector<unsigned char> (channelBytes, 0x7f));
            for (auto& channel : inputs)
                inputPointers.push_back (channel.data());
            for (size_t i = 0; i < outputs.size(); ++i)
                outputPointers.push_back (inPlace && i < inputs.size() ? inputs[i].data() : outputs[i].data());

            inputBus.numChannels = inputChannels;
            outputBus.numChannels = outputChannels;
            if (wide)
            {
                inputBus.channelBuffers64 = reinterpret_cast<Vst::Sample64**> (inputPointers.data());
                outputBus.channelBuffers64 = reinterpret_cast<Vst::Sample64**> (outputPointers.data());
            }
            else
            {
                inputBus.channelBuffers32 = reinterpret_cast<Vst::Sample32**> (inputPointers.data());
                outputBus.channelBuffers32 = reinterpret_cast<Vst::Sample32**> (outputPointers.data());
            }
        }

        // Noise from a seed, with values hosts should not send but may, sprinkled in at chosen places.
        void fill (FuzzedDataProvider& input)
        {
            juce::Random random (input.ConsumeIntegral<juce::int64>());
            for (auto& channel : inputs)
                for (int32 i = 0; i < samples; ++i)
                    write (channel, i, random.nextFloat() * 2.0f - 1.0f);
            for (auto specials = input.ConsumeIntegralInRange (0, 8); --specials >= 0 && ! inputs.empty() && samples > 0;)
                write (inputs[input.ConsumeIntegralInRange<size_t> (0, inputs.size() - 1)],
                       input.ConsumeIntegralInRange<int32> (0, samples - 1), pickSpecialSample (input));
            original = inputs;
        }

        // Every output channel that has an input channel holds that input's bytes.
        bool passedThrough() const
        {
            const auto bytes = (size_t) samples * (wide ? sizeof (double) : sizeof (float));
            for (size_t i = 0; i < std::min (original.size(), outputPointers.size()); ++i)
                if (std::memcmp (outputPointers[i], original[i].data(), bytes) != 0)
                    return false;
            return true;
        }

        Vst::AudioBusBuffers inputBus {}, outputBus {};

    private:
        void write (std::vector<unsigned char>& channel, int32 index, float value) const
        {
            if (wide)
                reinterpret_cast<double*> (channel.data())[index] = value;
            else
                reinterpret_cast<float*> (channel.data())[index] = value;
        }

        int32 samples;
        bool wide;
        std::vector<std::vector<unsigned char>> inputs, outputs, original;
        std::vector<void*> inputPointers, outputPointers;
    };

    Vst3Plugin plugin;
    OrvaneAudioProcessor& processor;
    std::vector<Vst::ParamID> parameterIds;
    ParameterChanges changes;
    Vst::ProcessSetup acceptedSetup { Vst::kRealtime, Vst::kSample32, 512, 48000.0 };
    bool busActive[2] { true, true };
    int32 channels[2] { 0, 0 };
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    Vst3Plugin::keepModuleLoaded();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input (data, size);
    Host host;
    for (int steps = 0; steps < maxSteps && input.remaining_bytes() > 0; ++steps)
        host.step (input);
    return 0;
}
