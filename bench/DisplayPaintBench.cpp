// SPDX-License-Identifier: GPL-3.0-or-later
// One paint of the editor-sized display per view with a full history, of a tone and of noise, at the
// default window, at the 30 s window and at the longest one, each timed beside two floors painted in
// the same iterations: the background gradient of the same area, which any paint of it pays, and that
// gradient with one plain 560-point path stroked over it, which any editor showing a trace pays. The
// ratios to the floors are the figures to read; on a shared machine the absolute times move with the
// load. JUCE's stock AudioVisualiserComponent showing the same values at the same size is timed as well.
// The default and the 30 s window are painted once more at the pixel scales of 125, 150 and 200 % that
// most laptops and high-density screens use, the floors then at the same scale.
#include "display/OrvaneWaveformDisplay.h"
#include "style/OrvaneLookAndFeel.h"

#include <benchmark/benchmark.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>
#include <ctime>
#include <memory>

namespace
{
constexpr int displayWidth = 560;
constexpr int displayHeight = 418;
constexpr double sampleRate = 48000.0;
constexpr int historyValues = 16384;
constexpr int floorPathPoints = 560;
constexpr float floorPathWidth = 1.2f;

// How the history is captured and how much of it a paint asks for.
struct Setting
{
    int blockSize;
    float windowSec, zoom;
};

// The defaults at 48 kHz in blocks of 512: 190 values, every one of them a point of the trace.
constexpr Setting defaultWindow { 512, 2.0f, 1.0f };
// The longest window the selector offers: 2815 values.
constexpr Setting thirtySeconds { 512, 30.0f, 1.0f };
// 300 s asks for far more than the 16384-value cap.
constexpr Setting longestWindow { 512, 30.0f, 0.1f };
const Setting windows[] = { defaultWindow, thirtySeconds, longestWindow };

// 750 blocks a second, so that the stock visualiser's buffer of 16384 values fills quickly.
constexpr Setting stockHistory { 64, 30.0f, 0.1f };

enum Signal
{
    tone = 0,
    noise = 1,
    mixture = 2
};

void setParameter (OrvaneAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

double timeOf (int block, int blockSize, int i)
{
    return (static_cast<double> (block) * blockSize + i) / sampleRate;
}

// A 1 kHz tone, the left channel at -6 dBFS and the right at -12 dBFS, as a test tone is played.
void fillTone (juce::AudioBuffer<float>& buffer, int block)
{
    const double twoPi = juce::MathConstants<double>::twoPi;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double phase = twoPi * 1000.0 * timeOf (block, buffer.getNumSamples(), i);
        buffer.setSample (0, i, static_cast<float> (0.5 * std::sin (phase)));
        buffer.setSample (1, i, static_cast<float> (0.25 * std::sin (phase)));
    }
}

// Independent full-band noise on each channel, peaks near -1 dBFS.
void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, random.nextFloat() * 1.8f - 0.9f);
}

// Two tones and a little noise under a slow swell, so every view draws a busy trace.
void fillMixture (juce::AudioBuffer<float>& buffer, int block, juce::Random& random)
{
    const int blockSize = buffer.getNumSamples();
    const float swell = 0.15f + 0.75f * std::pow (std::sin (static_cast<float> (block) * 0.045f), 2.0f);
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < blockSize; ++i)
    {
        const double t = timeOf (block, blockSize, i);
        const float grain = random.nextFloat() * 0.1f - 0.05f;
        buffer.setSample (0, i, swell * static_cast<float> (0.7 * std::sin (twoPi * 441.3 * t) + 0.3 * std::sin (twoPi * 97.1 * t)) + grain);
        buffer.setSample (1, i, swell * static_cast<float> (0.5 * std::sin (twoPi * 441.3 * t + 0.6) + 0.3 * std::sin (twoPi * 145.6 * t)) + grain);
    }
}

void fillBlock (juce::AudioBuffer<float>& buffer, Signal signal, int block, juce::Random& random)
{
    if (signal == tone)
        fillTone (buffer, block);
    else if (signal == noise)
        fillNoise (buffer, random);
    else
        fillMixture (buffer, block, random);
}

// A processor prepared as a host would and fed until a paint finds all the values it asks for.
std::unique_ptr<OrvaneAudioProcessor> makeFedProcessor (int mode, Signal signal, const Setting& setting)
{
    auto processor = std::make_unique<OrvaneAudioProcessor>();
    setParameter (*processor, "display_mode", static_cast<float> (mode));
    setParameter (*processor, "window_sec", setting.windowSec);
    setParameter (*processor, "zoom", setting.zoom);
    processor->setRateAndBufferSizeDetails (sampleRate, setting.blockSize);
    processor->prepareToPlay (sampleRate, setting.blockSize);

    juce::AudioBuffer<float> buffer (2, setting.blockSize);
    juce::MidiBuffer midi;
    juce::Random random (42);

    for (int block = 0; block < historyValues + 100; ++block)
    {
        fillBlock (buffer, signal, block, random);
        processor->processBlock (buffer, midi);
    }

    return processor;
}

// The display's physical pixels at a pixel scale given in percent, as a window on a screen of that scale
// paints it.
juce::Image makeCanvas (int scalePercent)
{
    const float scale = static_cast<float> (scalePercent) / 100.0f;
    return { juce::Image::ARGB, juce::roundToInt (displayWidth * scale), juce::roundToInt (displayHeight * scale), true,
             juce::SoftwareImageType() };
}

