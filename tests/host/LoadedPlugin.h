// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Vst3Module.h"

#include <gtest/gtest.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <memory>
#include <vector>

// On the caller's thread, as a DAW prepares a plug-in before its audio thread starts: main buses of one or
// two channels each way, 32-bit samples, blocks of at most largestBlock.
void startProcessing (Steinberg::Vst::IComponent& component, Steinberg::Vst::IAudioProcessor& processor,
                      Steinberg::int32 numChannels, Steinberg::int32 largestBlock, double sampleRate);

// The module's audio component and its controller, made, initialised and connected to each other as a
// DAW does on loading the plug-in.
class LoadedPlugin : public testing::Test
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<Vst3Module>(); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override;
    void TearDown() override;

    // The parameters a DAW offers to automate: all but the wrapper's bypass and program switches.
    std::vector<Steinberg::Vst::ParamID> automatableParameters() const;

    void startProcessing (Steinberg::int32 numChannels, Steinberg::int32 largestBlock, double sampleRate);
    void stopProcessing();

    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;

private:
    static inline std::unique_ptr<Vst3Module> module;
};
