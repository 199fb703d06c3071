// The engine's per-chunk stages after the split: drive, solo/mute and band sum, exciter, mix and output.

#include "dsp/BandExclusion.h"
#include "dsp/BandSwitchFade.h"
#include "dsp/DriveShaper.h"
#include "dsp/DspEngine.h"
#include "dsp/Lanes.h"

namespace
{
float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

constexpr float activeAbove = 0.0001f;
constexpr float mutedBelow = 0.0001f;

// The drive stage's DC blocker pole in the original behaviour: per sample, whatever the rate.
constexpr float originalDcPole = 0.995f;

// The audible drive's level compensation at full drive, in proportion below it.
constexpr float fullDriveTrimDb = -6.0f;

// The exciter's curve tanh (k x) / tanh (k), with k = 12 h^2 + 1 at the amount h: the larger the amount, the steeper.
inline Lanes exciterCurveScale (Lanes amount) noexcept { return Lanes (12.0f) * amount * amount + Lanes (1.0f); }

// What the exciter adds before its low-pass: the curve less its input.
inline Lanes curveResidue (Lanes x, Lanes k, Lanes tanhK) noexcept
{
    return lanes::divide (lanes::tanh (k * x), tanhK) - x;
}

// The exciter low-passes its harmonics from this corner at the smallest amount down to the lowest at full amount,
// since the steeper curve of a larger amount makes more high harmonics, which would turn harsh. The corner is fixed
// for a chunk, from the amount it starts at, except that a switch-on fades in at the corner of the amount it fades to
// (matchFollowingFadeIn).
constexpr float exciterCornerHighHz = 18000.0f;
constexpr float exciterCornerLowHz = 2000.0f;

float exciterPole (float amount, double sampleRate) noexcept
{
    const auto cornerHz =
        std::clamp (exciterCornerHighHz - (exciterCornerHighHz - exciterCornerLowHz) * amount * amount,
                    exciterCornerLowHz, exciterCornerHighHz);
    return std::exp (-juce::MathConstants<float>::twoPi * cornerHz / (float) sampleRate);
}

// The level match corrects at most about 6 dB either way: moderate amounts play at the input's level, strong ones
// stay louder, and a chunk with an odd level ratio (a near-silent tail) cannot swing the output further.
constexpr float matchGainLow = 0.5012f;
constexpr float matchGainHigh = 1.9953f;
constexpr float matchStep = 0.2f;

// Below this output energy the match has nothing to measure and holds its gain.
constexpr double matchNeedsEnergy = 1.0e-12;

// Four signals side by side, a frame per sample, for the oversamplers; a missing signal reads 0.
void packFrames (Lanes* frames, const float* const (&signals)[numLanes], int n) noexcept
{
    const auto at = [&signals] (size_t k, int i) noexcept { return signals[k] != nullptr ? signals[k][i] : 0.0f; };

    for (int i = 0; i < n; ++i)
        frames[i] = lanes::make (at (0, i), at (1, i), at (2, i), at (3, i));
}

// The drive stage's DC blocker over one channel (input (i) is sample i), then the crossfade from the stage's input
// (dry) to the blocked signal times its level trim. The input may be read from out or dry: each sample is read before
// it is written.
template <typename Input, typename Trim>
void blockDcAndCrossfade (Input&& input, const float* dry, float* out, Trim&& trim, const float* audible, float pole,
                          float& x1, float& y1, int n) noexcept
{
    auto px = x1;
    auto py = y1;

    for (int i = 0; i < n; ++i)
    {
        const auto x = input (i);
        const auto y = x - px + pole * py;
        px = x;
        py = y;
        out[i] = dry[i] + (y * trim (i) - dry[i]) * audible[i];
    }

    x1 = px;
    y1 = py;
}

float untrimmed (int) noexcept { return 1.0f; }

// The audible drive's level trim at a drive, with the compensation on or off.
float compensationTrim (bool compensate, float drive) noexcept
{
    return compensate ? std::pow (10.0f, fullDriveTrimDb * drive / 20.0f) : 1.0f;
}
} // namespace

