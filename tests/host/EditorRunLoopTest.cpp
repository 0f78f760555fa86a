// SPDX-License-Identifier: GPL-3.0-or-later
// The editor on a Linux host's run loop, through the VST3 interfaces alone, as a host not built with
// JUCE opens it: the module must leave nothing registered with the run loop once its view is gone, or
// the host later calls into a handler that was deleted, or into a module that was unloaded; and while
// other views of the module stay open, they must stay on their loop, or their windows freeze.
#include "ModuleUnderTest.h"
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
#include <poll.h>

#include <algorithm>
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

// The module's own classes, as its factory lists them.
const FUID componentClassId { 0xABCDEF01, 0x9182FAEB, 0x4272736E, 0x4F72766E };
const FUID controllerClassId { 0xABCDEF01, 0x1234ABCD, 0x4272736E, 0x4F72766E };

constexpr int editorWidth = 800;
constexpr int editorHeight = 480;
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

private:
    ::Display* display;
    ::Window window = 0;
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

// One instance of the plug-in as a host makes it: its component and controller, initialised and
// connected, so that the controller reaches the plug-in, and so its editor; taken down in reverse.
class PluginInstance
{
public:
    explicit PluginInstance (IPluginFactory& factory)
        : component (createInstance<Vst::IComponent> (factory, componentClassId.toTUID())),
          controller (createInstance<Vst::IEditController> (factory, controllerClassId.toTUID()))
    {
        if (component == nullptr || controller == nullptr
            || component->initialize (nullptr) != kResultOk || controller->initialize (nullptr) != kResultOk)
            return;

        componentPoint = queryAs<Vst::IConnectionPoint> (*component);
        controllerPoint = queryAs<Vst::IConnectionPoint> (*controller);

        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;

        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
        ready = true;
    }

    ~PluginInstance()
    {
        if (ready)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        componentPoint = nullptr;
        controllerPoint = nullptr;

        if (controller != nullptr)
            controller->terminate();

        if (component != nullptr)
            component->terminate();
    }

    bool isReady() const { return ready; }
    Vst::IEditController& getController() const { return *controller; }

private:
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;
    bool ready = false;
};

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

class EditorOnHostRunLoop : public testing::TestWithParam<FrameCleared>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (parent.isOpen()) << "no X display";
        ASSERT_NE (module.getFactory(), nullptr) << "no factory from " << ModuleUnderTest::binaryPath();
        instance = std::make_unique<PluginInstance> (*module.getFactory());
        ASSERT_TRUE (instance->isReady());
    }

    void TearDown() override { instance = nullptr; }

    OneAtATimeRunLoop runLoop;
    HostFrame frame { runLoop };
    ParentWindow parent;
    Vst3Module module;
    std::unique_ptr<PluginInstance> instance;
};

TEST_P (EditorOnHostRunLoop, LeavesNoRegistrationOnceItsViewIsReleased)
{
    auto view = adopt (instance->getController().createView (Vst::ViewType::kEditor));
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
        window.view = adopt (instances[index]->getController().createView (Vst::ViewType::kEditor));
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
                EXPECT_TRUE (window.loop.current().empty())
                    << "window " << closing << "'s loop kept " << window.loop.current().size() << " registrations";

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
