#include "dsp/BandCompressor.h"

#include <juce_core/juce_core.h>

namespace
{
// 20 log10 (x) and 10^(x / 20) through the natural logarithm and exponential, which the C library computes several
// times faster than log10 and pow; the results agree to about 1e-6 dB.
constexpr float dbPerNeper = 8.68588963806503655f;  // 20 / ln (10)
constexpr float nepersPerDb = 0.11512925464970229f; // ln (10) / 20

// The detector reads no sample beyond +120 dB above full scale. No audio comes near it, and the squares and the
// envelope of anything larger that a broken source may send stay finite, so the envelope releases from here.
constexpr float detectorCeiling = 1.0e6f;

inline float detectorSample (float x) noexcept
{
    return std::clamp (x, -detectorCeiling, detectorCeiling);
}

inline float gainToDb (float x) noexcept
{
    return dbPerNeper * std::log (x);
}
inline float dbToGain (float db) noexcept
{
    return std::exp (db * nepersPerDb);
}
} // namespace

float softKneeGainDb (float overshootDb, float ratio, float kneeDb) noexcept
{
    const auto slope = 1.0f / std::max (ratio, 1.0001f) - 1.0f;

    if (kneeDb < 0.01f)
        return overshootDb > 0.0f ? slope * overshootDb : 0.0f;

    if (2.0f * overshootDb < -kneeDb)
        return 0.0f;

    if (2.0f * overshootDb > kneeDb)
        return slope * overshootDb;

    const auto x = overshootDb + kneeDb * 0.5f;
    return slope * x * x / (2.0f * kneeDb);
}

void BandState::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    ringLength = (int) std::ceil (sampleRate * 0.01) + 4;
    ring.assign ((size_t) (2 * ringLength), 0.0f);
    reset();
}

void BandState::reset() noexcept
{
    meanSquare = 0.0f;
    envelope = 0.0f;
    gain = 1.0f;
    std::fill (std::begin (hpfX1), std::end (hpfX1), 0.0f);
    std::fill (std::begin (hpfY1), std::end (hpfY1), 0.0f);
    std::fill (ring.begin(), ring.end(), 0.0f);
    ringPos = 0;
}

void BandState::setup (const BandSettings& band, float newDetectorWeight, float newDetectorDrive, int newDspVersion,
                       int lookaheadSamples) noexcept
{
    thresh = band.thresh;
    ratio = band.ratio;
    knee = band.knee;
    attack = band.attack;
    release = band.release;
    makeup = band.makeup;
    range = band.range;
    upward = band.upward;
    detHpfHz = band.detHpfHz;
    detectorWeight = newDetectorWeight;
    detectorDrive = newDetectorDrive;
    dspVersion = newDspVersion;
    lookahead = std::clamp (lookaheadSamples, 0, ringLength - 1);

    const auto fs = (float) sampleRate;
    const auto timeCoef = [fs] (float ms) { return ms * 0.001f > 0.0f ? std::exp (-1.0f / (fs * ms * 0.001f)) : 0.0f; };

    attackCoef = timeCoef (attack);
    releaseCoef = timeCoef (release);
    rmsCoef = std::exp (-1.0f / (fs * 0.05f));
    gainCoef = std::exp (-1.0f / (fs * 0.02f));

    hpfOn = detHpfHz > 1.0f;
    if (hpfOn)
        hpfCoef = std::exp (-juce::MathConstants<float>::twoPi * detHpfHz / fs);

    if (detectorDrive > 0.0f)
        driveNorm = std::tanh (detectorDrive + 1.0f);

    driveMix = dspVersion >= 2 ? std::clamp (detectorDrive / 5.0f / 0.1f, 0.0f, 1.0f) : 1.0f;

    // The static curve is exactly 0 dB below the knee (downward) or above it (upward).
    const auto hardKnee = knee < 0.01f;
    zeroGainBelow = dbToGain (thresh - (hardKnee ? 0.0f : knee * 0.5f));
    zeroGainAbove = dbToGain (thresh + (hardKnee ? 0.0f : knee * 0.5f));
    makeupGain = dbToGain (makeup);
}

void BandState::delayFrame (float frame[2], int numChannels) noexcept
{
    auto* slot = ring.data() + 2 * ringPos;
    slot[0] = frame[0];
    slot[1] = numChannels > 1 ? frame[1] : frame[0];

    if (++ringPos == ringLength)
        ringPos = 0;

    auto q = ringPos - lookahead - 1;
    if (q < 0)
        q += ringLength;

    frame[0] = ring[(size_t) (2 * q)];
    if (numChannels > 1)
        frame[1] = ring[(size_t) (2 * q + 1)];
}

