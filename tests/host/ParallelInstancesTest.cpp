// SPDX-License-Identifier: GPL-3.0-or-later
// Many instances of the module at once, as a DAW runs one per track: their blocks processed in parallel
// by a pool of audio threads, with automation, while the message thread opens and closes their
// editors, saves and restores their states and runs their timers. Each instance is fed its own levels
// and its own automation, so that anything one instance takes from another shows: in its output, in
// the levels its editor's meters show, or in the state it saves.
#include "HostBlocks.h"
#include "LoadedPlugin.h"
#include "ModuleUnderTest.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;

constexpr int numInstances = 8;
constexpr int numAudioThreads = 3;
constexpr int numChannels = 2;
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;
constexpr auto periodDuration = std::chrono::microseconds (static_cast<long long> (blockSize * 1.0e6 / sampleRate));

// Where the editor draws its two level meters, and how a bar shows a level: it rises from the bottom of
// the trough, which lies half a pixel inside the meter, over -60 to +6 dB.
constexpr int meterTop = 90;
constexpr int meterHeight = 286;
constexpr int meterWidth = 26;
constexpr int leftMeterX = 730;
constexpr int rightMeterX = 762;
constexpr float lowestShownDb = -60.0f;
constexpr float shownDbSpan = 66.0f;
// A bar's blue runs from the accent's 0xdd up; the trough and its outline stay below 0x30.
constexpr unsigned long litBlue = 0x80;
// A pixel row is a quarter of a dB; the top row of a bar may be half covered.
constexpr float meterToleranceDb = 1.0f;
// The meters show their instance's level within this time, even in an instrumented build on a small
// machine.
constexpr int meterPatienceMs = 60000;
constexpr int pumpSliceMs = 20;

// The peak of each channel of an instance, in dB: the left ones rise and the right ones fall from
// instance to instance, two dB or more apart from every other channel's, and all below -12 dB, where
// the bar's top keeps the channel's blue.
float leftLevelDb (int instance)
{
    return -50.0f + 4.0f * float (instance);
}

float rightLevelDb (int instance)
{
    return -20.0f - 4.0f * float (instance);
}

float gainOf (float levelDb)
{
    return std::pow (10.0f, levelDb / 20.0f);
}

// The phase of each instance's automation: a share of the cycle of its own.
double automationPhaseOf (int instance)
{
    return double (instance) / double (numInstances);
}

// The parameters the host automates: the plug-in's own but the stereo link, which would make both
// meters show the louder channel.
std::vector<Vst::ParamID> automatedParameters (juce::AudioPluginInstance& instance)
{
    std::vector<Vst::ParamID> ids;
    for (auto* parameter : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
            hosted != nullptr && parameter != instance.getBypassParameter() && parameter->getName (64) != "Stereo Link")
            ids.push_back (static_cast<Vst::ParamID> (hosted->getParameterID().getLargeIntValue()));
    return ids;
}

// One instance as the host keeps it: JUCE's hosted plug-in, which opens the editor and keeps the state,
// and its audio component, which the audio threads drive through VST3.
struct Instance
{
    explicit Instance (int indexInHost)
        : index (indexInHost),
          hosted (ModuleUnderTest::loadWithJuce (sampleRate, blockSize)),
          blocks (numChannels, blockSize, sampleRate)
    {
        blocks.play();
        blocks.scaleInput ({ gainOf (leftLevelDb (index)), gainOf (rightLevelDb (index)) });
    }

    void automate (const std::vector<Vst::ParamID>& ids) { blocks.automate (ids, automationPhaseOf (index)); }

    bool start()
    {
        if (hosted == nullptr || (component = ModuleUnderTest::componentOf (*hosted)) == nullptr
            || (processor = queryAs<Vst::IAudioProcessor> (*component)) == nullptr)
            return false;
        ::startProcessing (*component, *processor, numChannels, blockSize, sampleRate);
        return ! testing::Test::HasFatalFailure();
    }

    void stop()
    {
        processor->setProcessing (false);
        component->setActive (false);
    }

    // One block, its output filled with what no input holds first: the output must be the input again.
    void processBlock()
    {
        auto& data = blocks.next();
        for (int32 channel = 0; channel < numChannels; ++channel)
            std::fill_n (data.outputs[0].channelBuffers32[channel], blockSize, std::numeric_limits<float>::quiet_NaN());

        if (processor->process (data) != kResultOk)
            ++failedBlocks;

        for (int32 channel = 0; channel < numChannels; ++channel)
            if (std::memcmp (data.outputs[0].channelBuffers32[channel], data.inputs[0].channelBuffers32[channel],
                             sizeof (float) * blockSize)
                != 0)
                ++changedBlocks;
        ++processedBlocks;
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock saved;
        hosted->getStateInformation (saved);
        return saved;
    }

