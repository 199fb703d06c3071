/*
 * Runs the engine's per-chunk signal chain and its setup. prepare sizes every buffer, oversampler,
 * delay and ramp for the rate and block size, then resets. processHostBlock and
 * processHostBlockBypassed set the bypass flag and cut the host block into chunks of at most
 * maxBlockSize. processChunk runs its steps in a fixed order: scrub, latency, input delay and
 * metering, band split, drive stage, in-phase dry, bands, sum, exciter, then mix and output. Each
 * chunk leaves its linear peak and energy in chunkInput and chunkOutput, which the callers fold
 * into the block's meters.
 */
#include "dsp/DspEngine.h"

#include "dsp/BandSwitchFade.h"
#include "dsp/DriveShaper.h"

namespace
{
// Ramp times in seconds.
constexpr double crossoverRampSeconds = 0.05;
constexpr double detectorWeightRampSeconds = 0.05;
constexpr double driveRampSeconds = 0.02;
constexpr double exciterRampSeconds = 0.05;
constexpr double trimRampSeconds = 0.05;
constexpr double mixRampSeconds = 0.02;
constexpr double outputGainRampSeconds = 0.02;
constexpr double audibleRampSeconds = 0.03;

// The drive's DC blocker corner: below anything audible at every rate, it only takes away the offset the curve leaves.
constexpr double dcBlockerHz = 5.0;

int roundHalfEven (double x) noexcept { return (int) std::nearbyint (x); }

// NaN and infinity become silence; anything beyond the ceiling counts as the ceiling.
void scrubInput (juce::AudioBuffer<float>& chunk, int nch, int n) noexcept
{
    for (int c = 0; c < nch; ++c)
    {
        auto* x = chunk.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            x[i] = std::isfinite (x[i]) ? std::clamp (x[i], -DspEngine::inputCeiling, DspEngine::inputCeiling) : 0.0f;
    }
}

void mixToMono (const juce::AudioBuffer<float>& chunk, float* mono, int nch, int n) noexcept
{
    const auto* left = chunk.getReadPointer (0);
    // In mono nch - 1 is 0, so right points at left, and the loop below copies left unchanged.
    const auto* right = chunk.getReadPointer (nch - 1);

    for (int i = 0; i < n; ++i)
        mono[i] = nch > 1 ? (left[i] + right[i]) / 2.0f : left[i];
}
} // namespace

DspEngine::DspEngine() = default;
DspEngine::~DspEngine() = default;

void DspEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    maxBlockSize = std::max (maximumBlockSize, 1);

    for (auto& b : bandBuffers)
        b.setSize (2, maxBlockSize);

    dryBuffer.setSize (2, maxBlockSize);
    delayedInput.setSize (2, maxBlockSize);
    monoBuffer.setSize (1, maxBlockSize);
    bandDryBuffer.setSize (numLanes, maxBlockSize);

    for (auto* b : { &dryBuffer, &delayedInput, &monoBuffer, &bandDryBuffer })
        b->clear();

    for (auto& b : bandBuffers)
        b.clear();

    audibleValues.assign ((size_t) maxBlockSize, 0.0f);
    trimValues.assign ((size_t) maxBlockSize, 1.0f);
    driveValues.assign ((size_t) maxBlockSize, 0.0f);
    movingCurves.setSize (3, maxBlockSize * 4);
    bypassShares.assign ((size_t) maxBlockSize, 0.0f);

    // The crossovers start at their defaults; each chunk's splitBands then sets the ramped
    // frequencies.
    crossovers.prepare ({ sampleRate, (juce::uint32) maxBlockSize, 2 });
    crossovers.setFrequencies (crossoverDefaultsHz.data());
    crossovers.reset();

    for (auto& state : bandStates)
        state.prepare (sampleRate);

    for (auto& os : oversamplers2x)
        os.prepare (1, maxBlockSize);

    for (auto& os : oversamplers4x)
        os.prepare (2, maxBlockSize);

    dryOversampler2x.prepare (1, maxBlockSize);
    dryOversampler4x.prepare (2, maxBlockSize);

    pairFrames.assign ((size_t) maxBlockSize, Lanes (0.0f));

    latencyRate.store (sampleRate, std::memory_order_relaxed);
    // Oversampler latencies are kept as whole samples, with a fractional figure rounded half to
    // even.
    latency2x.store (roundHalfEven (PairOversampler::latencyInSamples (1)), std::memory_order_relaxed);
    latency4x.store (roundHalfEven (PairOversampler::latencyInSamples (2)), std::memory_order_relaxed);

    // The input delay has to hold the largest latency: the 4x oversampler's, plus the longest
    // lookahead ceil (rate x maxLookaheadSeconds), plus a margin of 8 samples.
    const auto maxLookahead = (int) std::ceil (sampleRate * BandState::maxLookaheadSeconds);
    dryDelay.prepare (getOversamplerLatency4x() + maxLookahead + 8, maxBlockSize);
    // Sized to the same maximum, so that the band sum can be delayed by any latency the input
    // delay can.
    inPhaseDryDelay.prepare (dryDelay.getMaximumDelay(), maxBlockSize);

    // Both rings hold 16383 samples whatever the block size, so that the display always finds whole analysis windows
    // of consecutive audio, also at small blocks and high rates.
    preFifo.setCapacity (SampleFifo::maxCapacity);
    postFifo.setCapacity (SampleFifo::maxCapacity);

    // Ramp lengths are floored to whole samples: 0.05 s at 44100 Hz gives 2205 steps, and 0.02 s
    // gives 882.
    const auto steps = [this] (double seconds) { return (int) std::floor (sampleRate * seconds); };

    for (auto& r : crossoverRamps)
        r.reset (steps (crossoverRampSeconds));

    for (auto& r : detectorWeightRamps)
        r.reset (steps (detectorWeightRampSeconds));

    driveRamp.reset (steps (driveRampSeconds));
    exciterRamp.reset (steps (exciterRampSeconds));
    trimRamp.reset (steps (trimRampSeconds));
    compensationRamp.reset (steps (trimRampSeconds));
    mixRamp.reset (steps (mixRampSeconds));
    outputGainRamp.reset (steps (outputGainRampSeconds));
    audibleRamp.reset (steps (audibleRampSeconds));

    bandGainCoefficient = BandSwitchFade::pole (sampleRate);
    // The fade lasts at least one sample. If the host was already bypassing, it starts fully on
    // the delayed input, so that audio starting bypassed does not fade.
    bypassFade.length = std::max (1, roundHalfEven (sampleRate * bypassFadeSeconds));
    bypassFade.position = bypassFade.bypassed ? bypassFade.length : 0;
    // Cleared so that processChunk's next chunk calls startAtTheSettings.
    audioRunning = false;
    // One-pole DC blocker pole exp (-2 pi fc / fs): at 5 Hz and 44100 Hz this is about 0.99929.
    dcCoefficient = (float) std::exp (-2.0 * dcBlockerHz * juce::MathConstants<double>::pi / sampleRate);

    reset();
}

void DspEngine::reset() noexcept
{
    // The chain first, then the input's delay, which resetChain deliberately leaves alone.
    resetChain();
    dryDelay.reset();
}

// Everything but the input's delay, which carries what the host hears while bypassed.
void DspEngine::resetChain() noexcept
{
    crossovers.reset();

    for (auto& state : bandStates)
        state.reset();

    // Every band starts in the sum at full gain.
    bandGains.fill (1.0f);

    for (auto* set : { &oversamplers2x, &oversamplers4x })
        for (auto& os : *set)
            os.reset();

    dryOversampler2x.reset();
    dryOversampler4x.reset();

    inPhaseDryDelay.reset();

    std::fill (std::begin (exciterLowpass), std::end (exciterLowpass), 0.0f);
    restartLevelMatch();

    for (size_t b = 0; b < (size_t) numBands; ++b)
        for (size_t c = 0; c < 2; ++c)
            dcX1[b][c] = dcY1[b][c] = 0.0f;

    for (size_t c = 0; c < 2; ++c)
        dryDcX1[c] = dryDcY1[c] = 0.0f;
}

