// SPDX-License-Identifier: GPL-3.0-or-later
// What the module does on a DAW's audio thread: every heap, lock, blocking and I/O call made inside
// IAudioProcessor::process(), JUCE's wrapper included, counted call by call once the module has warmed up.
#include "AuditedCalls.h"
#include "HostBlocks.h"
#include "ModuleUnderTest.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/vstspeaker.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using namespace Steinberg;
using AuditedCalls::Kind;

constexpr double sampleRate = 48000.0;
constexpr int32 largestBlock = 4096;
constexpr int warmUpCalls = 8;
constexpr int measuredCalls = 200;
constexpr size_t numParameters = 13;

// JUCE's wrapper holds its callback lock around processBlock, and the plug-in its history lock while it
// appends the block's pair.
constexpr int locksPerBlock = 2;
// JUCE hands each changed parameter value to the parameter's listeners under locks of its own.
constexpr int locksPerChangedValue = 2;

TEST (AuditedCalls, CountsEachHeapLockAndIoCallOfTheArmedThread)
{
    int pipeEnds[2];
    ASSERT_EQ (pipe (pipeEnds), 0);
    std::mutex mutex;
    ssize_t written = 0;

    const auto counts = AuditedCalls::during ([&] {
        // Volatile, so that the compiler cannot drop an allocation nobody reads.
        void* volatile block = std::malloc (16);
        std::free (block);
        void* volatile object = ::operator new (16);
        ::operator delete (object);
        const std::lock_guard lock { mutex };
        written = write (pipeEnds[1], "x", 1);
    });
    close (pipeEnds[0]);
    close (pipeEnds[1]);

    EXPECT_EQ (written, 1);
    EXPECT_EQ (counts.of (Kind::allocation), 2) << counts.list();
    EXPECT_EQ (counts.of (Kind::release), 2) << counts.list();
    EXPECT_EQ (counts.of (Kind::lock), 1) << counts.list();
    EXPECT_EQ (counts.of (Kind::blocking), 1) << counts.list();
}

TEST (AuditedCalls, LeavesOtherThreadsUncounted)
{
    std::atomic<bool> started { false }, finished { false };
    std::mutex mutex;
    std::thread other ([&] {
        while (! started)
            continue;
        void* volatile block = std::malloc (16);
        std::free (block);
        const std::lock_guard lock { mutex };
        finished = true;
    });

    // Spinning waits without a call of its own, so the armed thread makes none.
    AuditedCalls::arm();
    started = true;
    while (! finished)
        continue;
    const auto counts = AuditedCalls::disarm();
    other.join();

    EXPECT_EQ (counts.list(), "");
}

std::string describe (const AuditedCalls::Counts& counts)
{
    const auto calls = counts.list();
    return calls.empty() ? "none" : calls;
}

