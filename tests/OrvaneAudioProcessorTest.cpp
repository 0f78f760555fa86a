// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/OrvaneAudioProcessor.h"
#include "processor/ParameterReading.h"
#include "EngineTestSupport.h"
#include "StateTestSupport.h"
#include "TestAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace state_test;
using Set = juce::AudioChannelSet;

// Drives the audio processor as a host would: parameters are set, state is saved to a blob and
// loaded into another instance, and audio blocks are processed in place. The tables below hold the
// expected ranges and defaults, and the fuzz test reuses the float limits for whatever a damaged
// blob leaves behind. Most state tests share one path: a donor saves, its bytes are kept or
// altered, a second processor loads them, and the result is compared with the donor's values, its
// own earlier values or the defaults.
struct FloatRow
{
    // The id is the key for both the parameter lookup and the saved XML, so a changed id would
    // stop older states from finding their parameter. The name is display text and takes no part
    // in either.
    const char* id;
    const char* name;
    // All five are in the parameter's own unit, not normalised. A skew of 0.5 gives low values
    // more of the control's travel: the normalised position 0.5 maps to 0.5 squared, a quarter of
    // the span, so Window stands near 0.5 + 29.5 * 0.25 = 7.9 there.
    float start, end, interval, skew, defaultValue;
};

// These eight rows, the four switches below and the display mode make up the 13 parameters that
// the order and state tests count. A new float parameter needs a row here, or neither its range
// nor its value after a fuzzed load is compared with a stated limit.
const FloatRow floatParameters[] = {
    { "window_sec", "Window", 0.5f, 30.0f, 0.01f, 0.5f, 2.0f },
    { "zoom", "Zoom", 0.1f, 4.0f, 0.001f, 0.5f, 1.0f },
    { "floor_db", "Floor", -120.0f, -20.0f, 20.0f, 1.0f, -60.0f },
    { "ceil_db", "Ceiling", 0.0f, 12.0f, 3.0f, 1.0f, 6.0f },
    { "headroom_db", "Headroom", -24.0f, 0.0f, 0.1f, 1.0f, -18.0f },
    { "attack_ms", "Attack", 1.0f, 500.0f, 1.0f, 0.5f, 300.0f },
    { "release_ms", "Release", 50.0f, 1000.0f, 1.0f, 0.5f, 300.0f },
    { "hold_time_sec", "Peak Hold Time", 0.5f, 5.0f, 0.01f, 0.5f, 2.0f },
};

// Switches have no range to state, so a row carries just the lookup key, the shown name and the
// default.
struct BoolRow
{
    const char* id;
    const char* name;
    bool defaultValue;
};

// Stereo Link is the one switch that starts off. A test that wants to see a switch change must
// therefore set this one on and the other three off.
const BoolRow boolParameters[] = {
    { "show_grid", "Grid", true },
    { "show_fill", "Fill", true },
    { "show_peak_hold", "Peak Hold", true },
    { "stereo_link", "Stereo Link", false },
};
} // namespace

// Hosts may address a parameter by its position as well as by its id, so both the order and the
// ids are pinned here. Inserting a parameter in the middle shifts the later ones and fails this
// test.
TEST (OrvaneAudioProcessorParameters, AreListedInHostOrderWithVersionHintOne)
{
    OrvaneAudioProcessor processor;
    const char* expectedOrder[] = { "display_mode", "window_sec", "zoom", "floor_db", "ceil_db",
                                    "headroom_db", "show_grid", "show_fill", "show_peak_hold", "stereo_link",
                                    "attack_ms", "release_ms", "hold_time_sec" };

    const auto& parameters = processor.getParameters();
    // The count is asserted before the loop because the loop runs over the processor's own list
    // and indexes expectedOrder with it. With a fourteenth parameter, going on would read past the
    // end of that array.
    ASSERT_EQ (parameters.size(), 13);

    for (int i = 0; i < parameters.size(); ++i)
    {
        // getParameters hands out base class pointers, which carry neither the id nor the version
        // hint, hence the cast. A parameter of a type without an id gives null and ends the test
        // before it is dereferenced.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), expectedOrder[i]);
        EXPECT_EQ (withId->getVersionHint(), 1) << expectedOrder[i];
        EXPECT_TRUE (withId->isAutomatable());
        EXPECT_FALSE (withId->isMetaParameter());
        EXPECT_EQ (withId->getLabel(), "");
    }
}

// Looks each row up by id and compares the range field by field, then checks the default twice: as
// the value a new processor holds and as the one it reports to the host.
TEST (OrvaneAudioProcessorParameters, FloatRangesNamesAndDefaults)
{
    OrvaneAudioProcessor processor;

    for (const auto& row : floatParameters)
    {
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.apvts.getParameter (row.id));
        ASSERT_NE (p, nullptr);
        // The argument is the longest name the caller accepts. 100 is well above the length of the
        // names in the table, so they come back uncut.
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_FLOAT_EQ (p->range.start, row.start);
        EXPECT_FLOAT_EQ (p->range.end, row.end);
        EXPECT_FLOAT_EQ (p->range.interval, row.interval);
        EXPECT_FLOAT_EQ (p->range.skew, row.skew);
        EXPECT_FALSE (p->range.symmetricSkew);
        EXPECT_FLOAT_EQ (p->get(), row.defaultValue);
        // The reported default is normalised, so it goes through the range before it is compared.
        // The cast to the base class is needed because AudioParameterFloat keeps its own override
        // of getDefaultValue private, while the base declares it public.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), row.defaultValue);
    }
}