//==============================================================================
// The first chunk after a prepare sounds as these settings would had they been running already: the drive stage's
// amount, audible share and trim start where they are set, not with a glide up from 0, and a bypass that is on from
// the start needs no fade. The output's fade-in and every other glide stay.
void DspEngine::startAtTheSettings (const DspSettings& settings) noexcept
{
    driveRamp.setCurrentAndTargetValue (settings.harmIn);
    audibleRamp.setCurrentAndTargetValue (settings.harmInMode == HarmInMode::audiblePreSat ? 1.0f : 0.0f);
    trimRamp.setCurrentAndTargetValue (compensationTrim (settings.harmComp, settings.harmIn));
    compensationRamp.setCurrentAndTargetValue (settings.harmComp ? 1.0f : 0.0f);
    trimFollowsDrive = false;

    bypassFade.position = bypassFade.bypassed ? bypassFade.length : 0;
    audioRunning = true;
}

void DspEngine::setupDriveStage (const DspSettings& settings, int n) noexcept
{
    auto& dc = driveChunk;

    // While the drive moves, its value at each sample, read from a copy of its glide; the chunk's drive, which the
    // detector-only saturation takes too, stays the first of them.
    auto glide = driveRamp;
    glide.setTargetValue (settings.harmIn);
    const auto driveMoves = glide.isSmoothing();

    dc.drive = valueForChunk (driveRamp, settings.harmIn, n);

    dc.k = driveCurveScale * dc.drive + 1.0f;
    dc.tk = lanes::tanh (dc.k);
    dc.dspVersion = settings.dspVersion;
    dc.wetShare = driveWetShare (dc.drive, settings.dspVersion);

    if (driveMoves)
        for (int i = 0; i < n; ++i)
            driveValues[(size_t) i] = glide.getNextValue();

    dc.curveGlides = driveMoves && driveValues[(size_t) n - 1] != dc.drive;

    const auto audible = settings.harmInMode == HarmInMode::audiblePreSat;
    audibleRamp.setTargetValue (audible ? 1.0f : 0.0f);

    for (int i = 0; i < n; ++i)
        audibleValues[(size_t) i] = audibleRamp.getNextValue();

    if (driveMoves || trimFollowsDrive)
    {
        if (! driveMoves)
            std::fill_n (driveValues.begin(), n, dc.drive);

        trimAlongTheDrive (settings.harmComp, n);
    }
    else
    {
        // The compensation's share keeps in step with the trim's glide.
        trimRamp.setTargetValue (compensationTrim (settings.harmComp, dc.drive));
        compensationRamp.setTargetValue (settings.harmComp ? 1.0f : 0.0f);
        compensationRamp.skip (n);

        for (int i = 0; i < n; ++i)
            trimValues[(size_t) i] = trimRamp.getNextValue();
    }

    const auto active = dc.drive > activeAbove || settings.dspVersion >= DspVersion::fadedDrive;

    // The stage keeps running while the audible share fades out after a switch to Detector Only, up to the chunk in
    // which the fade ends (a fading share is largest at a chunk's start); oversampling stops at once.
    dc.stageRuns = active && (audible || audibleValues[0] > 0.001f);
    dc.oversample = active && audible && settings.harmOs > HarmOs::off && ! settings.lowLatency;

    if (dc.stageRuns && dc.curveGlides)
        curvesAlongTheDrive (settings.dspVersion, ! dc.oversample ? 1 : settings.harmOs == HarmOs::x2 ? 2 : 4, n);
}

