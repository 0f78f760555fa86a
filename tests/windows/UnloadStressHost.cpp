// A host that does, round after round in one process, what a Windows host does each time a project
// with the plug-in is opened and closed: loads the module, creates the component and the controller,
// opens the editor in a window of its own, closes it, releases everything, calls ExitDll and unloads
// the module. Any thread of the module still running after the unload is reported with the module
// offsets found on its stack, and a fault anywhere ends the process with its address, so that a caller
// can count the rounds and the crashes. A module still loaded once the host's reference is given back
// and its threads have ended ends the process as a failure, saying what holds it:
//   orvane_unload_stress_host.exe PATH\TO\ORVANE.vst3 ROUNDS [EDITOR_OPEN_MS]
// (the module file inside the bundle: Contents\x86_64-win\ORVANE.vst3). Each finished round prints
// "round N ok"; a round that leaves a thread of the module running prints "round N leaves K thread(s)".
#include <windows.h>
#include <tlhelp32.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace Steinberg;
using Vst::IConnectionPoint;
using Vst::IEditController;

namespace
{
constexpr int defaultEditorOpenMs = 150;
// How long the host goes on after unloading before it counts the round: a thread left running in the
// unmapped code faults within its next wake-up, which for every thread JUCE runs is well within this.
constexpr DWORD afterUnloadMs = 30;
// A thread of the module that was ending as the host unloaded it may hold the module until it has left
// its code; this is far longer than that takes.
constexpr DWORD moduleGoneWithinMs = 1000;
constexpr DWORD moduleGonePollMs = 10;
// More references than any leak in one round could leave: a module still there after giving back this
// many is pinned.
constexpr int referencesReleasedAtMost = 1000;
constexpr int stackWordsScanned = 2048;
constexpr int crashExitCode = 3;
constexpr int failureExitCode = 2;
constexpr int threadStartAddressClass = 9; // ThreadQuerySetWin32StartAddress
const wchar_t* const hostWindowClass = L"OrvaneUnloadStressHost";

struct ModuleRange
{
    uintptr_t base = 0, end = 0;
    bool contains (uintptr_t address) const { return address >= base && address < end; }
};

// Where the module was mapped in the current round, read by the fault handler after the unload.
ModuleRange lastModule;
int currentRound = 0;

void fail (const char* what)
{
    std::printf ("round %d FAILED: %s\n", currentRound, what);
    std::fflush (stdout);
    ExitProcess (failureExitCode);
}

LONG WINAPI reportFault (EXCEPTION_POINTERS* info)
{
    const auto address = reinterpret_cast<uintptr_t> (info->ExceptionRecord->ExceptionAddress);
    std::printf ("round %d CRASHED: exception 0x%08lx at %p on thread %lu%s (module was at %p-%p)\n",
                 currentRound, info->ExceptionRecord->ExceptionCode, info->ExceptionRecord->ExceptionAddress,
                 GetCurrentThreadId(), lastModule.contains (address) ? ", inside the module's former range" : "",
                 reinterpret_cast<void*> (lastModule.base), reinterpret_cast<void*> (lastModule.end));
    std::fflush (stdout);
    ExitProcess (crashExitCode);
}

std::set<DWORD> threadsOfThisProcess()
{
    std::set<DWORD> ids;
    const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry { sizeof (entry) };
    for (auto more = Thread32First (snapshot, &entry); more; more = Thread32Next (snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ids.insert (entry.th32ThreadID);
    CloseHandle (snapshot);
    return ids;
}

uintptr_t threadStartAddress (HANDLE thread)
{
    using QueryThread = LONG (WINAPI*) (HANDLE, int, void*, ULONG, ULONG*);
    static const auto query = reinterpret_cast<QueryThread> (
        reinterpret_cast<void*> (GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "NtQueryInformationThread")));
    uintptr_t start = 0;
    if (query != nullptr)
        query (thread, threadStartAddressClass, &start, sizeof (start), nullptr);
    return start;
}

// The module offsets of the return addresses on a suspended thread's stack, innermost first: with the
// module's symbols (x86_64-w64-mingw32-nm) they name the functions the thread is in.
std::string moduleFramesOf (HANDLE thread, const ModuleRange& module)
{
    CONTEXT context {};
    context.ContextFlags = CONTEXT_CONTROL;
    if (! GetThreadContext (thread, &context))
        return {};

    std::string frames;
    char text[32];
    if (module.contains (context.Rip))
    {
        std::snprintf (text, sizeof (text), " ip+0x%llx", static_cast<unsigned long long> (context.Rip - module.base));
        frames += text;
    }
    const auto* stack = reinterpret_cast<const uintptr_t*> (context.Rsp);
    MEMORY_BASIC_INFORMATION region {};
    VirtualQuery (stack, &region, sizeof (region));
    const auto* stackEnd = reinterpret_cast<const uintptr_t*> (static_cast<const char*> (region.BaseAddress) + region.RegionSize);
    for (int i = 0; i < stackWordsScanned && stack + i < stackEnd; ++i)
    {
        if (module.contains (stack[i]))
        {
            std::snprintf (text, sizeof (text), " +0x%llx", static_cast<unsigned long long> (stack[i] - module.base));
            frames += text;
        }
    }
    return frames;
}

// The threads started since the module was loaded that are running its code, each described by its
// id, start address and the module frames on its stack.
std::vector<std::string> threadsOfTheModule (const std::set<DWORD>& threadsBefore, const ModuleRange& module)
{
    std::vector<std::string> found;
    for (const auto id : threadsOfThisProcess())
    {
        if (threadsBefore.count (id) != 0 || id == GetCurrentThreadId())
            continue;
        const auto thread = OpenThread (THREAD_ALL_ACCESS, FALSE, id);
        if (thread == nullptr)
            continue;
        DWORD exitCode = 0;
        if (GetExitCodeThread (thread, &exitCode) && exitCode == STILL_ACTIVE && SuspendThread (thread) != DWORD (-1))
        {
            // Wine starts threads of its own (in its DLLs) on the first use of some services; only
            // a thread with the module's code on its stack is the module's.
            const auto start = threadStartAddress (thread);
            const auto frames = moduleFramesOf (thread, module);
            if (module.contains (start) || ! frames.empty())
            {
                char text[64];
                std::snprintf (text, sizeof (text), "thread %lu, started at %p; module frames:", id, reinterpret_cast<void*> (start));
                found.push_back (text + frames);
            }
            ResumeThread (thread);
        }
        CloseHandle (thread);
    }
    return found;
}

void printThreads (const char* when, const std::vector<std::string>& threads)
{
    for (const auto& thread : threads)
        std::printf ("round %d: %s: %s\n", currentRound, when, thread.c_str());
}

void pumpMessagesFor (DWORD milliseconds)
{
    const auto end = GetTickCount() + milliseconds;
    for (;;)
    {
        MSG message;
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        const auto now = GetTickCount();
        if (static_cast<LONG> (end - now) <= 0)
            return;
        MsgWaitForMultipleObjects (0, nullptr, FALSE, end - now, QS_ALLINPUT);
    }
}

bool moduleGoneWithin (const wchar_t* modulePath, DWORD milliseconds)
{
    for (DWORD waited = 0; GetModuleHandleW (modulePath) != nullptr; waited += moduleGonePollMs)
    {
        if (waited >= milliseconds)
            return false;
        pumpMessagesFor (moduleGonePollMs);
    }
    return true;
}

// Gives back the references to a module that stayed loaded with none of its threads running, one by
// one, and returns how many it gave back before the module went (or the host gave up on it).
int releaseReferencesLeft (const wchar_t* modulePath)
{
    int released = 0;
    for (auto module = GetModuleHandleW (modulePath); module != nullptr && released < referencesReleasedAtMost;
         module = GetModuleHandleW (modulePath))
    {
        FreeLibrary (module);
        ++released;
    }
    return released;
}

// Once the host has given back its reference, only a thread of the module still on its way out may keep
// it loaded, and not for long: anything else holding it (a reference taken and never given back, or a
// pin) would keep it, and every thread and allocation of it, in the process for good.
void requireModuleUnloaded (const wchar_t* modulePath, const std::set<DWORD>& threadsBefore)
{
    if (moduleGoneWithin (modulePath, moduleGoneWithinMs))
        return;
    const auto running = threadsOfTheModule (threadsBefore, lastModule);
    if (! running.empty())
    {
        printThreads ("holding the module", running);
        fail ("the module is still loaded after FreeLibrary, held by its threads still running (listed above)");
    }
    const auto released = releaseReferencesLeft (modulePath);
    if (GetModuleHandleW (modulePath) != nullptr)
        fail ("the module is still loaded after FreeLibrary with none of its threads running, and stays whatever"
              " is given back: it is pinned");
    const auto what = "the module is still loaded after FreeLibrary with none of its threads running: "
                      + std::to_string (released) + " reference(s) to it were taken and never given back";
    fail (what.c_str());
}

template <typename Interface>
Interface* queryInterface (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

template <typename Interface>
Interface* createInstance (IPluginFactory* factory, const TUID cid, const TUID iid)
{
    void* result = nullptr;
    if (factory->createInstance (reinterpret_cast<FIDString> (cid), reinterpret_cast<FIDString> (iid), &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

bool findAudioEffectClass (IPluginFactory* factory, TUID cid)
{
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            std::memcpy (cid, info.cid, sizeof (TUID));
            return true;
        }
    }
    return false;
}

HWND createHostWindow (const ViewRect& size)
{
    RECT frame { 0, 0, size.getWidth(), size.getHeight() };
    AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
    const auto window = CreateWindowW (hostWindowClass, L"ORVANE unload stress", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                       CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                       nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
    if (window == nullptr)
        fail ("no host window");
    return window;
}

// The editor's life as a host gives it: a window of the host, attached, shown for a while, then closed
// the way a window's close button closes it (the host's window goes, then the view is removed).
void openAndCloseEditor (IEditController* controller, int editorOpenMs, const std::set<DWORD>& threadsBefore)
{
    auto* view = controller->createView (Vst::ViewType::kEditor);
    if (view == nullptr)
        fail ("createView gave no editor");
    ViewRect size {};
    view->getSize (&size);
    const auto window = createHostWindow (size);
    if (view->attached (window, kPlatformTypeHWND) != kResultOk)
        fail ("the editor refused to attach");
    pumpMessagesFor (static_cast<DWORD> (editorOpenMs));
    printThreads ("while the editor is open", threadsOfTheModule (threadsBefore, lastModule));
    DestroyWindow (window);
    if (view->removed() != kResultOk)
        fail ("the editor refused to be removed");
    view->release();
}

void connectBothWays (IConnectionPoint* a, IConnectionPoint* b)
{
    if (a != nullptr && b != nullptr)
    {
        a->connect (b);
        b->connect (a);
    }
}

void disconnectBothWays (IConnectionPoint* a, IConnectionPoint* b)
{
    if (a != nullptr && b != nullptr)
    {
        a->disconnect (b);
        b->disconnect (a);
        a->release();
        b->release();
    }
}

// Returns the number of the module's threads still running after it was unloaded.
int runRound (const wchar_t* modulePath, int editorOpenMs)
{
    const auto threadsBefore = threadsOfThisProcess();
    const auto module = LoadLibraryW (modulePath);
    if (module == nullptr)
        fail ("LoadLibrary failed");
    MEMORY_BASIC_INFORMATION region {};
    VirtualQuery (module, &region, sizeof (region));
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*> (
        reinterpret_cast<const char*> (module) + reinterpret_cast<const IMAGE_DOS_HEADER*> (module)->e_lfanew);
    lastModule = { reinterpret_cast<uintptr_t> (module), reinterpret_cast<uintptr_t> (module) + headers->OptionalHeader.SizeOfImage };

    using ModuleFunction = bool (*)();
    using GetFactory = IPluginFactory* (*)();
    const auto initDll = reinterpret_cast<ModuleFunction> (reinterpret_cast<void*> (GetProcAddress (module, "InitDll")));
    const auto exitDll = reinterpret_cast<ModuleFunction> (reinterpret_cast<void*> (GetProcAddress (module, "ExitDll")));
    const auto getFactory = reinterpret_cast<GetFactory> (reinterpret_cast<void*> (GetProcAddress (module, "GetPluginFactory")));
    if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr || ! initDll())
        fail ("the module's entry points are missing or InitDll failed");

    auto* factory = getFactory();
    TUID componentId {};
    if (factory == nullptr || ! findAudioEffectClass (factory, componentId))
        fail ("no audio effect class in the factory");

    auto* component = createInstance<Vst::IComponent> (factory, componentId, Vst::IComponent_iid);
    if (component == nullptr || component->initialize (nullptr) != kResultOk)
        fail ("no component");
    TUID controllerId {};
    component->getControllerClassId (controllerId);
    auto* controller = createInstance<Vst::IEditController> (factory, controllerId, Vst::IEditController_iid);
    if (controller == nullptr || controller->initialize (nullptr) != kResultOk)
        fail ("no controller");
    auto* componentConnection = queryInterface<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
    auto* controllerConnection = queryInterface<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
    connectBothWays (componentConnection, controllerConnection);

    openAndCloseEditor (controller, editorOpenMs, threadsBefore);

    disconnectBothWays (componentConnection, controllerConnection);
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
    factory->release();
    // As a host does: the module goes right after ExitDll, with no pause a thread could use to finish.
    exitDll();
    FreeLibrary (module);
    pumpMessagesFor (afterUnloadMs);

    // A thread with return addresses into the unmapped module on its stack was left running in it.
    const auto left = threadsOfTheModule (threadsBefore, lastModule);
    printThreads ("still running after the module was unloaded", left);
    requireModuleUnloaded (modulePath, threadsBefore);
    return static_cast<int> (left.size());
}

LRESULT CALLBACK hostWindowProcedure (HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW (window, message, wParam, lParam);
}
} // namespace

int wmain (int argc, wchar_t** argv)
{
    if (argc < 3)
    {
        std::printf ("usage: orvane_unload_stress_host PATH\\TO\\ORVANE.vst3 ROUNDS [EDITOR_OPEN_MS]\n");
        return failureExitCode;
    }
    const auto rounds = std::wcstol (argv[2], nullptr, 10);
    const auto editorOpenMs = argc > 3 ? static_cast<int> (std::wcstol (argv[3], nullptr, 10)) : defaultEditorOpenMs;
    SetUnhandledExceptionFilter (reportFault);
    SetErrorMode (SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    OleInitialize (nullptr);

    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = hostWindowProcedure;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = hostWindowClass;
    RegisterClassW (&windowClass);

    int roundsLeavingThreads = 0;
    for (currentRound = 1; currentRound <= rounds; ++currentRound)
    {
        const auto left = runRound (argv[1], editorOpenMs);
        if (left > 0)
        {
            ++roundsLeavingThreads;
            std::printf ("round %d leaves %d thread(s)\n", currentRound, left);
        }
        else
        {
            std::printf ("round %d ok\n", currentRound);
        }
        std::fflush (stdout);
    }
    OleUninitialize();
    return roundsLeavingThreads == 0 ? 0 : 1;
}