TEST (OrvaneAudioProcessorParameters, ChoiceAndSwitchesDefaults)
{
    OrvaneAudioProcessor processor;

    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("display_mode"));
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->getName (100), "Display Mode");
    // The order of the choices is part of the saved format, because the state holds the index and
    // not the text. Swapping two entries would make stored states open in another view.
    EXPECT_EQ (mode->choices, juce::StringArray ({ "WAVE", "RMS", "PEAK", "LISSA" }));
    EXPECT_EQ (mode->getIndex(), 1);

    for (const auto& row : boolParameters)
    {
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::AudioParameterBool*> (processor.apvts.getParameter (row.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->get(), row.defaultValue);
    }
}

// Each requested value is clamped to the range and then rounded to the nearest step, counted from
// the start of the range and not from zero.
TEST (OrvaneAudioProcessorParameters, ValuesSnapToTheirInterval)
{
    struct Case
    {
        const char* id;
        float requested, stored;
    };
    // Floor at -75 is (-75 + 120) / 20 = 2.25 steps above its start, which rounds to 2 and gives
    // -80, while -65 is 2.75 steps and gives -60. A request of -125 lies below the range and
    // clamps to -120. Headroom at -14.14 is 98.6 steps of 0.1 above -24, so it lands on step 99,
    // which is -14.1.
    const Case cases[] = {
        { "floor_db", -75.0f, -80.0f }, { "floor_db", -65.0f, -60.0f }, { "floor_db", -125.0f, -120.0f },
        { "ceil_db", 7.0f, 6.0f },      { "ceil_db", 11.0f, 12.0f },    { "headroom_db", -14.14f, -14.1f },
        { "attack_ms", 10.4f, 10.0f },  { "window_sec", 2.004f, 2.0f }, { "zoom", 0.5004f, 0.5f },
    };

    for (const auto& c : cases)
    {
        // A new processor for each case keeps the rows independent: floor_db appears three times,
        // and a request that had no effect would otherwise be judged against the value the row
        // before it left.
        OrvaneAudioProcessor processor;
        engine_test::setParameter (processor, c.id, c.requested);
        // The tolerance absorbs float rounding from the trip through the normalised value. It is a
        // tenth of the smallest step in the table, zoom's 0.001, so a value on the wrong step
        // still fails.
        EXPECT_NEAR (valueOf (processor, c.id), c.stored, 1.0e-4f) << c.id << " <- " << c.requested;
    }
}

TEST (OrvaneAudioProcessorParameters, DisplayModeNormalisedValuesMapToIndicesInOrder)
{
    OrvaneAudioProcessor processor;
    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("display_mode"));
    ASSERT_NE (mode, nullptr);

    // Four choices span three steps, so the index is the normalised value times 3, rounded: 2/3
    // gives 2. A fifth choice would change the divisor to 4, and with it the view that automation
    // recorded by a host selects.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 1.0f / 3.0f, 1 }, { 2.0f / 3.0f, 2 }, { 1.0f, 3 } };
    for (const auto& [normalised, index] : cases)
    {
        mode->setValueNotifyingHost (normalised);
        EXPECT_EQ (mode->getIndex(), index);
        EXPECT_EQ (mode->getCurrentChoiceName(), mode->choices[index]);
    }
}

TEST (OrvaneAudioProcessor, AnswersHostQueries)
{
    OrvaneAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "ORVANE");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // The processor has a single unnamed program. Selecting index 3 and renaming program 0 must
    // both be ignored, which the next three checks show, and asking for the name of program 7 must
    // give an empty string and not fail.
    processor.setCurrentProgram (3);
    processor.changeProgramName (0, "renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getProgramName (7), "");

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

// The rule has two parts: input and output must be the same layout, and that layout must be mono
// or stereo. The rows break one part at a time, LCR to LCR being equal but too wide and mono to
// stereo being allowed widths that differ.
TEST (OrvaneAudioProcessor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    OrvaneAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }

    // Here the bus is absent from the layout instead of disabled. JUCE compares the number of
    // buses with the processor's own one in and one out, so such a layout is refused before the
    // channel sets matter.
    juce::AudioProcessor::BusesLayout withoutInputBus;
    withoutInputBus.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (withoutInputBus));

    juce::AudioProcessor::BusesLayout withoutOutputBus;
    withoutOutputBus.inputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (withoutOutputBus));
}

// Each of the 13 values differs from its default, so a parameter missing from the saved state, or
// one the loader skips, shows up as a mismatch in the restored processor.
TEST (OrvaneAudioProcessorState, RoundTripRestoresAllThirteenValues)
{
    OrvaneAudioProcessor source;
    const std::pair<const char*, float> changed[] = {
        { "display_mode", 3.0f }, { "window_sec", 12.34f }, { "zoom", 0.257f },     { "floor_db", -100.0f },
        { "ceil_db", 9.0f },      { "headroom_db", -9.7f }, { "show_grid", 0.0f },  { "show_fill", 0.0f },
        { "show_peak_hold", 0.0f }, { "stereo_link", 1.0f }, { "attack_ms", 17.0f }, { "release_ms", 880.0f },
        { "hold_time_sec", 4.21f },
    };
    for (const auto& [id, value] : changed)
        engine_test::setParameter (source, id, value);

    OrvaneAudioProcessor restored;
    const auto blob = stateOf (source);
    restored.setStateInformation (blob.getData(), (int) blob.getSize());

    // The expectation is what the source reads back, not the number requested, so that snapping in
    // the source does not count as a loss. The two literal checks after the loop guard against
    // both sides being wrong in the same way.
    for (const auto& [id, value] : changed)
        EXPECT_FLOAT_EQ (valueOf (restored, id), valueOf (source, id)) << id;
    EXPECT_FLOAT_EQ (valueOf (restored, "window_sec"), 12.34f);
    EXPECT_FLOAT_EQ (valueOf (restored, "display_mode"), 3.0f);
}

