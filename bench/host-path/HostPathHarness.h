// SPDX-License-Identifier: GPL-3.0-or-later
// What every run of the host-path benchmark shares: the rate and channels it plays, the playing
// transport and the noise walk the plug-ins are fed, its clocks and statistics, and ORVANE's module
// loaded through JUCE's own hosting.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace HostPath
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr int largestBlock = 4096;
constexpr double microsecondsPerSecond = 1.0e6;
constexpr double tailFraction = 0.99;

// Each batch of blocks starts where the last one, whatever plug-in ran it, stopped: no block reads
// memory touched since the walk last passed it, 32 MiB earlier, well beyond the caches.
constexpr int noiseFrames = 1 << 22;

// A transport that is playing, as in a session being mixed: the time it reports follows the blocks.
class PlayingTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setIsPlaying (true);
        position.setTimeInSamples (samples);
        position.setTimeInSeconds ((double) samples / sampleRate);
        position.setBpm (120.0);
        return position;
    }

    void advance (int numSamples) { samples += numSamples; }

private:
    juce::int64 samples = 0;
};

// A stereo walk of noise at up to -0.9 dBFS, 32 MiB long.
class Noise
{
public:
    Noise();

    // The next block of the walk, in place: every plug-in timed here passes its input through, so
    // the noise stays as it was made.
    void nextBlock (juce::AudioBuffer<float>& block, int numSamples);

    const juce::AudioBuffer<float>& samples() const { return buffer; }

private:
    juce::AudioBuffer<float> buffer;
    int position = 0;
};

double secondsOf (clockid_t clock);

// Plays one block's worth after another at the pace of a block of this many samples, until stopped,
// but at once while there are blocks to run at once (which fill the history a window draws).
template <typename PlayOneBlock>
void playAtRealTimePace (int blockSize, const std::atomic<bool>& stopped, std::atomic<int>& blocksToRunAtOnce,
                         PlayOneBlock&& playOneBlock)
{
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
        std::chrono::duration<double> (blockSize / sampleRate));
    auto next = std::chrono::steady_clock::now();

    while (! stopped)
    {
        playOneBlock();

        if (blocksToRunAtOnce > 0)
        {
            --blocksToRunAtOnce;
            next = std::chrono::steady_clock::now();
            continue;
        }
        next += period;
        std::this_thread::sleep_until (next);
    }
}

// Blocks are timed in processor time of the thread that runs them. On a shared machine a block's
// wall time also holds whatever ran while the thread was preempted, and the tail of wall times is
// then mostly the scheduler's; processor time keeps what the block itself cost, its cache, TLB and
// page misses, a system call, a lock that spins. A lock the thread sleeps on does not show in it:
// the editor contention run, which looks for just that, takes wall time as well.
double threadSeconds();
double wallSeconds();

double mean (const std::vector<double>& values);
double median (std::vector<double> values);

// The smallest value that the given fraction of all values do not exceed.
double percentile (std::vector<double> values, double fraction);
double longest (const std::vector<double>& values);

// The module this build made, or another copy of it (an absolute path), such as one built from
// older sources, to compare the two.
juce::String orvaneBundle();

std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format, const juce::String& fileOrIdentifier);
} // namespace HostPath
