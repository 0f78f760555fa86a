// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/OrvaneAudioProcessor.h"

#include "editor/OrvaneAudioProcessorEditor.h"
#include "processor/BlockMeasures.h"
#include "processor/ParameterReading.h"
#include "processor/StateXmlReader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

namespace
{
const juce::String stateType { "PARAMETERS" };

constexpr int parameterVersion = 1;

constexpr float defaultAttackMs = 300.0f;
constexpr float defaultReleaseMs = 300.0f;
constexpr float defaultHoldSeconds = 2.0f;
constexpr bool defaultStereoLink = false;
constexpr int defaultDisplayMode = OrvaneAudioProcessor::rmsMode;

constexpr float clipThreshold = 1.0001f; // bits 0x3F800347
constexpr float secondsPerMillisecond = 0.001f;
constexpr float shortestTimeConstantSeconds = 1.0e-4f;
constexpr float loudnessTimeConstantSeconds = 0.4f;
constexpr float loudnessMeanSquareFloor = 1.0e-20f;
constexpr float loudnessMinDb = -120.0f;
constexpr float loudnessMaxDb = 12.0f;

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

float timeConstant (float milliseconds)
{
    return std::max (milliseconds * secondsPerMillisecond, shortestTimeConstantSeconds);
}

// decay is expf (-dt / tau) for the block's duration dt and the step's time constant tau.
float stepToward (float level, float target, float decay)
{
    return decay * (level - target) + target;
}

float followRms (float envelope, float target, float attackDecay, float releaseDecay)
{
    return stepToward (envelope, target, target >= envelope ? attackDecay : releaseDecay);
}

float followPeak (float envelope, float target, float releaseDecay)
{
    return target >= envelope ? target : stepToward (envelope, target, releaseDecay);
}

void holdPeak (float& level, float& timer, float peak, float holdSeconds, float releaseDecay, float dt)
{
    if (peak >= level)
    {
        level = peak;
        timer = holdSeconds;
        return;
    }

    timer -= dt;
    if (timer <= 0.0f)
        level = stepToward (level, peak, releaseDecay);
}

// The editor may exchange the reading with 0 at any moment; a compare-and-exchange never writes
// over a value it has not seen. Relaxed: no other reading depends on this one.
void raiseReading (std::atomic<float>& reading, float value)
{
    auto current = reading.load (std::memory_order_relaxed);
    while (value > current && ! reading.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

// NaN falls to 0; an overflow of a huge but finite block to infinity is held at the largest float,
// since infinity would never decay and would pin the figure at its floor.
float boundedMeanSquare (float meanSquare)
{
    if (! (meanSquare >= 0.0f))
        return 0.0f;
    return std::min (meanSquare, std::numeric_limits<float>::max());
}

std::pair<float, float> linkedPair (float left, float right, bool linked)
{
    if (! linked)
        return { left, right };
    const float louder = std::max (left, right);
    return { louder, louder };
}

// The newest count values of a ring whose next write goes to writeIndex, newest first: the run
// before writeIndex backwards, then the rest backwards from the ring's end.
void copyNewestFirst (const std::vector<float>& ring, int writeIndex, int count, float* destination)
{
    const int recent = std::min (count, writeIndex);
    const auto next = ring.begin() + writeIndex;
    destination = std::reverse_copy (next - recent, next, destination);
    std::reverse_copy (ring.end() - (count - recent), ring.end(), destination);
}
} // namespace

OrvaneAudioProcessor::OrvaneAudioProcessor() : OrvaneAudioProcessor (createParameterLayout()) {}

OrvaneAudioProcessor::OrvaneAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, juce::Identifier { stateType }, std::move (parameterLayout))
{
}

OrvaneAudioProcessor::~OrvaneAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout OrvaneAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (parameterId ("display_mode"), "Display Mode",
                                                              juce::StringArray { "WAVE", "RMS", "PEAK", "LISSA" }, defaultDisplayMode),
                makeFloat ("window_sec", "Window", 0.5f, 30.0f, 0.01f, 0.5f, 2.0f),
                makeFloat ("zoom", "Zoom", 0.1f, 4.0f, 0.001f, 0.5f, 1.0f),
                makeFloat ("floor_db", "Floor", -120.0f, -20.0f, 20.0f, 1.0f, -60.0f),
                makeFloat ("ceil_db", "Ceiling", 0.0f, 12.0f, 3.0f, 1.0f, 6.0f),
                makeFloat ("headroom_db", "Headroom", -24.0f, 0.0f, 0.1f, 1.0f, -18.0f),
                makeBool ("show_grid", "Grid", true),
                makeBool ("show_fill", "Fill", true),
                makeBool ("show_peak_hold", "Peak Hold", true),
                makeBool ("stereo_link", "Stereo Link", defaultStereoLink),
                makeFloat ("attack_ms", "Attack", 1.0f, 500.0f, 1.0f, 0.5f, defaultAttackMs),
                makeFloat ("release_ms", "Release", 50.0f, 1000.0f, 1.0f, 0.5f, defaultReleaseMs),
                makeFloat ("hold_time_sec", "Peak Hold Time", 0.5f, 5.0f, 0.01f, 0.5f, defaultHoldSeconds));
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

