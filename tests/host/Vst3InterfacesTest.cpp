// SPDX-License-Identifier: GPL-3.0-or-later
// What a VST3 host learns from the module through the SDK's own interfaces: the factory, its two
// classes, and the audio component's buses, arrangements, latency, units, state and audio.
#include "ModuleUnderTest.h"
#include "StateFraming.h"
#include "Vst3Module.h"
#include "WrapperPrivateSection.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The SDK's own headers, from the copy that JUCE's hosting code compiles and puts on the include path;
// they are not written for JUCE's warning flags.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <pluginterfaces/vst/vsttypes.h>
#include <public.sdk/source/common/memorystream.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Steinberg;

using ClassIdWords = std::array<uint32, 4>;

// Packs four characters into a word, the first in the highest byte: "abcd" gives 0x61626364. The
// array of five counts the terminating zero, so a literal of another length does not compile. The
// casts to uint8 keep a signed char above 0x7F from filling the upper bytes with ones.
constexpr uint32 fourCharCode (const char (&code)[5])
{
    return (uint32 (uint8 (code[0])) << 24) | (uint32 (uint8 (code[1])) << 16) | (uint32 (uint8 (code[2])) << 8)
         | uint32 (uint8 (code[3]));
}

// Hosts store class IDs in projects, so a change to one of these words would make saved projects
// lose the plug-in.
constexpr uint32 classIdPrefix = 0xABCDEF01;
constexpr uint32 manufacturerCode = fourCharCode ("Brsn");
constexpr uint32 pluginCode = fourCharCode ("Orvn");
constexpr ClassIdWords componentClassId { classIdPrefix, 0x9182FAEB, manufacturerCode, pluginCode };
constexpr ClassIdWords controllerClassId { classIdPrefix, 0x1234ABCD, manufacturerCode, pluginCode };

constexpr int32 manyInstances = 0x7FFFFFFF;
constexpr int32 unicodeFlagOnly = 16;
constexpr const char* vendor = "Brisendal";
constexpr const char* pluginName = "ORVANE";
constexpr const char* subCategories = "Fx|Analyzer";
constexpr const char* version = "1.1.1";

// The SDK keeps a TUID's words in the platform's own byte order (COM order on Windows only), so
// IDs are compared word by word, as FUID reads them back.
ClassIdWords wordsOf (const TUID id)
{
    const auto fuid = FUID::fromTUID (id);
    return { fuid.getLong1(), fuid.getLong2(), fuid.getLong3(), fuid.getLong4() };
}

juce::String fromUtf16 (const Vst::TChar* text)
{
    return juce::String { juce::CharPointer_UTF16 { reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text) } };
}

// Loads the module once per test suite, not once per test. The fixtures below derive from this
// one, so each suite loads it before its first test and unloads it after its last; whatever a test
// takes from the factory must be released by then.
class Vst3Factory : public testing::Test
{
protected:
    static void SetUpTestSuite() { module = std::make_unique<Vst3Module>(); }
    static void TearDownTestSuite() { module.reset(); }

    // A fatal failure here makes GoogleTest skip the test body, so the tests use the factory
    // without a null check. TearDown() runs all the same.
    void SetUp() override { ASSERT_NE (factory(), nullptr) << "no factory from " << ModuleUnderTest::binaryPath(); }

    static IPluginFactory* factory() { return module->getFactory(); }

    template <typename Interface>
    static IPtr<Interface> createInstance (const ClassIdWords& classId)
    {
        const FUID fuid { classId[0], classId[1], classId[2], classId[3] };
        // The leading :: picks the free function; without it the name would find this member
        // template.
        return ::createInstance<Interface> (*factory(), fuid.toTUID());
    }

private:
    static inline std::unique_ptr<Vst3Module> module;
};

TEST_F (Vst3Factory, ReportsVendorWithoutWebsiteOrMailAndOnlyTheUnicodeFlag)
{
    PFactoryInfo info;
    ASSERT_EQ (factory()->getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, vendor);
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    // Equality, not a bit test, so a further flag beside kUnicode fails too.
    EXPECT_EQ (info.flags, unicodeFlagOnly);
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
}

TEST_F (Vst3Factory, ExposesExactlyTheComponentAndTheController)
{
    EXPECT_EQ (factory()->countClasses(), 2);
}

// What the factory must report at one index. The order is part of the expectation: component at 0,
// controller at 1.
struct ExpectedClass
{
    int32 index;
    const char* category;
    ClassIdWords id;
};

