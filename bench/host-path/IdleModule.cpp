// SPDX-License-Identifier: GPL-3.0-or-later
#include "IdleModule.h"

#include "HostPathHarness.h"
#include "ScreenUpdates.h"
#include "ThreadActivity.h"
#include "host/EmbeddingWindow.h"
#include "host/HostedModule.h"
#include "host/ModuleUnderTest.h"
#include "TestEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The SDK's own headers, from the copy that JUCE's hosting code compiles and puts on the include path.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wnon-virtual-dtor")
#include <pluginterfaces/gui/iplugview.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using namespace HostPath;

// ORVANE loaded as a DAW holds a plug-in with no editor open, and nothing asked of it: what the threads
// the module starts (its message thread, and JUCE's timer thread) cost each second, and how often they
// wake, then how long unloading it takes, the stop of those threads with it; a new module each cycle.
// Then its editor open in a host that offers no run loop, so that the module's own message thread
// drives its timer and its window: how often the screen updates.
class IdleModule
{
public:
    static constexpr int cycles = 20;
    static constexpr int settleMilliseconds = 300;
    static constexpr int idleMilliseconds = 1000;
    static constexpr int editorMilliseconds = 3000;

    bool run()
    {
        for (int cycle = 0; cycle < cycles; ++cycle)
            if (! measureIdleAndUnload())
                return false;

        if (! measureEditorRefresh())
            return false;

        print();
        return true;
    }

private:
    bool measureIdleAndUnload()
    {
        const auto before = ThreadActivity::threadIds();
        auto hosted = std::make_unique<HostedModule>();
        if (! hosted->isReady())
        {
            std::fprintf (stderr, "cannot load %s\n", ModuleUnderTest::binaryPath().toRawUTF8());
            return false;
        }
        const auto started = ThreadActivity::startedBetween (before, ThreadActivity::threadIds());
        sleepFor (settleMilliseconds);

        const auto activityStart = ThreadActivity::of (started);
        const double wallStart = wallSeconds();
        sleepFor (idleMilliseconds);
        const auto idle = ThreadActivity::of (started) - activityStart;
        const double wall = wallSeconds() - wallStart;
        coreShares.push_back (100.0 * idle.cpuSeconds / wall);
        wakeUpRates.push_back ((double) idle.wakeUps / wall);
        threadCounts.push_back ((double) started.size());

        const double unloadStart = wallSeconds();
        hosted.reset();
        unloadMilliseconds.push_back (1.0e3 * (wallSeconds() - unloadStart));
        return true;
    }

    bool measureEditorRefresh()
    {
        const EmbeddingWindow parent { ModuleUnderTest::editorWidth, ModuleUnderTest::editorHeight };
        const HostedModule hosted;
        if (! parent.isOpen() || ! hosted.isReady())
        {
            std::fprintf (stderr, "no display, or no plug-in for the editor\n");
            return false;
        }

        Steinberg::IPtr<Steinberg::IPlugView> view { hosted.editController().createView (Steinberg::Vst::ViewType::kEditor), false };
        if (view == nullptr || view->attached (parent.handle(), Steinberg::kPlatformTypeX11EmbedWindowID) != Steinberg::kResultOk)
        {
            std::fprintf (stderr, "the editor did not open\n");
            return false;
        }
        sleepFor (settleMilliseconds);

        const ScreenUpdates updates;
        const double wallStart = wallSeconds();
        sleepFor (editorMilliseconds);
        editorUpdatesPerSecond = updates.count() / (wallSeconds() - wallStart);

        view->removed();
        return true;
    }

    static void sleepFor (int milliseconds) { std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds)); }

    void print() const
    {
        std::printf ("\nORVANE loaded with no editor open, nothing asked of it; %d cycles of loading, %d s idle and "
                     "unloading\n",
                     cycles, idleMilliseconds / 1000);
        std::printf ("%-36s %10s %10s %10s\n", "", "median", "90 %", "most");
        const std::pair<const char*, const std::vector<double>*> rows[] {
            { "its threads, % of a core", &coreShares },
            { "their wake-ups a second", &wakeUpRates },
            { "threads it started", &threadCounts },
            { "ms to unload (last release, exit)", &unloadMilliseconds },
        };
        for (const auto& [name, values] : rows)
            std::printf ("%-36s %10.3f %10.3f %10.3f\n", name, percentile (*values, 0.5), percentile (*values, 0.9), longest (*values));
        std::printf ("its editor, in a host with no run loop for it: %.1f screen updates a second over %d s\n",
                     editorUpdatesPerSecond, editorMilliseconds / 1000);
    }

    std::vector<double> coreShares, wakeUpRates, threadCounts, unloadMilliseconds;
    double editorUpdatesPerSecond = 0.0;
};

} // namespace

int runIdleModule()
{
    TestEnvironment::createWindowManagerAtoms();
    return IdleModule().run() ? 0 : 1;
}
