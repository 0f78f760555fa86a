// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

// The SDK's own headers, from the copy that JUCE's hosting code compiles and puts on the include path;
// they are not written for JUCE's warning flags.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

// Takes over the reference that a VST3 call returned an interface with.
template <typename Interface>
Steinberg::IPtr<Interface> adopt (Interface* created)
{
    return Steinberg::IPtr<Interface> { created, false };
}

// The object's Interface, or null where it has none.
template <typename Interface>
Steinberg::IPtr<Interface> queryAs (Steinberg::FUnknown& object)
{
    void* result = nullptr;
    object.queryInterface (Interface::iid, &result);
    return adopt (static_cast<Interface*> (result));
}

// A new object of the factory's class, as its Interface; null where that fails.
template <typename Interface>
Steinberg::IPtr<Interface> createInstance (Steinberg::IPluginFactory& factory, const Steinberg::TUID classId)
{
    void* result = nullptr;
    factory.createInstance (classId, Interface::iid, &result);
    return adopt (static_cast<Interface*> (result));
}

// The module under test, loaded the way a Linux VST3 host does: dlopen, ModuleEntry, GetPluginFactory;
// and ModuleExit before unloading.
class Vst3Module
{
public:
    Vst3Module();
    ~Vst3Module();

    Steinberg::IPluginFactory* getFactory() const { return factory.get(); }

private:
    juce::DynamicLibrary library;
    bool entered = false;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
};