// Each sample's curve, from its own drive. An oversampled run's frames of one sample share its curve: the steps
// between them lie far above what the down-sampler keeps.
void DspEngine::curvesAlongTheDrive (int dspVersion, int framesPerSample, int n) noexcept
{
    auto* const* curve = movingCurves.getArrayOfWritePointers();
    driveCurvesAt (driveValues.data(), n, dspVersion, { curve[0], curve[1], curve[2] });

    if (framesPerSample > 1)
        for (int c = 0; c < movingCurves.getNumChannels(); ++c)
            for (int i = n; --i >= 0;)
            {
                const auto value = curve[c][i];
                std::fill_n (curve[c] + i * framesPerSample, framesPerSample, value);
            }
}

// While the drive moves, the trim keeps pace with it: each sample takes the compensation of its own drive, in the share
// of the compensation that is on, which glides as the trim does after a switch. A switch under way goes on along its
// own glide, through the rest of the move and after it, until the share arrives; then the trim's own glide, which
// steady chunks read, takes over at the trim reached.
void DspEngine::trimAlongTheDrive (bool compensate, int n) noexcept
{
    // e^(trimPerDrive x d) = 10^(fullDriveTrimDb x d / 20)
    constexpr auto trimPerDrive = (float) (fullDriveTrimDb / 20.0 * 2.302585092994046);
    compensationRamp.setTargetValue (compensate ? 1.0f : 0.0f);

    for (int i = 0; i < n; i += numLanes)
    {
        const auto count = std::min (numLanes, n - i);
        alignas (16) float share[numLanes] {};

        for (int j = 0; j < count; ++j)
            share[j] = compensationRamp.getNextValue();

        const auto full = lanes::exp (Lanes (trimPerDrive) * lanes::loadSome (driveValues.data() + i, count));
        lanes::storeSome (trimValues.data() + i, count, Lanes (1.0f) + (full - Lanes (1.0f)) * lanes::load (share));
    }

    trimFollowsDrive = compensationRamp.isSmoothing();
    trimRamp.setCurrentAndTargetValue (trimFollowsDrive ? trimValues[(size_t) n - 1]
                                                        : compensationTrim (compensate, driveValues[(size_t) n - 1]));
}

void DspEngine::runDriveStage (int firstBand, int nch, int n, int harmOs) noexcept
{
    const auto& dc = driveChunk;
    juce::AudioBuffer<float>* pair[2] { &bandBuffers[(size_t) firstBand], &bandBuffers[(size_t) firstBand + 1] };

    // The dry pair: channels {left, right} of the first band, then of the second.
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < nch; ++c)
            bandDryBuffer.copyFrom (2 * p + c, 0, *pair[p], c, 0, n);

    // The chunk's curve, or each sample's while the drive moves.
    auto* const* curve = movingCurves.getArrayOfWritePointers();
    const auto shape = [&dc, curve] (float* samples, int frames, int samplesPerFrame) noexcept
    {
        if (dc.curveGlides)
            applyDriveShaperGlide (samples, frames, samplesPerFrame, { curve[0], curve[1], curve[2] });
        else
            applyDriveShaper (samples, frames * samplesPerFrame, dc.k, dc.tk, dc.wetShare);
    };

    if (dc.oversample)
    {
        auto& os = (harmOs == HarmOs::x2 ? oversamplers2x : oversamplers4x)[(size_t) firstBand / 2];
        const auto stereo = nch > 1;
        packFrames (pairFrames.data(),
                    { bandDryBuffer.getReadPointer (0), stereo ? bandDryBuffer.getReadPointer (1) : nullptr,
                      bandDryBuffer.getReadPointer (2), stereo ? bandDryBuffer.getReadPointer (3) : nullptr },
                    n);

        // Four signals side by side: the shaper sees them as one run of floats.
        auto* up = os.processUp (pairFrames.data(), n);
        const auto upFrames = n * (harmOs == HarmOs::x2 ? 2 : 4);
        shape (reinterpret_cast<float*> (up), upFrames, numLanes);
        os.processDown (pairFrames.data(), n);

        alignas (16) float v[numLanes];
        for (int i = 0; i < n; ++i)
        {
            pairFrames[(size_t) i].copyToRawArray (v);
            for (int p = 0; p < 2; ++p)
                for (int c = 0; c < nch; ++c)
                    pair[p]->getWritePointer (c)[i] = v[2 * p + c];
        }
    }
    else
    {
        for (int p = 0; p < 2; ++p)
            for (int c = 0; c < nch; ++c)
                shape (pair[p]->getWritePointer (c), n, 1);
    }

    // DC blocker, level trim and the crossfade between the dry and the driven band.
    const auto pole = dc.dspVersion >= DspVersion::fadedDrive ? dcCoefficient : originalDcPole;
    const auto* trim = trimValues.data();

    for (int p = 0; p < 2; ++p)
    {
        const auto b = firstBand + p;

        for (int c = 0; c < nch; ++c)
        {
            auto* x = pair[p]->getWritePointer (c);
            blockDcAndCrossfade ([x] (int i) noexcept { return x[i]; }, bandDryBuffer.getReadPointer (2 * p + c), x,
                                 [trim] (int i) noexcept { return trim[i]; }, audibleValues.data(), pole, dcX1[b][c],
                                 dcY1[b][c], n);
        }
    }
}

