// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/ParameterReading.h"

#include "processor/OrvaneAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// A parameter class a host-facing layout may derive from the one a reader asks for.
template <typename Base>
struct Derived final : Base
{
    using Base::Base;
};

juce::AudioProcessorValueTreeState::ParameterLayout readerLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "switch", 1 }, "Switch", true),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "level", 1 }, "Level",
                                                             juce::NormalisableRange<float> { 0.0f, 10.0f }, 4.0f),
                std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "choice", 1 }, "Choice",
                                                              juce::StringArray { "A", "B", "C" }, 2),
                std::make_unique<Derived<juce::AudioParameterBool>> (juce::ParameterID { "derived switch", 1 }, "Derived switch", true),
                std::make_unique<Derived<juce::AudioParameterFloat>> (juce::ParameterID { "derived level", 1 }, "Derived level",
                                                                      juce::NormalisableRange<float> { 0.0f, 10.0f }, 6.0f),
                std::make_unique<Derived<juce::AudioParameterChoice>> (juce::ParameterID { "derived choice", 1 }, "Derived choice",
                                                                       juce::StringArray { "A", "B", "C" }, 1));
    return layout;
}

void setNormalised (OrvaneAudioProcessor& processor, const char* id, float normalised)
{
    processor.apvts.getParameter (id)->setValueNotifyingHost (normalised);
}
} // namespace

// A bool reads as JUCE's own get() does, on from 0.5 up, so NaN reads off whatever the fallback.
TEST (ParameterReading, BoolsReadOnFromOneHalfAndNaNReadsOff)
{
    const struct { float stored; bool on; } cases[] = {
        { 1.0f, true }, { 0.5f, true }, { std::nextafter (0.5f, 0.0f), false }, { 0.0f, false }, { notANumber, false },
    };

    OrvaneAudioProcessor processor (readerLayout());
    for (const auto& c : cases)
    {
        setNormalised (processor, "switch", c.stored);
        for (const bool fallback : { false, true })
            EXPECT_EQ (ParameterReading::readBool (processor.apvts, "switch", fallback), c.on)
                << c.stored << ", fallback " << fallback;
    }
}

// A NaN float has no value to follow and reads as the fallback. JUCE snaps a NaN choice to an index
// when it is set: the plain NaN to the first; a NaN with payload bits to one far outside the choices,
// which JUCE's normalised value and text clamp into them. The reader clamps as they do, so that the
// plug-in shows the choice the host shows and a reloaded project restores.
TEST (ParameterReading, NaNFloatsReadTheFallbackAndNaNChoicesTheChoiceTheHostSees)
{
    OrvaneAudioProcessor processor (readerLayout());
    ASSERT_EQ (ParameterReading::readFloat (processor.apvts, "level", -1.0f), 4.0f);
    ASSERT_EQ (ParameterReading::readChoice (processor.apvts, "choice", -1), 2);

    setNormalised (processor, "level", notANumber);
    setNormalised (processor, "choice", notANumber);
    EXPECT_EQ (ParameterReading::readFloat (processor.apvts, "level", -1.0f), -1.0f);
    EXPECT_EQ (ParameterReading::readChoice (processor.apvts, "choice", -1), 0);

    auto& choice = dynamic_cast<juce::AudioParameterChoice&> (*processor.apvts.getParameter ("choice"));
    const juce::RangedAudioParameter& hostView = choice; // JUCE makes these members private in the class
    const struct { juce::uint32 bits; int hostIndex; } cases[] = {
        { 0x7fc00001u, 2 }, { 0x7fc00002u, 2 }, { 0x7fc00004u, 0 }, { 0xffc00007u, 0 }, { 0xffffffffu, 0 },
    };
    for (const auto& c : cases)
    {
        float payloadNaN;
        std::memcpy (&payloadNaN, &c.bits, sizeof payloadNaN);
        setNormalised (processor, "choice", 0.5f);
        setNormalised (processor, "choice", payloadNaN);
        const int hostIndex = juce::roundToInt (hostView.convertFrom0to1 (hostView.getValue()));

        SCOPED_TRACE (testing::Message() << std::hex << c.bits << ", snapped to index " << std::dec << choice.getIndex());
        ASSERT_FALSE (juce::isPositiveAndBelow (choice.getIndex(), 3));
        EXPECT_EQ (hostIndex, c.hostIndex);
        EXPECT_EQ (ParameterReading::readChoice (processor.apvts, "choice", -1), hostIndex);
        EXPECT_EQ (hostView.getText (hostView.getValue(), 0), choice.choices[hostIndex]);

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        OrvaneAudioProcessor reloaded (readerLayout());
        reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_EQ (ParameterReading::readChoice (reloaded.apvts, "choice", -1), hostIndex);
    }
}

TEST (ParameterReading, MissingParametersAndOnesOfAnotherClassReadTheFallback)
{
    OrvaneAudioProcessor processor (readerLayout());
    const auto& state = processor.apvts;

    for (const char* id : { "absent", "switch", "choice" })
        EXPECT_EQ (ParameterReading::readFloat (state, id, -1.0f), -1.0f) << id;
    for (const char* id : { "absent", "level", "choice" })
    {
        EXPECT_TRUE (ParameterReading::readBool (state, id, true)) << id;
        EXPECT_FALSE (ParameterReading::readBool (state, id, false)) << id;
    }
    for (const char* id : { "absent", "switch", "level" })
        EXPECT_EQ (ParameterReading::readChoice (state, id, -1), -1) << id;
}

TEST (ParameterReading, ParametersOfADerivedClassReadTheirValues)
{
    OrvaneAudioProcessor processor (readerLayout());
    const auto& state = processor.apvts;

    EXPECT_TRUE (ParameterReading::readBool (state, "derived switch", false));
    EXPECT_EQ (ParameterReading::readFloat (state, "derived level", -1.0f), 6.0f);
    EXPECT_EQ (ParameterReading::readChoice (state, "derived choice", -1), 1);
}
