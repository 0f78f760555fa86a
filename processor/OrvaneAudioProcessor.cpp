// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/OrvaneAudioProcessor.h"

#include "editor/OrvaneAudioProcessorEditor.h"

#include <cmath>

namespace
{
const juce::String stateType { "PARAMETERS" };

constexpr int parameterVersion = 1;

juce::ParameterID parameterId (const char* id)
{
    return { id, parameterVersion };
}

std::unique_ptr<juce::AudioParameterFloat> makeFloat (const char* id, const char* name, float start, float end,
                                                      float interval, float skew, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (parameterId (id), name,
                                                        juce::NormalisableRange<float> { start, end, interval, skew },
                                                        defaultValue);
}

std::unique_ptr<juce::AudioParameterBool> makeBool (const char* id, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (parameterId (id), name, defaultValue);
}
} // namespace

OrvaneAudioProcessor::OrvaneAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, juce::Identifier { stateType }, createParameterLayout())
{
}

OrvaneAudioProcessor::~OrvaneAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout OrvaneAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (parameterId ("display_mode"), "Display Mode",
                                                              juce::StringArray { "WAVE", "RMS", "PEAK", "LISSA" }, 1),
                makeFloat ("window_sec", "Window", 0.5f, 30.0f, 0.01f, 0.5f, 2.0f),
                makeFloat ("zoom", "Zoom", 0.1f, 4.0f, 0.001f, 0.5f, 1.0f),
                makeFloat ("floor_db", "Floor", -120.0f, -20.0f, 20.0f, 1.0f, -60.0f),
                makeFloat ("ceil_db", "Ceiling", 0.0f, 12.0f, 3.0f, 1.0f, 6.0f),
                makeFloat ("headroom_db", "Headroom", -24.0f, 0.0f, 0.1f, 1.0f, -18.0f),
                makeBool ("show_grid", "Grid", true),
                makeBool ("show_fill", "Fill", true),
                makeBool ("show_peak_hold", "Peak Hold", true),
                makeBool ("stereo_link", "Stereo Link", false),
                makeFloat ("attack_ms", "Attack", 1.0f, 500.0f, 1.0f, 0.5f, 300.0f),
                makeFloat ("release_ms", "Release", 50.0f, 1000.0f, 1.0f, 0.5f, 300.0f),
                makeFloat ("hold_time_sec", "Peak Hold Time", 0.5f, 5.0f, 0.01f, 0.5f, 2.0f));
    return layout;
}

const juce::String OrvaneAudioProcessor::getName() const { return "ORVANE"; }

void OrvaneAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // std::max would let NaN through; this form turns it into the 1.0 floor as well.
    meterSampleRate = sampleRate >= 1.0 ? sampleRate : 1.0;

    const juce::ScopedLock lock (historyLock);
    historyLeft.assign (historyCapacity, 0.0f);
    historyRight.assign (historyCapacity, 0.0f);
    historyWriteIndex = 0;

    samplesProcessed = 0;
    rmsEnvelopeLeft = rmsEnvelopeRight = 0.0f;
    peakEnvelopeLeft = peakEnvelopeRight = 0.0f;
    lastDisplayMode = -1;
    holdLevelLeft = holdLevelRight = 0.0f;
    holdTimerLeft = holdTimerRight = 0.0f;
    loudnessMeanSquare = 0.0f;
    holdResetRequested = false;

    peakMaxLeft = 0.0f;
    peakMaxRight = 0.0f;
    clipLeft = false;
    clipRight = false;
    peakHoldLeft = 0.0f;
    peakHoldRight = 0.0f;
    elapsedSeconds = 0.0;
    loudnessDb = initialLoudnessDb;
}

void OrvaneAudioProcessor::releaseResources() {}

void OrvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numInputs = getTotalNumInputChannels();

    for (int channel = numInputs; channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numInputs == 0 || numSamples <= 0)
        return;
}

double OrvaneAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool OrvaneAudioProcessor::acceptsMidi() const { return false; }
bool OrvaneAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* OrvaneAudioProcessor::createEditor() { return new OrvaneAudioProcessorEditor (*this); }
bool OrvaneAudioProcessor::hasEditor() const { return true; }

int OrvaneAudioProcessor::getNumPrograms() { return 1; }
int OrvaneAudioProcessor::getCurrentProgram() { return 0; }
void OrvaneAudioProcessor::setCurrentProgram (int) {}
const juce::String OrvaneAudioProcessor::getProgramName (int) { return {}; }
void OrvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

void OrvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // Hosts hand back whatever they stored; anything but our own tree is ignored.
    if (xml != nullptr && xml->getTagName().equalsIgnoreCase (stateType))
        apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

bool OrvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    if (input != output)
        return false;

    return input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvaneAudioProcessor();
}
