// SPDX-License-Identifier: GPL-3.0-or-later
// One paint of the editor-sized display per mode with a full history, beside two baselines
// measured in the same run: the background gradient alone, which any paint of the area pays,
// and JUCE's stock AudioVisualiserComponent showing the same values at the same size.
#include "display/OrvaneWaveformDisplay.h"
#include "style/OrvaneLookAndFeel.h"

#include <benchmark/benchmark.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cmath>
#include <memory>

namespace
{
constexpr int displayWidth = 560;
constexpr int displayHeight = 418;
constexpr double sampleRate = 48000.0;
constexpr int historyValues = 16384;

// How the history is captured and how much of it a paint asks for.
struct Setting
{
    int blockSize;
    float windowSec, zoom;
};

// 750 blocks a second: the 300 s window asks for far more than the 16384-value cap.
constexpr Setting fullHistory { 64, 30.0f, 0.1f };
// The defaults at 48 kHz in blocks of 512: 190 values.
constexpr Setting defaultWindow { 512, 2.0f, 1.0f };

void setParameter (OrvaneAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Two tones and a little noise under a slow swell, so every mode draws a busy trace.
void fillBlock (juce::AudioBuffer<float>& buffer, int block, juce::Random& random)
{
    const int blockSize = buffer.getNumSamples();
    const float swell = 0.15f + 0.75f * std::pow (std::sin (static_cast<float> (block) * 0.045f), 2.0f);
    const double twoPi = juce::MathConstants<double>::twoPi;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double t = (static_cast<double> (block) * blockSize + i) / sampleRate;
        const float noise = random.nextFloat() * 0.1f - 0.05f;
        buffer.setSample (0, i, swell * static_cast<float> (0.7 * std::sin (twoPi * 441.3 * t) + 0.3 * std::sin (twoPi * 97.1 * t)) + noise);
        buffer.setSample (1, i, swell * static_cast<float> (0.5 * std::sin (twoPi * 441.3 * t + 0.6) + 0.3 * std::sin (twoPi * 145.6 * t)) + noise);
    }
}

// A processor prepared as a host would and fed until a paint finds all the values it asks for.
std::unique_ptr<OrvaneAudioProcessor> makeFedProcessor (int mode, const Setting& setting = fullHistory)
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
        fillBlock (buffer, block, random);
        processor->processBlock (buffer, midi);
    }

    return processor;
}

juce::Image makeCanvas()
{
    return { juce::Image::ARGB, displayWidth, displayHeight, true, juce::SoftwareImageType() };
}

void backgroundGradientOnly (benchmark::State& state)
{
    auto canvas = makeCanvas();
    const juce::ColourGradient gradient (juce::Colour (0xff101216), 0.0f, 0.0f, juce::Colour (0xff0a0a0b), 0.0f,
                                         static_cast<float> (displayHeight), false);

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        g.setGradientFill (gradient);
        g.fillAll();
        benchmark::DoNotOptimize (canvas.getPixelData());
    }
}

void paintDisplay (benchmark::State& state, const Setting& setting)
{
    const auto processor = makeFedProcessor (static_cast<int> (state.range (0)), setting);
    OrvaneWaveformDisplay display (*processor);
    display.setSize (displayWidth, displayHeight);
    auto canvas = makeCanvas();

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        display.paint (g);
        benchmark::DoNotOptimize (canvas.getPixelData());
    }
}

void orvaneDisplay (benchmark::State& state)
{
    paintDisplay (state, fullHistory);
}

// Not a baseline: the same paint at the default settings, for scale.
void orvaneDisplayDefaultWindow (benchmark::State& state)
{
    paintDisplay (state, defaultWindow);
}

void stockVisualiser (benchmark::State& state)
{
    const auto processor = makeFedProcessor (static_cast<int> (state.range (0)));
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

    auto canvas = makeCanvas();

    for (auto _ : state)
    {
        juce::Graphics g (canvas);
        visualiser.paint (g);
        benchmark::DoNotOptimize (canvas.getPixelData());
    }
}

void eachMode (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName ("mode")->Arg (0)->Arg (1)->Arg (2)->Arg (3)->Unit (benchmark::kMillisecond);
}
} // namespace

BENCHMARK (backgroundGradientOnly)->Unit (benchmark::kMillisecond);
BENCHMARK (orvaneDisplay)->Apply (eachMode);
BENCHMARK (stockVisualiser)->Apply (eachMode);
BENCHMARK (orvaneDisplayDefaultWindow)->Apply (eachMode);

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
