#include "dsp/BandCompressor.h"

#include "dsp/BandSwitchFade.h"
#include "dsp/DriveShaper.h"

#include <juce_core/juce_core.h>

namespace
{
// 20 log10 (x) and 10^(x / 20) through the natural logarithm and exponential, which run four lanes at a time; the
// results agree with log10 and pow to about 1e-6 dB.
constexpr float dbPerNeper = 8.68588963806503655f;  // 20 / ln (10)
constexpr float nepersPerDb = 0.11512925464970229f; // ln (10) / 20

// The detector reads no sample beyond +120 dB above full scale. No audio comes near it, and the squares and the
// envelope of anything larger that a broken source may send stay finite, so the envelope releases from here.
constexpr float detectorCeiling = 1.0e6f;

// Time constants of the detector's mean square and of the applied gain.
constexpr float rmsSeconds = 0.05f;
constexpr float gainSmoothingSeconds = 0.02f;

// An upward band lifts quiet audio by at most this much whatever its range, so that noise and near silence are not
// raised to full level.
constexpr float maxLiftDb = 30.0f;

// The ON switch's glide ends once this close to its end, a step 80 dB below the band.
constexpr float switchSettledWithin = 1.0e-4f;

inline float dbToGain (float db) noexcept { return lanes::exp (db * nepersPerDb); }

// std::min and std::max lane by lane, down to which operand a tie returns.
inline Lanes lesser (Lanes a, Lanes b) noexcept { return lanes::select (Lanes::lessThan (b, a), b, a); }
inline Lanes greater (Lanes a, Lanes b) noexcept { return lanes::select (Lanes::lessThan (a, b), b, a); }

// softKneeGainDb lane by lane.
inline Lanes kneeGainDb (Lanes x, Lanes slope, Lanes knee, lanes::Mask hardKnee) noexcept
{
    const auto zero = Lanes (0.0f);
    const auto hard = lanes::select (Lanes::greaterThan (x, zero), slope * x, zero);
    const auto twice = Lanes (2.0f) * x;
    const auto k = x + knee * Lanes (0.5f);
    auto soft = lanes::divide (slope * k * k, Lanes (2.0f) * knee);
    soft = lanes::select (Lanes::greaterThan (twice, knee), slope * x, soft);
    soft = lanes::select (Lanes::lessThan (twice, lanes::negate (knee)), zero, soft);
    return lanes::select (hardKnee, hard, soft);
}

// One value per lane from a member of each band; lanes without a band repeat the first band.
template <typename Get> Lanes gather (BandState* const* bands, int numSideBySide, Get&& get) noexcept
{
    float v[numLanes];
    for (int l = 0; l < numLanes; ++l)
        v[l] = get (*bands[l < numSideBySide ? l : 0]);
    return lanes::make (v[0], v[1], v[2], v[3]);
}

lanes::Mask maskOf (Lanes flags) noexcept { return Lanes::greaterThan (flags, Lanes (0.5f)); }
} // namespace

float softKneeGainDb (float overshootDb, float ratio, float kneeDb) noexcept
{
    const auto slope = GainComputer::slope (ratio);

    if (GainComputer::isHardKnee (kneeDb))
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
    ringLength = (int) std::ceil (sampleRate * maxLookaheadSeconds) + 4;
    ring.assign ((size_t) (2 * ringLength), 0.0f);
    onShareCoef = BandSwitchFade::pole (sampleRate);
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
    nextSwitchSnaps = true;
}

bool BandState::setOn (bool shouldBeOn) noexcept
{
    if (nextSwitchSnaps)
    {
        nextSwitchSnaps = false;
        on = shouldBeOn;
        onShare = on ? 1.0f : 0.0f;
        return false;
    }

    const auto comesOn = shouldBeOn && ! on && onShare <= 0.0f;
    on = shouldBeOn;
    return comesOn;
}

void BandState::startFromNeutral() noexcept
{
    // Downward nothing changes below the knee, upward nothing above it.
    envelope = upward ? zeroGainAbove : 0.0f;
    meanSquare = envelope * envelope;
    gain = 1.0f;
    std::fill (std::begin (hpfX1), std::end (hpfX1), 0.0f);
    std::fill (std::begin (hpfY1), std::end (hpfY1), 0.0f);
}

