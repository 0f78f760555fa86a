// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoadedPlugin.h"

#include "ModuleUnderTest.h"

// Brings the module's audio effect to the state a host has it in after loading, then into and out
// of processing. SetUp finds the effect's class in the factory, creates the component, asks it
// which controller class belongs to it and connects the two, and TearDown undoes this in reverse.
// Playing lies between: startProcessing needs the component and processor SetUp made, and
// stopProcessing leaves the component inactive again before it is terminated.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/vstspeaker.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstring>

using namespace Steinberg;

namespace
{
// The class a DAW lists as the plug-in: the factory's audio effect.
FUID audioEffectClass (IPluginFactory& factory)
{
    // The first class of the audio effect category wins; an index whose info the factory does not
    // give is skipped.
    for (int32 index = 0; index < factory.countClasses(); ++index)
        if (PClassInfo info; factory.getClassInfo (index, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            return FUID::fromTUID (info.cid);
    return {};
}
} // namespace

void LoadedPlugin::SetUp()
{
    auto* factory = module->getFactory();
    ASSERT_NE (factory, nullptr) << "no factory from " << ModuleUnderTest::binaryPath();

    component = createInstance<Vst::IComponent> (*factory, audioEffectClass (*factory).toTUID());
    ASSERT_NE (component, nullptr);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);
    processor = queryAs<Vst::IAudioProcessor> (*component);
    ASSERT_NE (processor, nullptr);

    TUID controllerClass {};
    ASSERT_EQ (component->getControllerClassId (controllerClass), kResultOk);
    controller = createInstance<Vst::IEditController> (*factory, controllerClass);
    ASSERT_NE (controller, nullptr);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);

    componentPoint = queryAs<Vst::IConnectionPoint> (*component);
    controllerPoint = queryAs<Vst::IConnectionPoint> (*controller);
    ASSERT_NE (componentPoint, nullptr);
    ASSERT_NE (controllerPoint, nullptr);
    ASSERT_EQ (componentPoint->connect (controllerPoint), kResultOk);
    ASSERT_EQ (controllerPoint->connect (componentPoint), kResultOk);
}

void LoadedPlugin::TearDown()
{
    // GoogleTest runs TearDown even when an ASSERT ended SetUp early, so each pointer may still be
    // null here.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }
    if (controller != nullptr)
        controller->terminate();
    if (component != nullptr)
        component->terminate();
}

std::vector<Vst::ParamID> LoadedPlugin::automatableParameters() const
{
    // Such parameters can carry kCanAutomate as well: flags of kCanAutomate | kIsBypass pass the
    // first flag test below and are dropped by the second.
    constexpr auto hostOwned = Vst::ParameterInfo::kIsBypass | Vst::ParameterInfo::kIsProgramChange;
    std::vector<Vst::ParamID> ids;
    for (int32 index = 0; index < controller->getParameterCount(); ++index)
    {
        Vst::ParameterInfo info {};
        if (controller->getParameterInfo (index, info) == kResultOk && (info.flags & Vst::ParameterInfo::kCanAutomate) != 0
            && (info.flags & hostOwned) == 0)
            ids.push_back (info.id);
    }
    return ids;
}

void startProcessing (Vst::IComponent& component, Vst::IAudioProcessor& processor, int32 numChannels,
                      int32 largestBlock, double sampleRate)
{
    auto arrangement = numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    // VST3 wants the arrangement and the setup settled while the component is inactive, so
    // setActive comes after both.
    ASSERT_EQ (processor.setBusArrangements (&arrangement, 1, &arrangement, 1), kResultTrue);
    ASSERT_EQ (component.activateBus (Vst::kAudio, Vst::kInput, 0, true), kResultOk);
    ASSERT_EQ (component.activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, largestBlock, sampleRate };
    ASSERT_EQ (processor.setupProcessing (setup), kResultOk);
    ASSERT_EQ (component.setActive (true), kResultOk);
    processor.setProcessing (true);
}

// A failed ASSERT in the free function returns only from that function, so the calling test runs
// on unless it checks for the failure itself.
void LoadedPlugin::startProcessing (int32 numChannels, int32 largestBlock, double sampleRate)
{
    ::startProcessing (*component, *processor, numChannels, largestBlock, sampleRate);
}

void LoadedPlugin::stopProcessing()
{
    processor->setProcessing (false);
    component->setActive (false);
}
