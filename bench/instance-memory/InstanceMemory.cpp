// SPDX-License-Identifier: GPL-3.0-or-later
// The resident memory that instances of the built module take, as a host sees it: after the module is
// loaded, after each instance (prepared and played), after opening each instance's editor, after
// closing them all, and over many editor openings spread across the instances, which must leave the
// process no larger. Each figure is the process's resident set, so what an instance or an editor adds
// is the difference between two lines.
#include "TestEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;
constexpr int instanceCount = 8;
// About a second of audio, so that every reading and the display's history have been written.
constexpr int blocksPlayed = 100;
constexpr int editorCycles = 100;
// Long enough for a few of the editor's 30 Hz refreshes, so that its images and caches exist.
constexpr int editorOpenMilliseconds = 300;
constexpr int cycleOpenMilliseconds = 100;
constexpr int closedMilliseconds = 30;

long residentKilobytes()
{
    std::ifstream statm ("/proc/self/statm");
    long sizePages = 0, residentPages = 0;
    statm >> sizePages >> residentPages;
    return residentPages * sysconf (_SC_PAGESIZE) / 1024;
}

// What the program and the module hold on the heap: the resident set also counts pages the allocator
// keeps after they were freed, this only what is allocated now.
long heapKilobytes()
{
    const auto info = mallinfo2();
    return (long) ((info.uordblks + info.hblkhd) / 1024);
}

// One line per stage: the resident set and the heap in use, and what each grew by since the line
// before.
class Report
{
public:
    Report() { std::printf ("%-44s %9s %10s %9s %10s\n", "", "resident", "change", "heap", "change"); }

    void stage (const juce::String& what)
    {
        const auto resident = residentKilobytes(), heap = heapKilobytes();
        std::printf ("%-44s %6ld kB %+7ld kB %6ld kB %+7ld kB\n", what.toRawUTF8(), resident, resident - previousResident, heap,
                     heap - previousHeap);
        std::fflush (stdout);
        previousResident = resident;
        previousHeap = heap;
    }

private:
    long previousResident = residentKilobytes();
    long previousHeap = heapKilobytes();
};

// The least-squares slope of the values against their index.
double slopePerStep (const std::vector<long>& values)
{
    const auto count = (double) values.size();
    double sumX = 0.0, sumY = 0.0, sumXY = 0.0, sumXX = 0.0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto x = (double) i, y = (double) values[i];
        sumX += x;
        sumY += y;
        sumXY += x * y;
        sumXX += x * x;
    }
    const auto denominator = count * sumXX - sumX * sumX;
    return denominator > 0.0 ? (count * sumXY - sumX * sumY) / denominator : 0.0;
}

// The first and last of the figures taken after each opening, and how they grow per opening: over
// all of them, and over the second half, after whatever the first openings fill once.
void printGrowth (const char* what, const std::vector<long>& afterEach)
{
    const std::vector<long> secondHalf (afterEach.begin() + (long) afterEach.size() / 2, afterEach.end());
    std::printf ("  %-8s after the first opening %6ld kB, the last %6ld kB; %+.2f kB per opening, %+.2f kB in the second half\n",
                 what, afterEach.front(), afterEach.back(), slopePerStep (afterEach), slopePerStep (secondHalf));
}

juce::String bundlePath()
{
    return juce::SystemStats::getEnvironmentVariable ("ORVANE_VST3_BUNDLE", ORVANE_VST3_BUNDLE);
}

// Two different sines, left and right, for a second.
void play (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < blocksPlayed; ++block)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto phase = (double) (block * blockSize + i) / sampleRate;
            buffer.setSample (0, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * phase)));
            buffer.setSample (1, i, (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 660.0 * phase)));
        }
        instance.processBlock (buffer, midi);
    }
}

std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& instance, int milliseconds)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        TestEnvironment::pumpMessages (milliseconds);
    }
    return editor;
}

void closeEditor (std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    editor.reset();
    TestEnvironment::pumpMessages (closedMilliseconds);
}

int measure()
{
    Report report;
    report.stage ("JUCE initialised");

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundlePath());
    if (found.size() != 1)
    {
        std::fprintf (stderr, "no single plug-in in %s\n", bundlePath().toRawUTF8());
        return 1;
    }
    report.stage ("module scanned");

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < instanceCount; ++i)
    {
        juce::String error;
        instances.push_back (format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error));
        if (instances.back() == nullptr)
        {
            std::fprintf (stderr, "cannot create an instance: %s\n", error.toRawUTF8());
            return 1;
        }
        instances.back()->prepareToPlay (sampleRate, blockSize);
        play (*instances.back());
        report.stage ("instance " + juce::String (i + 1) + ", editor closed");
    }

    std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;
    for (int i = 0; i < instanceCount; ++i)
    {
        editors.push_back (openEditor (*instances[(size_t) i], editorOpenMilliseconds));
        if (editors.back() == nullptr)
        {
            std::fprintf (stderr, "instance %d made no editor\n", i + 1);
            return 1;
        }
        report.stage ("editor " + juce::String (i + 1) + " open");
    }
    for (auto& editor : editors)
        closeEditor (editor);
    report.stage ("every editor closed");

    std::vector<long> residentAfterEach, heapAfterEach;
    for (int cycle = 0; cycle < editorCycles; ++cycle)
    {
        auto editor = openEditor (*instances[(size_t) (cycle % instanceCount)], cycleOpenMilliseconds);
        closeEditor (editor);
        residentAfterEach.push_back (residentKilobytes());
        heapAfterEach.push_back (heapKilobytes());
    }
    report.stage (juce::String (editorCycles) + " editor openings, one at a time");
    printGrowth ("resident", residentAfterEach);
    printGrowth ("heap", heapAfterEach);

    instances.clear();
    report.stage ("every instance deleted");
    return 0;
}
} // namespace

int main()
{
    TestEnvironment::createWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI juce;
    return measure();
}
