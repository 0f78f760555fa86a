// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ParameterChanges.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <vector>

// The blocks a DAW hands to IAudioProcessor::process() one after another: noise on one main input bus, a
// main output bus of as many channels, and, once asked for, a playing transport and parameter automation.
class HostBlocks
{
public:
    // Points in each automated parameter's queue of a block, or one per sample in shorter blocks.
    static constexpr int pointsPerQueue = 4;

    HostBlocks (int numChannels, int blockSize, double sampleRate);

    // Each block from here on carries the position of a transport playing from the project's start.
    void play();

    // Each block from here on moves every one of these parameters to new values. Hosts that automate
    // several instances give each its own phase, so that no two follow the same values.
    void automate (std::vector<Steinberg::Vst::ParamID> ids, double phase = 0.0);

    // Scales the noise of each input channel by its gain, so that instances fed different gains peak
    // at different levels.
    void scaleInput (const std::vector<float>& channelGains);

    // The next block, valid until the following call.
    Steinberg::Vst::ProcessData& next();

    // Passes over this many blocks, as if they had been processed elsewhere: the next block is the one
    // that would follow them, on the timeline and in the automation.
    void skip (long long blocks) { blockIndex += blocks; }

private:
    void placeOnTimeline();
    void writeAutomation();

    const int blockSize;
    long long blockIndex = 0;
    std::vector<std::vector<float>> input, output;
    std::vector<float*> inputChannels, outputChannels;
    Steinberg::Vst::AudioBusBuffers inputBus, outputBus;
    Steinberg::Vst::ProcessContext context {};
    std::vector<Steinberg::Vst::ParamID> automatedIds;
    double automationPhase = 0.0;
    ParameterChanges changes;
    Steinberg::Vst::ProcessData data;
};
