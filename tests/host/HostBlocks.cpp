// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostBlocks.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Steinberg;

namespace
{
// Prepares audio blocks for a processor by refilling one ProcessData that points into the object's
// own buffers, buses, context and parameter changes. The constructor wires those pointers once;
// play() and automate() attach the optional parts. From then on next() derives timeline and
// automation from blockIndex alone, so skipped blocks leave both where they would have been.
constexpr double tempo = 120.0;
constexpr int32 beatsPerBar = 4;
constexpr double cycleEndBeats = 16.0;
constexpr double nanosecondsPerSecond = 1.0e9;
constexpr Vst::FrameRate framesPerSecond { 25, 0 };

// Successive multiples of the golden ratio's fraction never repeat and never land on a switch's or a
// choice's own steps, so every parameter has a new value in every block, which JUCE passes on.
constexpr double goldenFraction = 0.6180339887498949;
constexpr double offsetPerParameter = 0.1;

double automationValue (long long block, size_t parameter, int point, double phase)
{
    // Numbers the points consecutively across blocks: block 1, point 0 is step 5, and 5 * 0.618 =
    // 3.09 leaves about 0.09 for the first parameter at phase 0.
    const auto step = static_cast<double> (block * HostBlocks::pointsPerQueue + point + 1);
    return std::fmod (step * goldenFraction + static_cast<double> (parameter) * offsetPerParameter + phase, 1.0);
}
} // namespace

// The output copies the input while that is still silent, just for its shape, which relies on
// input being declared before output.
HostBlocks::HostBlocks (int numChannels, int samplesPerBlock, double sampleRate)
    : blockSize (samplesPerBlock),
      input (static_cast<size_t> (numChannels), std::vector<float> (static_cast<size_t> (samplesPerBlock))),
      output (input)
{
    // The fixed seed gives every run the same noise, in the range -1 to 1.
    juce::Random random { 42 };
    for (auto& channel : input)
        for (auto& sample : channel)
            sample = random.nextFloat() * 2.0f - 1.0f;

    for (size_t channel = 0; channel < input.size(); ++channel)
    {
        inputChannels.push_back (input[channel].data());
        outputChannels.push_back (output[channel].data());
    }

    // The pointer arrays are handed over only once filled, since push_back may move their storage.
    inputBus.numChannels = numChannels;
    inputBus.channelBuffers32 = inputChannels.data();
    outputBus.numChannels = numChannels;
    outputBus.channelBuffers32 = outputChannels.data();

    context.sampleRate = sampleRate;

    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = samplesPerBlock;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
}

void HostBlocks::play()
{
    using Context = Vst::ProcessContext;
    // The cycle range is valid but not flagged active, so the position runs on past beat 16
    // without wrapping.
    context.state = Context::kPlaying | Context::kSystemTimeValid | Context::kContTimeValid | Context::kProjectTimeMusicValid
                  | Context::kBarPositionValid | Context::kCycleValid | Context::kTempoValid | Context::kTimeSigValid
                  | Context::kSmpteValid | Context::kClockValid;
    context.tempo = tempo;
    context.timeSigNumerator = beatsPerBar;
    context.timeSigDenominator = beatsPerBar;
    context.cycleStartMusic = 0.0;
    context.cycleEndMusic = cycleEndBeats;
    context.frameRate = framesPerSecond;
    data.processContext = &context;
}

void HostBlocks::automate (std::vector<Vst::ParamID> ids, double phase)
{
    automatedIds = std::move (ids);
    automationPhase = phase;
    data.inputParameterChanges = &changes;
}

void HostBlocks::scaleInput (const std::vector<float>& channelGains)
{
    // Scales in place, so repeated calls multiply: 0.5 twice leaves a quarter. Channels without a
    // gain keep their level.
    for (size_t channel = 0; channel < input.size() && channel < channelGains.size(); ++channel)
        for (auto& sample : input[channel])
            sample *= channelGains[channel];
}

Vst::ProcessData& HostBlocks::next()
{
    if (data.processContext != nullptr)
        placeOnTimeline();
    if (! automatedIds.empty())
        writeAutomation();
    // Advances only after the block is filled, so the first one is block 0 at time zero.
    ++blockIndex;
    return data;
}

void HostBlocks::placeOnTimeline()
{
    const auto samples = blockIndex * blockSize;
    const auto seconds = static_cast<double> (samples) / context.sampleRate;
    context.projectTimeSamples = samples;
    context.continousTimeSamples = samples;
    context.systemTime = static_cast<int64> (seconds * nanosecondsPerSecond);
    context.projectTimeMusic = seconds * tempo / 60.0;
    // Rounds down to the start of the current bar: 2.5 seconds are 5 beats, whose bar starts at
    // beat 4.
    context.barPositionMusic = std::floor (context.projectTimeMusic / beatsPerBar) * beatsPerBar;
}

void HostBlocks::writeAutomation()
{
    changes.clear();
    // Keeps offsets distinct and inside the block: 256 samples give 0, 64, 128 and 192, while 3
    // samples give three points at 0, 1 and 2.
    const auto points = std::min (pointsPerQueue, blockSize);
    for (size_t parameter = 0; parameter < automatedIds.size(); ++parameter)
    {
        int32 index = 0;
        auto* queue = changes.addParameterData (automatedIds[parameter], index);
        for (int point = 0; point < points; ++point)
            queue->addPoint (point * blockSize / points, automationValue (blockIndex, parameter, point, automationPhase), index);
    }
}
