// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PluginInstance.h"
#include "Vst3Module.h"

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
    bool isReady() const { return instance != nullptr && instance->isReady(); }

    Steinberg::Vst::IEditController& editController() const { return *instance->editController(); }

private:
    std::unique_ptr<Vst3Module> module = std::make_unique<Vst3Module>();
    std::unique_ptr<PluginInstance> instance;
};
