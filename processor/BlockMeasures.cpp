// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/BlockMeasures.h"

#include <algorithm>
#include <cmath>

// SSE2 is part of every x86-64 processor, so no run-time dispatch is needed. ORVANE_BLOCK_MEASURES_PORTABLE
// forces the portable lanes, so that the tests check them on a machine that has SSE2 as well.
#if ! defined(ORVANE_BLOCK_MEASURES_PORTABLE) \
    && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
    #define ORVANE_BLOCK_MEASURES_SSE2 1
    #include <emmintrin.h>
#else
    #define ORVANE_BLOCK_MEASURES_SSE2 0
#endif

namespace
{
// The pass takes eight samples a step into eight independent lanes, so that no addition or
// comparison waits for the one before it. The lanes are combined in a fixed order, halving
// (lane i with lane i + 4, then i + 2, then i + 1), and the last count % 8 samples follow one by one.
constexpr int samplesPerStep = 8;

struct LaneMeasures
{
    double sumOfSquares;
    float peak;
};

// Both measures in one pass, so that every sample is loaded once.
#if ORVANE_BLOCK_MEASURES_SSE2
// The square of a float is exact in double precision, so widening first loses nothing.
__m128d squares (__m128d pair)
{
    return _mm_mul_pd (pair, pair);
}

LaneMeasures measureInSteps (const float* samples, int steps)
{
    const __m128 signBit = _mm_set1_ps (-0.0f);

    // sums[k] holds lanes 2k and 2k + 1, peaks[k] lanes 4k to 4k + 3.
    __m128d sums[4] = { _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd() };
    __m128 peaks[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
    for (int step = 0; step < steps; ++step, samples += samplesPerStep)
        for (int k = 0; k < 2; ++k)
        {
            const __m128 quad = _mm_loadu_ps (samples + 4 * k);
            sums[2 * k] = _mm_add_pd (sums[2 * k], squares (_mm_cvtps_pd (quad)));
            sums[2 * k + 1] = _mm_add_pd (sums[2 * k + 1], squares (_mm_cvtps_pd (_mm_movehl_ps (quad, quad))));

            // maxps returns its second operand when either is NaN: with the running peak second,
            // a NaN sample is passed over just as std::max (peak, NaN) passes it over.
            peaks[k] = _mm_max_ps (_mm_andnot_ps (signBit, quad), peaks[k]);
        }

    const __m128d halved = _mm_add_pd (_mm_add_pd (sums[0], sums[2]), _mm_add_pd (sums[1], sums[3]));
    float lanes[4];
    _mm_storeu_ps (lanes, _mm_max_ps (peaks[0], peaks[1]));
    return { _mm_cvtsd_f64 (halved) + _mm_cvtsd_f64 (_mm_unpackhi_pd (halved, halved)),
             std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3])) };
}
#else
LaneMeasures measureInSteps (const float* samples, int steps)
{
    double sums[samplesPerStep] = {};
    float peaks[samplesPerStep] = {};
    for (int step = 0; step < steps; ++step, samples += samplesPerStep)
        for (int lane = 0; lane < samplesPerStep; ++lane)
        {
            sums[lane] += (double) samples[lane] * (double) samples[lane];
            peaks[lane] = std::max (peaks[lane], std::abs (samples[lane]));
        }

    for (int width = samplesPerStep / 2; width > 0; width /= 2)
        for (int lane = 0; lane < width; ++lane)
            sums[lane] += sums[lane + width];
    return { sums[0], *std::max_element (std::begin (peaks), std::end (peaks)) };
}
#endif

bool measurable (const juce::AudioBuffer<float>& buffer, int channel, int count)
{
    return channel < buffer.getNumChannels() && count > 0;
}
} // namespace

BlockMeasures::Measures BlockMeasures::measure (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    if (! measurable (buffer, channel, count))
        return {};

    const float* samples = buffer.getReadPointer (channel, start);
    const int steps = count / samplesPerStep;
    auto [sumOfSquares, peak] = measureInSteps (samples, steps);
    for (int i = steps * samplesPerStep; i < count; ++i)
    {
        sumOfSquares += (double) samples[i] * (double) samples[i];
        peak = std::max (peak, std::abs (samples[i]));
    }
    return { (float) std::sqrt (sumOfSquares / count), peak };
}

float BlockMeasures::rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    return measure (buffer, channel, start, count).rms;
}

float BlockMeasures::peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    return measure (buffer, channel, start, count).peak;
}