// Pins the byte layout that hosts store in their projects: a four byte magic number, a four byte
// text length, the UTF-8 XML and a closing zero byte. A change to any of these would make existing
// projects unreadable.
TEST (OrvaneAudioProcessorState, BlobIsBinaryXmlOfTheParameterTree)
{
    OrvaneAudioProcessor processor;
    const auto blob = stateOf (processor);
    const auto* bytes = static_cast<const unsigned char*> (blob.getData());

    // The size must be checked before the header is read. Eight header bytes and the closing zero
    // make nine, so more than nine means there is at least one byte of text.
    ASSERT_GT (blob.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), state_framing::xmlMagicNumber);

    // Both header fields are little endian whatever the machine. The length counts the text
    // without the closing zero: for 500 bytes of XML the blob is 8 + 500 + 1 = 509 bytes.
    const auto xmlLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (blob.getSize(), 8 + xmlLength + 1);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) bytes + 8, (int) xmlLength));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getNumChildElements(), 13);
    for (auto* child : xml->getChildIterator())
        EXPECT_EQ (child->getTagName(), "PARAM");

    // The tree holds each parameter's value as a float, which JUCE may keep unsnapped.
    const auto savedValue = [&xml] (const char* id) {
        const auto* element = xml->getChildByAttribute ("id", id);
        EXPECT_NE (element, nullptr) << id;
        // An ASSERT cannot be used in a lambda that returns a value, so a missing element is
        // reported by the EXPECT and then answered with NaN. NaN equals nothing, so the caller's
        // comparison fails too and no null pointer is followed.
        return element == nullptr ? std::numeric_limits<float>::quiet_NaN() : (float) element->getDoubleAttribute ("value");
    };
    EXPECT_FLOAT_EQ (savedValue ("display_mode"), 1.0f);
    EXPECT_FLOAT_EQ (savedValue ("floor_db"), -60.0f);
}

// A refused blob must leave the whole state as it was. The donor holds a floor of -20 and the
// receiver one of -100, so a blob that was applied despite its damage would move the value.
TEST (OrvaneAudioProcessorState, BadBlobsChangeNothing)
{
    OrvaneAudioProcessor donor;
    engine_test::setParameter (donor, "floor_db", -20.0f);
    const auto good = stateOf (donor);
    // The XML is recovered from a real save so that the cases with another root tag differ from a
    // loadable blob in the tag alone. The replacement changes the opening and the closing tag
    // together, so the text stays well formed, and the PARAM children do not contain the searched
    // word.
    const auto goodText = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize())
                              ->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    // The fixed seed makes these 512 bytes the same in every run, so a failure can be repeated.
    juce::Random random (1234);
    juce::MemoryBlock randomBytes (512);
    random.fillBitsRandomly (randomBytes.getData(), randomBytes.getSize());

    juce::MemoryBlock truncatedHalf (good.getData(), good.getSize() / 2);
    // Eight bytes are the magic number and the length with no text behind them, so the length
    // field promises bytes that the blob does not hold.
    juce::MemoryBlock headerOnly (good.getData(), 8);

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    const Case cases[] = {
        { "empty", {} },
        { "random bytes", randomBytes },
        { "header only", headerOnly },
        { "truncated XML", truncatedHalf },
        { "other root tag", framed (goodText.replace ("PARAMETERS", "SETTINGS").toStdString()) },
        { "other root tag, lower case", framed (goodText.replace ("PARAMETERS", "settings").toStdString()) },
        { "other root tag, mixed case", framed (goodText.replace ("PARAMETERS", "ParaMeterz").toStdString()) },
        { "plain XML without the binary header", juce::MemoryBlock (goodText.toRawUTF8(), goodText.getNumBytesAsUTF8()) },
    };

    for (const auto& c : cases)
    {
        OrvaneAudioProcessor processor;
        engine_test::setParameter (processor, "floor_db", -100.0f);
        const auto before = stateOf (processor);

        processor.setStateInformation (c.blob.getData(), (int) c.blob.getSize());

        // Comparing complete saved states covers the parameters that are not checked by name. The
        // floor check after it would still catch a case where the value changed but the saved tree
        // did not follow.
        EXPECT_EQ (stateOf (processor), before) << c.what;
        EXPECT_FLOAT_EQ (valueOf (processor, "floor_db"), -100.0f) << c.what;
    }
}

TEST (OrvaneAudioProcessorState, RootTagIsComparedWithoutRegardToCase)
{
    OrvaneAudioProcessor donor;
    engine_test::setParameter (donor, "ceil_db", 12.0f);
    const auto text = juce::AudioProcessor::getXmlFromBinary (stateOf (donor).getData(), (int) stateOf (donor).getSize())
                          ->toString (juce::XmlElement::TextFormat().singleLine());

    // Both spellings must load, while the test above refuses words that are really different, such
    // as ParaMeterz. Between them they allow a difference of case and nothing looser.
    for (const char* tag : { "parameters", "Parameters" })
    {
        OrvaneAudioProcessor processor;
        const auto blob = framed (text.replace ("PARAMETERS", tag).toStdString());
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (valueOf (processor, "ceil_db"), 12.0f) << tag;
    }
}

