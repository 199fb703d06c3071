#pragma once

// The band compressor written out plainly from its formulas (log10 and pow, one frame at a time), as the reference
// that the engine's compressor is measured against. Nothing here calls the engine's code.

#include "dsp/DspSettings.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace dsp_test
{
/** The gain computer's curve: the gain change in dB (<= 0) for a level overshootDb above the threshold. */
inline float kneeCurveDb (float overshootDb, float ratio, float kneeDb)
{
    const auto slope = 1.0f / std::max (ratio, 1.0001f) - 1.0f;

    if (kneeDb < 0.01f)
        return overshootDb > 0.0f ? slope * overshootDb : 0.0f;

    if (2.0f * overshootDb < -kneeDb)
        return 0.0f;

    if (2.0f * overshootDb > kneeDb)
        return slope * overshootDb;

    const auto x = overshootDb + kneeDb / 2.0f;
    return slope * x * x / (2.0f * kneeDb);
}

/** A band's static gain change in dB, before makeup, for a steady detector level: downward within the range, or
    upward within the range and at most 30 dB.
*/
inline float staticGainDb (float levelDb, const BandSettings& s)
{
    const auto over = levelDb - s.thresh;

    if (s.upward)
        return std::min (std::min (s.range, 30.0f), -kneeCurveDb (-over, s.ratio, s.knee));

    return std::max (kneeCurveDb (over, s.ratio, s.knee), -s.range);
}

/** One band's compressor, frame by frame: detector high-pass, RMS and peak blended by a weight, optional detector
    saturation, attack/release envelope, static curve, 20 ms gain smoothing with makeup, and the lookahead ring.
*/
struct ReferenceBand
{
    BandSettings s;
    float weight, drive, fs;
    int dspVersion, lookahead, ringLength;
    float attackCoef, releaseCoef, rmsCoef, gainCoef, hpfCoef, driveNorm = 1.0f, driveMix;
    bool hpfOn;
    float meanSquare = 0, envelope = 0, gain = 1, hx[2] {}, hy[2] {};
    std::vector<float> ring;
    int ringPos = 0;

    ReferenceBand (double rate, const BandSettings& settings, float detectorWeight, float detectorDrive = 0.0f,
                   int version = 2, int lookaheadSamples = 0)
        : s (settings)
        , weight (detectorWeight)
        , drive (detectorDrive)
        , fs ((float) rate)
        , dspVersion (version)
        , lookahead (lookaheadSamples)
        , ringLength ((int) std::ceil (rate * 0.01) + 4)
    {
        const auto coef = [this] (float ms) { return ms * 0.001f > 0 ? std::exp (-1.0f / (fs * ms * 0.001f)) : 0.0f; };
        attackCoef = coef (s.attack);
        releaseCoef = coef (s.release);
        rmsCoef = std::exp (-1.0f / (fs * 0.05f));
        gainCoef = std::exp (-1.0f / (fs * 0.02f));
        hpfOn = s.detHpfHz > 1.0f;
        hpfCoef = std::exp (-2.0f * (float) M_PI * s.detHpfHz / fs);
        if (drive > 0)
            driveNorm = std::tanh (drive + 1.0f);
        driveMix = dspVersion >= 2 ? std::clamp (drive / 5.0f / 0.1f, 0.0f, 1.0f) : 1.0f;
        ring.assign ((size_t) ringLength * 2, 0.0f);
    }

    /** Runs one frame in place; returns its gain change in dB before makeup. */
    float frame (float f[2], int nch)
    {
        const auto m = std::min (nch, 2);
        float sum = 0, peak = 0;
        for (int c = 0; c < m; ++c)
        {
            auto x = f[c];
            if (hpfOn)
            {
                const auto y = hpfCoef * (hy[c] + x - hx[c]);
                hx[c] = x;
                hy[c] = y;
                x = y;
            }
            sum += x * x;
            peak = std::max (peak, std::abs (x));
        }
        meanSquare = rmsCoef * meanSquare + (1 - rmsCoef) * (sum / (float) std::max (1, m));
        auto level = std::sqrt (meanSquare + 1e-12f) * (1 - weight) + peak * weight;
        if (drive > 0)
        {
            const auto sat = std::tanh ((drive + 1) * level) / driveNorm;
            level = driveMix >= 1 ? sat : level + (sat - level) * driveMix;
        }
        envelope = (envelope - level) * (level > envelope ? attackCoef : releaseCoef) + level;
        const auto gainDb = staticGainDb (20 * std::log10 (std::max (envelope, 1e-6f)), s);
        const auto target = std::pow (10.0f, (gainDb + s.makeup) / 20);
        gain = (gain - target) * gainCoef + target;
        if (lookahead > 0)
        {
            ring[(size_t) (2 * ringPos)] = f[0];
            ring[(size_t) (2 * ringPos + 1)] = nch > 1 ? f[1] : f[0];
            ringPos = (ringPos + 1) % ringLength;
            auto q = ringPos - lookahead - 1;
            if (q < 0)
                q += ringLength;
            f[0] = ring[(size_t) (2 * q)];
            if (nch > 1)
                f[1] = ring[(size_t) (2 * q + 1)];
        }
        for (int c = 0; c < m; ++c)
            f[c] *= gain;
        return gainDb;
    }

    /** The same signal on both channels, through the band; returns the first channel. */
    std::vector<float> run (const std::vector<float>& x)
    {
        std::vector<float> y (x.size());
        for (size_t i = 0; i < x.size(); ++i)
        {
            float f[2] { x[i], x[i] };
            frame (f, 2);
            y[i] = f[0];
        }
        return y;
    }
};
} // namespace dsp_test
