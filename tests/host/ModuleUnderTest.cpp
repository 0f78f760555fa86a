// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleUnderTest.h"

namespace ModuleUnderTest
{
juce::String bundlePath()
{
    return juce::SystemStats::getEnvironmentVariable ("ORVANE_VST3_BUNDLE", ORVANE_VST3_BUNDLE);
}

juce::String binaryPath()
{
    const auto placeInBundle = juce::File { ORVANE_VST3_BINARY }.getRelativePathFrom (juce::File { ORVANE_VST3_BUNDLE });
    return juce::File { bundlePath() }.getChildFile (placeInBundle).getFullPathName();
}
} // namespace ModuleUnderTest
