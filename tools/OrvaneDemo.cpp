// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-demo: shows what ORVANE does without a DAW. It plays an audio file, or a built-in
// stereo test signal, through the real processor in host-sized blocks, refreshes the real editor
// thirty times per second of audio as its timer would, writes a picture of the whole window for
// each display mode and prints the final readings.

#include "editor/OrvaneAudioProcessorEditor.h"
#include "processor/OrvaneAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace
{
// The ranges and defaults below are also written out as text in the usage string and, for the
// ranges, in the messages of parseOptionValue. A changed number has to be changed there too, since
// nothing ties the texts to the constants.
constexpr double defaultSampleRate = 48000.0;
constexpr int defaultBlockSize = 512;
constexpr double defaultSeconds = 6.0;
constexpr double lowestSampleRate = 8000.0, highestSampleRate = 384000.0;
constexpr int smallestBlock = 16, largestBlock = 8192;
constexpr double shortestSignal = 0.5, longestSignal = 600.0;
constexpr double defaultWindow = 2.0, shortestWindow = 0.5, longestWindow = 30.0;
// Option mistakes exit with 2. The other code covers everything found later, including an output
// folder or picture that cannot be written.
constexpr int exitBadOption = 2, exitBadInput = 1;

const char* const usage =
    "usage: orvane-demo [FILE] [--sample-rate HZ] [--block-size N] [--seconds S] [--window S] [--out DIR]\n"
    "  FILE            a WAV, AIFF or FLAC file (default: the built-in stereo test signal)\n"
    "  --sample-rate   rate of the built-in signal, 8000 to 384000 (default 48000)\n"
    "  --block-size    samples per processed block, 16 to 8192 (default 512)\n"
    "  --seconds       length of the built-in signal, 0.5 to 600 (default 6)\n"
    "  --window        seconds of history the display shows, 0.5 to 30 (default 2)\n"
    "  --out           folder for the pictures (default orvane-demo)\n";

// The index of a name is the value runDemo gives to "display_mode", and the name goes into the
// picture's file name. Reordering the list would therefore label pictures with the wrong mode.
const char* const modeNames[] { "wave", "rms", "peak", "lissa" };

// The members' initial values are the defaults, so parsing writes only what the command line
// names. A repeated option keeps its last value.
struct Options
{
    juce::File input;
    bool hasInput = false;
    double sampleRate = defaultSampleRate;
    int blockSize = defaultBlockSize;
    double seconds = defaultSeconds;
    // Records that the option was present, not that its value differs from the default: "--seconds
    // 6" together with a file is refused as well.
    bool rateOrLengthGiven = false;
    double windowSeconds = defaultWindow;
    juce::File outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile ("orvane-demo");
};

// The error result of the helpers below, wrapped in std::optional, where an empty optional means
// success. The message has no program name or line end; main adds both.
struct Failure
{
    juce::String message;
    int exitCode;
};

//==============================================================================
// The built-in signal: one tone on both channels whose levels swell and fade out of step between
// about -30 and -4 dBFS, the right channel 60 degrees behind the left, and one 30 ms burst on the
// left at 1.2 times full scale that latches the clip indicator. The display keeps one sample per
// block, so WAVE and LISSA show the tone as the block rate samples it: at 48 kHz in blocks of 512
// (93.75 a second) a slow 6.25 Hz wave and a whorl of 15-sided loops.
namespace TestSignal
{
constexpr double frequency = 100.0;
constexpr double rightPhase = -juce::MathConstants<double>::pi / 3.0;
constexpr double swellPeriod = 3.0;
// The left level runs from -17 - 13 = -30 dB to -17 + 13 = -4 dB, the right from -32 to -6 dB. The
// last value is a fraction of the swell period, 0.1 * 3 s = 0.3 s, and is added to the phase: the
// left first peaks at 0.75 s, the right at 0.45 s.
constexpr double middleDb = -17.0, swingDb = 13.0, rightOffsetDb = -2.0, rightSwellLag = 0.1;
// The start scales with the signal's length but the burst does not: 6 s puts it at 4.2 to 4.23 s,
// three cycles of the tone. Even the shortest signal, 0.5 s, has room for it, from 0.35 to 0.38 s.
constexpr double burstStartFraction = 0.7, burstLength = 0.03, burstAmplitude = 1.2;

double levelDb (double t, double phase)
{
    // The phase is a fraction of a whole swell, not radians, because it is added before the
    // multiplication by two pi.
    return middleDb + swingDb * std::sin (juce::MathConstants<double>::twoPi * (t / swellPeriod + phase));
}

bool inBurst (double t, double duration)
{
    const double start = duration * burstStartFraction;
    return t >= start && t < start + burstLength;
}

float sample (int channel, double t, double duration)
{
    const double phase = juce::MathConstants<double>::twoPi * frequency * t;

    if (channel == 0)
    {
        // The burst replaces the swelling level instead of adding to it, so its height is the same
        // wherever in the swell it falls.
        const double amplitude = inBurst (t, duration) ? burstAmplitude : juce::Decibels::decibelsToGain (levelDb (t, 0.0));
        return (float) (amplitude * std::sin (phase));
    }

    // The offset is added while the level is still in decibels, which makes it a constant gain
    // ratio between the channels.
    const double amplitude = juce::Decibels::decibelsToGain (levelDb (t, rightSwellLag) + rightOffsetDb);
    return (float) (amplitude * std::sin (phase + rightPhase));
}
} // namespace TestSignal

// Where the audio comes from: the test signal or a file, read block by block.
class Source
{
public:
    virtual ~Source() = default;
    virtual double sampleRate() const = 0;
    virtual juce::int64 length() const = 0;
    virtual juce::String description() const = 0;
    // Fills the whole block, whose sample count says how much to read, from the absolute sample
    // index start. The caller keeps the range within length() and passes two channels.
    virtual void read (juce::AudioBuffer<float>& block, juce::int64 start) = 0;
};

// Holds no playback position: each sample follows from its absolute index alone. The signal is the
// same for every block size, and each display mode can begin again at sample 0.
class TestSignalSource final : public Source
{
public:
    TestSignalSource (double signalRate, double signalSeconds) : rate (signalRate), seconds (signalSeconds) {}

    double sampleRate() const override { return rate; }
    juce::int64 length() const override { return (juce::int64) std::llround (seconds * rate); }
    juce::String description() const override { return "built-in test signal, " + juce::String (seconds, 2) + " s"; }

    void read (juce::AudioBuffer<float>& block, juce::int64 start) override
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                block.setSample (channel, i, TestSignal::sample (channel, (double) (start + i) / rate, seconds));
    }

private:
    double rate, seconds;
};

