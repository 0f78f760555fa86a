// SPDX-License-Identifier: GPL-3.0-or-later
// The editor on a Linux host's run loop, through the VST3 interfaces alone, as a host not built with
// JUCE opens it: the module must leave nothing registered with the run loop once its view is gone, or
// the host later calls into a handler that was deleted, or into a module that was unloaded; and while
// other views of the module stay open, they must stay on their loop, or their windows freeze. Such a
// host may also hide the editor's window without a word to the view, for the rest of the session:
// the editor must then draw nothing, and show what it missed as soon as it is seen again.
#include "HostBlocks.h"
#include "LoadedPlugin.h"
#include "ModuleUnderTest.h"
#include "PluginInstance.h"
#include "Vst3Module.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// The SDK's own headers, from the copy that JUCE's hosting code compiles and puts on the include path;
// they are not written for JUCE's warning flags.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant", "-Wnon-virtual-dtor")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/shmproto.h>
#include <X11/extensions/record.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace Steinberg;

using ModuleUnderTest::editorHeight;
using ModuleUnderTest::editorWidth;
constexpr auto runTime = std::chrono::milliseconds (300);

// Implements the interface with a fixed reference count: the test owns it, and it outlives the view.
template <typename Interface>
class StackObject : public Interface
{
public:
    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        if (FUnknownPrivate::iidEqual (requested, Interface::iid) || FUnknownPrivate::iidEqual (requested, FUnknown::iid))
        {
            *object = static_cast<Interface*> (this);
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// A run loop that, like the VST3 SDK's reference host, drops one registration of the handler per
// unregisterEventHandler call, and answers kResultFalse once none is left. It calls a handler when
// one of its file descriptors has something to read, as a host's loop does.
class OneAtATimeRunLoop final : public StackObject<Linux::IRunLoop>
{
public:
    using Registration = std::pair<Linux::IEventHandler*, Linux::FileDescriptor>;

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        registrations.emplace_back (handler, fd);
        everRegistered.insert (fd);
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        const auto found = std::find_if (registrations.begin(), registrations.end(), [handler] (const auto& r) { return r.first == handler; });

        if (found == registrations.end())
            return kResultFalse;

        registrations.erase (found);
        return kResultTrue;
    }

    // The editor's repaints and animations run on JUCE's own timers, which it drives from its file
    // descriptors; a timer asked of the host would be new, and this loop would not run it.
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kNotImplemented; }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kNotImplemented; }

    void runFor (std::chrono::milliseconds duration)
    {
        runLoopsFor ({ this }, duration);
    }

    // Calls each handler whose file descriptor has something to read, once; true if any was called.
    bool dispatchOnce()
    {
        // A handler may register and unregister while it runs: it is called from a copy.
        const auto current = registrations;
        auto anyCalled = false;

        for (const auto& [handler, fd] : current)
        {
            pollfd readable { fd, POLLIN, 0 };

            if (poll (&readable, 1, 0) > 0)
            {
                handler->onFDIsSet (fd);
                ++handlerCalls;
                anyCalled = true;
            }
        }

        return anyCalled;
    }

    // Several loops on the host's one thread, each given its turn, as a host with a window per loop does.
    static void runLoopsFor (const std::vector<OneAtATimeRunLoop*>& loops, std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;

        while (std::chrono::steady_clock::now() < end)
        {
            auto anyCalled = false;

            for (auto* loop : loops)
                anyCalled = loop->dispatchOnce() || anyCalled;

            if (! anyCalled)
                juce::Thread::sleep (1);
        }
    }

    const std::vector<Registration>& current() const { return registrations; }
    int callsMade() const { return handlerCalls; }
    size_t distinctDescriptorsEverRegistered() const { return everRegistered.size(); }

private:
    std::vector<Registration> registrations;
    std::set<Linux::FileDescriptor> everRegistered;
    int handlerCalls = 0;
};

// The window the host embeds the editor in, offering the host's run loop as a frame does.
class HostFrame final : public StackObject<IPlugFrame>
{
public:
    explicit HostFrame (Linux::IRunLoop& loop) : runLoop (loop) {}

    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        if (FUnknownPrivate::iidEqual (requested, Linux::IRunLoop::iid))
        {
            *object = &runLoop;
            return kResultOk;
        }