//==============================================================================
// MIX's dry signal: the bands' sum straight after the split, the crossovers' all-pass response of the input, through
// the drive stage's filters as the bands go through them, then delayed as the input would be. The bands stay in phase
// with it, so that no share of it cancels them.
void DspEngine::takeInPhaseDry (const DspSettings& settings, int latency, int nch, int n) noexcept
{
    for (int c = 0; c < nch; ++c)
    {
        auto* dry = dryBuffer.getWritePointer (c);
        juce::FloatVectorOperations::copy (dry, bandBuffers[0].getReadPointer (c), n);

        for (size_t b = 1; b < (size_t) numBands; ++b)
            juce::FloatVectorOperations::add (dry, bandBuffers[b].getReadPointer (c), n);
    }

    // The oversampler delays the dry signal as it delays the bands, by whole samples of the latency.
    const auto oversamplerLatency = ! driveChunk.oversample         ? 0
                                    : settings.harmOs == HarmOs::x2 ? getOversamplerLatency2x()
                                                                    : getOversamplerLatency4x();
    inPhaseDryDelay.setDelay (std::min (latency - oversamplerLatency, inPhaseDryDelay.getMaximumDelay()));

    if (driveChunk.stageRuns)
        filterDryAsTheDriveStage (settings.harmOs, nch, n);

    for (int c = 0; c < nch; ++c)
        inPhaseDryDelay.process (c, dryBuffer.getReadPointer (c), dryBuffer.getWritePointer (c), n);
}

// The drive stage without its curve: the bands' oversampler turns their phase near the top of the range and their DC
// blocker near the bottom. The oversampler runs whatever MIX is, so that the dry signal is ready the moment MIX leaves
// 100 %: its filters hold the recent input, as the bands' do.
void DspEngine::filterDryAsTheDriveStage (int harmOs, int nch, int n) noexcept
{
    const auto oversampled = driveChunk.oversample;
    float* dry[2] { dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (nch - 1) };

    if (oversampled)
    {
        auto& os = harmOs == HarmOs::x2 ? dryOversampler2x : dryOversampler4x;
        packFrames (pairFrames.data(), { dry[0], nch > 1 ? dry[1] : nullptr, nullptr, nullptr }, n);
        os.processUp (pairFrames.data(), n);
        os.processDown (pairFrames.data(), n);
    }

    // The DC blocker and the crossfade from the stage's input, without the level trim of the curve.
    const auto pole = dcCoefficient; // every version with this dry signal holds 5 Hz

    for (int c = 0; c < nch; ++c)
    {
        auto* x = dry[c];
        const auto lane = (size_t) c;
        const auto input = [this, x, lane, oversampled] (int i) noexcept
        { return oversampled ? pairFrames[(size_t) i].get (lane) : x[i]; };
        blockDcAndCrossfade (input, x, x, untrimmed, audibleValues.data(), pole, dryDcX1[c], dryDcY1[c], n);
    }
}