float BandState::processFrame (float frame[2], int numChannels) noexcept
{
    const auto m = std::min (numChannels, 2);
    auto sum = 0.0f;
    auto peak = 0.0f;

    for (int c = 0; c < m; ++c)
    {
        auto x = detectorSample (frame[c]);

        if (hpfOn)
        {
            const auto y = hpfCoef * (hpfY1[c] + x - hpfX1[c]);
            hpfX1[c] = x;
            hpfY1[c] = y;
            x = y;
        }

        sum += x * x;
        peak = std::max (peak, std::abs (x));
    }

    meanSquare = rmsCoef * meanSquare + (1.0f - rmsCoef) * (sum / (float) std::max (1, m));
    const auto rms = std::sqrt (meanSquare + 1.0e-12f);
    auto level = rms * (1.0f - detectorWeight) + peak * detectorWeight;

    if (detectorDrive > 0.0f)
    {
        const auto sat = std::tanh ((detectorDrive + 1.0f) * level) / driveNorm;
        level = driveMix >= 1.0f ? sat : level + (sat - level) * driveMix;
    }

    const auto coef = level > envelope ? attackCoef : releaseCoef;
    envelope = (envelope - level) * coef + level;

    auto gainDb = 0.0f;
    auto target = makeupGain;

    if (upward ? envelope < zeroGainAbove : envelope > zeroGainBelow)
    {
        const auto over = gainToDb (std::max (envelope, 1.0e-6f)) - thresh;
        gainDb = upward ? std::min (std::min (range, 30.0f), -softKneeGainDb (-over, ratio, knee))
                        : std::max (softKneeGainDb (over, ratio, knee), -range);
        target = dbToGain (gainDb + makeup);
    }

    gain = (gain - target) * gainCoef + target;

    if (lookahead > 0)
        delayFrame (frame, numChannels);

    for (int c = 0; c < m; ++c)
        frame[c] *= gain;

    return gainDb;
}

template <bool Upward, bool Stereo>
float BandState::processChunk (float* channel0, float* channel1, int numSamples) noexcept
{
    // The running values live in locals for the chunk; this loop is processFrame with the settings' branches
    // taken once.
    auto ms = meanSquare;
    auto env = envelope;
    auto g = gain;
    float x1[2]{hpfX1[0], hpfX1[1]};
    float y1[2]{hpfY1[0], hpfY1[1]};
    auto gc = 0.0f;

    const auto rmsIn = 1.0f - rmsCoef;
    const auto peakWeight = detectorWeight;
    const auto rmsWeight = 1.0f - detectorWeight;
    const auto driven = detectorDrive > 0.0f;
    const auto driveGain = detectorDrive + 1.0f;
    const auto lift = std::min (range, 30.0f);
    const auto delayed = lookahead > 0;
    auto* ringData = ring.data();

    for (int i = 0; i < numSamples; ++i)
    {
        float in[2]{channel0[i], Stereo ? channel1[i] : 0.0f};
        auto sum = 0.0f;
        auto peak = 0.0f;

        for (int c = 0; c < (Stereo ? 2 : 1); ++c)
        {
            auto x = detectorSample (in[c]);

            if (hpfOn)
            {
                const auto y = hpfCoef * (y1[c] + x - x1[c]);
                x1[c] = x;
                y1[c] = y;
                x = y;
            }

            sum += x * x;
            peak = std::max (peak, std::abs (x));
        }

        ms = rmsCoef * ms + rmsIn * (Stereo ? sum / 2.0f : sum);
        auto level = std::sqrt (ms + 1.0e-12f) * rmsWeight + peak * peakWeight;

        if (driven)
        {
            const auto sat = std::tanh (driveGain * level) / driveNorm;
            level = driveMix >= 1.0f ? sat : level + (sat - level) * driveMix;
        }

        env = (env - level) * (level > env ? attackCoef : releaseCoef) + level;

        auto gainDb = 0.0f;
        auto target = makeupGain;

        if (Upward ? env < zeroGainAbove : env > zeroGainBelow)
        {
            const auto over = gainToDb (std::max (env, 1.0e-6f)) - thresh;
            gainDb = Upward ? std::min (lift, -softKneeGainDb (-over, ratio, knee))
                            : std::max (softKneeGainDb (over, ratio, knee), -range);
            target = dbToGain (gainDb + makeup);
        }

        g = (g - target) * gainCoef + target;

        if (delayed)
        {
            auto* slot = ringData + 2 * ringPos;
            slot[0] = in[0];
            slot[1] = Stereo ? in[1] : in[0];

            if (++ringPos == ringLength)
                ringPos = 0;

            auto q = ringPos - lookahead - 1;
            if (q < 0)
                q += ringLength;

            in[0] = ringData[2 * q];
            if (Stereo)
                in[1] = ringData[2 * q + 1];
        }

        channel0[i] = in[0] * g;
        if (Stereo)
            channel1[i] = in[1] * g;

        gc = Upward ? std::max (gc, gainDb) : std::min (gc, gainDb);
    }

    meanSquare = ms;
    envelope = env;
    gain = g;
    std::copy (std::begin (x1), std::end (x1), std::begin (hpfX1));
    std::copy (std::begin (y1), std::end (y1), std::begin (hpfY1));
    return gc;
}

float BandState::process (float* channel0, float* channel1, int numSamples, int numChannels) noexcept
{
    const auto stereo = numChannels > 1;

    if (upward)
        return stereo ? processChunk<true, true> (channel0, channel1, numSamples)
                      : processChunk<true, false> (channel0, channel1, numSamples);

    return stereo ? processChunk<false, true> (channel0, channel1, numSamples)
                  : processChunk<false, false> (channel0, channel1, numSamples);
}

void BandState::processDelayOnly (float* channel0, float* channel1, int numSamples, int numChannels,
                                  int lookaheadSamples) noexcept
{
    if (lookaheadSamples <= 0)
        return;

    lookahead = std::min (ringLength - 1, lookaheadSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        float frame[2]{channel0[i], numChannels > 1 ? channel1[i] : 0.0f};
        delayFrame (frame, numChannels);

        channel0[i] = frame[0];
        if (numChannels > 1)
            channel1[i] = frame[1];
    }
}