        return StackObject<IPlugFrame>::queryInterface (requested, object);
    }

    tresult PLUGIN_API resizeView (IPlugView*, ViewRect*) override { return kResultTrue; }

private:
    Linux::IRunLoop& runLoop;
};

// The X window the editor is embedded in, on a connection of the host's own.
class ParentWindow
{
public:
    ParentWindow() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;

        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, editorWidth, editorHeight, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~ParentWindow()
    {
        if (display == nullptr)
            return;

        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    void* handle() const { return reinterpret_cast<void*> (window); }
    bool isOpen() const { return display != nullptr; }

    // As a host closes a plug-in's window when it keeps its windows for later: it unmaps them.
    void unmap()
    {
        XUnmapWindow (display, window);
        XSync (display, False);
    }

    void map()
    {
        XMapWindow (display, window);
        XSync (display, False);
    }

    // The brightest pixel within the area, as the screen shows it: text draws brightest where its
    // strokes cover whole pixels, in the colour the text was given.
    juce::Colour brightestPixel (juce::Rectangle<int> area) const
    {
        auto* image = XGetImage (display, window, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                 (unsigned) area.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};

        juce::Colour brightest;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = juce::Colour ((juce::uint32) (XGetPixel (image, x, y) | 0xff000000ul));
                if (sumOfChannels (pixel) > sumOfChannels (brightest))
                    brightest = pixel;
            }

        XDestroyImage (image);
        return brightest;
    }

private:
    static int sumOfChannels (juce::Colour colour) { return colour.getRed() + colour.getGreen() + colour.getBlue(); }

    ::Display* display;
    ::Window window = 0;
};

// The images every client of the display sends it to draw, whole or through shared memory, counted as
// the server receives them through its RECORD extension: JUCE's windows draw by nothing else.
class DrawingRequests
{
public:
    DrawingRequests() : control (XOpenDisplay (nullptr)), data (XOpenDisplay (nullptr))
    {
        int major = 0, minor = 0;
        if (control == nullptr || data == nullptr || ! XRecordQueryVersion (control, &major, &minor))
            return;

        std::array<XRecordRange*, 2> ranges { XRecordAllocRange(), XRecordAllocRange() };
        ranges[0]->core_requests = { X_PutImage, X_PutImage };
        int numRanges = 1, shmOpcode = 0, firstEvent = 0, firstError = 0;
        if (XQueryExtension (control, "MIT-SHM", &shmOpcode, &firstEvent, &firstError))
        {
            ranges[1]->ext_requests.ext_major = { (unsigned char) shmOpcode, (unsigned char) shmOpcode };
            ranges[1]->ext_requests.ext_minor = { X_ShmPutImage, X_ShmPutImage };
            ++numRanges;
        }

        XRecordClientSpec clients = XRecordAllClients;
        context = XRecordCreateContext (control, 0, &clients, 1, ranges.data(), numRanges);
        for (auto* range : ranges)
            XFree (range);
        XSync (control, False);

        recording = context != 0 && XRecordEnableContextAsync (data, context, &DrawingRequests::received,
                                                               reinterpret_cast<XPointer> (this));
    }

    ~DrawingRequests()
    {
        if (recording)
        {
            XRecordDisableContext (control, context);
            XSync (control, False);
            XRecordProcessReplies (data);
        }
        if (context != 0)
            XRecordFreeContext (control, context);
        for (auto* display : { data, control })
            if (display != nullptr)
                XCloseDisplay (display);
    }

    bool isRecording() const { return recording; }

    int count()
    {
        XSync (control, False);
        XRecordProcessReplies (data);
        return requests;
    }

private:
    static void received (XPointer self, XRecordInterceptData* intercepted)
    {
        if (intercepted->category == XRecordFromClient)
            ++reinterpret_cast<DrawingRequests*> (self)->requests;
        XRecordFreeData (intercepted);
    }