namespace
{
// getDefaultValue is normalised, so it is mapped through the parameter's range to be comparable
// with valueOf. Taking it from the processor means that the tests using it need no second table of
// defaults.
float defaultOf (OrvaneAudioProcessor& processor, const char* id)
{
    auto& p = parameter (processor, id);
    return p.convertFrom0to1 (p.getDefaultValue());
}
} // namespace

// Memory may run out while a host saves or loads a state; here each operator new of a save or a load
// fails in turn (what JUCE and expat take with malloc never fails here). The host must see no
// exception; a load that fails leaves every parameter at its value before or at the loaded one, and a
// save that fails leaves no state rather than part of one. JUCE's tree and XML code is not written for
// exceptions and leaks what it built before the failure, so this suite stays out of the leak-checked
// state tests.
TEST (OrvaneAudioProcessorOutOfMemory, SavingOrLoadingThrowsNothingToTheHost)
{
    // The values are collected in the processor's parameter order, so the same index means the
    // same parameter in before, after and loaded. They stay normalised, as the comparisons need
    // equality and not units.
    const auto normalisedValues = [] (OrvaneAudioProcessor& processor) {
        std::vector<float> values;
        for (auto* p : processor.getParameters())
            values.push_back (p->getValue());
        return values;
    };

    OrvaneAudioProcessor donor;
    setAll (donor, savedValues);
    const auto saved = stateOf (donor);
    const auto loaded = normalisedValues (donor);

    int allocations = 0;
    // Each round makes a later allocation fail, until a round ends without reaching the chosen
    // one. If an exception escapes, the assignment is skipped and reached stays true, so the
    // failure is recorded and the search goes on.
    for (bool reached = true; reached; ++allocations)
    {
        SCOPED_TRACE ("allocation " + std::to_string (allocations) + " of a load fails");
        // A new processor per round is needed because a failed load may leave a mix of old and
        // loaded values. Reusing it would blur what counts as the value before the next load.
        OrvaneAudioProcessor processor;
        setAll (processor, currentValues);
        const auto before = normalisedValues (processor);

        EXPECT_NO_THROW (reached = TestAllocator::failingAllocation (allocations, [&] {
                             processor.setStateInformation (saved.getData(), (int) saved.getSize());
                         }));
        const auto after = normalisedValues (processor);
        // Each parameter is judged by itself, so some may hold the old value and others the loaded
        // one, but none may hold a third. The comparison is exact because both allowed values were
        // read in the same way.
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_TRUE (after[i] == before[i] || after[i] == loaded[i]) << "parameter " << i << " is " << after[i];
        // In the last round nothing failed, so the load must be complete. This stops a loader that
        // simply does nothing from passing the weaker check above.
        if (! reached)
        {
            EXPECT_EQ (after, loaded);
        }
    }
    // Shows that the failures were really injected. If the allocator hook stopped counting, the
    // first round would end unreached, the loop would leave allocations at 1, and everything above
    // would pass without testing anything.
    EXPECT_GT (allocations, 10);

    allocations = 0;
    for (bool reached = true; reached; ++allocations)
    {
        SCOPED_TRACE ("allocation " + std::to_string (allocations) + " of a save fails");
        // The block starts empty in each round, so anything found in it afterwards was put there
        // by this save and not by an earlier one.
        juce::MemoryBlock written;
        EXPECT_NO_THROW (reached = TestAllocator::failingAllocation (allocations, [&] { donor.getStateInformation (written); }));
        EXPECT_TRUE (written.isEmpty() || written == saved);
        if (! reached)
        {
            EXPECT_EQ (written, saved);
        }
    }
    EXPECT_GT (allocations, 10);
}

// A host may set any parameter to NaN. A switch then reads as off, a choice as the index JUCE rounds it
// to, any other parameter as its default, and a saved state must reload as that.
TEST (OrvaneAudioProcessorState, ParametersAHostSetToNaNReloadAsTheyRead)
{
    const char* const switches[] = { "show_grid", "show_fill", "show_peak_hold", "stereo_link" };
    const char* const others[] = { "zoom", "attack_ms", "floor_db" };

    OrvaneAudioProcessor processor;
    setAll (processor, savedValues);
    // The switches are turned on first, so that reading as off afterwards comes from the NaN and
    // not from a value they already had.
    for (const auto* id : switches)
        parameter (processor, id).setValueNotifyingHost (1.0f);
    for (const auto* id : { switches[0], switches[1], switches[2], switches[3], others[0], others[1], others[2], "display_mode" })
        parameter (processor, id).setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());

    OrvaneAudioProcessor restored;
    const auto saved = stateOf (processor);
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    for (const auto* id : switches)
    {
        // Passing true as the last argument keeps the check meaningful, since a result that merely
        // echoed it would fail. The original and the restored processor must agree, so that saving
        // does not change what the user sees.
        EXPECT_FALSE (ParameterReading::readBool (processor.apvts, id, true)) << id;
        EXPECT_FALSE (ParameterReading::readBool (restored.apvts, id, true)) << id;
        // The restored value must be a plain zero and no longer NaN, which compares unequal to
        // everything and would fail here.
        EXPECT_EQ (parameter (restored, id).getValue(), 0.0f) << id;
    }
    for (const auto* id : others)
        EXPECT_FLOAT_EQ (valueOf (restored, id), defaultOf (restored, id)) << id;
    // These three were not set to NaN, so they must come through untouched: cleaning up one value
    // may not reset its neighbours.
    for (const auto* id : { "window_sec", "ceil_db", "release_ms" })
        EXPECT_FLOAT_EQ (valueOf (restored, id), valueOf (processor, id)) << id;
    EXPECT_EQ (ParameterReading::readChoice (restored.apvts, "display_mode", -1),
               ParameterReading::readChoice (processor.apvts, "display_mode", -1));
    EXPECT_EQ (saved.toString().indexOfIgnoreCase ("nan"), -1);
}