// The block's duration and the parameters it is metered with.
struct OrvaneAudioProcessor::BlockSettings
{
    float blockSeconds;
    float attackTau, releaseTau, holdSeconds;
    bool linked;
    int mode;
};

void OrvaneAudioProcessor::BlockDecays::update (float blockSeconds, float attackTau, float releaseTau)
{
    attackStep.update (blockSeconds, attackTau);
    releaseStep.update (blockSeconds, releaseTau);
    loudnessStep.update (blockSeconds, loudnessTimeConstantSeconds);
}

void OrvaneAudioProcessor::BlockDecays::Step::update (float blockSeconds, float timeConstant)
{
    // Written so that a NaN input never matches and is always recomputed.
    if (! (blockSeconds == dt && timeConstant == tau))
    {
        dt = blockSeconds;
        tau = timeConstant;
        decay = std::exp (-dt / tau);
    }
}

struct OrvaneAudioProcessor::ChannelMeasures
{
    float rms = 0.0f, peak = 0.0f, middleSample = 0.0f;
    bool clipped = false;
};

void OrvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // A buffer never carries fewer channels than the bus layout from a well-behaved host; a
    // short one is metered on what it has rather than read past its end.
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    const int numInputs = std::min (getTotalNumInputChannels(), numChannels);
    const int numOutputs = std::min (getTotalNumOutputChannels(), numChannels);

    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (numInputs == 0 || numSamples <= 0)
        return;

    const int middle = std::min (numSamples / 2, numSamples - 1);
    const bool hasRight = numInputs > 1;

    const auto left = measureChannel (buffer, 0, numSamples, middle);
    const auto right = hasRight ? measureChannel (buffer, 1, numSamples, middle) : left;
    const auto settings = readBlockSettings ((float) numSamples / (float) meterSampleRate);
    decays.update (settings.blockSeconds, settings.attackTau, settings.releaseTau);

    const auto [displayLeft, displayRight] = followDisplayValues (left, right, settings);
    followPeaks (left.peak, right.peak, settings);
    latchClips (left, right, hasRight);
    followLoudness (hasRight ? (right.rms + left.rms) * 0.5f : left.rms);
    advanceElapsedTime (numSamples);
    appendHistory (displayLeft, displayRight);
}

OrvaneAudioProcessor::ChannelMeasures OrvaneAudioProcessor::measureChannel (const juce::AudioBuffer<float>& buffer,
                                                                            int channel, int numSamples, int middle)
{
    const auto [rms, peak] = BlockMeasures::measure (buffer, channel, 0, numSamples);
    const bool clipped = peak >= clipThreshold;

    // Any NaN or infinite sample makes the sum of squares non-finite. Such a channel block is
    // metered as silence, so that no envelope, hold level or loudness is stuck at a non-finite
    // value; an infinite sample still latches the clip.
    if (! std::isfinite (rms))
        return { 0.0f, 0.0f, 0.0f, clipped };

    return { rms, peak, buffer.getSample (channel, middle), clipped };
}

OrvaneAudioProcessor::BlockSettings OrvaneAudioProcessor::readBlockSettings (float blockSeconds) const
{
    BlockSettings settings {};
    settings.blockSeconds = blockSeconds;
    settings.attackTau = timeConstant (ParameterReading::readFloat (apvts, "attack_ms", defaultAttackMs));
    settings.releaseTau = timeConstant (ParameterReading::readFloat (apvts, "release_ms", defaultReleaseMs));
    settings.holdSeconds = ParameterReading::readFloat (apvts, "hold_time_sec", defaultHoldSeconds);
    settings.linked = ParameterReading::readBool (apvts, "stereo_link", defaultStereoLink);
    settings.mode = ParameterReading::readChoice (apvts, "display_mode", defaultDisplayMode);
    return settings;
}