    ::Display* const control;
    ::Display* const data;
    XRecordContext context = 0;
    bool recording = false;
    int requests = 0;
};

// When the host takes its frame away: before telling the view it was removed, as the SDK's reference
// host does, or after.
enum class FrameCleared
{
    beforeRemoved,
    afterRemoved
};

const char* nameOf (FrameCleared when)
{
    return when == FrameCleared::beforeRemoved ? "FrameClearedBeforeRemoved" : "FrameClearedAfterRemoved";
}

void PrintTo (FrameCleared when, std::ostream* stream)
{
    *stream << nameOf (when);
}

// Takes the view down as a host does when its window closes, clearing the frame when the host would.
void closeView (IPtr<IPlugView>& view, FrameCleared when)
{
    if (when == FrameCleared::beforeRemoved)
        view->setFrame (nullptr);

    EXPECT_EQ (view->removed(), kResultOk);

    if (when == FrameCleared::afterRemoved)
        view->setFrame (nullptr);

    view = nullptr;
}

class EditorOnHost : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (parent.isOpen()) << "no X display";
        ASSERT_NE (module.getFactory(), nullptr) << "no factory from " << ModuleUnderTest::binaryPath();
        instance = std::make_unique<PluginInstance> (*module.getFactory());
        ASSERT_TRUE (instance->isReady());
        component = instance->audioComponent();
        controller = instance->editController();
    }

    void TearDown() override
    {
        component = nullptr;
        controller = nullptr;
        instance = nullptr;
    }

    OneAtATimeRunLoop runLoop;
    HostFrame frame { runLoop };
    ParentWindow parent;
    Vst3Module module;
    std::unique_ptr<PluginInstance> instance;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
};

class EditorOnHostRunLoop : public EditorOnHost, public testing::WithParamInterface<FrameCleared>
{
};

TEST_P (EditorOnHostRunLoop, LeavesNoRegistrationOnceItsViewIsReleased)
{
    auto view = adopt (controller->createView (Vst::ViewType::kEditor));
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);

    ViewRect size;
    ASSERT_EQ (view->getSize (&size), kResultOk);
    EXPECT_EQ (size.getWidth(), editorWidth);
    EXPECT_EQ (size.getHeight(), editorHeight);

    ASSERT_EQ (view->setFrame (&frame), kResultOk);
    ASSERT_EQ (view->attached (parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    runLoop.runFor (runTime);

    // The editor lives on the host's loop: its X connection and its message queue at least.
    EXPECT_GE (runLoop.current().size(), 2u);
    EXPECT_GE (runLoop.distinctDescriptorsEverRegistered(), 2u);

    closeView (view, GetParam());

    EXPECT_TRUE (runLoop.current().empty()) << runLoop.current().size() << " registrations left with the run loop";
}

// The editor in a window that the host unmaps while the session goes on, audio playing.
class EditorInHiddenWindow : public EditorOnHost
{
protected:
    static constexpr int numChannels = 2, blockSize = 512;
    static constexpr double sampleRate = 48000.0;

    // Where the two peak readouts are, in the editor's coordinates, which are the parent window's.
    static inline const juce::Rectangle<int> leftReadout { 727, 379, 32, 13 }, rightReadout { 759, 379, 32, 13 };

    // The name of the colour nearest to a readout's brightest pixel: the readouts are drawn in their
    // channel's own colour below -12 dB, amber from -12 dB, orange from -6 dB and red from 0 dB, over
    // a window that is black where nothing was drawn.
    static std::string readoutColour (juce::Colour pixel)
    {
        const std::pair<const char*, juce::Colour> colours[] {
            { "left channel's", juce::Colour (0xff378add) }, { "right channel's", juce::Colour (0xff5ba8e0) },
            { "amber", juce::Colour (0xffe8c03d) },          { "orange", juce::Colour (0xffe88a3d) },
            { "red", juce::Colour (0xffe84b3d) },            { "undrawn", juce::Colour (0xff000000) },
        };
        const auto distance = [pixel] (juce::Colour colour) {
            const auto square = [] (int difference) { return difference * difference; };
            return square (pixel.getRed() - colour.getRed()) + square (pixel.getGreen() - colour.getGreen())
                 + square (pixel.getBlue() - colour.getBlue());
        };
        const auto nearest = std::min_element (std::begin (colours), std::end (colours), [&] (const auto& a, const auto& b) {
            return distance (a.second) < distance (b.second);
        });
        return nearest->first;
    }

    void SetUp() override
    {
        EditorOnHost::SetUp();
        ASSERT_FALSE (HasFatalFailure());
        processor = queryAs<Vst::IAudioProcessor> (*component);
        ASSERT_NE (processor, nullptr);
        startProcessing (*component, *processor, numChannels, blockSize, sampleRate);
    }

    void TearDown() override
    {
        if (processor != nullptr)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }
        processor = nullptr;
        EditorOnHost::TearDown();
    }

    // One block rising to these peaks, left and right.
    void process (float leftPeak, float rightPeak)
    {
        auto& data = blocks.next();
        const std::array<float, numChannels> peaks { leftPeak, rightPeak };
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < blockSize; ++i)
                data.inputs[0].channelBuffers32[channel][i] = peaks[(size_t) channel] * (float) (i + 1) / blockSize;
        ASSERT_EQ (processor->process (data), kResultOk);
    }

    // Runs the host's loop until a drawing request reaches the display, for at most a second, then lets
    // the display take in the rest of that paint's images while the editor, whose code runs only from
    // the host's loop, can draw nothing more. Whether anything was drawn.
    bool runUntilDrawn (DrawingRequests& drawing)
    {
        const auto before = drawing.count();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (1);
        while (drawing.count() == before && std::chrono::steady_clock::now() < end)
            runLoop.runFor (std::chrono::milliseconds (1));

        juce::Thread::sleep (100);
        return drawing.count() > before;
    }

    IPtr<Vst::IAudioProcessor> processor;
    HostBlocks blocks { numChannels, blockSize, sampleRate };
};