//==============================================================================
void DspEngine::sumBands (juce::AudioBuffer<float>& chunk, const DspSettings& settings, int nch, int n) noexcept
{
    auto anySolo = false;
    for (const auto& band : settings.bands)
        anySolo = anySolo || band.solo;

    for (int c = 0; c < nch; ++c)
        juce::FloatVectorOperations::clear (chunk.getWritePointer (c), n);

    float* out[2] { chunk.getWritePointer (0), chunk.getWritePointer (nch - 1) };

    for (size_t b = 0; b < (size_t) numBands; ++b)
    {
        const auto& band = settings.bands[b];
        const auto muted = getBandExclusion (band.mute, band.solo, anySolo) != BandExclusion::none;
        const auto target = muted ? 0.0f : 1.0f;
        auto g = bandGains[b];

        if (muted && g < mutedBelow)
        {
            bandGains[b] = 0.0f;
            continue;
        }

        // A gain that sits at its target stays there exactly, so the fade loop can be skipped.
        if (g == target)
        {
            for (int c = 0; c < nch; ++c)
                juce::FloatVectorOperations::addWithMultiply (out[c], bandBuffers[b].getReadPointer (c), g, n);

            continue;
        }

        const float* in[2] { bandBuffers[b].getReadPointer (0), bandBuffers[b].getReadPointer (nch - 1) };

        for (int i = 0; i < n; ++i)
        {
            g = BandSwitchFade::step (g, target, bandGainCoefficient);

            for (int c = 0; c < nch; ++c)
                out[c][i] += g * in[c][i];
        }

        bandGains[b] = g;
    }
}

//==============================================================================
void DspEngine::runExciter (juce::AudioBuffer<float>& chunk, float harmOut, int nch, int n) noexcept
{
    const auto switchedOn = harmOut > activeAbove && ! (exciterRamp.getTargetValue() > activeAbove);
    exciterRamp.setTargetValue (harmOut);

    if (! (harmOut > activeAbove || exciterRamp.getCurrentValue() > activeAbove))
    {
        exciterRamp.skip (n);
        restartLevelMatch();
        return;
    }

    if (switchedOn)
        startFollowingFadeIn();

    const auto e = takeExciterResidue (chunk, nch, n);

    if (! (harmOut > activeAbove))
        fadeOutWithMatch (e, nch, n);
    else if (fadeIn.following)
        matchFollowingFadeIn (e, nch, n);
    else
        matchOverIntervals (e, nch, 0, n);
}

DspEngine::ExciterChunk DspEngine::takeExciterResidue (juce::AudioBuffer<float>& chunk, int nch, int n) noexcept
{
    float* x[2] { chunk.getWritePointer (0), chunk.getWritePointer (nch - 1) };
    const auto startAmount = exciterRamp.getCurrentValue();

    // The amount steps per sample; its values wait in the mono buffer, which is free until the output stage.
    auto* amount = monoBuffer.getWritePointer (0);
    for (int i = 0; i < n; ++i)
        amount[i] = exciterRamp.getNextValue();

    // The residue, four samples at a time, into the drive stage's dry buffer.
    float* residue[2] { bandDryBuffer.getWritePointer (0), bandDryBuffer.getWritePointer (1) };

    for (int i = 0; i < n; i += numLanes)
    {
        const auto count = std::min (numLanes, n - i);
        const auto k = exciterCurveScale (lanes::loadSome (amount + i, count));
        const auto tk = lanes::tanh (k);

        for (int c = 0; c < nch; ++c)
            lanes::storeSome (residue[c] + i, count, curveResidue (lanes::loadSome (x[c] + i, count), k, tk));
    }

    return { { x[0], x[1] }, { residue[0], residue[1] }, amount, startAmount, exciterPole (startAmount, sampleRate) };
}

