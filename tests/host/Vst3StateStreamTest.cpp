// SPDX-License-Identifier: GPL-3.0-or-later
// The component's state through host streams that behave as the VST3 interfaces allow: reads that hand
// over fewer bytes than asked, writes that take fewer than offered, streams without a size, and broken
// counts; and states far larger than any the plug-in writes.
#include "LargeStates.h"
#include "ModuleUnderTest.h"
#include "StateFraming.h"
#include "Vst3Module.h"
#include "WrapperPrivateSection.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace Steinberg;

// A host's stream over bytes in memory. Each read hands over at most `largestRead` bytes and each write
// takes at most `largestWrite` (0: as many as asked; negative: none); `impossibleCount`, when set, makes
// one read report a count that no read can make instead of the bytes it copied, as a broken host stream
// might; with `leavesWriteCountUnset` a write answers without saying how much it took, as some hosts'
// streams do.
class HostStream final : public IBStream, public ISizeableStream
{
public:
    struct ImpossibleCount
    {
        size_t onRead; // counted from 0
        int32 (*reported) (int32 bytesAsked);
    };

    struct Behaviour
    {
        bool tellsSize = true;
        int32 largestRead = 0;
        int32 largestWrite = 0;
        std::optional<ImpossibleCount> impossibleCount;
        bool leavesWriteCountUnset = false;
    };

    explicit HostStream (Behaviour behaviourToUse, std::vector<char> bytes = {})
        : behaviour (behaviourToUse), data (std::move (bytes))
    {
    }

    virtual ~HostStream() = default;

    juce::MemoryBlock contents() const { return { data.data(), data.size() }; }
    size_t readsMade() const { return reads; }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IBStream::iid))
            *object = static_cast<IBStream*> (this);
        else if (behaviour.tellsSize && FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
            *object = static_cast<ISizeableStream*> (this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }

    // The stream lives on the test's stack; counting references never deletes it.
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto count = piece (std::min ((size_t) std::max (numBytes, 0), data.size() - position), behaviour.largestRead);
        std::memcpy (buffer, data.data() + position, count);
        position += count;
        const auto& impossible = behaviour.impossibleCount;
        const bool misreports = impossible.has_value() && impossible->onRead == reads;
        ++reads;
        if (numBytesRead != nullptr)
            *numBytesRead = misreports ? impossible->reported (numBytes) : (int32) count;
        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        const auto count = piece ((size_t) std::max (numBytes, 0), behaviour.largestWrite);
        const auto* bytes = static_cast<const char*> (buffer);
        data.resize (std::max (data.size(), position + count));
        std::copy (bytes, bytes + count, data.begin() + (std::ptrdiff_t) position);
        position += count;
        if (numBytesWritten != nullptr && ! behaviour.leavesWriteCountUnset)
            *numBytesWritten = (int32) count;
        return kResultOk;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? (int64) position : (int64) data.size();
        if (base + pos < 0 || base + pos > (int64) data.size())
            return kInvalidArgument;
        position = (size_t) (base + pos);
        if (result != nullptr)
            *result = (int64) position;
        return kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = (int64) position;
        return kResultTrue;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = (int64) data.size();
        return kResultOk;
    }

    tresult PLUGIN_API setStreamSize (int64 size) override
    {
        data.resize ((size_t) size);
        position = std::min (position, data.size());
        return kResultOk;
    }

private:
    static size_t piece (size_t count, int32 largest)
    {
        return largest < 0 ? 0 : largest > 0 ? std::min (count, (size_t) largest) : count;
    }

    Behaviour behaviour;
    std::vector<char> data;
    size_t position = 0;
    size_t reads = 0;
    std::atomic<uint32> references { 1 };
};

std::vector<char> bytesOf (const juce::MemoryBlock& block)
{
    const auto* begin = static_cast<const char*> (block.getData());
    return { begin, begin + block.getSize() };
}

class Vst3StateStream : public testing::Test
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<Vst3Module>(); }
    static void TearDownTestSuite() { module.reset(); }

    void TearDown() override
    {
        for (auto& component : components)
            component->terminate();
    }

    Vst::IComponent& newComponent()
    {
        auto* factory = module->getFactory();
        EXPECT_NE (factory, nullptr) << "no factory from " << ModuleUnderTest::binaryPath();
        for (int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                auto component = createInstance<Vst::IComponent> (*factory, info.cid);
                if (component != nullptr && component->initialize (nullptr) == kResultOk)
                    return *components.emplace_back (std::move (component));
            }
        }
        throw std::runtime_error ("the module made no audio component");
    }

    static juce::MemoryBlock wholeStateOf (Vst::IComponent& component)
    {
        HostStream stream ({});
        EXPECT_EQ (component.getState (&stream), kResultOk);
        return stream.contents();
    }

    // The plug-in's own state with four parameters changed (zoom, floor, attack and the display mode),
    // with the wrapper's private section after it holding the host's bypass switched on, as a project
    // holds it: each of its parts differs from a new instance's.
    juce::MemoryBlock changedState()
    {
        auto& donor = newComponent();
        const auto saved = wholeStateOf (donor);
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        EXPECT_NE (xml, nullptr);
        if (xml == nullptr)
            return {};
        const std::pair<const char*, const char*> changes[] = {
            { "zoom", "2.5" }, { "floor_db", "-100" }, { "attack_ms", "17" }, { "display_mode", "3" },
        };
        for (const auto& [id, value] : changes)
            if (auto* element = xml->getChildByAttribute ("id", id))
                element->setAttribute ("value", value);

        juce::MemoryBlock plugInState;
        juce::AudioProcessor::copyXmlToBinary (*xml, plugInState);
        const auto state = wrapper_private_section::withPrivateSection (
            plugInState, wrapper_private_section::privateSectionWithBypass (true));
        HostStream changed ({}, bytesOf (state));
        EXPECT_EQ (donor.setState (&changed), kResultTrue);
        EXPECT_EQ (wholeStateOf (donor), state) << "the changed values or the bypass did not apply";
        return state;
    }

    std::vector<IPtr<Vst::IComponent>> components;