    const int index;
    std::unique_ptr<juce::AudioPluginInstance> hosted;
    Vst::IComponent* component = nullptr;
    IPtr<Vst::IAudioProcessor> processor;
    HostBlocks blocks;
    // Written by whichever audio thread processes the instance, read once they have all stopped.
    int processedBlocks = 0, failedBlocks = 0, changedBlocks = 0;
};

// The host's audio engine: in each period every instance processes one block, taken by whichever of the
// audio threads is free, so that an instance moves between threads but is never processed by two at once.
// The next period starts when the last block of this one is done, and not before its time.
class AudioPool
{
public:
    explicit AudioPool (std::vector<std::unique_ptr<Instance>>& toProcess) : instances (toProcess)
    {
        for (int thread = 0; thread < numAudioThreads; ++thread)
            threads.emplace_back ([this] { run(); });
    }

    ~AudioPool() { stopAfterNextPeriod(); }

    // Waits until a whole period has started and ended after this call, then stops the threads.
    void stopAfterNextPeriod()
    {
        {
            const std::lock_guard lock { mutex };
            lastPeriod = currentPeriod + 1;
        }
        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();
    }

private:
    void run()
    {
        for (int period = 0;; ++period)
        {
            {
                std::unique_lock lock { mutex };
                periodStarted.wait (lock, [&] { return currentPeriod >= period; });
                if (currentPeriod > lastPeriod)
                    return;
            }

            for (auto next = claimed++; next < instances.size(); next = claimed++)
                instances[next]->processBlock();

            if (finish())
                startNextPeriod();
        }
    }

    // Whether this thread was the last of the period to finish.
    bool finish()
    {
        const std::lock_guard lock { mutex };
        return ++finishedThreads == numAudioThreads;
    }

    // At the period's time, as a host's audio device calls for the next: a pool that falls behind
    // goes on at once.
    void startNextPeriod()
    {
        nextPeriodTime = std::max (nextPeriodTime + periodDuration, std::chrono::steady_clock::now());
        std::this_thread::sleep_until (nextPeriodTime);

        const std::lock_guard lock { mutex };
        finishedThreads = 0;
        claimed = 0;
        ++currentPeriod;
        periodStarted.notify_all();
    }

    std::vector<std::unique_ptr<Instance>>& instances;
    std::mutex mutex;
    std::condition_variable periodStarted;
    std::atomic<int> currentPeriod { 0 };
    int lastPeriod = std::numeric_limits<int>::max();
    int finishedThreads = 0;
    std::atomic<size_t> claimed { 0 };
    // Touched only by the last thread to finish a period.
    std::chrono::steady_clock::time_point nextPeriodTime = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
};

// The levels an instance's editor shows, read from its window on the host's own X connection.
struct ShownLevels
{
    float leftDb, rightDb;
};

class MeterReader
{
public:
    MeterReader() : display (XOpenDisplay (nullptr)) {}
    ~MeterReader()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    // Not a number where the window cannot be read (yet).
    ShownLevels read (juce::Component& editor) const
    {
        auto* peer = editor.getPeer();
        if (peer == nullptr)
            return { std::nanf (""), std::nanf ("") };
        const auto window = static_cast<::Window> (reinterpret_cast<uintptr_t> (peer->getNativeHandle()));
        return { levelOf (window, leftMeterX), levelOf (window, rightMeterX) };
    }

private:
    float levelOf (::Window window, int meterX) const
    {
        auto* image = XGetImage (display, window, meterX + meterWidth / 2, meterTop, 1, meterHeight, AllPlanes, ZPixmap);
        if (image == nullptr)
            return std::nanf ("");

        int litRows = 0;
        for (int row = 0; row < meterHeight; ++row)
            if ((XGetPixel (image, 0, row) & image->blue_mask) > litBlue)
                ++litRows;
        XDestroyImage (image);
        return lowestShownDb + float (litRows) * shownDbSpan / float (meterHeight - 1);
    }

    ::Display* display;
};

bool shows (const ShownLevels& shown, int instance)
{
    return std::abs (shown.leftDb - leftLevelDb (instance)) <= meterToleranceDb
        && std::abs (shown.rightDb - rightLevelDb (instance)) <= meterToleranceDb;
}

// Opens the instance's editor, waits until its meters show its levels, saves and restores its state
// while the editor is open, and closes the editor again; the levels last shown.
ShownLevels openReadAndClose (Instance& instance, const MeterReader& reader)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.hosted->createEditorIfNeeded());
    if (editor == nullptr)
        return { std::nanf (""), std::nanf ("") };
    editor->addToDesktop (0);
    editor->setVisible (true);

    auto shown = reader.read (*editor);
    const auto deadline = juce::Time::getMillisecondCounter() + juce::uint32 { meterPatienceMs };
    while (! shows (shown, instance.index) && juce::Time::getMillisecondCounter() < deadline)
    {
        TestEnvironment::pumpMessages (pumpSliceMs);
        shown = reader.read (*editor);
    }

    const auto saved = instance.state();
    instance.hosted->setStateInformation (saved.getData(), int (saved.getSize()));
    TestEnvironment::pumpMessages (pumpSliceMs);

    instance.hosted->editorBeingDeleted (editor.get());
    return shown;
}

