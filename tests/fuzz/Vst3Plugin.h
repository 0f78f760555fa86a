// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ByteStream.h"
#include "Vst3Sdk.h"

#include <cstdint>
#include <utility>
#include <vector>

// The plug-in as a host holds it: the audio component and its edit controller, made by the factory of
// the VST3 wrapper compiled into this program, initialised and connected to each other.
class Vst3Plugin
{
public:
    // Enters the module and keeps one component alive for the life of the program, so that JUCE, which
    // each component initialises, is not shut down and started again for every instance.
    static void keepModuleLoaded();

    Vst3Plugin();
    ~Vst3Plugin();

    // What a host does when it opens a project: the component's state to the component, then the same
    // bytes to the controller as the component's state, and as its own.
    void restore (const std::vector<std::uint8_t>& state, ByteStream::Flavour flavour);
    // The component's state, written to a stream of the given flavour.
    std::vector<std::uint8_t> savedState (ByteStream::Flavour flavour = {});

    // Every parameter the controller reports, with its normalised value.
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> parameterValues() const;

    Steinberg::Vst::IComponent& getComponent() { return *component; }
    Steinberg::Vst::IAudioProcessor& getProcessor() { return *processor; }

private:
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;
};