void BandState::crossfadeSwitch (float* gains, int numSamples) noexcept
{
    if (on && onShare == 1.0f)
        return;

    const auto target = on ? 1.0f : 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        if (onShare != target)
        {
            onShare = BandSwitchFade::step (onShare, target, onShareCoef);

            if (std::abs (onShare - target) < switchSettledWithin)
                onShare = target;
        }

        gains[i] = 1.0f + onShare * (gains[i] - 1.0f);
    }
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
    rmsCoef = std::exp (-1.0f / (fs * rmsSeconds));
    gainCoef = std::exp (-1.0f / (fs * gainSmoothingSeconds));

    hpfOn = detHpfHz > 1.0f;
    if (hpfOn)
        hpfCoef = std::exp (-juce::MathConstants<float>::twoPi * detHpfHz / fs);

    if (detectorDrive > 0.0f)
        driveNorm = lanes::tanh (detectorDrive + 1.0f);

    // The engine passes driveCurveScale x the drive; the saturation takes the share of the curve that drive sets.
    driveMix = driveWetShare (detectorDrive / driveCurveScale, dspVersion);

    // The static curve is exactly 0 dB below the knee (downward) or above it (upward).
    const auto hardKnee = GainComputer::isHardKnee (knee);
    zeroGainBelow = dbToGain (thresh - (hardKnee ? 0.0f : knee * 0.5f));
    zeroGainAbove = dbToGain (thresh + (hardKnee ? 0.0f : knee * 0.5f));
    makeupGain = dbToGain (makeup);
    slope = GainComputer::slope (ratio);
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
    // One frame through the side-by-side kernel, which keeps the frame-by-frame and the chunk results the same.
    auto* band = this;
    float* left = &frame[0];
    float* right = &frame[1];
    auto gainDb = 0.0f;
    processSideBySide (&band, &left, &right, 1, 1, numChannels, &gainDb);
    return gainDb;
}

float BandState::process (float* channel0, float* channel1, int numSamples, int numChannels) noexcept
{
    auto* band = this;
    auto gainChangeDb = 0.0f;
    processSideBySide (&band, &channel0, &channel1, 1, numSamples, numChannels, &gainChangeDb);
    return gainChangeDb;
}

namespace
{
// Up to four band compressors side by side, one per lane: the settings and running values of BandState, and one
// sample of the detector, envelope, gain computer and gain smoothing, with the arithmetic of a single band.
struct CompressorLanes
{
    lanes::Mask upward, hpfOn, driven, fullDrive, hardKnee;
    bool anyHighPass, anyDriven;
    Lanes hpfCoef, rmsCoef, rmsIn, peakWeight, rmsWeight, driveGain, driveNorm, driveMix, attackCoef, releaseCoef,
        gainCoef, thresh, knee, slope, makeup, negativeRange, lift, makeupGain, zeroGainBelow, zeroGainAbove;

    Lanes meanSquare, envelope, gain, hpfX1[2], hpfY1[2], gainChangeDb;

    CompressorLanes (BandState* const* bands, int numSideBySide) noexcept
    {
        const auto get = [&] (auto member)
        { return gather (bands, numSideBySide, [member] (const BandState& b) { return (float) (b.*member); }); };

        upward = maskOf (get (&BandState::upward));
        hpfOn = maskOf (get (&BandState::hpfOn));
        anyHighPass = lanes::any (hpfOn);
        driven = Lanes::greaterThan (get (&BandState::detectorDrive), Lanes (0.0f));
        anyDriven = lanes::any (driven);
        hpfCoef = get (&BandState::hpfCoef);
        rmsCoef = get (&BandState::rmsCoef);
        rmsIn = Lanes (1.0f) - rmsCoef;
        peakWeight = get (&BandState::detectorWeight);
        rmsWeight = Lanes (1.0f) - peakWeight;
        driveGain = get (&BandState::detectorDrive) + Lanes (1.0f);
        driveNorm = get (&BandState::driveNorm);
        driveMix = get (&BandState::driveMix);
        fullDrive = Lanes::greaterThanOrEqual (driveMix, Lanes (1.0f));
        attackCoef = get (&BandState::attackCoef);
        releaseCoef = get (&BandState::releaseCoef);
        gainCoef = get (&BandState::gainCoef);
        thresh = get (&BandState::thresh);
        knee = get (&BandState::knee);
        hardKnee = Lanes::lessThan (knee, Lanes (GainComputer::minSoftKneeDb));
        slope = get (&BandState::slope);
        makeup = get (&BandState::makeup);
        negativeRange = lanes::negate (get (&BandState::range));
        lift = lesser (get (&BandState::range), Lanes (maxLiftDb));
        makeupGain = get (&BandState::makeupGain);
        zeroGainBelow = get (&BandState::zeroGainBelow);
        zeroGainAbove = get (&BandState::zeroGainAbove);

        meanSquare = get (&BandState::meanSquare);
        envelope = get (&BandState::envelope);
        gain = get (&BandState::gain);

        for (size_t c = 0; c < 2; ++c)
        {
            hpfX1[c] = gather (bands, numSideBySide, [c] (const BandState& b) { return b.hpfX1[c]; });
            hpfY1[c] = gather (bands, numSideBySide, [c] (const BandState& b) { return b.hpfY1[c]; });
        }

        gainChangeDb = Lanes (0.0f);
    }

