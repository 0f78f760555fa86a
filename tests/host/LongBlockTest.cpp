// SPDX-License-Identifier: GPL-3.0-or-later
// A block longer than the largest the host's setup named: the interface forbids one, yet hosts have
// faults too, and for a pass-through plug-in a block refused or half written is a dropout in the mix.
#include "AuditedCalls.h"
#include "LoadedPlugin.h"
#include "ModuleUnderTest.h"
#include "TestEnvironment.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstprocesscontext.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;
using AuditedCalls::Kind;

constexpr double sampleRate = 48000.0;
constexpr int32 largestBlock = 512;
constexpr int warmUpCalls = 8;
// A value neither ramp holds, so that output the module never wrote shows.
constexpr float unwritten = 7.0f;

struct Ramp
{
    float start, step;
};

// Ramps of different slopes, so that a sample written at the wrong place or on the other channel shows
// as surely as one left unwritten.
constexpr Ramp leftRamp { -0.5f, 1.0f / 4096.0f }, rightRamp { 0.75f, -1.0f / 1024.0f };
constexpr Ramp silence { 0.0f, 0.0f };

// A stereo block of a ramp on each channel.
class RampBlock
{
public:
    explicit RampBlock (int32 numSamples, Ramp left = leftRamp, Ramp right = rightRamp)
        : input { ramp (numSamples, left), ramp (numSamples, right) },
          output (input.size(), std::vector<float> (static_cast<size_t> (numSamples), unwritten))
    {
        for (size_t channel = 0; channel < input.size(); ++channel)
        {
            inputChannels[channel] = input[channel].data();
            outputChannels[channel] = output[channel].data();
        }
        inputBus.numChannels = outputBus.numChannels = int32 (input.size());
        inputBus.channelBuffers32 = inputChannels;
        outputBus.channelBuffers32 = outputChannels;

        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
    }

    // The block starts at this sample of a playing transport.
    void playFrom (int64 position)
    {
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kContTimeValid;
        context.sampleRate = sampleRate;
        context.projectTimeSamples = context.continousTimeSamples = position;
        data.processContext = &context;
    }

    // The first sample whose output differs from its input, as "channel 1, sample 512"; empty if none.
    std::string firstDifference() const
    {
        for (size_t channel = 0; channel < input.size(); ++channel)
            for (size_t sample = 0; sample < input[channel].size(); ++sample)
                if (std::memcmp (&output[channel][sample], &input[channel][sample], sizeof (float)) != 0)
                    return "channel " + std::to_string (channel) + ", sample " + std::to_string (sample);
        return {};
    }

    Vst::ProcessData data;

private:
    static std::vector<float> ramp (int32 numSamples, Ramp shape)
    {
        std::vector<float> samples (static_cast<size_t> (numSamples));
        for (size_t index = 0; index < samples.size(); ++index)
            samples[index] = shape.start + float (index) * shape.step;
        return samples;
    }

    std::vector<std::vector<float>> input, output;
    float* inputChannels[2];
    float* outputChannels[2];
    Vst::AudioBusBuffers inputBus, outputBus;
    Vst::ProcessContext context {};
};

struct LongBlock
{
    int32 numSamples;
    int pieces; // blocks of the setup's largest size it takes
};

void PrintTo (const LongBlock& block, std::ostream* out)
{
    *out << block.numSamples << " samples, " << block.pieces << " pieces";
}

class LongBlocks : public LoadedPlugin, public testing::WithParamInterface<LongBlock>
{
};

// Each piece reaches the plug-in's processBlock, which meters it and appends it to the display history
// under the history lock, inside JUCE's callback lock: so a block metered whole takes as many locks as
// its pieces would as blocks of their own, and one passed on unmetered takes fewer.
TEST_P (LongBlocks, PassThroughBitForBitAndAreMeteredPieceByPiece)
{
    const auto [numSamples, pieces] = GetParam();
    ASSERT_NO_FATAL_FAILURE (startProcessing (2, largestBlock, sampleRate));
    RampBlock largest { largestBlock };
    for (int call = 0; call < warmUpCalls; ++call)
        ASSERT_EQ (processor->process (largest.data), kResultOk);

    RampBlock longBlock { numSamples };
    tresult result = kResultFalse;
    const auto largestCounts = AuditedCalls::during ([&] { processor->process (largest.data); });
    const auto longCounts = AuditedCalls::during ([&] { result = processor->process (longBlock.data); });
    stopProcessing();

    EXPECT_EQ (result, kResultOk);
    EXPECT_EQ (longBlock.firstDifference(), "");
    EXPECT_GE (largestCounts.of (Kind::lock), 2) << largestCounts.list();
    EXPECT_EQ (longCounts.of (Kind::lock), pieces * largestCounts.of (Kind::lock)) << longCounts.list();
}