TEST_F (EditorInHiddenWindow, DrawsNothingWhileHiddenAndShowsTheLoudestPeaksOfThatTimeOnceShownAgain)
{
    DrawingRequests drawing;
    ASSERT_TRUE (drawing.isRecording()) << "the display has no RECORD extension";

    process (0.0f, 0.0f);
    auto view = adopt (controller->createView (Vst::ViewType::kEditor));
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->setFrame (&frame), kResultOk);
    ASSERT_EQ (view->attached (parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);

    const auto drawnBeforeShown = drawing.count();
    runLoop.runFor (runTime);
    ASSERT_GT (drawing.count(), drawnBeforeShown) << "the open editor drew nothing, so nothing here can tell";
    EXPECT_EQ (readoutColour (parent.brightestPixel (leftReadout)), "left channel's") << "silence";
    EXPECT_EQ (readoutColour (parent.brightestPixel (rightReadout)), "right channel's") << "silence";

    parent.unmap();
    runLoop.runFor (runTime);

    // Loud, then silent for many refreshes: only a peak kept since the window was last seen can show.
    const auto drawnWhileHidden = drawing.count();
    process (0.9f, 0.3f);
    for (int block = 0; block < 4; ++block)
        process (0.0f, 0.0f);
    runLoop.runFor (runTime);
    EXPECT_EQ (drawing.count(), drawnWhileHidden);

    parent.map();
    EXPECT_TRUE (runUntilDrawn (drawing)) << "nothing drawn once the window was mapped again";
    EXPECT_EQ (readoutColour (parent.brightestPixel (leftReadout)), "orange") << "-0.9 dB";
    EXPECT_EQ (readoutColour (parent.brightestPixel (rightReadout)), "amber") << "-10.5 dB";

    view->setFrame (nullptr);
    EXPECT_EQ (view->removed(), kResultOk);
}