// A saved parameter value may differ from another by float rounding alone: JUCE keeps a value that
// arrived as a normalised one unsnapped, so -60 dB can be saved as -59.999996.
constexpr double savedValueTolerance = 1.0e-4;

using SavedParameters = std::map<juce::String, double>;

// The parameter values in the plug-in's part of a state that JUCE's host saved, by ID.
SavedParameters savedParameters (const juce::MemoryBlock& hostState)
{
    SavedParameters values;
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), int (hostState.getSize()));
    juce::MemoryBlock componentState;
    if (host == nullptr || ! componentState.fromBase64Encoding (host->getChildElementAllSubText ("IComponent", {})))
        return values;

    if (const auto state = juce::AudioProcessor::getXmlFromBinary (componentState.getData(), int (componentState.getSize())))
        for (auto* parameter : state->getChildWithTagNameIterator ("PARAM"))
            values[parameter->getStringAttribute ("id")] = parameter->getDoubleAttribute ("value");
    return values;
}

bool same (const SavedParameters& a, const SavedParameters& b)
{
    return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), [] (const auto& x, const auto& y) {
               return x.first == y.first && std::abs (x.second - y.second) <= savedValueTolerance;
           });
}

std::string describe (const SavedParameters& values)
{
    std::string text;
    for (const auto& [id, value] : values)
        text += id.toStdString() + "=" + std::to_string (value) + " ";
    return text;
}

// The parameter values the instance's state must hold after its last block: those of a fresh instance
// given the same block alone on this thread, since every block moves every automated parameter.
SavedParameters parametersAfterBlocks (const std::vector<Vst::ParamID>& ids, int index, int numBlocks)
{
    Instance reference { index };
    reference.automate (ids);
    if (! reference.start())
        return {};
    reference.blocks.skip (numBlocks - 1);
    reference.processBlock();
    reference.stop();
    TestEnvironment::pumpMessages (pumpSliceMs);
    return savedParameters (reference.state());
}

TEST (ParallelInstances, EachKeepsItsOwnAudioReadingsAndStateWhileAudioThreadsShareThem)
{
    const MeterReader reader;
    ASSERT_TRUE (reader.isOpen()) << "no X display";

    std::vector<std::unique_ptr<Instance>> instances;
    for (int index = 0; index < numInstances; ++index)
    {
        instances.push_back (std::make_unique<Instance> (index));
        ASSERT_TRUE (instances.back()->start()) << "instance " << index;
    }
    const auto ids = automatedParameters (*instances.front()->hosted);
    ASSERT_EQ (ids.size(), 12u);
    for (auto& instance : instances)
        instance->automate (ids);

    std::vector<ShownLevels> shown;
    {
        AudioPool pool { instances };
        for (auto& instance : instances)
            shown.push_back (openReadAndClose (*instance, reader));
        pool.stopAfterNextPeriod();
    }
    TestEnvironment::pumpMessages (pumpSliceMs);

    for (int index = 0; index < numInstances; ++index)
    {
        EXPECT_NEAR (shown[size_t (index)].leftDb, leftLevelDb (index), meterToleranceDb) << "left meter of instance " << index;
        EXPECT_NEAR (shown[size_t (index)].rightDb, rightLevelDb (index), meterToleranceDb) << "right meter of instance " << index;
    }

    const auto numBlocks = instances.front()->processedBlocks;
    std::vector<SavedParameters> saved;
    for (int index = 0; index < numInstances; ++index)
    {
        auto& instance = *instances[size_t (index)];
        instance.stop();
        EXPECT_EQ (instance.processedBlocks, numBlocks) << "instance " << index;
        EXPECT_EQ (instance.failedBlocks, 0) << "instance " << index;
        EXPECT_EQ (instance.changedBlocks, 0) << "instance " << index;
        saved.push_back (savedParameters (instance.state()));
        const auto expected = parametersAfterBlocks (ids, index, numBlocks);
        EXPECT_EQ (saved.back().size(), ids.size() + 1) << "instance " << index;
        EXPECT_TRUE (same (saved.back(), expected))
            << "instance " << index << " saved " << describe (saved.back()) << "\nexpected " << describe (expected);
    }
    EXPECT_GT (numBlocks, numInstances);

    // Else the comparison above could not tell one instance's state from another's.
    for (size_t index = 1; index < saved.size(); ++index)
        EXPECT_FALSE (same (saved[index], saved[index - 1])) << "instances " << index - 1 << " and " << index;
}
} // namespace