    void storeRunningValues (BandState* const* bands, int numSideBySide, float* gainChangesDb) const noexcept
    {
        const Lanes values[] { meanSquare, envelope, gain, hpfX1[0], hpfX1[1], hpfY1[0], hpfY1[1], gainChangeDb };
        alignas (16) float v[std::size (values)][numLanes];
        for (size_t i = 0; i < std::size (values); ++i)
            values[i].copyToRawArray (v[i]);

        for (int b = 0; b < numSideBySide; ++b)
        {
            auto& band = *bands[b];
            band.meanSquare = v[0][b];
            band.envelope = v[1][b];
            band.gain = v[2][b];
            band.hpfX1[0] = v[3][b];
            band.hpfX1[1] = v[4][b];
            band.hpfY1[0] = v[5][b];
            band.hpfY1[1] = v[6][b];
            gainChangesDb[b] = v[7][b];
        }
    }

    // The detector's high-pass, on the lanes that have it.
    forcedinline Lanes detectorSample (Lanes x, size_t c) noexcept
    {
        x = Lanes::min (Lanes::max (x, Lanes (-detectorCeiling)), Lanes (detectorCeiling));

        if (! anyHighPass)
            return x;

        const auto y = hpfCoef * (hpfY1[c] + x - hpfX1[c]);
        hpfX1[c] = lanes::select (hpfOn, x, hpfX1[c]);
        hpfY1[c] = lanes::select (hpfOn, y, hpfY1[c]);
        return lanes::select (hpfOn, y, x);
    }

    // One sample of every lane; moves the gain and keeps the chunk's gain change.
    template <bool Stereo> forcedinline void step (Lanes left, Lanes right) noexcept
    {
        const auto l = detectorSample (left, 0);
        auto sum = l * l;
        auto peak = greater (Lanes (0.0f), lanes::abs (l));

        if constexpr (Stereo)
        {
            const auto r = detectorSample (right, 1);
            sum = (sum + r * r) * Lanes (0.5f); // the same as a division by 2, to the bit
            peak = greater (peak, lanes::abs (r));
        }

        meanSquare = rmsCoef * meanSquare + rmsIn * sum;
        auto level = lanes::sqrt (meanSquare + Lanes (1.0e-12f)) * rmsWeight + peak * peakWeight;

        if (anyDriven)
        {
            const auto sat = lanes::divide (lanes::tanh (driveGain * level), driveNorm);
            level = lanes::select (driven, lanes::select (fullDrive, sat, level + (sat - level) * driveMix), level);
        }

        const auto coef = lanes::select (Lanes::greaterThan (level, envelope), attackCoef, releaseCoef);
        envelope = (envelope - level) * coef + level;

        // The curve's logarithm and exponential only while some lane is past the knee.
        auto gainDb = Lanes (0.0f);
        auto target = makeupGain;
        const auto needsCurve = (upward & Lanes::lessThan (envelope, zeroGainAbove)) |
                                (~upward & Lanes::greaterThan (envelope, zeroGainBelow));

        if (lanes::any (needsCurve))
        {
            const auto over = Lanes (dbPerNeper) * lanes::log (greater (envelope, Lanes (1.0e-6f))) - thresh;
            const auto curve = kneeGainDb (lanes::select (upward, lanes::negate (over), over), slope, knee, hardKnee);
            const auto db =
                lanes::select (upward, lesser (lift, lanes::negate (curve)), greater (curve, negativeRange));
            gainDb = lanes::select (needsCurve, db, gainDb);
            target = lanes::select (needsCurve, lanes::exp ((db + makeup) * Lanes (nepersPerDb)), target);
        }

        gain = (gain - target) * gainCoef + target;
        gainChangeDb = lanes::select (upward, greater (gainChangeDb, gainDb), lesser (gainChangeDb, gainDb));
    }
};

} // namespace