INSTANTIATE_TEST_SUITE_P (Sizes,
                          LongBlocks,
                          testing::Values (LongBlock { largestBlock + 1, 2 }, LongBlock { 2 * largestBlock, 2 },
                                           LongBlock { 5 * largestBlock / 2, 3 }),
                          [] (const auto& test) { return std::to_string (test.param.numSamples) + "Samples"; });

// What the display server shows of a window, the plug-in's view embedded in it included.
class Screen
{
public:
    Screen() : display (XOpenDisplay (nullptr)) {}
    ~Screen()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    std::vector<char> pixelsOf (juce::Component& window) const
    {
        XSync (display, False);
        const auto handle = reinterpret_cast<::Window> (window.getPeer()->getNativeHandle());
        const auto width = static_cast<unsigned> (window.getWidth()), height = static_cast<unsigned> (window.getHeight());
        auto* const image = XGetImage (display, handle, 0, 0, width, height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};

        const auto size = static_cast<size_t> (image->bytes_per_line) * height;
        std::vector<char> pixels (image->data, image->data + size);
        XDestroyImage (image);
        return pixels;
    }

    // The window once it shows something other than `shown` and has had time to finish drawing, or as it
    // stands when it has shown the same for many times a repaint's period.
    std::vector<char> pixelsOnceChanged (juce::Component& window, const std::vector<char>& shown) const
    {
        constexpr int step = 20, longest = 2000, drawing = 200;
        for (int waited = 0; waited < longest && pixelsOf (window) == shown; waited += step)
            TestEnvironment::pumpMessages (step);
        TestEnvironment::pumpMessages (drawing);
        return pixelsOf (window);
    }

private:
    ::Display* const display;
};

// The bytes of two pictures of a window that differ by more than the shade of a level or two that the
// edge of a repainted region may be off what a whole repaint draws; the readout's text stands out from
// the panel by far more.
size_t visiblyDifferingBytes (const std::vector<char>& a, const std::vector<char>& b)
{
    constexpr int faintestVisibleChange = 16;
    if (a.size() != b.size())
        return std::max (a.size(), b.size());

    const auto level = [] (char byte) { return static_cast<int> (static_cast<unsigned char> (byte)); };
    size_t count = 0;
    for (size_t index = 0; index < a.size(); ++index)
        if (std::abs (level (a[index]) - level (b[index])) >= faintestVisibleChange)
            ++count;
    return count;
}

// A piece after the first plays the samples after those before it, on the transport as well: the
// plug-in's elapsed time follows the transport, so after the block it shows where the last piece
// starts, not where the block does. The editor's readout is the one place that time leaves the
// module; the blocks are silent, so that the readout is all that differs from one block to the next.
TEST (LongBlockOnATransport, LeavesTheElapsedTimeWhereItsLastPieceStarts)
{
    // Three pieces, the last two of the setup's largest blocks in.
    constexpr auto blockStart = static_cast<int64> (5 * sampleRate);
    RampBlock longBlock { 5 * largestBlock / 2, silence, silence };
    constexpr auto lastPieceStart = blockStart + 2 * largestBlock;

    const Screen screen;
    ASSERT_TRUE (screen.isOpen()) << "no X display";
    const auto instance = ModuleUnderTest::loadWithJuce (sampleRate, largestBlock);
    ASSERT_NE (instance, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);
    TestEnvironment::pumpMessages (200);

    auto* const component = ModuleUnderTest::componentOf (*instance);
    ASSERT_NE (component, nullptr);
    const auto processor = queryAs<Vst::IAudioProcessor> (*component);
    ASSERT_NE (processor, nullptr);
    ASSERT_NO_FATAL_FAILURE (startProcessing (*component, *processor, 2, largestBlock, sampleRate));

    RampBlock block { largestBlock, silence, silence };
    const auto shownAfter = [&] (RampBlock& played, int64 position, const std::vector<char>& before) {
        played.playFrom (position);
        EXPECT_EQ (processor->process (played.data), kResultOk);
        return screen.pixelsOnceChanged (*editor, before);
    };
    const auto opened = screen.pixelsOf (*editor);
    const auto atLastPiece = shownAfter (block, lastPieceStart, opened);
    const auto atBlockStart = shownAfter (block, blockStart, atLastPiece);
    const auto afterLongBlock = shownAfter (longBlock, blockStart, atBlockStart);

    processor->setProcessing (false);
    component->setActive (false);
    instance->editorBeingDeleted (editor.get());
    editor.reset();

    ASSERT_FALSE (opened.empty());
    EXPECT_NE (visiblyDifferingBytes (atBlockStart, atLastPiece), 0u) << "the editor shows no transport position";
    EXPECT_EQ (visiblyDifferingBytes (afterLongBlock, atLastPiece), 0u);
}
} // namespace