// A window hidden for the rest of the session must cost about what a closed one does: every message the
// editor's timers post wakes the host's loop. Once the window has settled (JUCE gives back a window's
// image, and until then keeps its drawing timer running, three seconds after the last paint), the
// editor only asks a few times a second whether it is seen again; drawing timers running on would
// wake the loop thirty or a hundred times a second.
TEST_F (EditorInHiddenWindow, WakesTheHostsLoopOnlyAFewTimesASecondOnceSettled)
{
    constexpr auto settleTime = std::chrono::milliseconds (3500);
    constexpr auto countedTime = std::chrono::seconds (2);
    constexpr int mostCallsPerSecond = 10;
    constexpr int fewestCallsPerSecondWhileOpen = 15; // the open editor refreshes 30 times a second

    auto view = adopt (controller->createView (Vst::ViewType::kEditor));
    ASSERT_NE (view, nullptr);
    ASSERT_EQ (view->setFrame (&frame), kResultOk);
    ASSERT_EQ (view->attached (parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);

    const auto countCallsPerSecond = [this, countedTime] {
        const auto before = runLoop.callsMade();
        runLoop.runFor (countedTime);
        return (runLoop.callsMade() - before) / (int) countedTime.count();
    };

    runLoop.runFor (runTime);
    const auto whileOpen = countCallsPerSecond();
    EXPECT_GT (whileOpen, fewestCallsPerSecondWhileOpen) << "the open editor hardly ran, so nothing here can tell";

    parent.unmap();
    runLoop.runFor (settleTime);
    EXPECT_LE (countCallsPerSecond(), mostCallsPerSecond) << "open, the editor woke the loop " << whileOpen << " times a second";

    view->setFrame (nullptr);
    EXPECT_EQ (view->removed(), kResultOk);
}

INSTANTIATE_TEST_SUITE_P (Hosts,
                          EditorOnHostRunLoop,
                          testing::Values (FrameCleared::beforeRemoved, FrameCleared::afterRemoved),
                          [] (const auto& test) { return std::string { nameOf (test.param) }; });

// Several editors at once, one per instance as on several tracks: each in a window of its own, all on
// the host's one loop or each window on a loop of its own.
enum class Loops
{
    shared,
    separate
};

struct Arrangement
{
    size_t views;
    Loops loops;
    FrameCleared frameCleared;
};

std::string nameOf (const Arrangement& arrangement)
{
    return std::to_string (arrangement.views) + (arrangement.loops == Loops::shared ? "ViewsOnOneLoop_" : "ViewsOnTheirOwnLoops_")
         + nameOf (arrangement.frameCleared);
}

void PrintTo (const Arrangement& arrangement, std::ostream* stream)
{
    *stream << nameOf (arrangement);
}

// How long the host runs its loops before it looks at what they did: long enough for several of the
// editors' refreshes, each of which wakes the module's message queue.
constexpr auto liveCheckTime = std::chrono::milliseconds (200);

class EditorsOnHostRunLoops : public testing::TestWithParam<Arrangement>
{
protected:
    struct HostWindow
    {
        explicit HostWindow (OneAtATimeRunLoop& loopIn) : loop (loopIn), frame (loopIn) {}

        OneAtATimeRunLoop& loop;
        HostFrame frame;
        ParentWindow parent;
        IPtr<IPlugView> view;
    };

    void SetUp() override
    {
        ASSERT_NE (module.getFactory(), nullptr) << "no factory from " << ModuleUnderTest::binaryPath();
        const auto shared = GetParam().loops == Loops::shared;
        loops.resize (shared ? 1 : GetParam().views);

        for (size_t i = 0; i < GetParam().views; ++i)
        {
            instances.push_back (std::make_unique<PluginInstance> (*module.getFactory()));
            ASSERT_TRUE (instances.back()->isReady());
            windows.push_back (std::make_unique<HostWindow> (loops[shared ? 0 : i]));
            ASSERT_TRUE (windows.back()->parent.isOpen()) << "no X display";
        }
    }

    void TearDown() override
    {
        for (auto& window : windows)
            if (window->view != nullptr)
                closeView (window->view, GetParam().frameCleared);

        windows.clear();
        instances.clear();
    }

    void openView (size_t index)
    {
        auto& window = *windows[index];
        window.view = adopt (instances[index]->editController()->createView (Vst::ViewType::kEditor));
        ASSERT_NE (window.view, nullptr);
        ASSERT_EQ (window.view->setFrame (&window.frame), kResultOk);
        ASSERT_EQ (window.view->attached (window.parent.handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    }

    // The loops that still serve an open window, each once.
    std::vector<OneAtATimeRunLoop*> loopsOfOpenWindows() const
    {
        std::vector<OneAtATimeRunLoop*> open;

        for (const auto& window : windows)
            if (window->view != nullptr && std::find (open.begin(), open.end(), &window->loop) == open.end())
                open.push_back (&window->loop);

        return open;
    }

    static size_t registrationsWith (const std::vector<OneAtATimeRunLoop*>& someLoops)
    {
        return std::accumulate (someLoops.begin(), someLoops.end(), size_t { 0 },
                                [] (size_t sum, const OneAtATimeRunLoop* loop) { return sum + loop->current().size(); });
    }

    static int callsMadeBy (const std::vector<OneAtATimeRunLoop*>& someLoops)
    {
        return std::accumulate (someLoops.begin(), someLoops.end(), 0,
                                [] (int sum, const OneAtATimeRunLoop* loop) { return sum + loop->callsMade(); });
    }

    // The windows still open must be served by their own loops alone: the module stays registered
    // with one of them (its X connection and its message queue at least) and its handler is called.
    void expectOpenWindowsLive()
    {
        const auto open = loopsOfOpenWindows();
        const auto callsBefore = callsMadeBy (open);
        OneAtATimeRunLoop::runLoopsFor (open, liveCheckTime);

        EXPECT_GE (registrationsWith (open), 2u) << "the open windows' loops lost the module's registrations";
        EXPECT_GT (callsMadeBy (open), callsBefore) << "no handler call on the open windows' loops";
    }

    Vst3Module module;
    std::vector<std::unique_ptr<PluginInstance>> instances;
    std::deque<OneAtATimeRunLoop> loops;
    std::vector<std::unique_ptr<HostWindow>> windows;
};

TEST_P (EditorsOnHostRunLoops, ClosingOneLeavesTheOthersLiveInEveryOrder)
{
    std::vector<size_t> closingOrder (GetParam().views);
    std::iota (closingOrder.begin(), closingOrder.end(), size_t { 0 });

    do
    {
        std::string orderText;

        for (auto index : closingOrder)
            orderText += std::to_string (index) + " ";

        SCOPED_TRACE ("closed in the order " + orderText);

        for (size_t i = 0; i < windows.size(); ++i)
            ASSERT_NO_FATAL_FAILURE (openView (i));

        expectOpenWindowsLive();

        for (auto closing : closingOrder)
        {
            auto& window = *windows[closing];
            closeView (window.view, GetParam().frameCleared);
            const auto open = loopsOfOpenWindows();

            if (std::find (open.begin(), open.end(), &window.loop) == open.end())
            {
                EXPECT_TRUE (window.loop.current().empty())
                    << "window " << closing << "'s loop kept " << window.loop.current().size() << " registrations";
            }

            if (! open.empty())
                expectOpenWindowsLive();
        }

        for (const auto& loop : loops)
            EXPECT_TRUE (loop.current().empty()) << loop.current().size() << " registrations left with a loop";
    } while (std::next_permutation (closingOrder.begin(), closingOrder.end()));
}

INSTANTIATE_TEST_SUITE_P (Hosts,
                          EditorsOnHostRunLoops,
                          testing::Values (Arrangement { 2, Loops::shared, FrameCleared::beforeRemoved },
                                           Arrangement { 2, Loops::shared, FrameCleared::afterRemoved },
                                           Arrangement { 2, Loops::separate, FrameCleared::beforeRemoved },
                                           Arrangement { 2, Loops::separate, FrameCleared::afterRemoved },
                                           Arrangement { 3, Loops::shared, FrameCleared::beforeRemoved },
                                           Arrangement { 3, Loops::shared, FrameCleared::afterRemoved },
                                           Arrangement { 3, Loops::separate, FrameCleared::beforeRemoved },
                                           Arrangement { 3, Loops::separate, FrameCleared::afterRemoved }),
                          [] (const auto& test) { return nameOf (test.param); });
} // namespace