namespace
{
// Returns a valid saved state as an XML tree that the caller owns and may alter before framing it
// again. Each call saves from a new donor, so edits made for one case do not reach the next.
std::unique_ptr<juce::XmlElement> savedXml()
{
    OrvaneAudioProcessor donor;
    setAll (donor, savedValues);
    const auto blob = stateOf (donor);
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}
} // namespace

// A value that is not finite costs its own parameter alone. That one goes to its default, not to
// the value it had before the load, and the rest of the blob still applies.
TEST (OrvaneAudioProcessorState, NonFiniteValuesInABlobLeaveTheirParametersAtTheirDefaults)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> storedTexts;
    };
    const Case cases[] = {
        { "nan attack", { { "attack_ms", "nan" } } },
        { "-nan hold time", { { "hold_time_sec", "-nan" } } },
        { "inf window", { { "window_sec", "inf" } } },
        { "-inf headroom", { { "headroom_db", "-inf" } } },
        { "nan choice and switch", { { "display_mode", "nan" }, { "stereo_link", "nan" } } },
        { "a mix", { { "release_ms", "nan" }, { "zoom", "inf" }, { "floor_db", "-nan" }, { "ceil_db", "1e39" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto xml = savedXml();
        for (const auto& [id, text] : c.storedTexts)
            xml->getChildByAttribute ("id", id)->setAttribute ("value", text);

        OrvaneAudioProcessor processor;
        setAll (processor, currentValues);
        const auto blob = framed (xml->toString().toStdString());
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        for (const auto& [id, saved] : savedValues)
        {
            // The id is copied by an init capture because C++17 does not let a lambda capture a
            // structured binding directly. Wrapping the stored id in a String compares the text,
            // where two character pointers would compare addresses.
            const bool spoilt = std::any_of (c.storedTexts.begin(), c.storedTexts.end(),
                                             [id = id] (const auto& stored) { return juce::String (stored.first) == id; });
            EXPECT_FLOAT_EQ (valueOf (processor, id), spoilt ? defaultOf (processor, id) : saved) << id;
        }
    }
}

// An exponent of more digits than an int holds reads as the number it means: beyond any double, so
// infinity (dropped, the default applies) or zero.
TEST (OrvaneAudioProcessorState, ExponentsOfManyDigitsReadAsInfinityOrZero)
{
    struct Case
    {
        const char* id;
        const char* text;
        bool readsAsDefault;
        float value;
    };
    // 4294967296 is 2 to the power 32, so an exponent kept in 32 bits would wrap to 0 and attack
    // would read as 3, a value inside its range and easy to miss. The zero padded rows show the
    // opposite: many digits do not make a large exponent, and -1e00000000002 is -100. Where
    // readsAsDefault is true, the last number is not used.
    const Case cases[] = {
        { "headroom_db", "-9.7e399809265137", true, 0.0f },
        { "attack_ms", "3e+0000000000004294967296", true, 0.0f },
        { "release_ms", "1E99999999999999999999", true, 0.0f },
        { "ceil_db", "5e-123456789012", false, 0.0f },
        { "zoom", "2.5e-0000000000000000000000", false, 2.5f },
        { "floor_db", "-1e00000000002", false, -100.0f },
    };

    // The six cases name different parameters, so one blob carries them all and a single load
    // answers every row. A second case for the same id would overwrite the first.
    auto xml = savedXml();
    for (const auto& c : cases)
        xml->getChildByAttribute ("id", c.id)->setAttribute ("value", c.text);

    OrvaneAudioProcessor processor;
    setAll (processor, currentValues);
    const auto blob = framed (xml->toString().toStdString());
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (valueOf (processor, c.id), c.readsAsDefault ? defaultOf (processor, c.id) : c.value) << c.text;
}

// A host hands back whatever bytes it stored, so the state loader is the plug-in's one parser of
// outside input. Blobs made from a valid one by byte flips, truncations, splices, wrong length
// fields and XML with odd values; a fixed seed, so that a failure reproduces.
namespace
{
// Picks evenly between four kinds of text: a fixed list of awkward spellings, a number from -1000
// up to 1000, a very long run of characters, and a whole integer from the full 32 bit range.
juce::String oddValue (juce::Random& random)
{
    const char* const texts[] = { "nan", "-nan", "NaN", "inf", "-inf", "1e39", "-1e39", "1e-45", "", " ", "abc",
                                  "0x7f", "3,5", "--1", "1e", ".", "+", "9223372036854775808" };
    switch (random.nextInt (4))
    {
        case 0: return texts[random.nextInt ((int) std::size (texts))];
        case 1: return juce::String (random.nextDouble() * 2000.0 - 1000.0);
        // Up to 5000 nines form a number far beyond any double once there are more than about 308
        // of them, while repeated "1." soon has too many decimal points to be a number at all.
        case 2: return juce::String::repeatedString (random.nextBool() ? "9" : "1.", 1 + random.nextInt (5000));
        default: return juce::String (random.nextInt());
    }
}

juce::String oddId (juce::Random& random)
{
    const char* const ids[] = { "display_mode", "window_sec", "zoom", "floor_db", "ceil_db", "headroom_db", "show_grid",
                                "show_fill", "show_peak_hold", "stereo_link", "attack_ms", "release_ms", "hold_time_sec",
                                "", "unknown", "ZOOM", "zoom " };
    // One id in twenty is 4000 characters long. The others come from the list, where 13 of the 17
    // entries are real, so that many elements reach an actual parameter, and near misses such as
    // "zoom " test that ids are matched exactly.
    return random.nextInt (20) == 0 ? juce::String::repeatedString ("x", 4000) : juce::String (ids[random.nextInt ((int) std::size (ids))]);
}

juce::String oddElement (juce::Random& random, int depth)
{
    // PARAM is listed three times to give it half of the draws. Without that weight, most elements
    // would carry a tag other than the one a save writes.
    const char* const tags[] = { "PARAM", "PARAM", "PARAM", "param", "PARAMETERS", "OTHER" };
    const juce::String tag = tags[random.nextInt ((int) std::size (tags))];
    auto element = "<" + tag;

    // The loop adds up to three extra attributes, and an id and a value always follow. Since the
    // extras have those same two names, any extra makes the element repeat an attribute.
    for (int attribute = random.nextInt (4); --attribute >= 0;)
        element << (random.nextInt (5) == 0 ? " value" : " id") << "=\"" << (random.nextBool() ? oddId (random) : oddValue (random))
                << "\"";
    element << " id=\"" << oddId (random) << "\" value=\"" << oddValue (random) << "\"";

    // An element nests another in one of four draws, and the depth limit ends the recursion:
    // starting from 0, the deepest element has depth 3, so there are at most four levels.
    if (depth < 3 && random.nextInt (4) == 0)
        return element + ">" + oddElement (random, depth + 1) + "</" + tag + ">";

    return element + "/>";
}

juce::MemoryBlock oddXmlBlob (juce::Random& random)
{
    juce::String text ("<PARAMETERS>");
    // Anything from 0 to 39 children, so an empty but well-formed root is among the blobs. The
    // frame around the text is valid here, which carries the odd content past the header checks.
    for (int child = random.nextInt (40); --child >= 0;)
        text << oddElement (random, 0);
    text << "</PARAMETERS>";
    return framed (text.toStdString());
}

// Returns one damaged blob and leaves the valid one untouched, as the byte edits are made on a
// copy. All choices come from the shared generator, so adding or moving a draw changes every later
// round for the same seed.
juce::MemoryBlock mangled (juce::Random& random, const juce::MemoryBlock& valid)
{
    auto blob = valid;
    auto* bytes = static_cast<juce::uint8*> (blob.getData());
    const int size = (int) blob.getSize();

    switch (random.nextInt (5))
    {
        case 0:
            // Flips one to eight single bits anywhere, header included. Two flips may hit the same
            // bit and cancel out, so the blob can come back unchanged, which the caller has to
            // accept.
            for (int flip = 1 + random.nextInt (8); --flip >= 0;)
                bytes[random.nextInt (size)] ^= (juce::uint8) (1 << random.nextInt (8));
            return blob;
        case 1:
            // The new length runs from 0 to size - 1, so at least the last byte is lost and the
            // result may be empty.
            return { valid.getData(), (size_t) random.nextInt (size) };
        case 2:
        {
            // The front of one blob joined to the back of another, or of itself at another place.
            const auto other = random.nextBool() ? valid : oddXmlBlob (random);
            juce::MemoryBlock spliced (valid.getData(), (size_t) random.nextInt (size));
            // The starting point is below the size, so at least one byte of the second blob is
            // appended. The front may be empty, which leaves just a tail without its header.
            const int from = random.nextInt ((int) other.getSize());
            spliced.append (static_cast<const char*> (other.getData()) + from, other.getSize() - (size_t) from);
            return spliced;
        }
        case 3:
        {
            // The lengths include the largest unsigned and signed values, the sign bit alone, and
            // the whole blob size, which is 9 more than the text. size - 9 is the correct length,
            // so some of these blobs are still valid and load normally.
            const juce::uint32 lengths[] = { 0xffffffffu, 0x7fffffffu, 0x80000000u, (juce::uint32) size,
                                             (juce::uint32) size - 9u, (juce::uint32) random.nextInt() };
            const auto length = lengths[random.nextInt ((int) std::size (lengths))];
            // Writes the length into bytes 4 to 7 with the lowest byte first, as the header format
            // requires. A length of 0x0200 becomes 00 02 00 00.
            for (int i = 0; i < 4; ++i)
                bytes[4 + i] = (juce::uint8) (length >> (8 * i));
            return blob;
        }
        default:
            return oddXmlBlob (random);
    }
}

// Checks the state twice, because the value a host sees and the value the typed parameter returns
// are read by different routes. The comparisons are written so that NaN makes them false and is
// reported.
void expectEveryParameterFiniteAndInRange (OrvaneAudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        // A cast to a reference throws if the parameter is not a ranged one, so a parameter of
        // another kind ends the test instead of being passed over.
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);
        const float normalised = ranged.getValue();
        const float value = ranged.convertFrom0to1 (normalised);
        const auto& range = ranged.getNormalisableRange();
        EXPECT_TRUE (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f)
            << ranged.paramID << " holds " << normalised;
        EXPECT_TRUE (value >= range.start && value <= range.end) << ranged.paramID << " is " << value;
    }

    for (const auto& row : floatParameters)
    {
        // The limits come from the table and not from the parameter's own range, so a range that
        // was itself wrong would not hide a bad value.
        const float value = dynamic_cast<juce::AudioParameterFloat&> (parameter (processor, row.id)).get();
        EXPECT_TRUE (value >= row.start && value <= row.end) << row.id << " reads " << value;
    }

    const int mode = dynamic_cast<juce::AudioParameterChoice&> (parameter (processor, "display_mode")).getIndex();
    EXPECT_TRUE (mode >= 0 && mode <= 3) << mode;
}
} // namespace

