// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a saved state, per byte, from the state the plug-in writes up to the largest the loader
// accepts, and for two megabyte states it refuses; beside a baseline measured in the same run: the same
// bytes decoded once as UTF-8 text, a pass that is linear in their size. Flat time per byte from ten
// kilobytes to the limit shows that loading is linear; the refused states show what a damaged project
// costs the host's thread.
#include "processor/OrvaneAudioProcessor.h"
#include "processor/StateXmlReader.h"
#include "tests/LargeStates.h"
#include "tests/StateFraming.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace
{
// The plug-in's own state text with `extraElements` elements after the parameters, each with an id and
// `attributesEach` more attributes.
std::string savedTextWith (int extraElements, int attributesEach)
{
    OrvaneAudioProcessor processor;
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (saved.getData(), 4));
    std::string text (static_cast<const char*> (saved.getData()) + 8, length);
    text.insert (text.rfind ("</PARAMETERS>"), large_states::children (extraElements, attributesEach));
    return text;
}

// Each extra element has as many attributes as an element may have.
constexpr int mostExtraAttributes = StateXmlReader::mostAttributesOnAnElement - 1;

// Argument: the extra elements; -1 and -2 stand for the refused megabyte states.
juce::MemoryBlock stateFor (int extraElements)
{
    if (extraElements == -1)
        return state_framing::framed (large_states::rootWithAttributes (100000));
    if (extraElements == -2)
        return state_framing::framed (large_states::rootWithChildren (100000));
    return state_framing::framed (savedTextWith (extraElements, mostExtraAttributes));
}

void reportPerByte (benchmark::State& state, const juce::MemoryBlock& blob)
{
    const auto bytes = (double) blob.getSize();
    state.counters["bytes"] = bytes;
    state.counters["time_per_byte"] =
        benchmark::Counter (bytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void loadState (benchmark::State& state)
{
    const auto blob = stateFor ((int) state.range (0));
    OrvaneAudioProcessor processor;
    for (auto _ : state)
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
    reportPerByte (state, blob);
}

void decodeAsUtf8 (benchmark::State& state)
{
    const auto blob = stateFor ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()), (int) blob.getSize()));
    reportPerByte (state, blob);
}

// Every element the limit leaves room for beside the root and its child for each parameter.
int mostExtraElements()
{
    const OrvaneAudioProcessor processor;
    return StateXmlReader::mostElements - 1 - processor.getParameters().size();
}

// The plug-in's own state, about ten kilobytes, a third of the limit, two thirds, the limit; then the
// two refused states.
void stateSizes (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName ("extra_elements");
    const int mostExtraElements = ::mostExtraElements();
    for (const int extra : { 0, 70, mostExtraElements / 3, 2 * mostExtraElements / 3, mostExtraElements, -1, -2 })
        benchmark->Arg (extra);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    // Registered once JUCE runs: the sizes are counted on a plug-in instance.
    benchmark::RegisterBenchmark ("decodeAsUtf8", decodeAsUtf8)->Apply (stateSizes);
    benchmark::RegisterBenchmark ("loadState", loadState)->Apply (stateSizes);
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