void BandState::processSideBySide (BandState* const* bands, float* const* channel0, float* const* channel1,
                                   int numSideBySide, int numSamples, int numChannels, float* gainChangesDb) noexcept
{
    // In pieces of a few samples: the bands' samples are turned so that one register holds one sample of every band,
    // and the gains come back one band per row to act on the (delayed) audio.
    const auto run = [&] (auto stereo)
    {
        constexpr bool Stereo = decltype (stereo)::value;
        CompressorLanes state (bands, numSideBySide);
        constexpr int piece = 64;
        alignas (16) float gains[maxSideBySide][piece];

        for (int start = 0; start < numSamples; start += piece)
        {
            const auto n = std::min (piece, numSamples - start);

            for (int i = 0; i < n; i += numLanes)
            {
                const auto count = std::min (numLanes, n - i);
                Lanes left[maxSideBySide], right[maxSideBySide];

                for (int b = 0; b < maxSideBySide; ++b)
                {
                    left[b] = b < numSideBySide ? lanes::loadSome (channel0[b] + start + i, count) : Lanes (0.0f);
                    right[b] =
                        Stereo && b < numSideBySide ? lanes::loadSome (channel1[b] + start + i, count) : Lanes (0.0f);
                }

                lanes::transpose (left[0], left[1], left[2], left[3]);
                if constexpr (Stereo)
                    lanes::transpose (right[0], right[1], right[2], right[3]);

                Lanes sampleGains[numLanes] {};
                for (int k = 0; k < count; ++k)
                {
                    state.template step<Stereo> (left[k], right[k]);
                    sampleGains[k] = state.gain;
                }

                lanes::transpose (sampleGains[0], sampleGains[1], sampleGains[2], sampleGains[3]);
                for (int b = 0; b < numSideBySide; ++b)
                    lanes::storeSome (gains[b] + i, count, sampleGains[b]);
            }

            for (int b = 0; b < numSideBySide; ++b)
            {
                bands[b]->crossfadeSwitch (gains[b], n);
                bands[b]->applyGain (channel0[b] + start, Stereo ? channel1[b] + start : nullptr, gains[b], n);
            }
        }

        state.storeRunningValues (bands, numSideBySide, gainChangesDb);
    };

    if (numChannels > 1)
        run (std::true_type {});
    else
        run (std::false_type {});
}

void BandState::applyGain (float* channel0, float* channel1, const float* gains, int numSamples) noexcept
{
    if (lookahead <= 0)
    {
        for (int i = 0; i < numSamples; ++i)
            channel0[i] *= gains[i];

        if (channel1 != nullptr)
            for (int i = 0; i < numSamples; ++i)
                channel1[i] *= gains[i];

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        float frame[2] { channel0[i], channel1 != nullptr ? channel1[i] : 0.0f };
        delayFrame (frame, channel1 != nullptr ? 2 : 1);
        channel0[i] = frame[0] * gains[i];
        if (channel1 != nullptr)
            channel1[i] = frame[1] * gains[i];
    }
}

void BandState::processDelayOnly (float* channel0, float* channel1, int numSamples, int numChannels,
                                  int lookaheadSamples) noexcept
{
    if (lookaheadSamples <= 0)
        return;

    lookahead = std::min (ringLength - 1, lookaheadSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        float frame[2] { channel0[i], numChannels > 1 ? channel1[i] : 0.0f };
        delayFrame (frame, numChannels);

        channel0[i] = frame[0];
        if (numChannels > 1)
            channel1[i] = frame[1];
    }
}