TEST (OrvaneAudioProcessorStateFuzz, MangledBlobsLeaveEveryParameterInRangeAndAValidBlobStillRestores)
{
    constexpr int rounds = 2500;
    constexpr int roundsBetweenRestores = 250;

    OrvaneAudioProcessor donor;
    setAll (donor, savedValues);
    const auto valid = stateOf (donor);

    juce::Random random (0x0a11fe5);
    // One processor takes all the blobs in turn, so damage that does not show at once can still
    // surface in a later round or at the next restore.
    OrvaneAudioProcessor processor;

    for (int round = 1; round <= rounds; ++round)
    {
        const auto blob = mangled (random, valid);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        SCOPED_TRACE ("round " + std::to_string (round));
        expectEveryParameterFiniteAndInRange (processor);
        // Stops at the first bad round. The processor is carried over, so later rounds would
        // mostly repeat the same failure and bury the round number that matters.
        if (testing::Test::HasFailure())
            return;

        // Runs ten times, at rounds 250, 500 and so on up to 2500. Saving again must give the
        // valid blob byte for byte, so nothing from the mangled blobs, such as an unknown element,
        // may remain in the tree.
        if (round % roundsBetweenRestores == 0)
        {
            processor.setStateInformation (valid.getData(), (int) valid.getSize());
            EXPECT_EQ (stateOf (processor), valid);
            for (const auto& [id, value] : savedValues)
                EXPECT_FLOAT_EQ (valueOf (processor, id), valueOf (donor, id)) << id;
        }
    }
}