inline float DspEngine::excite (const ExciterChunk& e, int i, int c) noexcept
{
    const auto r = e.residue[c][i];
    exciterLowpass[c] = (exciterLowpass[c] - r) * e.pole + r;
    return finiteOrZero (e.x[c][i] + e.amount[i] * exciterLowpass[c]);
}

// Switched off, the match gain returns to 1 along with the amount, so that the level neither dips nor jumps. The
// exciter's added level falls faster than its amount, as its curve softens too: the gain's distance from 1 follows the
// square of the amount.
void DspEngine::fadeOutWithMatch (ExciterChunk e, int nch, int n) noexcept
{
    fadeIn.following = false;
    const auto matchPerSquare = (autoMatchGain - 1.0f) / (e.startAmount * e.startAmount);

    for (int i = 0; i < n; ++i)
    {
        const auto matchGain = 1.0f + matchPerSquare * e.amount[i] * e.amount[i];

        for (int c = 0; c < nch; ++c)
            e.x[c][i] = excite (e, i, c) * matchGain;
    }

    autoMatchGain = 1.0f + matchPerSquare * e.amount[n - 1] * e.amount[n - 1];
}

void DspEngine::startFollowingFadeIn() noexcept
{
    fadeIn.following = true;
    fadeIn.samples = 0;
    fadeIn.fromGain = fadeIn.toGain = autoMatchGain;
    fadeIn.lastAmount = exciterRamp.getCurrentValue();
    fadeIn.recorded = fadeIn.recordAt = 0;
}

// Switched on, the exciter's added level grows within the fade, far faster than the intervals' steps could follow. So
// the gain glides in short steps, each toward the gain for the amount the fade reaches by the step's end, measured on
// the last interval of input. The low-pass keeps the corner of the amount the fade goes to: a brighter corner on the
// way would let an input's highs add more than they will once settled, which input kept from before cannot foretell.
// Once the amount has arrived, the intervals take over from the gain reached.
void DspEngine::matchFollowingFadeIn (ExciterChunk e, int nch, int n) noexcept
{
    auto& f = fadeIn;
    const auto target = exciterRamp.getTargetValue();
    e.pole = exciterPole (target, sampleRate);

    for (int i = 0; i < n; ++i)
    {
        if (f.samples == fadeInStepSamples)
        {
            f.samples = 0;
            f.fromGain = f.toGain;

            // Over once the amount has arrived.
            if (e.amount[i] == target)
            {
                f.following = false;
                matchEnergyIn = matchEnergyOut = 0.0;
                matchSamples = 0;
                matchOverIntervals (e, nch, i, n);
                return;
            }

            // The amount moves along a line, up to its target.
            const auto stepEnd = e.amount[i] + (e.amount[i] - f.lastAmount) * (float) (fadeInStepSamples - 1);
            const auto amountAtStepEnd = target > e.amount[i] ? std::min (stepEnd, target) : std::max (stepEnd, target);
            f.toGain = fadeInMatchGain (amountAtStepEnd, nch, f.toGain);
        }

        ++f.samples;
        const auto gain = f.fromGain + (f.toGain - f.fromGain) * (float) f.samples / (float) fadeInStepSamples;

        for (int c = 0; c < nch; ++c)
        {
            f.input[(size_t) c][(size_t) f.recordAt] = e.x[c][i];
            e.x[c][i] = excite (e, i, c) * gain;
        }

        f.recordAt = (f.recordAt + 1) % matchIntervalSamples;
        f.recorded = std::min (f.recorded + 1, matchIntervalSamples);
        f.lastAmount = e.amount[i];
        autoMatchGain = gain;
    }
}