int DspEngine::getLookaheadSamples (const DspSettings& settings) const noexcept
{
    const auto rate = latencyRate.load (std::memory_order_relaxed);
    // Milliseconds to samples: 5 ms at 48000 Hz gives 240.
    const auto samples = (double) settings.lookaheadMs * 0.001 * rate;

    // Also turns a NaN setting into no lookahead.
    if (! (samples > 0.0))
        return 0;

    // Rounded to the nearest sample, then capped at the longest lookahead at this rate, which
    // prepare included when it sized the input delay.
    return (int) std::min (std::nearbyint (samples), std::ceil (rate * BandState::maxLookaheadSeconds));
}

int DspEngine::getLatencySamples (const DspSettings& settings) const noexcept
{
    auto latency = getLookaheadSamples (settings);

    // Oversampler latency counts only for audible pre-saturation drive outside low-latency mode:
    // x2 adds the 2x figure, and x4 or higher adds the 4x one.
    if (settings.harmInMode == HarmInMode::audiblePreSat && ! settings.lowLatency)
    {
        if (settings.harmOs == HarmOs::x2)
            latency += getOversamplerLatency2x();
        else if (settings.harmOs >= HarmOs::x4)
            latency += getOversamplerLatency4x();
    }

    return latency;
}

int DspEngine::primeLatency (const DspSettings& settings) noexcept
{
    const auto latency = getLatencySamples (settings);
    latencySamples.store (latency);
    return latency;
}

void DspEngine::process (juce::AudioBuffer<float>& chunk, const DspSettings& settings) noexcept
{
    const auto n = chunk.getNumSamples();
    const auto nch = std::min (chunk.getNumChannels(), 2);

    // Chunks that fit the work buffers, or that have no channel, go straight through; processChunk
    // returns at once on the latter.
    if (n <= maxBlockSize || nch < 1)
    {
        processChunk (chunk, settings);
        return;
    }

    // The work buffers hold maxBlockSize samples: a longer chunk runs in pieces.
    Levels input, output;
    auto* const* channels = chunk.getArrayOfWritePointers();

    for (int start = 0; start < n; start += maxBlockSize)
    {
        // Each piece refers to the chunk's own channel memory from start on, so processing writes
        // back in place.
        juce::AudioBuffer<float> piece (channels, nch, start, std::min (n - start, maxBlockSize));
        processChunk (piece, settings);
        // processChunk clears chunkInput and chunkOutput for every piece, so peaks are maxed and
        // energies summed here and written back after the loop.
        input = { std::max (input.peak, chunkInput.peak), input.energy + chunkInput.energy };
        output = { std::max (output.peak, chunkOutput.peak), output.energy + chunkOutput.energy };
    }

    chunkInput = input;
    chunkOutput = output;
}

void DspEngine::processChunk (juce::AudioBuffer<float>& chunk, const DspSettings& settings) noexcept
{
    const auto n = chunk.getNumSamples();
    const auto nch = std::min (chunk.getNumChannels(), 2);

    // Cleared first, so that an empty chunk reports no level and a bypassed chunk, whose takeInput
    // skips the metering, leaves zero input.
    chunkInput = {};
    chunkOutput = {};

    if (n < 1 || nch < 1)
        return;

    if (! audioRunning)
        startAtTheSettings (settings);

    // Before the input is touched, so that a reset clears the state before this chunk writes to
    // it.
    resetWhenAsked();

    scrubInput (chunk, nch, n);
    // The latency is computed before takeInput, which sets the input delay to it.
    const auto latency = updateLatency (settings);
    takeInput (chunk, latency, nch, n);
    splitBands (chunk, settings, n);
    setupDriveStage (settings, n);

    if (settings.dspVersion >= DspVersion::inPhaseDry)
        takeInPhaseDry (settings, latency, nch, n);

    runBands (settings, nch, n);
    sumBands (chunk, settings, nch, n);
    runExciter (chunk, settings.harmOut, nch, n);
    mixAndOutput (chunk, settings, nch, n);
}

// A load asks for a fresh chain. While the host bypasses, the reset waits until only the delayed input is heard, and
// then leaves the input's delay alone: what the host hears neither drops out nor changes, and the chain has the rest of
// the bypass to fill again before the fade back lets it be heard.
void DspEngine::resetWhenAsked() noexcept
{
    const auto& fade = bypassFade;

    // While the host bypasses and the fade toward the delayed input is still running, the request
    // stays pending and the flag is left set.
    if (fade.bypassed && fade.position < fade.length)
        return;

    if (! resetRequested.exchange (false, std::memory_order_acq_rel))
        return;

    // While the delayed input is heard (bypassed, or fading back), dryDelay is spared so the heard
    // signal continues; otherwise it is cleared too.
    if (fade.delayedInputHeard())
        resetChain();
    else
        reset();
}

