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
    // Worked out from the build's own two paths, then applied to the bundle in use: a binary at
    // B/Contents/x/P.so in built bundle B gives Contents/x/P.so.
    const auto placeInBundle = juce::File { ORVANE_VST3_BINARY }.getRelativePathFrom (juce::File { ORVANE_VST3_BUNDLE });
    return juce::File { bundlePath() }.getChildFile (placeInBundle).getFullPathName();
}

std::unique_ptr<juce::AudioPluginInstance> loadWithJuce (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath());
    // Also guards the index below, as an unreadable bundle leaves the list empty.
    if (found.size() != 1)
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
}

Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    // getExtensions calls back before it returns, so a local visitor will do; component stays null
    // unless the instance is a VST3 one. No reference is added here, so the pointer should not
    // outlive the instance.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}
} // namespace ModuleUnderTest