class FileSource final : public Source
{
public:
    // Takes ownership of the reader, which must not be null, as the methods use it unchecked;
    // openSource makes sure of that.
    FileSource (std::unique_ptr<juce::AudioFormatReader> fileReader, juce::String fileName)
        : reader (std::move (fileReader)), name (std::move (fileName))
    {
    }

    double sampleRate() const override { return reader->sampleRate; }
    juce::int64 length() const override { return reader->lengthInSamples; }
    juce::String description() const override { return name; }

    // A mono file feeds both channels; a file with more than two channels gives its first two.
    void read (juce::AudioBuffer<float>& block, juce::int64 start) override
    {
        reader->read (&block, 0, block.getNumSamples(), start, true, true);

        if (reader->numChannels == 1)
            block.copyFrom (1, 0, block, 0, 0, block.getNumSamples());
    }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String name;
};

//==============================================================================
std::optional<double> parseNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);

    // The whole text must be a number, so "48k" is refused because parsing stops at the k. Empty
    // text needs its own test, since strtod would stop at its end and give 0. The last test turns
    // away "inf" and "nan", which strtod accepts.
    if (utf8.empty() || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

// Every option takes a value; --help is answered before options are parsed.
const juce::StringArray optionsTakingAValue { "--sample-rate", "--block-size", "--seconds", "--window", "--out" };

// Called with one of optionsTakingAValue.
std::optional<Failure> parseOptionValue (Options& options, const juce::String& option, const juce::String& value)
{
    // Parsed before the option is known, so for --out it is usually empty and goes unused. The
    // numeric branches test it for a value before they dereference it.
    const auto number = parseNumber (value);
    const auto badValue = [&] (const char* range) {
        return Failure { option + " needs " + range + ", not '" + value + "'", exitBadOption };
    };

    if (option == "--out")
    {
        // getChildFile resolves a relative path against the working directory and takes an
        // absolute path as it is.
        options.outputFolder = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        return std::nullopt;
    }

    if (option == "--sample-rate")
    {
        if (! number || *number < lowestSampleRate || *number > highestSampleRate)
            return badValue ("a rate from 8000 to 384000 Hz");
        // No return here: this branch and the one for --seconds run on to the line that sets
        // rateOrLengthGiven, while the other options return early to avoid it.
        options.sampleRate = *number;
    }
    else if (option == "--block-size")
    {
        // The comparison with floor refuses 512.5 but lets "512.0" through, and the range test
        // comes before the cast to int, so the cast cannot overflow.
        if (! number || *number != std::floor (*number) || *number < smallestBlock || *number > largestBlock)
            return badValue ("a whole number from 16 to 8192");
        options.blockSize = (int) *number;
        return std::nullopt;
    }
    else if (option == "--window")
    {
        if (! number || *number < shortestWindow || *number > longestWindow)
            return badValue ("a window from 0.5 to 30 seconds");
        options.windowSeconds = *number;
        return std::nullopt;
    }
    else
    {
        // The final branch stands for --seconds without naming it. A new entry in
        // optionsTakingAValue needs a branch of its own above, or its value would be taken as the
        // length.
        if (! number || *number < shortestSignal || *number > longestSignal)
            return badValue ("a length from 0.5 to 600 seconds");
        options.seconds = *number;
    }

    options.rateOrLengthGiven = true;
    return std::nullopt;
}

// Writes into options as it goes, so after a failure they may be half filled and should not be
// used.
std::optional<Failure> parseArguments (const juce::StringArray& arguments, Options& options)
{
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Only a double dash marks an option; an argument such as "-x" is taken as the name of the
        // audio file.
        if (! argument.startsWith ("--"))
        {
            if (options.hasInput)
                return Failure { "only one audio file can be given", exitBadOption };
            options.input = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
            options.hasInput = true;
            continue;
        }

        if (! optionsTakingAValue.contains (argument))
            return Failure { "unknown option '" + argument + "' (try --help)", exitBadOption };

        if (i + 1 >= arguments.size())
            return Failure { argument + " needs a value", exitBadOption };

        // The increment steps over the value, so the loop does not meet it again as an argument.
        // It relies on the check just above that a value follows.
        if (auto failure = parseOptionValue (options, argument, arguments[++i]))
            return failure;
    }

    // Checked after the loop so that the file and the options may come in either order.
    if (options.hasInput && options.rateOrLengthGiven)
        return Failure { "--sample-rate and --seconds shape the built-in signal; a file plays at its own rate and length",
                         exitBadOption };

    return std::nullopt;
}