// The gain for the exciter at this amount, from the input it last had. The gain's distance from 1 grows with the share
// of its settled added level the exciter has reached, so that the level moves from the exciter-off level to the
// settled one and never beyond, also where the settled gain is held at its limit. The share stays behind the amount's
// own: input kept from a quiet moment, to which the curve adds the most, would otherwise take the gain down early,
// before a loud hit to which it adds far less.
float DspEngine::fadeInMatchGain (float amount, int nch, float whenSilent) const noexcept
{
    const auto levels = measureKeptInput (amount, nch);

    if (! (levels.in > matchNeedsEnergy && levels.atAmount > matchNeedsEnergy && levels.settled > matchNeedsEnergy))
        return whenSilent;

    const auto ratio = (float) std::sqrt (levels.atAmount / levels.in);
    const auto settledRatio = (float) std::sqrt (levels.settled / levels.in);
    const auto settledGain = std::clamp (1.0f / settledRatio, matchGainLow, matchGainHigh);
    const auto addedShare = 1.0f - 1.0f / ratio;
    const auto settledAddedShare = 1.0f - 1.0f / settledRatio;
    const auto reached =
        std::abs (settledAddedShare) > 1.0e-6f ? std::clamp (addedShare / settledAddedShare, 0.0f, 1.0f) : 1.0f;

    return 1.0f + (settledGain - 1.0f) * std::min (reached, amount / exciterRamp.getTargetValue());
}

// The two low-passes run side by side, the input's energy beside them.
DspEngine::KeptLevels DspEngine::measureKeptInput (float amount, int nch) const noexcept
{
    const auto& f = fadeIn;
    const auto target = exciterRamp.getTargetValue();
    const auto k = exciterCurveScale (Lanes (amount)), kAtTarget = exciterCurveScale (Lanes (target));
    const auto tk = lanes::tanh (k), tkAtTarget = lanes::tanh (kAtTarget);
    // One exciter per lane: at the amount, at the target, and in the last lane at amount 0, which leaves the input.
    enum Lane : size_t
    {
        atAmount,
        atTarget,
        unused,
        input
    };
    const auto amounts = lanes::make (amount, target, 0.0f, 0.0f);
    const auto poles = Lanes (exciterPole (target, sampleRate));
    const auto oldest = f.recorded < matchIntervalSamples ? 0 : f.recordAt;
    const auto untilWrap = std::min (f.recorded, matchIntervalSamples - oldest);
    auto energy = Lanes (0.0f);

    for (size_t c = 0; c < (size_t) nch; ++c)
    {
        // Oldest first, so that the low-passes run forward in time.
        alignas (16) float x[matchIntervalSamples];
        const auto* kept = f.input[c].data();
        std::copy (kept + oldest, kept + oldest + untilWrap, x);
        std::copy (kept, kept + f.recorded - untilWrap, x + untilWrap);

        auto low = Lanes (0.0f);

        for (int i = 0; i < f.recorded; i += numLanes)
        {
            const auto count = std::min (numLanes, f.recorded - i);
            const auto in = lanes::loadSome (x + i, count);
            alignas (16) float r[numLanes], rAtTarget[numLanes];
            lanes::storeSome (r, count, curveResidue (in, k, tk));
            lanes::storeSome (rAtTarget, count, curveResidue (in, kAtTarget, tkAtTarget));

            for (int j = 0; j < count; ++j)
            {
                const auto residue = lanes::make (r[j], rAtTarget[j], 0.0f, 0.0f);
                low = (low - residue) * poles + residue;
                const auto out = Lanes (x[i + j]) + amounts * low;
                energy += out * out;
            }
        }
    }

    return { energy.get (Lane::input), energy.get (Lane::atAmount), energy.get (Lane::atTarget) };
}

