// SPDX-License-Identifier: GPL-3.0-or-later
#include "Vst3Plugin.h"

#include "FuzzFailure.h"

#include <cstring>

using namespace Steinberg;

// The module's entry points, linked in from JUCE's VST3 wrapper.
extern "C" IPluginFactory* PLUGIN_API GetPluginFactory();
extern "C" bool ModuleEntry (void* sharedLibraryHandle);

namespace
{
// queryInterface hands back a pointer that already carries a reference for the caller, so the
// false makes IPtr take that one over instead of adding a second, which would never be released. A
// null object or a refused interface gives an empty pointer, which callers must test.
template <typename Interface>
IPtr<Interface> queried (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return {};
    return IPtr<Interface> (static_cast<Interface*> (result), false);
}

IPluginFactory& factory()
{
    // Fetched on the first call and held in a static, so that later calls share one factory and
    // one reference.
    static const IPtr<IPluginFactory> held (GetPluginFactory(), false);
    if (held == nullptr)
        fail ("no factory");
    return *held;
}

// Unlike queried, this never hands back an empty pointer: a failed creation ends in fail. The new
// instance's reference is taken over in the same way.
template <typename Interface>
IPtr<Interface> create (const TUID classId)
{
    void* result = nullptr;
    if (factory().createInstance (classId, Interface::iid, &result) != kResultOk || result == nullptr)
        fail ("the factory made no instance");
    return IPtr<Interface> (static_cast<Interface*> (result), false);
}

IPtr<Vst::IComponent> createComponent()
{
    // The factory lists other classes too, such as the edit controller, so the first one in the
    // audio effect category is taken.
    for (int32 i = 0; i < factory().countClasses(); ++i)
    {
        PClassInfo info;
        if (factory().getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            auto component = create<Vst::IComponent> (info.cid);
            if (component->initialize (nullptr) != kResultOk)
                fail ("the component did not initialise");
            return component;
        }
    }
    fail ("no audio component class");
}
} // namespace

void Vst3Plugin::keepModuleLoaded()
{
    if (! ModuleEntry (nullptr))
        fail ("ModuleEntry");
    static const auto kept = createComponent();
}

// The component is declared before the processor in the class, so it is already initialised when
// the processor interface is queried from it.
Vst3Plugin::Vst3Plugin() : component (createComponent()), processor (queried<Vst::IAudioProcessor> (component))
{
    if (processor == nullptr)
        fail ("no audio processor");
    TUID controllerId;
    if (component->getControllerClassId (controllerId) != kResultOk)
        fail ("no controller class");
    controller = create<Vst::IEditController> (controllerId);
    if (controller->initialize (nullptr) != kResultOk)
        fail ("the controller did not initialise");

    componentPoint = queried<Vst::IConnectionPoint> (component);
    controllerPoint = queried<Vst::IConnectionPoint> (controller);
    if (componentPoint == nullptr || controllerPoint == nullptr)
        fail ("no connection points");
    // Each side is told of the other, so messages can pass both ways.
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);
}

Vst3Plugin::~Vst3Plugin()
{
    // The two sides let go of each other while both are still initialised; only then is each
    // terminated.
    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    controller->terminate();
    component->terminate();
}

void Vst3Plugin::restore (const std::vector<std::uint8_t>& state, ByteStream::Flavour flavour)
{
    // One stream serves all three calls, so it is rewound before each later reader. Their results
    // are ignored: arbitrary bytes may be refused, and callers judge the parameter values
    // afterwards.
    ByteStream stream (state, flavour);
    component->setState (&stream);
    stream.rewind();
    controller->setComponentState (&stream);
    stream.rewind();
    controller->setState (&stream);
}

std::vector<std::uint8_t> Vst3Plugin::savedState (ByteStream::Flavour flavour)
{
    ByteStream stream ({}, flavour);
    if (component->getState (&stream) != kResultOk)
        fail ("the component saved no state");
    return stream.bytes();
}

std::vector<std::pair<Vst::ParamID, double>> Vst3Plugin::parameterValues() const
{
    std::vector<std::pair<Vst::ParamID, double>> values;
    // Values keep the controller's index order, which lets callers compare two instances position
    // by position.
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (i, info) != kResultOk)
            fail ("a listed parameter without its information");
        values.emplace_back (info.id, controller->getParamNormalized (info.id));
    }
    return values;
}