// A repeated attribute is not XML, so a blob whose element carries its value more than once is
// refused whole, however the copies mix finite and non-finite numbers: no copy applies, nor any other
// value of the blob, and every parameter keeps what it held. The text goes to the loader as it is.
TEST (OrvaneAudioProcessorState, ABlobThatRepeatsAValueIsIgnoredWhateverItsCopies)
{
    // The position of the finite copy varies: last for attack, first for release, absent from the
    // other three. A loader that took the first or the last copy would apply a number in one of
    // these cases.
    const struct
    {
        const char* id;
        std::vector<const char*> copies;
    } cases[] = {
        { "zoom", { "inf", "inf" } },
        { "window_sec", { "-inf", "nan", "inf" } },
        { "headroom_db", { "-inf", "-inf", "-inf" } },
        { "attack_ms", { "inf", "nan", "25" } },
        { "release_ms", { "400", "inf" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // The XML is written by hand because an XmlElement cannot hold the same attribute twice:
        // setting it again replaces the first value.
        juce::String text ("<PARAMETERS>");
        for (const auto& [id, saved] : savedValues)
        {
            text << "<PARAM id=\"" << id << "\"";
            // The else belongs to this if, since the loop in between contains no if of its own.
            // The named parameter gets all its copies, and every other one gets its saved value
            // once, so that a partial load would be noticed.
            if (juce::String (id) == c.id)
                for (const char* copy : c.copies)
                    text << " value=\"" << copy << "\"";
            else
                text << " value=\"" << saved << "\"";
            text << "/>";
        }
        text << "</PARAMETERS>";

        OrvaneAudioProcessor processor;
        setAll (processor, currentValues);
        const auto blob = framed (text.toStdString());
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        for (const auto& [id, current] : currentValues)
            EXPECT_FLOAT_EQ (valueOf (processor, id), current) << id;
    }
}

TEST (OrvaneAudioProcessor, PassesAudioThroughAndSilencesOutputsBeyondTheInputs)
{
    // Our own layouts always match; a host that forces a wider output still gets silence there.
    struct ForcedMonoToStereo : OrvaneAudioProcessor
    {
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    } processor;
    // The override above is what lets this layout be taken, as the processor itself refuses mono
    // to stereo. The two asserts confirm it, because with equal channel counts there would be no
    // extra output to silence.
    processor.setPlayConfigDetails (1, 2, 48000.0, 64);
    ASSERT_EQ (processor.getTotalNumInputChannels(), 1);
    ASSERT_EQ (processor.getTotalNumOutputChannels(), 2);
    processor.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample (0, i, std::sin ((float) i * 0.3f) * 0.7f);
        // The second channel starts at 0.25 as a stand for leftover data in a host's buffer. Were
        // it zero already, the test could not tell silence that was written from silence that was
        // there.
        buffer.setSample (1, i, 0.25f);
    }
    juce::AudioBuffer<float> input;
    // processBlock works in place, so the input has to be copied first or there would be nothing
    // to compare the output with.
    input.makeCopyOf (buffer);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), input.getSample (0, i));
        EXPECT_EQ (buffer.getSample (1, i), 0.0f);
    }
}