class Vst3FactoryClass : public Vst3Factory, public testing::WithParamInterface<ExpectedClass>
{
};

TEST_P (Vst3FactoryClass, PlainInfoCarriesIdCardinalityCategoryAndName)
{
    const auto& expected = GetParam();
    PClassInfo info;
    ASSERT_EQ (factory()->getClassInfo (expected.index, &info), kResultOk);

    EXPECT_EQ (wordsOf (info.cid), expected.id);
    EXPECT_EQ (info.cardinality, manyInstances);
    EXPECT_STREQ (info.category, expected.category);
    EXPECT_STREQ (info.name, pluginName);
}

TEST_P (Vst3FactoryClass, ExtendedInfoAddsFlagsSubCategoriesVendorAndVersions)
{
    const auto& expected = GetParam();
    const auto factory2 = queryAs<IPluginFactory2> (*factory());
    ASSERT_NE (factory2, nullptr);
    PClassInfo2 info;
    ASSERT_EQ (factory2->getClassInfo2 (expected.index, &info), kResultOk);

    EXPECT_EQ (wordsOf (info.cid), expected.id);
    EXPECT_EQ (info.cardinality, manyInstances);
    EXPECT_STREQ (info.category, expected.category);
    EXPECT_STREQ (info.name, pluginName);
    EXPECT_EQ (info.classFlags, 0u);
    EXPECT_STREQ (info.subCategories, subCategories);
    EXPECT_STREQ (info.vendor, vendor);
    EXPECT_STREQ (info.version, version);
    // The module reports the SDK it was built with, which is the one bundled with JUCE.
    EXPECT_STREQ (info.sdkVersion, kVstVersionString);
    RecordProperty ("sdkVersion", info.sdkVersion);
}

TEST_P (Vst3FactoryClass, WideInfoMatchesTheExtendedInfo)
{
    const auto& expected = GetParam();
    const auto factory3 = queryAs<IPluginFactory3> (*factory());
    ASSERT_NE (factory3, nullptr);
    PClassInfoW info;
    ASSERT_EQ (factory3->getClassInfoUnicode (expected.index, &info), kResultOk);

    EXPECT_EQ (wordsOf (info.cid), expected.id);
    EXPECT_EQ (info.cardinality, manyInstances);
    EXPECT_STREQ (info.category, expected.category);
    // PClassInfoW holds name, vendor and both versions as UTF-16, while category and subcategories
    // stay char strings, hence the two kinds of comparison.
    EXPECT_EQ (fromUtf16 (info.name), pluginName);
    EXPECT_EQ (info.classFlags, 0u);
    EXPECT_STREQ (info.subCategories, subCategories);
    EXPECT_EQ (fromUtf16 (info.vendor), vendor);
    EXPECT_EQ (fromUtf16 (info.version), version);
    EXPECT_EQ (fromUtf16 (info.sdkVersion), kVstVersionString);
}

INSTANTIATE_TEST_SUITE_P (Classes,
                          Vst3FactoryClass,
                          testing::Values (ExpectedClass { 0, kVstAudioEffectClass, componentClassId },
                                           ExpectedClass { 1, kVstComponentControllerClass, controllerClassId }),
                          [] (const auto& test) { return test.param.index == 0 ? "Component" : "Controller"; });

// An initialised audio component, as a host holds it between loading and playing.
class Vst3Component : public Vst3Factory
{
protected:
    void SetUp() override
    {
        Vst3Factory::SetUp();
        component = createInstance<Vst::IComponent> (componentClassId);
        ASSERT_NE (component, nullptr);
        ASSERT_EQ (component->initialize (nullptr), kResultOk);

        processor = queryAs<Vst::IAudioProcessor> (*component);
        ASSERT_NE (processor, nullptr);
    }

    void TearDown() override
    {
        // The audio interface is a second reference to the same object and goes before
        // terminate(). The null check covers a SetUp() that failed before the component existed,
        // since TearDown() runs then too. The component's own reference goes with the fixture.
        processor = nullptr;

        if (component != nullptr)
            component->terminate();
    }

    // Passes each arrangement as an array of one element, the address of the parameter, to match
    // the single bus each way.
    tresult arrange (Vst::SpeakerArrangement input, Vst::SpeakerArrangement output)
    {
        return processor->setBusArrangements (&input, 1, &output, 1);
    }

    IPtr<Vst::IComponent> component;
    IPtr<Vst::IAudioProcessor> processor;
};