std::pair<float, float> OrvaneAudioProcessor::followDisplayValues (const ChannelMeasures& left,
                                                                   const ChannelMeasures& right,
                                                                   const BlockSettings& settings)
{
    // A level trace rises again from silence after every mode switch.
    if (settings.mode != lastDisplayMode)
    {
        rmsEnvelopeLeft = rmsEnvelopeRight = 0.0f;
        peakEnvelopeLeft = peakEnvelopeRight = 0.0f;
        lastDisplayMode = settings.mode;
    }

    if (settings.mode == rmsMode)
    {
        rmsEnvelopeLeft = followRms (rmsEnvelopeLeft, left.rms, decays.attack(), decays.release());
        rmsEnvelopeRight = followRms (rmsEnvelopeRight, right.rms, decays.attack(), decays.release());
        return linkedPair (rmsEnvelopeLeft, rmsEnvelopeRight, settings.linked);
    }

    if (settings.mode == peakMode)
    {
        peakEnvelopeLeft = followPeak (peakEnvelopeLeft, left.peak, decays.release());
        peakEnvelopeRight = followPeak (peakEnvelopeRight, right.peak, decays.release());
        return linkedPair (peakEnvelopeLeft, peakEnvelopeRight, settings.linked);
    }

    return { left.middleSample, right.middleSample };
}

void OrvaneAudioProcessor::followPeaks (float peakLeft, float peakRight, const BlockSettings& settings)
{
    // A locked exchange every block costs more than a load; it runs only when a request is waiting.
    if (holdResetRequested.load (std::memory_order_relaxed) && holdResetRequested.exchange (false))
    {
        holdLevelLeft = holdLevelRight = 0.0f;
        holdTimerLeft = holdTimerRight = 0.0f;
    }

    const auto [inputLeft, inputRight] = linkedPair (peakLeft, peakRight, settings.linked);
    holdPeak (holdLevelLeft, holdTimerLeft, inputLeft, settings.holdSeconds, decays.release(), settings.blockSeconds);
    holdPeak (holdLevelRight, holdTimerRight, inputRight, settings.holdSeconds, decays.release(), settings.blockSeconds);

    // Relaxed throughout: each reading stands alone.
    peakHoldLeft.store (holdLevelLeft, std::memory_order_relaxed);
    peakHoldRight.store (holdLevelRight, std::memory_order_relaxed);
    raiseReading (peakMaxLeft, inputLeft);
    raiseReading (peakMaxRight, inputRight);
}

void OrvaneAudioProcessor::latchClips (const ChannelMeasures& left, const ChannelMeasures& right, bool hasRight)
{
    if (left.clipped)
        clipLeft.store (true, std::memory_order_relaxed);
    if (hasRight && right.clipped)
        clipRight.store (true, std::memory_order_relaxed);
}

void OrvaneAudioProcessor::followLoudness (float blockRms)
{
    const float alpha = 1.0f - decays.loudness();
    loudnessMeanSquare = boundedMeanSquare (blockRms * blockRms * alpha + (1.0f - alpha) * loudnessMeanSquare);

    const float level = 20.0f * std::log10 (std::sqrt (std::max (loudnessMeanSquare, loudnessMeanSquareFloor)));
    loudnessDb.store (std::isfinite (level) ? juce::jlimit (loudnessMinDb, loudnessMaxDb, level) : loudnessMinDb,
                      std::memory_order_relaxed);
}

void OrvaneAudioProcessor::advanceElapsedTime (int numSamples)
{
    if (const auto* transport = getPlayHead())
    {
        // A position without a time leaves the reading where it was, and so does a time that is no
        // finite number: JUCE's VST3 wrapper divides by the host's sample rate, which is 0 for a host
        // that sends no transport at all.
        if (const auto position = transport->getPosition())
            if (const auto seconds = position->getTimeInSeconds(); seconds.hasValue() && std::isfinite (*seconds))
                elapsedSeconds.store (*seconds, std::memory_order_relaxed);
        return;
    }

    samplesProcessed += (std::uint64_t) numSamples;
    elapsedSeconds.store ((double) samplesProcessed / meterSampleRate, std::memory_order_relaxed);
}

void OrvaneAudioProcessor::appendHistory (float left, float right)
{
    const juce::ScopedLock lock (historyLock);
    const int capacity = (int) historyLeft.size();
    if (capacity == 0)
        return;

    historyLeft[(size_t) historyWriteIndex] = left;
    historyRight[(size_t) historyWriteIndex] = right;
    if (++historyWriteIndex == capacity)
        historyWriteIndex = 0;
}

