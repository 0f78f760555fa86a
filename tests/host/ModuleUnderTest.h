// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

// The module these tests load: the one this build made, or the bundle named by the environment
// variable ORVANE_VST3_BUNDLE (an absolute path), such as the copy unpacked from the Debian package.
namespace ModuleUnderTest
{
juce::String bundlePath();

// The shared object inside that bundle, at the place it has in the built bundle.
juce::String binaryPath();
} // namespace ModuleUnderTest