TEST_F (Vst3Component, NamesTheControllerClass)
{
    // A host reads this ID from the component and creates the matching controller through the
    // factory, so it has to equal the ID listed at index 1.
    TUID controller {};
    ASSERT_EQ (component->getControllerClassId (controller), kResultOk);
    EXPECT_EQ (wordsOf (controller), controllerClassId);
}

TEST_F (Vst3Component, HasOneAudioBusEachWayAndNoEventBuses)
{
    struct BusCount
    {
        Vst::MediaType type;
        Vst::BusDirection direction;
        int32 expected;
    };

    for (const auto& [type, direction, expected] : { BusCount { Vst::kAudio, Vst::kInput, 1 },
                                                     BusCount { Vst::kAudio, Vst::kOutput, 1 },
                                                     BusCount { Vst::kEvent, Vst::kInput, 0 },
                                                     BusCount { Vst::kEvent, Vst::kOutput, 0 } })
        EXPECT_EQ (component->getBusCount (type, direction), expected) << "type " << type << ", direction " << direction;
}

TEST_F (Vst3Component, AudioBusesAreStereoMainBusesNamedInputAndOutput)
{
    for (const auto& [direction, name] : { std::pair { Vst::kInput, "Input" }, std::pair { Vst::kOutput, "Output" } })
    {
        Vst::BusInfo info {};
        ASSERT_EQ (component->getBusInfo (Vst::kAudio, direction, 0, info), kResultOk);
        EXPECT_EQ (fromUtf16 (info.name), name);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_EQ (info.busType, Vst::kMain);
        // Masked, so that other flags may be set beside it. The flag only marks the bus as active
        // by default; the host still has to activate it, as the audio test does.
        EXPECT_EQ (info.flags & Vst::BusInfo::kDefaultActive, Vst::BusInfo::kDefaultActive) << name;
    }
}

TEST_F (Vst3Component, AcceptsOnlyMatchingMonoOrStereoArrangements)
{
    struct Arrangement
    {
        const char* name;
        Vst::SpeakerArrangement input, output;
        bool accepted;
    };

    using namespace Vst::SpeakerArr;
    // Any code but kResultTrue counts as a refusal. LCR and 5.1 match on both sides and are still
    // refused, so equal layouts are not enough; the mixed mono and stereo pairs show that allowed
    // layouts are not enough either.
    for (const auto& [name, input, output, accepted] : { Arrangement { "mono/mono", kMono, kMono, true },
                                                        Arrangement { "stereo/stereo", kStereo, kStereo, true },
                                                        Arrangement { "mono/stereo", kMono, kStereo, false },
                                                        Arrangement { "stereo/mono", kStereo, kMono, false },
                                                        Arrangement { "LCR", k30Cine, k30Cine, false },
                                                        Arrangement { "5.1", k51, k51, false } })
        EXPECT_EQ (arrange (input, output) == kResultTrue, accepted) << name;
}

// The largest block sizes the buffers the wrapper allocates; one no host plays is refused rather than
// allocated.
TEST_F (Vst3Component, RefusesProcessingSetupsWithUnplayableBlockSizes)
{
    struct Case
    {
        int32 largestBlock;
        bool accepted;
    };
    // The limit is 1 << 20, or 1048576 samples, which at four bytes a sample is 4 MiB per channel:
    // it passes and one more is refused. The last two cases follow refusals, so a refused setup
    // must not block a valid one after it.
    const Case cases[] = { { 512, true }, { 0, false }, { -1, false }, { 0x7fffffff, false },
                           { (1 << 20) + 1, false }, { 1 << 20, true }, { 1, true } };

    for (const auto& [largestBlock, accepted] : cases)
    {
        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, largestBlock, 48000.0 };
        EXPECT_EQ (processor->setupProcessing (setup) == kResultTrue, accepted) << largestBlock;
    }
}

TEST_F (Vst3Component, NeitherDelaysNorRingsOn)
{
    // No latency leaves the host nothing to compensate, and a tail of 0, the SDK's kNoTail, lets
    // it stop processing once the input is silent.
    EXPECT_EQ (processor->getLatencySamples(), 0u);
    EXPECT_EQ (processor->getTailSamples(), 0u);
}