// Every view, linked or not, at the rates and block sizes hosts run: nothing the meters do may
// reach the audio, whatever the rate the decays are computed for.
TEST (OrvaneAudioProcessor, PassesStereoAudioThroughBitForBitInEveryViewRateAndBlockSize)
{
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
        for (const int numSamples : { 1, 33, 1024 })
            for (const int mode : { engine_test::wave, engine_test::rms, engine_test::peak, engine_test::lissa })
                for (const float link : { 0.0f, 1.0f })
                {
                    // Each of the 72 combinations gets a new processor, so no meter state or
                    // setting carries over. The three blocks within one share it, which lets state
                    // built up in one block meet the next.
                    OrvaneAudioProcessor processor;
                    processor.prepareToPlay (rate, numSamples);
                    engine_test::setParameter (processor, "display_mode", (float) mode);
                    engine_test::setParameter (processor, "stereo_link", link);

                    juce::AudioBuffer<float> input (2, numSamples);
                    juce::MidiBuffer midi;
                    for (int block = 0; block < 3; ++block)
                    {
                        // Louder than full scale on the left, so that the clip latch runs too.
                        for (int i = 0; i < numSamples; ++i)
                        {
                            // The sample index runs on across blocks, so the signal has no jump at
                            // a block border. The left channel first exceeds full scale at sample
                            // 20, where 1.2 * sin(1.0) is about 1.01.
                            const float t = (float) (block * numSamples + i);
                            input.setSample (0, i, 1.2f * std::sin (t * 0.05f));
                            input.setSample (1, i, -0.3f + 1.0e-3f * t);
                        }
                        juce::AudioBuffer<float> buffer;
                        buffer.makeCopyOf (input);
                        processor.processBlock (buffer, midi);

                        for (int channel = 0; channel < 2; ++channel)
                            ASSERT_EQ (std::memcmp (buffer.getReadPointer (channel), input.getReadPointer (channel),
                                                    sizeof (float) * (size_t) numSamples),
                                       0)
                                << rate << " Hz, " << numSamples << " samples, mode " << mode << ", link " << link
                                << ", block " << block << ", channel " << channel;
                    }
                }
}

TEST (OrvaneAudioProcessor, CreatesItsEditorAtTheFixedSize)
{
    OrvaneAudioProcessor processor;
    // createEditor hands ownership to the caller. The pointer is declared after the processor and
    // so is destroyed first, which matters because an editor refers to its processor until it is
    // gone.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 480);
    EXPECT_FALSE (editor->isResizable());
}

// Reading before prepareToPlay must be harmless, since an editor can ask for history before audio
// starts. The vectors come back empty, not filled with zeros, and loudness already holds its
// starting value of -70 dB.
TEST (OrvaneAudioProcessorLifecycle, BeforePreparingTheHistoryIsEmptyAndLoudnessReadsItsStart)
{
    OrvaneAudioProcessor processor;
    std::vector<float> left, right;
    processor.copyHistory (16, left, right);
    EXPECT_TRUE (left.empty());
    EXPECT_TRUE (right.empty());
    EXPECT_EQ (processor.loudnessDb.load(), -70.0f);
}

TEST (OrvaneAudioProcessorLifecycle, PrepareClearsHistoryReadingsAndLatches)
{
    OrvaneAudioProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    engine_test::processConstant (processor, 1.5f, -1.5f, 10);
    // Confirms that the loud blocks really set both latches and moved the clock. Without this, the
    // checks after the second prepare could pass on values that had not changed.
    ASSERT_TRUE (processor.clipLeft.load() && processor.clipRight.load());
    ASSERT_GT (processor.elapsedSeconds.load(), 0.0);

    processor.prepareToPlay (48000.0, 480);

    std::vector<float> left, right;
    // Asks for one sample more than the history holds and must get exactly its capacity. After
    // preparing, the history counts as full of silence, unlike before the first prepare, when it
    // is empty.
    processor.copyHistory (OrvaneAudioProcessor::historyCapacity + 1, left, right);
    ASSERT_EQ (left.size(), (size_t) OrvaneAudioProcessor::historyCapacity);
    EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_TRUE (std::all_of (right.begin(), right.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_FALSE (processor.clipLeft.load());
    EXPECT_FALSE (processor.clipRight.load());
    EXPECT_EQ (processor.peakMaxLeft.load(), 0.0f);
    EXPECT_EQ (processor.peakMaxRight.load(), 0.0f);
    EXPECT_EQ (processor.peakHoldLeft.load(), 0.0f);
    EXPECT_EQ (processor.peakHoldRight.load(), 0.0f);
    EXPECT_EQ (processor.elapsedSeconds.load(), 0.0);
    EXPECT_EQ (processor.loudnessDb.load(), -70.0f);
}

TEST (OrvaneAudioProcessorLifecycle, UnusableSampleRatesBecomeOneHertz)
{
    // Without a play head the elapsed time is the sample count over the meter rate, so 480 samples
    // read as 480 seconds when that rate is 1 Hz.
    for (const double rate : { 0.0, -44100.0, 0.5, std::numeric_limits<double>::quiet_NaN() })
    {
        OrvaneAudioProcessor processor;
        processor.prepareToPlay (rate, 480);
        engine_test::processConstant (processor, 0.1f, 0.1f);
        EXPECT_EQ (processor.elapsedSeconds.load(), 480.0) << rate;
        // A rate that slipped through unchanged could lead to a division by zero or NaN in the
        // loudness calculation, and this check would show it even if the elapsed time looked
        // right.
        EXPECT_TRUE (std::isfinite (processor.loudnessDb.load())) << rate;
    }
}
