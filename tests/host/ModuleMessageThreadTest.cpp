// SPDX-License-Identifier: GPL-3.0-or-later
// The module's own message thread, which runs JUCE's messages, timers and window events wherever the
// host drives no run loop of the plug-in's: while no editor is open, and in a host that offers none.
// It must sleep while nothing happens, still deliver what is posted, and stop whenever the last
// instance goes.
#include "EmbeddingWindow.h"
#include "HostedModule.h"
#include "ModuleUnderTest.h"
#include "ScreenUpdates.h"
#include "ThreadActivity.h"

#include <gtest/gtest.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wnon-virtual-dtor")
#include <pluginterfaces/gui/iplugview.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

namespace
{
using namespace Steinberg;
using namespace std::chrono_literals;


// Long enough for what the module posts to itself as it starts to have run.
constexpr auto settleTime = 300ms;
constexpr auto observedTime = 1s;

// A thread that polls every millisecond wakes about a thousand times a second, fewer on a busy machine;
// one that waits for its descriptors wakes for what arrives and a few dozen times for its bound.
constexpr std::int64_t mostWakeUpsWhileIdle = 150;

// The editor repaints its display thirty times a second. A thread that slept for its bound instead of
// polling its descriptors ran the timer's ticks 21 times a second.
constexpr auto editorObservedTime = 2s;
constexpr int fewestScreenUpdatesPerSecond = 25;

// A stop that waited for its thread's sleep to end by itself, not for a message, would still end within
// this; one that waits for nothing to happen never ends.
constexpr auto longestUnload = 2s;
constexpr int unloads = 10;

TEST (ModuleMessageThread, SleepsWhileNoEditorIsOpen)
{
    const auto before = ThreadActivity::threadIds();
    HostedModule hosted;
    ASSERT_TRUE (hosted.isReady()) << "no plug-in from " << ModuleUnderTest::binaryPath();
    const auto started = ThreadActivity::startedBetween (before, ThreadActivity::threadIds());
    ASSERT_FALSE (started.empty()) << "the module started no thread of its own";

    std::this_thread::sleep_for (settleTime);
    const auto start = ThreadActivity::of (started);
    std::this_thread::sleep_for (observedTime);
    const auto idle = ThreadActivity::of (started) - start;

    EXPECT_LT (idle.wakeUps, mostWakeUpsWhileIdle) << started.size() << " threads, " << idle.cpuSeconds << " s on a processor";
}

// A host without a run loop for the plug-in leaves the editor's timer and its window to the module's
// own thread.
TEST (ModuleMessageThread, DrivesTheEditorWhereTheHostOffersNoRunLoop)
{
    const EmbeddingWindow parent { ModuleUnderTest::editorWidth, ModuleUnderTest::editorHeight };
    ASSERT_TRUE (parent.isOpen()) << "no X display";
    HostedModule hosted;
    ASSERT_TRUE (hosted.isReady()) << "no plug-in from " << ModuleUnderTest::binaryPath();

    auto view = adopt (hosted.editController().createView (Vst::ViewType::kEditor));
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->attached (parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    std::this_thread::sleep_for (settleTime);

    const ScreenUpdates updates;
    ASSERT_TRUE (updates.isListening());
    std::this_thread::sleep_for (editorObservedTime);
    const auto counted = updates.count();

    EXPECT_EQ (view->removed(), kResultOk);
    view = nullptr;

    EXPECT_GE (counted, fewestScreenUpdatesPerSecond * editorObservedTime.count()) << "screen updates in " << editorObservedTime.count() << " s";
}

TEST (ModuleMessageThread, StopsAtOnceEachTimeTheModuleIsUnloaded)
{
    for (int unload = 0; unload < unloads; ++unload)
    {
        auto hosted = std::make_unique<HostedModule>();
        ASSERT_TRUE (hosted->isReady()) << "no plug-in from " << ModuleUnderTest::binaryPath();

        const auto start = std::chrono::steady_clock::now();
        hosted.reset();
        const auto took = std::chrono::steady_clock::now() - start;

        EXPECT_LT (took, longestUnload) << "unload " << unload;
    }
}
} // namespace
