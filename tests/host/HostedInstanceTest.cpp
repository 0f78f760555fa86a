// SPDX-License-Identifier: GPL-3.0-or-later
// What a JUCE-based host sees of the module: its parameters as automation targets and its state
// as a project stores and reloads it.
#include "ModuleUnderTest.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

struct ExpectedParameter
{
    const char* id;
    const char* name;
    float start, end, interval, skew;
    float defaultValue;
    float savedValue; // a legal value other than the default, for the state round trip
};

// In host order. Choices and bools are ranges of whole steps, so one rule normalises them all.
const std::vector<ExpectedParameter> parameters {
    { "display_mode", "Display Mode", 0.0f, 3.0f, 1.0f, 1.0f, 1.0f, 3.0f },
    { "window_sec", "Window", 0.5f, 30.0f, 0.01f, 0.5f, 2.0f, 12.5f },
    { "zoom", "Zoom", 0.1f, 4.0f, 0.001f, 0.5f, 1.0f, 2.5f },
    { "floor_db", "Floor", -120.0f, -20.0f, 20.0f, 1.0f, -60.0f, -100.0f },
    { "ceil_db", "Ceiling", 0.0f, 12.0f, 3.0f, 1.0f, 6.0f, 12.0f },
    { "headroom_db", "Headroom", -24.0f, 0.0f, 0.1f, 1.0f, -18.0f, -6.5f },
    { "show_grid", "Grid", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { "show_fill", "Fill", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { "show_peak_hold", "Peak Hold", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { "stereo_link", "Stereo Link", 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f },
    { "attack_ms", "Attack", 1.0f, 500.0f, 1.0f, 0.5f, 300.0f, 10.0f },
    { "release_ms", "Release", 50.0f, 1000.0f, 1.0f, 0.5f, 300.0f, 800.0f },
    { "hold_time_sec", "Peak Hold Time", 0.5f, 5.0f, 0.01f, 0.5f, 2.0f, 4.0f },
};

// VST3 tolerates doubles where JUCE keeps floats.
constexpr float normalisedTolerance = 1.0e-6f;

float normalised (const ExpectedParameter& expected, float value)
{
    return juce::NormalisableRange<float> { expected.start, expected.end, expected.interval, expected.skew }.convertTo0to1 (value);
}

// The number projects store for automation: the ID string's code points folded as
// hash * 31 + code point with 32-bit wrap-around, bit 31 cleared.
juce::uint32 vst3ParameterId (const char* id)
{
    juce::uint32 hash = 0;
    for (auto text = juce::CharPointer_UTF8 { id }; ! text.isEmpty();)
        hash = hash * 31u + static_cast<juce::uint32> (text.getAndAdvance());
    return hash & 0x7FFFFFFFu;
}

TEST (HostedInstance, AnchorsTheParameterIdRule)
{
    EXPECT_EQ (vst3ParameterId ("display_mode"), 1615069952u);
}

// JUCE's VST3 wrapper adds a "Bypass" parameter after the plug-in's own; hosts expect one, and
// the plug-in deliberately has none of its own.
TEST (HostedInstance, ListsTheThirteenParametersInOrderThenTheWrappersBypass)
{
    const auto instance = ModuleUnderTest::loadWithJuce (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    const auto& hosted = instance->getParameters();
    ASSERT_EQ (static_cast<size_t> (hosted.size()), parameters.size() + 1);

    for (size_t index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = parameters[index];
        const auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*> (hosted[int (index)]);
        ASSERT_NE (parameter, nullptr) << expected.id;
        EXPECT_EQ (parameter->getName (64), expected.name) << expected.id;
        EXPECT_EQ (parameter->getParameterID(), juce::String { vst3ParameterId (expected.id) }) << expected.id;
        EXPECT_NEAR (parameter->getDefaultValue(), normalised (expected, expected.defaultValue), normalisedTolerance) << expected.id;
        EXPECT_NEAR (parameter->getValue(), normalised (expected, expected.defaultValue), normalisedTolerance) << expected.id;
    }

    const auto* bypass = hosted.getLast();
    EXPECT_EQ (bypass, instance->getBypassParameter());
    EXPECT_EQ (bypass->getName (64), "Bypass");
}

TEST (HostedInstance, StateSavedThroughTheModuleRestoresIntoASecondInstance)
{
    const auto saving = ModuleUnderTest::loadWithJuce (sampleRate, blockSize);
    const auto restoring = ModuleUnderTest::loadWithJuce (sampleRate, blockSize);
    ASSERT_NE (saving, nullptr);
    ASSERT_NE (restoring, nullptr);

    for (size_t index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = parameters[index];
        ASSERT_NE (expected.savedValue, expected.defaultValue) << expected.id;
        saving->getParameters()[int (index)]->setValueNotifyingHost (normalised (expected, expected.savedValue));
    }

    juce::MemoryBlock state;
    saving->getStateInformation (state);
    restoring->setStateInformation (state.getData(), int (state.getSize()));

    for (size_t index = 0; index < parameters.size(); ++index)
    {
        const auto& expected = parameters[index];
        EXPECT_NEAR (restoring->getParameters()[int (index)]->getValue(), normalised (expected, expected.savedValue),
                     normalisedTolerance)
            << expected.id;
    }
}
// A host opens and closes the plug-in's window while its audio thread keeps processing.
TEST (HostedInstance, OpensItsFixedSizeEditorRepeatedlyWhileAudioIsProcessed)
{
    const auto instance = ModuleUnderTest::loadWithJuce (sampleRate, blockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (sampleRate, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        while (! stop)
        {
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), channel == 0 ? 0.5f : -0.25f, blockSize);
            instance->processBlock (buffer, midi);
            ++blocks;
        }
    });

    for (int cycle = 0; cycle < 10; ++cycle)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, ModuleUnderTest::editorWidth, ModuleUnderTest::editorHeight));
        EXPECT_FALSE (editor->isResizable());

        editor->addToDesktop (0);
        editor->setVisible (true);
        TestEnvironment::pumpMessages (50);

        instance->editorBeingDeleted (editor.get());
    }

    stop = true;
    audio.join();
    instance->releaseResources();
    EXPECT_GT (blocks.load(), 0);
}
} // namespace