int DspEngine::updateLatency (const DspSettings& settings) noexcept
{
    const auto latency = getLatencySamples (settings);

    // latencyChanged is raised only when the figure differs from the stored one.
    if (latency != latencySamples.load (std::memory_order_relaxed))
    {
        latencySamples.store (latency);
        latencyChanged.store (true);
    }

    return latency;
}

// The input's delay, the mono input for the display and the chunk's input figures. The input's delay runs in every
// version, so that the host's bypass continues from the input's own history.
void DspEngine::takeInput (const juce::AudioBuffer<float>& chunk, int latency, int nch, int n) noexcept
{
    // Capped so that the delay never asks for more than its prepared length.
    dryDelay.setDelay (std::min (latency, dryDelay.getMaximumDelay()));

    for (int c = 0; c < nch; ++c)
        dryDelay.process (c, chunk.getReadPointer (c), delayedInput.getWritePointer (c), n);

    // While bypassed, the meters and preFifo are left alone, so chunkInput stays zero.
    if (bypassFade.bypassed)
        return;

    auto peak = 0.0f;
    auto energy = 0.0;

    for (int c = 0; c < nch; ++c)
    {
        const auto* in = chunk.getReadPointer (c);

        for (int i = 0; i < n; ++i)
        {
            peak = std::max (peak, std::abs (in[i]));
            // Energy is summed in double across channels; the RMS divides by n x nch, so two
            // channels of 512 samples divide by 1024.
            energy += (double) in[i] * (double) in[i];
        }
    }

    auto* mono = monoBuffer.getWritePointer (0);
    mixToMono (chunk, mono, nch, n);
    preFifo.push (mono, n);

    chunkInput = { peak, energy };
    inputPeakDb.store (levelToDb (peak), std::memory_order_relaxed);
    inputRmsDb.store (levelToDb ((float) std::sqrt (energy / std::max (1, n * nch))), std::memory_order_relaxed);
}

// Crossovers move once per chunk along their glide.
void DspEngine::splitBands (const juce::AudioBuffer<float>& chunk, const DspSettings& settings, int n) noexcept
{
    float crossoverHz[numCrossovers];

    for (size_t i = 0; i < (size_t) numCrossovers; ++i)
        crossoverHz[i] = valueForChunk (crossoverRamps[i], settings.xover[i], n);

    crossovers.setFrequencies (crossoverHz);
    crossovers.split (chunk, bandBuffers.data(), n);
}

// The drive stage, then each band's compressor: the running ones side by side.
void DspEngine::runBands (const DspSettings& settings, int nch, int n) noexcept
{
    // Skipped when setupDriveStage decided that the stage does not run in this chunk.
    if (driveChunk.stageRuns)
        driveBands (settings.harmOs, nch, n);

    ActiveBands active;
    setUpOrDelayBands (settings, nch, n, active);
    runCompressors (active, nch, n);
}

void DspEngine::driveBands (int harmOs, int nch, int n) noexcept
{
    // b steps 0, 2, 4, and each call covers bands b and b + 1.
    for (int b = 0; b < numBands; b += 2)
        runDriveStage (b, nch, n, harmOs);
}

// Every band's detector weight and switch; a band whose compressor runs takes its settings and joins the active ones,
// a band that is fully off is only delayed.
void DspEngine::setUpOrDelayBands (const DspSettings& settings, int nch, int n, ActiveBands& active) noexcept
{
    const auto lookahead = getLookaheadSamples (settings);
    // Only detector-only mode passes the drive to the detectors, scaled by driveCurveScale: a
    // drive of 0.4 gives 2.
    const auto detectorDrive =
        settings.harmInMode == HarmInMode::detectorOnly ? driveCurveScale * driveChunk.drive : 0.0f;

    for (int b = 0; b < numBands; ++b)
    {
        const auto& band = settings.bands[(size_t) b];
        auto& state = bandStates[(size_t) b];
        auto* left = bandBuffers[(size_t) b].getWritePointer (0);
        auto* right = nch > 1 ? bandBuffers[(size_t) b].getWritePointer (1) : nullptr;

        const auto weight =
            valueForChunk (detectorWeightRamps[(size_t) b], band.detector == Detector::peak ? 1.0f : 0.0f, n);
        // setOn's result marks a band that switches on in this chunk; such a band starts from
        // neutral after its setup.
        const auto comesOn = state.setOn (band.on);

        if (state.compressorRuns())
        {
            state.setup (band, weight, detectorDrive, settings.dspVersion, lookahead);

            if (comesOn)
                state.startFromNeutral();

            active.add (b, state, left, right);
        }
        else
        {
            // A band whose compressor is stopped still passes through the lookahead delay and
            // reports a gain change of 0.
            state.processDelayOnly (left, right, n, nch, lookahead);
            publishGainChange (b, 0.0f);
        }
    }
}

