// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Vst3Module.h"

// The SDK's own headers, from the copy that JUCE's hosting code compiles and puts on the include path;
// they are not written for JUCE's warning flags.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// One instance of the module's plug-in as a host makes it on opening a project: its component and
// controller, initialised and connected, so that the controller reaches the plug-in, and so its
// editor; taken down in reverse.
class PluginInstance
{
public:
    explicit PluginInstance (Steinberg::IPluginFactory& factory);
    ~PluginInstance();

    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

    // False where one of the two halves of the plug-in is missing or would not start.
    bool isReady() const { return ready; }
    Steinberg::IPtr<Steinberg::Vst::IComponent> audioComponent() const { return component; }
    Steinberg::IPtr<Steinberg::Vst::IEditController> editController() const { return controller; }

private:
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;
    bool ready = false;
};