// One unit, the root, which hosts list by its name, holding the one program list; the plug-in
// offers no presets, so its one program has no name.
TEST_F (Vst3Component, ReportsOneNamedUnitHoldingOneUnnamedProgram)
{
    const auto units = queryAs<Vst::IUnitInfo> (*component);
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getUnitCount(), 1);
    Vst::UnitInfo unit {};
    ASSERT_EQ (units->getUnitInfo (0, unit), kResultTrue);
    EXPECT_EQ (unit.id, Vst::kRootUnitId);
    EXPECT_FALSE (fromUtf16 (unit.name).isEmpty());

    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo programList {};
    ASSERT_EQ (units->getProgramListInfo (0, programList), kResultTrue);
    // Equal IDs alone would also pass if both were kNoProgramListId, which is -1, so the next
    // check asks for 0 or more.
    EXPECT_EQ (unit.programListId, programList.id);
    EXPECT_GE (programList.id, 0);
    EXPECT_FALSE (fromUtf16 (programList.name).isEmpty());
    EXPECT_EQ (programList.programCount, 1);

    Vst::String128 programName {};
    ASSERT_EQ (units->getProgramName (programList.id, 0, programName), kResultTrue);
    EXPECT_EQ (fromUtf16 (programName), "");
}

// The component's state starts with the processor's own blob; JUCE's wrapper appends a trailer
// of its own after it, so only the inner blob is checked here.
TEST_F (Vst3Component, StateStartsWithTheBinaryXmlBlobOfTheParameterTree)
{
    const auto stream = adopt (new MemoryStream());
    ASSERT_EQ (component->getState (stream), kResultOk);

    const auto* bytes = reinterpret_cast<const uint8*> (stream->getData());
    const auto size = static_cast<size_t> (stream->getSize());
    // The header is four magic bytes and a four-byte little-endian length, which counts neither
    // the header nor the terminating zero. A text of 100 bytes fills bytes 8 to 107 and its zero
    // stands at 108, so the blob must be longer than header and text together before that byte is
    // read.
    constexpr size_t headerSize = 8;
    ASSERT_GT (size, headerSize);
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);

    const auto xmlLength = static_cast<size_t> (juce::ByteOrder::littleEndianInt (bytes + 4));
    ASSERT_LT (headerSize + xmlLength, size);
    EXPECT_EQ (bytes[headerSize + xmlLength], 0);

    const juce::String xmlText { juce::CharPointer_UTF8 { reinterpret_cast<const char*> (bytes + headerSize) }, xmlLength };
    const auto xml = juce::parseXML (xmlText);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    EXPECT_EQ (xml->getNumChildElements(), 13);
}