// The level match compares the exciter's input and output over each interval and applies from the next on.
void DspEngine::matchOverIntervals (ExciterChunk e, int nch, int from, int n) noexcept
{
    for (int start = from; start < n;)
    {
        const auto end = start + std::min (n - start, matchIntervalSamples - matchSamples);
        const auto matchGain = autoMatchGain;
        auto energyIn = matchEnergyIn;
        auto energyOut = matchEnergyOut;

        for (int i = start; i < end; ++i)
        {
            for (int c = 0; c < nch; ++c)
            {
                const auto in = e.x[c][i];
                const auto y = excite (e, i, c);
                energyIn += (double) in * (double) in;
                energyOut += (double) y * (double) y;
                e.x[c][i] = y * matchGain;
            }
        }

        matchEnergyIn = energyIn;
        matchEnergyOut = energyOut;
        matchSamples += end - start;
        start = end;

        if (matchSamples == matchIntervalSamples)
        {
            if (energyOut > matchNeedsEnergy)
            {
                const auto target = std::clamp ((float) std::sqrt (energyIn / energyOut), matchGainLow, matchGainHigh);
                autoMatchGain += (target - autoMatchGain) * matchStep;
            }

            matchEnergyIn = matchEnergyOut = 0.0;
            matchSamples = 0;
        }
    }
}

void DspEngine::restartLevelMatch() noexcept
{
    autoMatchGain = 1.0f;
    matchEnergyIn = matchEnergyOut = 0.0;
    matchSamples = 0;
    fadeIn.following = false;
}

//==============================================================================
void DspEngine::mixAndOutput (juce::AudioBuffer<float>& chunk, const DspSettings& settings, int nch, int n) noexcept
{
    mixRamp.setTargetValue (settings.mix);
    outputGainRamp.setTargetValue (settings.outputTrim > -100.0f ? std::pow (10.0f, settings.outputTrim / 20.0f)
                                                                 : 0.0f);

    float* x[2] { chunk.getWritePointer (0), chunk.getWritePointer (nch - 1) };
    const auto& dryIn = settings.dspVersion >= DspVersion::inPhaseDry ? dryBuffer : delayedInput;
    const float* dry[2] { dryIn.getReadPointer (0), dryIn.getReadPointer (nch - 1) };
    const float* delayed[2] { delayedInput.getReadPointer (0), delayedInput.getReadPointer (nch - 1) };
    const auto* bypassShare = bypassFade.delayedInputHeard() ? stepBypassFade (n) : nullptr;
    auto* mono = monoBuffer.getWritePointer (0);
    auto peak = 0.0f;
    auto energy = 0.0;

    for (int i = 0; i < n; ++i)
    {
        const auto m = mixRamp.getNextValue();
        const auto dryShare = 1.0f - std::clamp (m, 0.0f, 1.0f);
        const auto g = outputGainRamp.getNextValue();
        auto sum = 0.0f;

        for (int c = 0; c < nch; ++c)
        {
            auto y = finiteOrZero ((dryShare * dry[c][i] + m * x[c][i]) * g);

            // At the fade's end exactly the delayed input.
            if (bypassShare != nullptr)
                y = bypassShare[i] == 1.0f ? delayed[c][i] : y + (delayed[c][i] - y) * bypassShare[i];

            x[c][i] = y;
            sum += y;
            peak = std::max (peak, std::abs (y));
            energy += (double) y * (double) y;
        }

        mono[i] = sum / (float) nch;
    }

    // The display and the meters hear nothing while bypassed.
    if (bypassFade.bypassed)
        return;

    postFifo.push (mono, n);

    chunkOutput = { peak, energy };
    outputPeakDb.store (levelToDb (peak), std::memory_order_relaxed);
    outputRmsDb.store (levelToDb ((float) std::sqrt (energy / std::max (1, n * nch))), std::memory_order_relaxed);
}

// The delayed input's share of each sample of the chunk, one step a sample toward the side the host asks for.
const float* DspEngine::stepBypassFade (int n) noexcept
{
    auto& f = bypassFade;
    const auto target = f.bypassed ? f.length : 0;

    for (int i = 0; i < n; ++i)
    {
        f.position += f.position < target ? 1 : f.position > target ? -1 : 0;
        bypassShares[(size_t) i] =
            f.position == f.length ? 1.0f
            : f.position == 0
                ? 0.0f
                : 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) f.position / (float) f.length);
    }

    return bypassShares.data();
}