// The module's audio component and its controller, made, initialised and connected to each other as a
// DAW does on loading the plug-in.
class LoadedPlugin : public testing::Test
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<Vst3Module>(); }
    static void TearDownTestSuite() { module.reset(); }

    void SetUp() override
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

    void TearDown() override
    {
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

    // The parameters a DAW offers to automate: all but the wrapper's bypass and program switches.
    std::vector<Vst::ParamID> automatableParameters() const
    {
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

    IPtr<Vst::IComponent> component;
    IPtr<Vst::IAudioProcessor> processor;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;

private:
    // The class a DAW lists as the plug-in: the factory's audio effect.
    static FUID audioEffectClass (IPluginFactory& factory)
    {
        for (int32 index = 0; index < factory.countClasses(); ++index)
            if (PClassInfo info; factory.getClassInfo (index, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                return FUID::fromTUID (info.cid);
        return {};
    }

    static inline std::unique_ptr<Vst3Module> module;
};

// The module binds to the counted functions too, not only the test program: a parameter's text is
// made in a string the module allocates.
TEST_F (LoadedPlugin, CountsTheModulesOwnHeapCalls)
{
    const auto ids = automatableParameters();
    ASSERT_FALSE (ids.empty());
    Vst::String128 text {};

    const auto counts = AuditedCalls::during ([&] { controller->getParamStringByValue (ids.front(), 0.5, text); });

    EXPECT_GT (counts.of (Kind::allocation), 0) << describe (counts);
}

enum class Transport
{
    stopped,
    playing
};

struct AuditCase
{
    Transport transport;
    int32 numChannels;
    bool automated;
    int32 blockSize;
};

std::string nameOf (const AuditCase& audit)
{
    return std::string { audit.transport == Transport::playing ? "Playing" : "Stopped" } + (audit.numChannels == 1 ? "Mono" : "Stereo")
         + (audit.automated ? "Automated" : "Static") + std::to_string (audit.blockSize);
}

// The most calls of a kind that one measured process() call made, and the fewest.
struct Extremes
{
    int most = 0, fewest = 0;
};

Extremes extremesOf (const std::vector<AuditedCalls::Counts>& measured, Kind kind)
{
    const auto [fewest, most] = std::minmax_element (measured.begin(), measured.end(), [kind] (const auto& a, const auto& b) {
        return a.of (kind) < b.of (kind);
    });
    return { most->of (kind), fewest->of (kind) };
}

// The measured call with the most calls that an audio thread must never make, or else with the most locks.
const AuditedCalls::Counts& worstOf (const std::vector<AuditedCalls::Counts>& measured)
{
    const auto badness = [] (const AuditedCalls::Counts& counts) {
        return std::pair { counts.of (Kind::allocation) + counts.of (Kind::release) + counts.of (Kind::blocking), counts.of (Kind::lock) };
    };
    return *std::max_element (measured.begin(), measured.end(), [&] (const auto& a, const auto& b) { return badness (a) < badness (b); });
}

class AudioThreadAudit : public LoadedPlugin, public testing::WithParamInterface<AuditCase>
{
protected:
    // On the test's own thread, as a DAW prepares a plug-in before its audio thread starts.
    void startProcessing (int32 numChannels)
    {
        auto arrangement = numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
        ASSERT_EQ (processor->setBusArrangements (&arrangement, 1, &arrangement, 1), kResultTrue);
        ASSERT_EQ (component->activateBus (Vst::kAudio, Vst::kInput, 0, true), kResultOk);
        ASSERT_EQ (component->activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, largestBlock, sampleRate };
        ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
        ASSERT_EQ (component->setActive (true), kResultOk);
        processor->setProcessing (true);
    }

    void stopProcessing()
    {
        processor->setProcessing (false);
        component->setActive (false);
    }

    void report (const char* what, const Extremes& extremes)
    {
        RecordProperty (std::string { "most_" } + what, extremes.most);
        RecordProperty (std::string { "fewest_" } + what, extremes.fewest);
    }
};

TEST_P (AudioThreadAudit, ProcessMakesNoHeapBlockingOrIoCallAndTakesOnlyItsLocks)
{
    const auto& audit = GetParam();
    HostBlocks blocks { audit.numChannels, audit.blockSize, sampleRate };
    if (audit.transport == Transport::playing)
        blocks.play();
    const auto parameters = automatableParameters();
    ASSERT_EQ (parameters.size(), numParameters);
    if (audit.automated)
        blocks.automate (parameters);

    startProcessing (audit.numChannels);
    std::vector<AuditedCalls::Counts> measured (measuredCalls);
    std::vector<tresult> results (warmUpCalls + measuredCalls);
    std::thread audioThread ([&] {
        for (int call = 0; call < warmUpCalls + measuredCalls; ++call)
        {
            auto& data = blocks.next();
            const auto counts = AuditedCalls::during ([&] { results[size_t (call)] = processor->process (data); });
            if (call >= warmUpCalls)
                measured[size_t (call - warmUpCalls)] = counts;
        }
    });
    audioThread.join();
    stopProcessing();

    EXPECT_EQ (std::count (results.begin(), results.end(), kResultOk), warmUpCalls + measuredCalls);

    const auto allocations = extremesOf (measured, Kind::allocation);
    const auto frees = extremesOf (measured, Kind::release);
    const auto locks = extremesOf (measured, Kind::lock);
    const auto blocking = extremesOf (measured, Kind::blocking);
    report ("allocations", allocations);
    report ("frees", frees);
    report ("locks", locks);
    report ("blocking", blocking);
    std::printf ("[ audited  ] %-26s per process() call: allocations %d, frees %d, locks %d to %d, blocking or I/O %d\n",
                 nameOf (audit).c_str(), allocations.most, frees.most, locks.fewest, locks.most, blocking.most);

    const auto& worst = worstOf (measured);
    const auto allowedLocks = locksPerBlock + (audit.automated ? locksPerChangedValue * int (numParameters) : 0);
    EXPECT_EQ (allocations.most, 0) << describe (worst);
    EXPECT_EQ (frees.most, 0) << describe (worst);
    EXPECT_EQ (blocking.most, 0) << describe (worst);
    EXPECT_LE (locks.most, allowedLocks) << describe (worst);
    // The callback lock is taken on every call: a call counted without it was not seen at all.
    EXPECT_GE (locks.fewest, 1) << describe (worst);
}

std::vector<AuditCase> everyCase()
{
    std::vector<AuditCase> cases;
    for (const auto transport : { Transport::stopped, Transport::playing })
        for (const int32 numChannels : { 1, 2 })
            for (const bool automated : { false, true })
                for (const int32 blockSize : { 1, 32, 512, largestBlock })
                    cases.push_back ({ transport, numChannels, automated, blockSize });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Cases, AudioThreadAudit, testing::ValuesIn (everyCase()), [] (const auto& test) { return nameOf (test.param); });
} // namespace
