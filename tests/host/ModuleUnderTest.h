// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// The module these tests load: the one this build made, or the bundle named by the environment
// variable ORVANE_VST3_BUNDLE (an absolute path), such as the copy unpacked from the Debian package.
namespace ModuleUnderTest
{
// The fixed size the module's editor opens at.
constexpr int editorWidth = 800, editorHeight = 480;

juce::String bundlePath();

// The shared object inside that bundle, at the place it has in the built bundle.
juce::String binaryPath();

// That module's plug-in, loaded and prepared by JUCE's own VST3 host; null if the bundle holds not
// exactly one.
std::unique_ptr<juce::AudioPluginInstance> loadWithJuce (double sampleRate, int blockSize);

// The audio component behind JUCE's hosted instance, for a test that drives it itself.
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance);
} // namespace ModuleUnderTest
