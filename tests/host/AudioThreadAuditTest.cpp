// SPDX-License-Identifier: GPL-3.0-or-later
// What the module does on a DAW's audio thread: every heap, lock, blocking and I/O call made inside
// IAudioProcessor::process(), JUCE's wrapper included, counted call by call once the module has warmed up.
#include "AuditedCalls.h"
#include "HostBlocks.h"
#include "LoadedPlugin.h"
#include "ModuleUnderTest.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/vstspeaker.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
// appends the block's pair. A block longer than the setup's largest reaches processBlock in pieces of that
// size, each taking both.
constexpr int locksPerPiece = 2;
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

// The C library's stdio functions lock the stream and may write; a call of the program's own reaches
// the counted one as surely as the module's.
TEST (AuditedCalls, CountsStdioCalls)
{
    const auto counts = AuditedCalls::during ([] {
        std::printf ("[ stdio    ] %d\n", 1);
        std::fflush (stdout);
    });

    EXPECT_EQ (counts.list(), "printf 1, fflush 1");
    EXPECT_EQ (counts.of (Kind::blocking), 2);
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

void printExtremes (const std::string& name, const Extremes& allocations, const Extremes& frees, const Extremes& locks,
                    const Extremes& blocking)
{
    std::printf ("[ audited  ] %-26s per process() call: allocations %d, frees %d, locks %d to %d, blocking or I/O %d to %d\n",
                 name.c_str(), allocations.most, frees.most, locks.fewest, locks.most, blocking.fewest, blocking.most);
}

// The figures, as properties of the running test in the XML report.
void report (const char* what, const Extremes& extremes)
{
    testing::Test::RecordProperty (std::string { "most_" } + what, extremes.most);
    testing::Test::RecordProperty (std::string { "fewest_" } + what, extremes.fewest);
}

class AudioThreadAudit : public LoadedPlugin, public testing::WithParamInterface<AuditCase>
{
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

    startProcessing (audit.numChannels, largestBlock, sampleRate);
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
    printExtremes (nameOf (audit), allocations, frees, locks, blocking);

    const auto& worst = worstOf (measured);
    const auto pieces = (audit.blockSize + largestBlock - 1) / largestBlock;
    const auto allowedLocks = locksPerPiece * pieces + (audit.automated ? locksPerChangedValue * int (numParameters) : 0);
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
                for (const int32 blockSize : { 1, 32, 512, largestBlock, largestBlock + 1 })
                    cases.push_back ({ transport, numChannels, automated, blockSize });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Cases, AudioThreadAudit, testing::ValuesIn (everyCase()), [] (const auto& test) { return nameOf (test.param); });
} // namespace

namespace
{
// The mean of a kind of call over the measured calls.
double meanOf (const std::vector<AuditedCalls::Counts>& measured, Kind kind)
{
    double total = 0.0;
    for (const auto& counts : measured)
        total += counts.of (kind);
    return total / static_cast<double> (measured.size());
}

// The plug-in's own parameters by their VST3 IDs: all but the wrapper's bypass.
std::vector<Vst::ParamID> parameterIdsOf (juce::AudioPluginInstance& instance)
{
    std::vector<Vst::ParamID> ids;
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter); hosted != nullptr && parameter != instance.getBypassParameter())
            ids.push_back (static_cast<Vst::ParamID> (hosted->getParameterID().getLargeIntValue()));
    return ids;
}

// With the editor open, every parameter bound to one of its controls has a JUCE attachment listening,
// which hears each automated change on the audio thread and posts itself to the message thread: JUCE's
// message queue locked (and unlocked and locked again around the write), its list grown on the heap when
// the message thread has emptied it, and a write() of a wake-up byte to the message thread's socket for
// each post while fewer than 128 wait there. This case measures what that adds
// per block, with the message thread running beside the audio thread as in a DAW. It is JUCE's design,
// not a fault of ours, so the figures are reported rather than held to the bounds of the cases above.
TEST (AudioThreadAuditWithEditor, CallsPerBlockWhileEveryParameterIsAutomated)
{
    constexpr int32 blockSize = 512;
    constexpr auto blockDuration = std::chrono::microseconds (static_cast<long long> (blockSize * 1.0e6 / sampleRate));
    constexpr int measuredBlocks = 100;

    // JUCE's own host embeds the plug-in's editor in its window and runs its message loop on this
    // thread, as a DAW's does.
    const auto instance = ModuleUnderTest::loadWithJuce (sampleRate, largestBlock);
    ASSERT_NE (instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    TestEnvironment::pumpMessages (200);

    auto* component = ModuleUnderTest::componentOf (*instance);
    ASSERT_NE (component, nullptr);
    const auto processor = queryAs<Vst::IAudioProcessor> (*component);
    ASSERT_NE (processor, nullptr);
    ASSERT_NO_FATAL_FAILURE (startProcessing (*component, *processor, 2, largestBlock, sampleRate));

    HostBlocks blocks { 2, blockSize, sampleRate };
    blocks.play();
    const auto parameters = parameterIdsOf (*instance);
    ASSERT_EQ (parameters.size(), numParameters);
    blocks.automate (parameters);

    std::vector<AuditedCalls::Counts> measured (measuredBlocks);
    std::vector<tresult> results (warmUpCalls + measuredBlocks);
    std::atomic<bool> finished { false };
    std::thread audioThread ([&] {
        for (int call = 0; call < warmUpCalls + measuredBlocks; ++call)
        {
            auto& data = blocks.next();
            const auto counts = AuditedCalls::during ([&] { results[size_t (call)] = processor->process (data); });
            if (call >= warmUpCalls)
                measured[size_t (call - warmUpCalls)] = counts;
            std::this_thread::sleep_for (blockDuration);
        }
        finished = true;
    });
    while (! finished)
        TestEnvironment::pumpMessages (5);
    audioThread.join();

    processor->setProcessing (false);
    component->setActive (false);
    instance->editorBeingDeleted (editor.get());
    editor.reset();

    EXPECT_EQ (std::count (results.begin(), results.end(), kResultOk), warmUpCalls + measuredBlocks);

    const auto allocations = extremesOf (measured, Kind::allocation);
    const auto frees = extremesOf (measured, Kind::release);
    const auto locks = extremesOf (measured, Kind::lock);
    const auto blocking = extremesOf (measured, Kind::blocking);
    const auto name = "EditorOpenAutomated512";
    report ("allocations", allocations);
    report ("frees", frees);
    report ("locks", locks);
    report ("blocking", blocking);
    printExtremes (name, allocations, frees, locks, blocking);
    std::printf ("[ audited  ] %-26s mean per process() call: heap %.2f, locks %.1f, blocking or I/O %.2f; busiest: %s\n", name,
                 meanOf (measured, Kind::allocation) + meanOf (measured, Kind::release), meanOf (measured, Kind::lock),
                 meanOf (measured, Kind::blocking), describe (worstOf (measured)).c_str());

    // The posts are seen, or this measured nothing: more locks than a block takes with the editor closed.
    const auto locksWithoutEditor = locksPerPiece + locksPerChangedValue * int (numParameters);
    EXPECT_GT (locks.most, locksWithoutEditor) << describe (worstOf (measured));
    // An attachment posts at most once until the message thread has handled its update, so it wakes
    // the message thread at most once a block.
    EXPECT_LE (blocking.most, int (numParameters)) << describe (worstOf (measured));
}
} // namespace