// Returns null exactly when it sets failure, so the caller can test either one. The file is
// checked here in full, which lets FileSource and the playing loop do without checks.
std::unique_ptr<Source> openSource (const Options& options, std::optional<Failure>& failure)
{
    if (! options.hasInput)
        return std::make_unique<TestSignalSource> (options.sampleRate, options.seconds);

    const auto& file = options.input;
    const auto name = "'" + file.getFullPathName() + "'";

    if (! file.existsAsFile())
    {
        failure = Failure { "cannot open " + name + ": no such file", exitBadInput };
        return nullptr;
    }

    // The manager takes ownership of the formats registered with it. createReaderFor gives null
    // when none of them can read the file.
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // The null test has to come first, because the later conditions read through the pointer.
    if (reader == nullptr)
        failure = Failure { "cannot read " + name + ": not a WAV, AIFF or FLAC file", exitBadInput };
    else if (reader->lengthInSamples <= 0 || reader->numChannels == 0)
        failure = Failure { name + " holds no audio", exitBadInput };
    else if (reader->sampleRate < lowestSampleRate || reader->sampleRate > highestSampleRate)
        failure = Failure { name + " has an unsupported sample rate of " + juce::String (reader->sampleRate) + " Hz",
                            exitBadInput };

    if (failure)
        return nullptr;

    return std::make_unique<FileSource> (std::move (reader), file.getFileName());
}

