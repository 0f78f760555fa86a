// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The module these tests load: the one this build made, or the bundle named by the environment
// variable ORVANE_VST3_BUNDLE (an absolute path), such as the copy unpacked from the Debian package.
namespace ModuleUnderTest
{
juce::String bundlePath();

// The shared object inside that bundle, at the place it has in the built bundle.
juce::String binaryPath();

// That module's plug-in, loaded and prepared by JUCE's own VST3 host; null if the bundle holds not
// exactly one.
std::unique_ptr<juce::AudioPluginInstance> loadWithJuce (double sampleRate, int blockSize);

// The audio component behind such an instance, for a test that drives it through VST3 itself.
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance);
} // namespace ModuleUnderTest
