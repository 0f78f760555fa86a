// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Vst3Module.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wnon-virtual-dtor")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <memory>

// The module loaded, and one instance of its plug-in made, initialised and connected as a DAW does on
// opening a project. All of it is given back in the order a DAW closes the project, the module last.
class HostedModule
{
public:
    HostedModule();
    ~HostedModule();

    HostedModule (const HostedModule&) = delete;
    HostedModule& operator= (const HostedModule&) = delete;

    // False where the module, its factory or one of the two halves of the plug-in is missing.
    bool isReady() const { return componentPoint != nullptr && controllerPoint != nullptr; }

    Steinberg::Vst::IEditController& editController() const { return *controller; }

private:
    std::unique_ptr<Vst3Module> module = std::make_unique<Vst3Module>();
    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentPoint, controllerPoint;
};