// Processor time of this thread: other programs on a shared machine do not inflate it.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

template <typename Paint>
double timedPaint (juce::Image& canvas, int scalePercent, Paint&& paint)
{
    const double start = threadSeconds();
    {
        juce::Graphics g (canvas);
        g.addTransform (juce::AffineTransform::scale (static_cast<float> (scalePercent) / 100.0f));
        paint (g);
    }
    benchmark::DoNotOptimize (canvas.getPixelData());
    return threadSeconds() - start;
}

class Floors
{
public:
    Floors()
    {
        for (int i = 0; i < floorPathPoints; ++i)
        {
            const auto x = static_cast<float> (i) * displayWidth / (floorPathPoints - 1);
            const auto y = displayHeight * (0.5f - 0.4f * std::sin (static_cast<float> (i) * 0.05f));
            if (i == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
    }

    void paintGradient (juce::Graphics& g) const
    {
        g.setGradientFill (gradient);
        g.fillAll();
    }

    void paintGradientAndPath (juce::Graphics& g) const
    {
        paintGradient (g);
        g.setColour (Palette::accent);
        g.strokePath (path, juce::PathStrokeType (floorPathWidth));
    }

private:
    const juce::ColourGradient gradient { juce::Colour (0xff101216), 0.0f, 0.0f, juce::Colour (0xff0a0a0b), 0.0f,
                                          static_cast<float> (displayHeight), false };
    juce::Path path;
};

// Every iteration paints both floors and then the subject into the same canvas; the subject's time is
// the iteration's, and the counters give it as a multiple of each floor summed over the same iterations.
template <typename Paint>
void timeBesideFloors (benchmark::State& state, Paint&& paintSubject, int scalePercent = 100)
{
    const Floors floors;
    auto canvas = makeCanvas (scalePercent);
    double gradientSeconds = 0.0, floorSeconds = 0.0, subjectSeconds = 0.0;

    for (auto _ : state)
    {
        gradientSeconds += timedPaint (canvas, scalePercent, [&] (juce::Graphics& g) { floors.paintGradient (g); });
        floorSeconds += timedPaint (canvas, scalePercent, [&] (juce::Graphics& g) { floors.paintGradientAndPath (g); });
        const double seconds = timedPaint (canvas, scalePercent, paintSubject);
        subjectSeconds += seconds;
        state.SetIterationTime (seconds);
    }

    state.counters["x_gradient"] = subjectSeconds / gradientSeconds;
    state.counters["x_gradient_path"] = subjectSeconds / floorSeconds;
    state.counters["gradient_ms"] = 1.0e3 * gradientSeconds / static_cast<double> (state.iterations());
    state.counters["gradient_path_ms"] = 1.0e3 * floorSeconds / static_cast<double> (state.iterations());
}

void floors (benchmark::State& state)
{
    const Floors painted;
    timeBesideFloors (state, [&] (juce::Graphics& g) { painted.paintGradientAndPath (g); });
}

// Arguments: the view, the signal, the window (0 default, 1 the 30 s window, 2 the longest) and, where
// given, the pixel scale in percent; the floors are painted at the same scale.
void orvaneDisplay (benchmark::State& state)
{
    const auto& setting = windows[state.range (2)];
    const auto processor = makeFedProcessor (static_cast<int> (state.range (0)), static_cast<Signal> (state.range (1)), setting);
    OrvaneWaveformDisplay display (*processor);
    display.setSize (displayWidth, displayHeight);
    const auto scalePercent = static_cast<int> (state.range (3));

    timeBesideFloors (state, [&] (juce::Graphics& g) { display.paint (g); }, scalePercent);
}

void stockVisualiser (benchmark::State& state)
{
    const auto processor = makeFedProcessor (static_cast<int> (state.range (0)), mixture, stockHistory);
    std::vector<float> left, right;
    processor->copyHistory (historyValues, left, right);

    juce::AudioVisualiserComponent visualiser (2);
    visualiser.setBufferSize (historyValues);
    visualiser.setSamplesPerBlock (1);
    visualiser.setSize (displayWidth, displayHeight);

    // Oldest first, as the display draws them from left to right.
    for (auto i = left.size(); i-- > 0;)
    {
        const float pair[] = { left[i], right[i] };
        visualiser.pushSample (pair, 2);
    }

    timeBesideFloors (state, [&] (juce::Graphics& g) { visualiser.paint (g); });
}

void eachViewSignalAndWindow (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "view", "noise", "window", "percent" })
        ->ArgsProduct ({ { 0, 1, 2, 3 }, { tone, noise }, { 0, 1, 2 }, { 100 } })
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
}

// The scales of most laptops' screens and of a high-density one, at the default and the 30 s window.
void eachViewSignalAndWindowAtScreenScales (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames ({ "view", "noise", "window", "percent" })
        ->ArgsProduct ({ { 0, 1, 2, 3 }, { tone, noise }, { 0, 1 }, { 125, 150, 200 } })
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
}
} // namespace

BENCHMARK (floors)->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (orvaneDisplay)->Apply (eachViewSignalAndWindow);
BENCHMARK (orvaneDisplay)->Apply (eachViewSignalAndWindowAtScreenScales);
BENCHMARK (stockVisualiser)->ArgName ("view")->Arg (0)->UseManualTime()->Unit (benchmark::kMillisecond);

// JUCE's message manager and desktop must exist for components, fonts and images; the display
// draws its texts in the embedded font, as it does inside the editor.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    loadEmbeddedTypefaces();
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