//==============================================================================
struct Readings
{
    float lastPeakLeft = 0.0f, lastPeakRight = 0.0f;
    float highestPeakLeft = 0.0f, highestPeakRight = 0.0f;
};

// Takes the value in the parameter's own units and converts it to the 0 to 1 range that the host
// call expects. An id the processor does not have is passed over silently.
void setParameter (OrvaneAudioProcessor& processor, const char* id, double value)
{
    if (auto* parameter = processor.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
}

// Plays the whole source through the processor while a fresh editor is refreshed thirty times
// per second of audio, as its timer would be on screen; returns the window as last drawn.
juce::Image playThroughEditor (OrvaneAudioProcessor& processor, Source& source, int blockSize, Readings& readings)
{
    const double rate = source.sampleRate();
    // Two channels in and out, matching the block that every source fills. The editor is built
    // only after the processor has been prepared for this rate and block size.
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    OrvaneAudioProcessorEditor editor (processor);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    // Kept as a double because the quotient need not be whole: at 30 refreshes a second 48000 Hz
    // gives 1600 samples, but 8000 Hz gives 266.67, and rounding would make the refreshes drift
    // against the audio.
    const double samplesPerTick = rate / OrvaneAudioProcessorEditor::refreshRateHz;
    // Always one interval ahead of the last refresh, so subtracting the interval gives that
    // refresh's position. With 288000 samples and 1600 per tick, the 180th refresh falls on the
    // very end and none is added after the loop.
    double nextTick = samplesPerTick;
    const auto total = source.length();

    for (juce::int64 position = 0; position < total;)
    {
        // The last block may be shorter: 288000 samples in blocks of 512 make 562 full blocks and
        // one of 256.
        const int count = (int) std::min<juce::int64> (blockSize, total - position);
        // The last argument keeps the existing allocation, which is large enough since count never
        // exceeds blockSize. The old contents are not cleared, so the source must overwrite every
        // sample.
        block.setSize (2, count, false, false, true);
        source.read (block, position);
        processor.processBlock (block, midi);
        position += count;

        // A refresh runs once the block that reaches its time has been processed: with 1600
        // samples per tick and blocks of 512, the first comes after 2048 samples. A block longer
        // than a tick brings several in a row, five after the first 8192 samples.
        for (; nextTick <= (double) position; nextTick += samplesPerTick)
        {
            // What this refresh is about to take from the processor, seen without taking it.
            readings.lastPeakLeft = processor.peakMaxLeft.load();
            readings.lastPeakRight = processor.peakMaxRight.load();
            readings.highestPeakLeft = std::max (readings.highestPeakLeft, readings.lastPeakLeft);
            readings.highestPeakRight = std::max (readings.highestPeakRight, readings.lastPeakRight);
            // Must follow the loads above, since the refresh takes the peaks they read.
            editor.renderTick();
        }
    }

    // Audio after the last refresh still reaches the picture, as it would at the timer's next tick.
    if (nextTick - samplesPerTick < (double) total)
        editor.renderTick();

    // Drawn while the editor still exists; the returned image holds its own pixels. A scale of 1
    // gives one pixel per unit of the editor's size.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

std::optional<Failure> writePicture (const juce::Image& picture, const juce::File& file)
{
    // FileOutputStream opens an existing file for appending, so without this a second run would
    // add the new picture after the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (picture, stream))
        return Failure { "cannot write '" + file.getFullPathName() + "'", exitBadInput };

    return std::nullopt;
}

juce::String dbText (float linear)
{
    // Negative values bring their own minus sign, so only zero and above need a sign put in front:
    // 1.58 becomes "+1.6 dB".
    const float db = OrvaneReadouts::peakToDb (linear);
    return (db >= 0.0f ? "+" : "") + juce::String (db, 1) + " dB";
}

juce::String channelPair (float left, float right)
{
    return "L " + dbText (left) + ", R " + dbText (right);
}

// Combines two sources: the peaks gathered during the last pass, and the values the processor
// itself still holds after its editor is gone.
void printReadings (const OrvaneAudioProcessor& processor, const Readings& readings)
{
    const auto onOff = [] (const std::atomic<bool>& latch) { return latch.load() ? "on" : "off"; };

    std::cout << "readings at the end:\n"
              << "  last refresh peak: " << channelPair (readings.lastPeakLeft, readings.lastPeakRight) << "\n"
              << "  highest peak:      " << channelPair (readings.highestPeakLeft, readings.highestPeakRight) << "\n"
              << "  held peak:         " << channelPair (processor.peakHoldLeft.load(), processor.peakHoldRight.load())
              << "\n"
              << "  loudness:          " << OrvaneReadouts::loudnessText (processor.loudnessDb.load()) << " dB\n"
              << "  elapsed time:      " << OrvaneReadouts::elapsedTimeText (processor.elapsedSeconds.load()) << "\n"
              << "  clip latch:        L " << onOff (processor.clipLeft) << ", R " << onOff (processor.clipRight)
              << "\n";
}

// Needs JUCE's GUI set up by the caller, as it creates the processor and editors. Source and
// folder are checked before any audio is played. If a picture cannot be written the run stops
// there, and those already written stay.
std::optional<Failure> runDemo (const Options& options)
{
    std::optional<Failure> failure;
    auto source = openSource (options, failure);

    if (source == nullptr)
        return failure;

    // Also succeeds when the folder already exists, so a repeated run replaces the pictures in
    // place.
    if (! options.outputFolder.createDirectory())
        return Failure { "cannot create the folder '" + options.outputFolder.getFullPathName() + "'", exitBadInput };

    std::cout << "ORVANE demo: " << source->description() << " at " << source->sampleRate() << " Hz in blocks of "
              << options.blockSize << " samples, the display showing " << options.windowSeconds << " s\n";

    OrvaneAudioProcessor processor;
    Readings readings;
    // Set once before the loop, as it applies to all modes; the same processor serves every pass.
    setParameter (processor, "window_sec", options.windowSeconds);

    for (int mode = 0; mode < (int) std::size (modeNames); ++mode)
    {
        // Cleared for each pass, so the readings printed at the end belong to the last mode alone.
        readings = {};
        setParameter (processor, "display_mode", mode);
        const auto picture = playThroughEditor (processor, *source, options.blockSize, readings);
        const auto file = options.outputFolder.getChildFile (juce::String ("orvane-") + modeNames[mode] + ".png");

        if (auto writeFailure = writePicture (picture, file))
            return writeFailure;

        std::cout << "wrote " << file.getFullPathName() << "\n";
    }

    printReadings (processor, readings);
    return std::nullopt;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    // JUCE's plain char constructor expects ASCII, so the conversion from UTF-8 is named
    // explicitly to keep accented file names intact.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // Looked for anywhere on the line and ahead of parsing, so help is shown even beside a wrong
    // option.
    if (arguments.contains ("--help") || arguments.contains ("-h"))
    {
        std::cout << usage;
        return 0;
    }

    Options options;
    auto failure = parseArguments (arguments, options);

    if (! failure)
    {
        // Scoped to this block so that it outlives the processor and editors, which runDemo
        // destroys before returning. A bad option is reported without starting the GUI at all.
        const juce::ScopedJuceInitialiser_GUI juceGui;
        failure = runDemo (options);
    }

    if (failure)
    {
        std::cerr << "orvane-demo: " << failure->message << "\n";
        return failure->exitCode;
    }

    return 0;
}
