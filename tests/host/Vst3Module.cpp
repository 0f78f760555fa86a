// SPDX-License-Identifier: GPL-3.0-or-later
#include "Vst3Module.h"

#include "ModuleUnderTest.h"

// Loads the module and takes its factory, which stays null if any step fails; the destructor
// undoes the steps in reverse.
Vst3Module::Vst3Module()
{
    if (! library.open (ModuleUnderTest::binaryPath()))
        return;

    using EntryFunction = bool (*) (void*);
    using FactoryFunction = Steinberg::IPluginFactory* (*) ();
    const auto entry = reinterpret_cast<EntryFunction> (library.getFunction ("ModuleEntry"));
    const auto getFactory = reinterpret_cast<FactoryFunction> (library.getFunction ("GetPluginFactory"));
    entered = entry != nullptr && entry (library.getNativeHandle());

    if (entered && getFactory != nullptr)
        factory = adopt (getFactory());
}

Vst3Module::~Vst3Module()
{
    // Releasing the factory runs module code, so it comes before ModuleExit; left to member
    // destruction, it would come after.
    factory = nullptr;

    using ExitFunction = bool (*)();
    // Skipped when ModuleEntry was missing or returned false.
    if (const auto exit = reinterpret_cast<ExitFunction> (library.getFunction ("ModuleExit")); entered && exit != nullptr)
        exit();
}
