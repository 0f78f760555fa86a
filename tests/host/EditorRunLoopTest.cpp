// SPDX-License-Identifier: GPL-3.0-or-later
// The editor on a Linux host's run loop, through the VST3 interfaces alone, as a host not built with
// JUCE opens it: the module must leave nothing registered with the run loop once its view is gone, or
// the host later calls into a handler that was deleted, or into a module that was unloaded.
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
#include <memory>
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
        const auto end = std::chrono::steady_clock::now() + duration;

        while (std::chrono::steady_clock::now() < end)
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
                    anyCalled = true;
                }
            }

            if (! anyCalled)
                juce::Thread::sleep (1);
        }
    }

    const std::vector<Registration>& current() const { return registrations; }
    size_t distinctDescriptorsEverRegistered() const { return everRegistered.size(); }

private:
    std::vector<Registration> registrations;
    std::set<Linux::FileDescriptor> everRegistered;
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

class EditorOnHostRunLoop : public testing::TestWithParam<FrameCleared>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (parent.isOpen()) << "no X display";
        ASSERT_NE (module.getFactory(), nullptr) << "no factory from " << ModuleUnderTest::binaryPath();

        component = createInstance<Vst::IComponent> (*module.getFactory(), componentClassId.toTUID());
        controller = createInstance<Vst::IEditController> (*module.getFactory(), controllerClassId.toTUID());
        ASSERT_NE (component, nullptr);
        ASSERT_NE (controller, nullptr);
        ASSERT_EQ (component->initialize (nullptr), kResultOk);
        ASSERT_EQ (controller->initialize (nullptr), kResultOk);

        // The controller reaches the plug-in, and so its editor, through the connection.
        componentPoint = queryAs<Vst::IConnectionPoint> (*component);
        controllerPoint = queryAs<Vst::IConnectionPoint> (*controller);
        ASSERT_NE (componentPoint, nullptr);
        ASSERT_NE (controllerPoint, nullptr);
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }

    void TearDown() override
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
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

        controller = nullptr;
        component = nullptr;
    }

    OneAtATimeRunLoop runLoop;
    HostFrame frame { runLoop };
    ParentWindow parent;
    Vst3Module module;
    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;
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

    if (GetParam() == FrameCleared::beforeRemoved)
        view->setFrame (nullptr);

    EXPECT_EQ (view->removed(), kResultOk);

    if (GetParam() == FrameCleared::afterRemoved)
        view->setFrame (nullptr);

    view = nullptr;

    EXPECT_TRUE (runLoop.current().empty()) << runLoop.current().size() << " registrations left with the run loop";
}

INSTANTIATE_TEST_SUITE_P (Hosts,
                          EditorOnHostRunLoop,
                          testing::Values (FrameCleared::beforeRemoved, FrameCleared::afterRemoved),
                          [] (const auto& test) { return std::string { nameOf (test.param) }; });
} // namespace