void DspEngine::runCompressors (const ActiveBands& active, int nch, int n) noexcept
{
    // Active bands run in groups of BandState::maxSideBySide, and the last group holds whatever
    // remains.
    for (int first = 0; first < active.count; first += BandState::maxSideBySide)
    {
        const auto count = std::min (BandState::maxSideBySide, active.count - first);
        // Zero-initialised, so that slots beyond count stay 0.
        float changes[BandState::maxSideBySide] {};
        BandState::processSideBySide (active.states.data() + first, active.left.data() + first,
                                      active.right.data() + first, count, n, nch, changes);

        // A band fading out after its switch went off already reports no change.
        for (int i = 0; i < count; ++i)
            publishGainChange (active.index[(size_t) (first + i)],
                               active.states[(size_t) (first + i)]->on ? changes[i] : 0.0f);
    }
}

void DspEngine::publishGainChange (int band, float gainChangeDb) noexcept
{
    // While bypassed, the published gain changes keep their last values.
    if (! bypassFade.bypassed)
        bandGainChangeDb[(size_t) band].store (gainChangeDb, std::memory_order_relaxed);
}

void DspEngine::processHostBlock (juce::AudioBuffer<float>& buffer, const DspSettings& settings) noexcept
{
    // Set before the chunks, so that every chunk's bypass fade, reset wait and metering follow the
    // host's request.
    bypassFade.bypassed = false;
    const auto nch = std::min (buffer.getNumChannels(), 2);
    const auto [input, output] = processInChunks (buffer, settings);

    // A count of at least 1 keeps the RMS division finite for an empty block.
    const auto count = (double) std::max (1, nch * buffer.getNumSamples());
    inputPeakDb.store (levelToDb (input.peak));
    outputPeakDb.store (levelToDb (output.peak));
    inputRmsDb.store (levelToDb ((float) std::sqrt (input.energy / count)));
    outputRmsDb.store (levelToDb ((float) std::sqrt (output.energy / count)));
}

void DspEngine::processHostBlockBypassed (juce::AudioBuffer<float>& buffer, const DspSettings& settings) noexcept
{
    bypassFade.bypassed = true;
    // The chain still runs, unheard; the meters are not written here.
    processInChunks (buffer, settings);
}

std::pair<DspEngine::Levels, DspEngine::Levels> DspEngine::processInChunks (juce::AudioBuffer<float>& buffer,
                                                                            const DspSettings& settings) noexcept
{
    const auto total = buffer.getNumSamples();
    const auto nch = std::min (buffer.getNumChannels(), 2);
    Levels input, output;

    // An empty block or one with no channel reports zero levels and leaves the buffer untouched.
    if (total < 1 || nch < 1)
        return { input, output };

    // Writing through the chunks must also clear the buffer's "is clear" flag.
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int start = 0; start < total; start += maxBlockSize)
    {
        // A 1000-sample block with a maxBlockSize of 512 runs as 512 samples, then 488.
        const auto length = std::min (total - start, maxBlockSize);
        juce::AudioBuffer<float> chunk (channels, nch, start, length);
        process (chunk, settings);

        // Each chunk's figures are read right after process, before the next chunk overwrites
        // them.
        input.peak = std::max (input.peak, chunkInput.peak);
        input.energy += chunkInput.energy;
        output.peak = std::max (output.peak, chunkOutput.peak);
        output.energy += chunkOutput.energy;
    }

    return { input, output };
}