namespace
{
using state_framing::framed;
using wrapper_private_section::privateSectionWithBypass;
using wrapper_private_section::withPrivateSection;

IPtr<MemoryStream> streamHolding (const juce::MemoryBlock& blob)
{
    const auto stream = adopt (new MemoryStream());
    stream->write (const_cast<void*> (blob.getData()), static_cast<int32> (blob.getSize()), nullptr);
    // Writing leaves the position at the end, where setState() would find nothing to read.
    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

juce::MemoryBlock stateOf (Vst::IComponent& component)
{
    const auto stream = adopt (new MemoryStream());
    // EXPECT, because ASSERT returns without a value and so works only in void functions.
    EXPECT_EQ (component.getState (stream), kResultOk);
    return { stream->getData(), static_cast<size_t> (stream->getSize()) };
}

// Ends a blob as the wrapper does, with a size and its marker, but puts nothing before them. Eight
// size bytes and 15 marker characters make 23 bytes, so no size above zero can fit.
juce::MemoryBlock sizeFieldAndMarker (std::initializer_list<uint8> sizeField)
{
    juce::MemoryOutputStream out;
    for (const auto byte : sizeField)
        out.writeByte (static_cast<char> (byte));
    out << "JUCEPrivateData";
    return out.getMemoryBlock();
}

// A private section as ValueTree writes a tree: its type, its properties, then its children.
juce::MemoryBlock privateTreeClaimingChildren (int children)
{
    // No child follows the count. The claim of 0x7fffffff children takes 5 bytes as a compressed
    // int and the whole tree 22, so a reader that reserved room by the count alone would ask for
    // far more than the blob could fill.
    juce::MemoryOutputStream out;
    out.writeString ("JUCEPrivateData");
    out.writeCompressedInt (0);
    out.writeCompressedInt (children);
    return out.getMemoryBlock();
}

// Each level is a tree of type T without properties and with one child. It takes 5 bytes: two for
// the name and its zero, one for the 0 and two for the 1, so 200000 levels fit in 1000000 bytes.
// The deepest level still claims a child that does not follow. A reader that calls itself per
// level would need a stack frame for each.
juce::MemoryBlock privateTreeNested (int depth)
{
    juce::MemoryOutputStream out;
    for (int level = 0; level < depth; ++level)
    {
        out.writeString ("T");
        out.writeCompressedInt (0);
        out.writeCompressedInt (1);
    }
    return out.getMemoryBlock();
}

// Goes by the length in the header, so bytes after the text, such as the wrapper's trailer, do not
// matter. The result is null without the magic bytes or where the text does not parse.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& state)
{
    return juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
}

double valueIn (const juce::MemoryBlock& state, const char* id)
{
    const auto xml = xmlOf (state);
    const auto* element = xml != nullptr ? xml->getChildByAttribute ("id", id) : nullptr;
    // NaN equals nothing, so a check on a missing parameter fails and cannot pass by chance.
    return element != nullptr ? element->getDoubleAttribute ("value") : std::numeric_limits<double>::quiet_NaN();
}

// Cuts a state down to header and text. The length is read from bytes 4 to 7, so the state needs
// at least 8 bytes. The terminating zero goes too, which getXmlFromBinary() does not need. The
// minimum keeps the copy inside the state where the length claims more.
juce::MemoryBlock pluginStateIn (const juce::MemoryBlock& state)
{
    const auto xmlBytes = 8 + juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (state.getData(), 4));
    return { state.getData(), std::min (static_cast<size_t> (xmlBytes), state.getSize()) };
}

// The plug-in's own blob (without the wrapper's trailer) with the text of one parameter's value replaced.
juce::MemoryBlock withValue (const juce::MemoryBlock& state, const char* id, const char* value)
{
    const auto xml = xmlOf (state);
    EXPECT_NE (xml, nullptr);
    if (xml == nullptr)
        return {};
    // An unknown ID leaves the XML as it was and reports nothing, so a caller has to check that
    // the value arrived, as the damaged-state test does.
    if (auto* element = xml->getChildByAttribute ("id", id))
        element->setAttribute ("value", value);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}
} // namespace

// Bytes a damaged project could hold, handed to the component as a host restores a project. Each once
// crashed the host or made it allocate without bound; each must change nothing.
TEST_F (Vst3Component, DamagedStatesNeitherCrashNorChangeTheState)
{
    // Values are changed first, so that a blob that put the parameters back to their defaults
    // would show as a change.
    const auto changed = withValue (withValue (stateOf (*component), "zoom", "2.5"), "floor_db", "-100");
    ASSERT_EQ (component->setState (streamHolding (changed)), kResultTrue);
    // The reference is what the component itself writes, trailer included, not the blob handed in.
    const auto before = stateOf (*component);
    ASSERT_DOUBLE_EQ (valueIn (before, "zoom"), 2.5) << "the changed state did not apply";

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    // In JUCE's base64 form the byte count stands before the dot: "-1." is a count of -1, which
    // becomes SIZE_MAX as a size_t, and "0." is an empty block.
    const Case cases[] = {
        { "a private section larger than the blob", sizeFieldAndMarker ({ 0x40, 0, 0, 0, 0, 0x01, 0, 0 }) },
        { "a private section size that wraps around", sizeFieldAndMarker ({ 0x58, 0xf0, 0xff, 0xff, 0xfe, 0xff, 0xff, 0xff }) },
        { "a private section that ends inside the zero marker", sizeFieldAndMarker ({ 0x01, 0, 0, 0, 0, 0, 0, 0 }) },
        { "a binary attribute asking for SIZE_MAX bytes",
          framed ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS base64:a=\"-1.\"/>") },
        { "a binary value beside a plain one",
          framed ("<PARAMETERS><PARAM id=\"zoom\" base64:value=\"0.\" value=\"2.5\"/></PARAMETERS>") },
        { "a value a DTD supplies",
          framed ("<!DOCTYPE PARAMETERS [<!ATTLIST PARAM value CDATA \"2.5\">]><PARAMETERS><PARAM id=\"zoom\"/></PARAMETERS>") },
        { "a private tree claiming 2^31 - 1 children", withPrivateSection ({}, privateTreeClaimingChildren (0x7fffffff)) },
        { "a private tree nested 200000 deep", withPrivateSection ({}, privateTreeNested (200000)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The result is left unchecked, since a refusal and a load without effect are equally
        // good. The cases share one component, each starting from the state the last one left.
        component->setState (streamHolding (c.blob));
        EXPECT_EQ (stateOf (*component), before);
    }
}

// The wrapper keeps the host's bypass in a private section after the plug-in's own state; a project
// saved bypassed must reload bypassed, and the plug-in's state beside it must load either way.
TEST_F (Vst3Component, StateRestoresTheBypassFlagBesideThePluginState)
{
    const auto pluginState = withValue (pluginStateIn (stateOf (*component)), "zoom", "2.5");

    // True comes first, so the second round also shows that a set flag is cleared again.
    for (const bool bypassed : { true, false })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "not bypassed");
        const auto saved = withPrivateSection (pluginState, privateSectionWithBypass (bypassed));
        ASSERT_EQ (component->setState (streamHolding (saved)), kResultTrue);
        // Compared byte for byte, so the plug-in must write the same XML text and the wrapper the
        // same private section as were loaded.
        EXPECT_EQ (stateOf (*component), saved);
    }
}