void OrvaneAudioProcessor::copyHistory (int maxPoints, std::vector<float>& left, std::vector<float>& right) const
{
    // The audio thread may be waiting for the lock, so nothing allocates while it is held: the
    // rings never exceed historyCapacity, and outputs sized for that before locking need at most
    // to shrink under the lock (before the first prepareToPlay), which never allocates.
    const int largestCount = maxPoints > 0 ? std::min (maxPoints, historyCapacity) : 0;
    left.resize ((size_t) largestCount);
    right.resize ((size_t) largestCount);

    const juce::ScopedLock lock (historyLock);
    const int count = std::min (largestCount, (int) historyLeft.size());
    left.resize ((size_t) count);
    right.resize ((size_t) count);
    copyNewestFirst (historyLeft, historyWriteIndex, count, left.data());
    copyNewestFirst (historyRight, historyWriteIndex, count, right.data());
}

void OrvaneAudioProcessor::resetPeakHold()
{
    holdResetRequested.store (true);
    peakHoldLeft.store (0.0f, std::memory_order_relaxed);
    peakHoldRight.store (0.0f, std::memory_order_relaxed);
}

void OrvaneAudioProcessor::clearClipLatches()
{
    clipLeft.store (false, std::memory_order_relaxed);
    clipRight.store (false, std::memory_order_relaxed);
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

namespace
{
const juce::Identifier valueProperty { "value" };

bool holdsNonFiniteValue (const juce::ValueTree& child)
{
    return child.hasProperty (valueProperty) && ! std::isfinite (static_cast<float> (child.getProperty (valueProperty)));
}

// JUCE's number parser gathers an exponent's digits in an int, which more than nine significant digits
// overflow (undefined behaviour). Such an exponent lies far beyond a double's range whatever its digits,
// so they are cut to nine nines, which read the same: infinity or zero. The parser reads an exponent
// only at the first 'e' of the text.
juce::String withBoundedExponent (const juce::String& text)
{
    constexpr size_t mostExponentDigits = 9;
    const auto bytes = text.toStdString();
    const auto mark = bytes.find_first_of ("eE");
    if (mark == std::string::npos)
        return text;

    auto digits = bytes.find_first_not_of ("+-", mark + 1);
    digits = std::min (bytes.find_first_not_of ('0', digits), bytes.size());
    const auto end = std::min (bytes.find_first_not_of ("0123456789", digits), bytes.size());
    if (end - digits <= mostExponentDigits)
        return text;

    return juce::String::fromUTF8 ((bytes.substr (0, digits) + std::string (mostExponentDigits, '9') + bytes.substr (end)).c_str());
}

// JUCE reads a stored "nan" as NaN and keeps it. A child without a value sets its parameter to the
// default, so a value that is no finite number is dropped; the rest of the state applies as it stands.
// JUCE looks at every child of the root for an id, whatever its tag, so every child is cleaned.
juce::ValueTree withoutNonFiniteValues (juce::ValueTree state)
{
    for (auto child : state)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        const auto text = child.getProperty (valueProperty).toString();
        if (const auto bounded = withBoundedExponent (text); bounded != text)
            child.setProperty (valueProperty, bounded, nullptr);

        if (holdsNonFiniteValue (child))
            child.removeProperty (valueProperty, nullptr);
    }

    return state;
}

// A parameter a host set to NaN is saved as what the plug-in reads it as, so that reloading shows what
// the user saw: a switch as off, any other parameter as its default, which a child without a value
// restores.
juce::ValueTree withNonFiniteValuesAsRead (juce::ValueTree state, const juce::AudioProcessorValueTreeState& parameters)
{
    const juce::Identifier idProperty { "id" };

    for (auto child : state)
    {
        if (! holdsNonFiniteValue (child))
            continue;

        if (dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (child.getProperty (idProperty).toString())) != nullptr)
            child.setProperty (valueProperty, 0.0f, nullptr);
        else
            child.removeProperty (valueProperty, nullptr);
    }

    return state;
}
} // namespace

// JUCE's containers throw std::bad_alloc when memory runs out. A host must never see that: a state that
// cannot be written is left empty, which loads as no state, and one that cannot be read changes nothing.
void OrvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    try
    {
        if (const auto xml = withNonFiniteValuesAsRead (apvts.copyState(), apvts).createXml())
            copyXmlToBinary (*xml, destData);
    }
    catch (const std::exception&)
    {
        destData.reset();
    }
}

void OrvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    try
    {
        const auto xml = StateXmlReader::read (data, sizeInBytes);

        // Hosts hand back whatever they stored; anything but our own tree is ignored.
        if (xml != nullptr && xml->getTagName().equalsIgnoreCase (stateType))
            apvts.replaceState (withoutNonFiniteValues (juce::ValueTree::fromXml (*xml)));
    }
    catch (const std::exception&)
    {
    }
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
