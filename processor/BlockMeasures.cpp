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
// Both passes take eight samples a step into eight independent lanes, so that no addition or
// comparison waits for the one before it. The lanes are combined in a fixed order, halving
// (lane i with lane i + 4, then i + 2, then i + 1), and the last count % 8 samples follow one by one.
constexpr int samplesPerStep = 8;

#if ORVANE_BLOCK_MEASURES_SSE2
// The square of a float is exact in double precision, so widening first loses nothing.
__m128d squaresOfPair (const float* samples)
{
    const __m128d pair = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (samples))));
    return _mm_mul_pd (pair, pair);
}

double sumOfSquaresInSteps (const float* samples, int steps)
{
    // sums[k] holds lanes 2k and 2k + 1.
    __m128d sums[4] = { _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd() };
    for (int step = 0; step < steps; ++step, samples += samplesPerStep)
        for (int k = 0; k < 4; ++k)
            sums[k] = _mm_add_pd (sums[k], squaresOfPair (samples + 2 * k));

    const __m128d halved = _mm_add_pd (_mm_add_pd (sums[0], sums[2]), _mm_add_pd (sums[1], sums[3]));
    return _mm_cvtsd_f64 (halved) + _mm_cvtsd_f64 (_mm_unpackhi_pd (halved, halved));
}

float largestMagnitudeInSteps (const float* samples, int steps)
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    __m128 peaks[2] = { _mm_setzero_ps(), _mm_setzero_ps() };
    for (int step = 0; step < steps; ++step, samples += samplesPerStep)
        for (int k = 0; k < 2; ++k)
        {
            // maxps returns its second operand when either is NaN: with the running peak second,
            // a NaN sample is passed over just as std::max (peak, NaN) passes it over.
            const __m128 magnitudes = _mm_andnot_ps (signBit, _mm_loadu_ps (samples + 4 * k));
            peaks[k] = _mm_max_ps (magnitudes, peaks[k]);
        }

    float lanes[4];
    _mm_storeu_ps (lanes, _mm_max_ps (peaks[0], peaks[1]));
    return std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
}
#else
double sumOfSquaresInSteps (const float* samples, int steps)
{
    double sums[samplesPerStep] = {};
    for (int step = 0; step < steps; ++step, samples += samplesPerStep)
        for (int lane = 0; lane < samplesPerStep; ++lane)
            sums[lane] += (double) samples[lane] * (double) samples[lane];

    for (int width = samplesPerStep / 2; width > 0; width /= 2)
        for (int lane = 0; lane < width; ++lane)
            sums[lane] += sums[lane + width];
    return sums[0];
}

float largestMagnitudeInSteps (const float* samples, int steps)
{
    float peaks[samplesPerStep] = {};
    for (int step = 0; step < steps; ++step, samples += samplesPerStep)
        for (int lane = 0; lane < samplesPerStep; ++lane)
            peaks[lane] = std::max (peaks[lane], std::abs (samples[lane]));
    return *std::max_element (std::begin (peaks), std::end (peaks));
}
#endif

bool measurable (const juce::AudioBuffer<float>& buffer, int channel, int count)
{
    return channel < buffer.getNumChannels() && count > 0;
}
} // namespace

float BlockMeasures::rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    if (! measurable (buffer, channel, count))
        return 0.0f;

    const float* samples = buffer.getReadPointer (channel, start);
    const int steps = count / samplesPerStep;
    double sumOfSquares = sumOfSquaresInSteps (samples, steps);
    for (int i = steps * samplesPerStep; i < count; ++i)
        sumOfSquares += (double) samples[i] * (double) samples[i];
    return (float) std::sqrt (sumOfSquares / count);
}

float BlockMeasures::peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    if (! measurable (buffer, channel, count))
        return 0.0f;

    const float* samples = buffer.getReadPointer (channel, start);
    const int steps = count / samplesPerStep;
    float peak = largestMagnitudeInSteps (samples, steps);
    for (int i = steps * samplesPerStep; i < count; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}