class Vst3ComponentAudio : public Vst3Component, public testing::WithParamInterface<int32>
{
};

// Separate input and output buffers, the output filled with a value the input never holds, so
// a module that leaves its output unwritten fails as surely as one that alters the audio.
TEST_P (Vst3ComponentAudio, OutputIsBitIdenticalToInput)
{
    constexpr int32 blockSize = 256;
    constexpr double sampleRate = 48000.0;
    constexpr float unwritten = 7.0f;
    const auto numChannels = GetParam();
    const auto arrangement = numChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;

    ASSERT_EQ (arrange (arrangement, arrangement), kResultTrue);
    // JUCE's wrapper writes no output for a bus the host has not activated.
    ASSERT_EQ (component->activateBus (Vst::kAudio, Vst::kInput, 0, true), kResultOk);
    ASSERT_EQ (component->activateBus (Vst::kAudio, Vst::kOutput, 0, true), kResultOk);
    // The SDK wants arrangements, buses and setup settled while the component is inactive, so
    // setActive() comes after them and setProcessing() last.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
    ASSERT_EQ (processor->setupProcessing (setup), kResultOk);
    ASSERT_EQ (component->setActive (true), kResultOk);
    processor->setProcessing (true);

    // The fixed seed gives the same samples on each run. nextFloat() lies from 0 up to but not
    // including 1, so the samples lie from -1 up to but not including 1 and never meet the 7.0
    // that marks unwritten output.
    juce::Random random { 42 };
    std::vector<std::vector<float>> input (static_cast<size_t> (numChannels), std::vector<float> (blockSize));
    std::vector<std::vector<float>> output (static_cast<size_t> (numChannels), std::vector<float> (blockSize, unwritten));
    for (auto& channel : input)
        for (auto& sample : channel)
            sample = random.nextFloat() * 2.0f - 1.0f;

    // The buses below keep the addresses of these arrays and of the sample buffers, so none of the
    // vectors may grow or go away before process() returns.
    std::vector<Vst::Sample32*> inputPointers, outputPointers;
    for (int32 channel = 0; channel < numChannels; ++channel)
    {
        inputPointers.push_back (input[size_t (channel)].data());
        outputPointers.push_back (output[size_t (channel)].data());
    }

    Vst::AudioBusBuffers inputBus;
    inputBus.numChannels = numChannels;
    inputBus.channelBuffers32 = inputPointers.data();
    Vst::AudioBusBuffers outputBus;
    outputBus.numChannels = numChannels;
    outputBus.channelBuffers32 = outputPointers.data();

    // The fields not set here keep the constructor's null pointers: the block has no parameter
    // changes, events or process context.
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = blockSize;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    // EXPECT, not ASSERT, so that processing and the component are still switched off after a
    // failure.
    EXPECT_EQ (processor->process (data), kResultOk);

    processor->setProcessing (false);
    component->setActive (false);

    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 are equal as numbers but
    // differ here. Each channel compares 256 * 4 = 1024 bytes.
    for (size_t channel = 0; channel < input.size(); ++channel)
        EXPECT_EQ (std::memcmp (output[channel].data(), input[channel].data(), blockSize * sizeof (float)), 0)
            << "channel " << channel;
}

// One run per accepted layout, the parameter being the channel count on both sides.
INSTANTIATE_TEST_SUITE_P (Layouts,
                          Vst3ComponentAudio,
                          testing::Values (1, 2),
                          [] (const auto& test) { return test.param == 1 ? "Mono" : "Stereo"; });
} // namespace
