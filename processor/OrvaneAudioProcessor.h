// ORVANE — stereo audio analyser plug-in by Brisendal.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

// The plug-in's processor: passes audio through unchanged, meters it once per block and keeps
// a history of one value pair per block for the editor's display.
class OrvaneAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int historyCapacity = 1 << 16;
    static constexpr float initialLoudnessDb = -70.0f;

    // Indices of the display_mode choices. WAVE and LISSA keep one sample per block in the history,
    // RMS and PEAK the level envelopes.
    enum DisplayMode
    {
        waveMode = 0,
        rmsMode = 1,
        peakMode = 2,
        lissaMode = 3
    };

    OrvaneAudioProcessor();

    // Every reader of a parameter falls back to its default when the parameter is missing or of
    // another class; this builds the processor over another parameter set, where that happens.
    explicit OrvaneAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout parameterLayout);
    ~OrvaneAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Message thread: the newest history pairs, newest first, at most maxPoints of them.
    void copyHistory (int maxPoints, std::vector<float>& left, std::vector<float>& right) const;
    void resetPeakHold();
    void clearClipLatches();

    juce::AudioProcessorValueTreeState apvts;

private:
    std::vector<float> historyLeft, historyRight;
    int historyWriteIndex = 0;

public:
    std::atomic<float> peakMaxLeft { 0.0f }, peakMaxRight { 0.0f };
    std::atomic<bool> clipLeft { false }, clipRight { false };
    std::atomic<float> peakHoldLeft { 0.0f }, peakHoldRight { 0.0f };
    std::atomic<double> elapsedSeconds { 0.0 };
    std::atomic<float> loudnessDb { initialLoudnessDb };

private:
    juce::CriticalSection historyLock;

    double meterSampleRate = 44100.0;
    std::uint64_t samplesProcessed = 0;
    float rmsEnvelopeLeft = 0.0f, rmsEnvelopeRight = 0.0f;
    float peakEnvelopeLeft = 0.0f, peakEnvelopeRight = 0.0f;
    std::atomic<bool> holdResetRequested { false };
    float holdLevelLeft = 0.0f, holdLevelRight = 0.0f;
    float holdTimerLeft = 0.0f, holdTimerRight = 0.0f;
    float loudnessMeanSquare = 0.0f;
    int lastDisplayMode = -1;

    // expf (-dt / tau) of the block's three steps: the attack, the release and the loudness. The
    // block's duration and the time constants change only when the host's block size or a time
    // parameter does, so each decay is recomputed only when its own inputs change.
    class BlockDecays
    {
    public:
        void update (float blockSeconds, float attackTau, float releaseTau);

        float attack() const noexcept { return attackStep.decay; }
        float release() const noexcept { return releaseStep.decay; }
        float loudness() const noexcept { return loudnessStep.decay; }

    private:
        struct Step
        {
            float dt = std::numeric_limits<float>::quiet_NaN(), tau = std::numeric_limits<float>::quiet_NaN();
            float decay = 0.0f;

            void update (float blockSeconds, float timeConstant);
        };

        Step attackStep, releaseStep, loudnessStep;
    };
    BlockDecays decays;

    struct BlockSettings;
    struct ChannelMeasures;

    static ChannelMeasures measureChannel (const juce::AudioBuffer<float>& buffer, int channel, int numSamples,
                                           int middle);
    BlockSettings readBlockSettings (float blockSeconds) const;
    std::pair<float, float> followDisplayValues (const ChannelMeasures& left, const ChannelMeasures& right,
                                                 const BlockSettings& settings);
    void followPeaks (float peakLeft, float peakRight, const BlockSettings& settings);
    void latchClips (const ChannelMeasures& left, const ChannelMeasures& right, bool hasRight);
    void followLoudness (float blockRms);
    void advanceElapsedTime (int numSamples);
    void appendHistory (float left, float right);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneAudioProcessor)
};
