// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostedModule.h"

// Creates the instance only when the module has a factory, and destroys it before the module.
HostedModule::HostedModule()
{
    if (module->getFactory() != nullptr)
        instance = std::make_unique<PluginInstance> (*module->getFactory());
}

HostedModule::~HostedModule()
{
    instance.reset();
    module.reset();
}