private:
    static inline std::unique_ptr<Vst3Module> module;
};

// A state handed over or saved in pieces restores and saves exactly what it does whole, whether or not
// the stream tells its size.
TEST_F (Vst3StateStream, StatesReadAndWrittenInPiecesRoundTripExactly)
{
    const auto state = changedState();

    for (const bool tellsSize : { true, false })
        for (const int32 pieceSize : { 1, 7, 64 })
        {
            SCOPED_TRACE (testing::Message() << pieceSize << " bytes a piece, " << (tellsSize ? "sized" : "unsized"));
            auto& component = newComponent();
            HostStream pieces ({ tellsSize, pieceSize, 0, std::nullopt }, bytesOf (state));
            EXPECT_EQ (component.setState (&pieces), kResultTrue);
            EXPECT_EQ (wholeStateOf (component), state);

            HostStream written ({ tellsSize, 0, pieceSize, std::nullopt });
            EXPECT_EQ (component.getState (&written), kResultOk);
            EXPECT_EQ (written.contents(), state);
        }
}

// A count that no read can have made (negative, or more than asked) marks a broken stream, whichever
// read reports it: the state is refused, no parameter, bypass or other part of the state changes and no
// exception reaches the host. Read in pieces, so that a read after the broken one would find a tail of
// the state to load, and the wrapper's private section at its end.
TEST_F (Vst3StateStream, ImpossibleReadCountsOnAnyReadChangeNothing)
{
    constexpr int32 pieceSize = 64;
    const auto state = changedState();

    const struct { const char* what; int32 (*reported) (int32); } counts[] = {
        { "-1", [] (int32) { return int32 { -1 }; } },
        { "the lowest count", [] (int32) { return std::numeric_limits<int32>::min(); } },
        { "one more than asked", [] (int32 asked) { return asked + 1; } },
        { "the highest count", [] (int32) { return std::numeric_limits<int32>::max(); } },
    };

    for (const bool tellsSize : { true, false })
    {
        HostStream sound ({ tellsSize, pieceSize, 0, std::nullopt }, bytesOf (state));
        ASSERT_EQ (newComponent().setState (&sound), kResultTrue);
        const auto reads = sound.readsMade();
        ASSERT_GE (reads, 3u) << "too few reads for a first, a middle and a last";

        const struct { const char* what; size_t index; } brokenReads[] = {
            { "first", 0 }, { "middle", reads / 2 }, { "last", reads - 1 },
        };
        for (const auto& brokenRead : brokenReads)
            for (const auto& count : counts)
            {
                SCOPED_TRACE (testing::Message() << "count " << count.what << " on the " << brokenRead.what << " of "
                                                 << reads << " reads, " << (tellsSize ? "sized" : "unsized"));
                auto& component = newComponent();
                const auto before = wholeStateOf (component);
                ASSERT_NE (before, state);
                HostStream broken ({ tellsSize, pieceSize, 0, HostStream::ImpossibleCount { brokenRead.index, count.reported } },
                                   bytesOf (state));
                tresult result = kResultOk;
                EXPECT_NO_THROW (result = component.setState (&broken));
                EXPECT_EQ (result, kResultFalse);
                EXPECT_EQ (wholeStateOf (component), before);
            }
    }
}

// A stream that takes nothing must not leave the host believing the state stored.
TEST_F (Vst3StateStream, ASaveTheStreamTakesNoneOfFails)
{
    auto& component = newComponent();
    HostStream full ({ true, 0, -1, std::nullopt });
    EXPECT_EQ (component.getState (&full), kResultFalse);
    EXPECT_EQ (full.contents().getSize(), 0u);
}

// A stream that takes every byte without saying how many is saved to whole, as it always was.
TEST_F (Vst3StateStream, ASaveToAStreamThatLeavesItsCountUnsetIsWhole)
{
    const auto state = changedState();
    auto& component = newComponent();
    HostStream changed ({}, bytesOf (state));
    ASSERT_EQ (component.setState (&changed), kResultTrue);

    HostStream silent ({ true, 0, 0, std::nullopt, true });
    EXPECT_EQ (component.getState (&silent), kResultOk);
    EXPECT_EQ (silent.contents(), state);
}

// Far larger than any state the plug-in writes: refused whole, the state as it was.
TEST_F (Vst3StateStream, MegabyteStatesAreRefused)
{
    const auto state = changedState();
    auto& component = newComponent();
    HostStream changed ({}, bytesOf (state));
    ASSERT_EQ (component.setState (&changed), kResultTrue);

    const struct { const char* what; std::string text; } cases[] = {
        { "100,000 attributes on the root", large_states::rootWithAttributes (100000) },
        { "100,000 children of the root", large_states::rootWithChildren (100000) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto blob = state_framing::framed (c.text);
        ASSERT_GT (blob.getSize(), 1000000u);
        HostStream large ({}, bytesOf (blob));
        component.setState (&large);
        EXPECT_EQ (wholeStateOf (component), state);
    }
}
} // namespace
