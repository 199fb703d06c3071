#include "dsp/DspEngine.h"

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

// Solo and mute fade a band with this time constant: long enough not to click, short enough to feel immediate.
constexpr double soloMuteFadeSeconds = 0.01;

// The drive's DC blocker corner: below anything audible at every rate, it only takes away the offset the curve leaves.
constexpr double dcBlockerHz = 5.0;

int roundHalfEven (double x) noexcept { return (int) std::nearbyint (x); }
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
    monoBuffer.setSize (1, maxBlockSize);
    bandDryBuffer.setSize (numLanes, maxBlockSize);

    for (auto* b : { &dryBuffer, &monoBuffer, &bandDryBuffer })
        b->clear();

    for (auto& b : bandBuffers)
        b.clear();

    audibleValues.assign ((size_t) maxBlockSize, 0.0f);
    trimValues.assign ((size_t) maxBlockSize, 1.0f);

    crossovers.prepare ({ sampleRate, (juce::uint32) maxBlockSize, 2 });
    crossovers.setFrequencies (crossoverDefaultsHz.data());
    crossovers.reset();

    for (auto& state : bandStates)
        state.prepare (sampleRate);

    for (auto& os : oversamplers2x)
        os.prepare (1, maxBlockSize);

    for (auto& os : oversamplers4x)
        os.prepare (2, maxBlockSize);

    pairFrames.assign ((size_t) maxBlockSize, Lanes (0.0f));

    latency2x = roundHalfEven (PairOversampler::latencyInSamples (1));
    latency4x = roundHalfEven (PairOversampler::latencyInSamples (2));

    const auto maxLookahead = (int) std::ceil (sampleRate * BandState::maxLookaheadSeconds);
    dryDelay.prepare (latency4x + maxLookahead + 8, maxBlockSize);

    // Both rings hold 16383 samples whatever the block size, so that the display always finds whole analysis windows
    // of consecutive audio, also at small blocks and high rates.
    preFifo.setCapacity (SampleFifo::maxCapacity);
    postFifo.setCapacity (SampleFifo::maxCapacity);

    const auto steps = [this] (double seconds) { return (int) std::floor (sampleRate * seconds); };

    for (auto& r : crossoverRamps)
        r.reset (steps (crossoverRampSeconds));

    for (auto& r : detectorWeightRamps)
        r.reset (steps (detectorWeightRampSeconds));

    driveRamp.reset (steps (driveRampSeconds));
    exciterRamp.reset (steps (exciterRampSeconds));
    trimRamp.reset (steps (trimRampSeconds));
    mixRamp.reset (steps (mixRampSeconds));
    outputGainRamp.reset (steps (outputGainRampSeconds));
    audibleRamp.reset (steps (audibleRampSeconds));

    bandGainCoefficient = (float) std::exp (-1.0 / (sampleRate * soloMuteFadeSeconds));
    dcCoefficient = (float) std::exp (-2.0 * dcBlockerHz * juce::MathConstants<double>::pi / sampleRate);

    reset();
}

void DspEngine::reset() noexcept
{
    crossovers.reset();

    for (auto& state : bandStates)
        state.reset();

    bandGains.fill (1.0f);

    for (auto* set : { &oversamplers2x, &oversamplers4x })
        for (auto& os : *set)
            os.reset();

    dryDelay.reset();

    std::fill (std::begin (exciterLowpass), std::end (exciterLowpass), 0.0f);
    autoMatchGain = 1.0f;

    for (size_t b = 0; b < (size_t) numBands; ++b)
        for (size_t c = 0; c < 2; ++c)
            dcX1[b][c] = dcY1[b][c] = 0.0f;
}

int DspEngine::getLookaheadSamples (const DspSettings& settings) const noexcept
{
    const auto samples = (double) settings.lookaheadMs * 0.001 * sampleRate;

    // Also turns a NaN setting into no lookahead.
    if (! (samples > 0.0))
        return 0;

    return (int) std::min (std::nearbyint (samples), std::ceil (sampleRate * BandState::maxLookaheadSeconds));
}

int DspEngine::getLatencySamples (const DspSettings& settings) const noexcept
{
    auto latency = getLookaheadSamples (settings);

    if (settings.harmInMode == HarmInMode::audiblePreSat && ! settings.lowLatency)
    {
        if (settings.harmOs == HarmOs::x2)
            latency += latency2x;
        else if (settings.harmOs >= HarmOs::x4)
            latency += latency4x;
    }

    return latency;
}

void DspEngine::process (juce::AudioBuffer<float>& chunk, const DspSettings& settings) noexcept
{
    const auto n = chunk.getNumSamples();
    const auto nch = std::min (chunk.getNumChannels(), 2);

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
        juce::AudioBuffer<float> piece (channels, nch, start, std::min (n - start, maxBlockSize));
        processChunk (piece, settings);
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

    chunkInput = {};
    chunkOutput = {};

    if (n < 1 || nch < 1)
        return;

    if (resetRequested.exchange (false, std::memory_order_acq_rel))
        reset();

    for (int c = 0; c < nch; ++c)
    {
        auto* x = chunk.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            x[i] = std::isfinite (x[i]) ? std::clamp (x[i], -inputCeiling, inputCeiling) : 0.0f;
    }

    const auto latency = getLatencySamples (settings);

    if (latency != latencySamples.load (std::memory_order_relaxed))
    {
        latencySamples.store (latency);
        latencyChanged.store (true);
    }

    // Dry delay, the mono input for the display and the input figures.
    dryDelay.setDelay (std::min (latency, dryDelay.getMaximumDelay()));

    {
        auto* mono = monoBuffer.getWritePointer (0);
        auto peak = 0.0f;
        auto energy = 0.0;

        for (int c = 0; c < nch; ++c)
        {
            const auto* in = chunk.getReadPointer (c);
            auto* dry = dryBuffer.getWritePointer (c);

            dryDelay.process (c, in, dry, n);

            for (int i = 0; i < n; ++i)
            {
                peak = std::max (peak, std::abs (in[i]));
                energy += (double) in[i] * (double) in[i];
            }
        }

        const auto* left = chunk.getReadPointer (0);
        const auto* right = chunk.getReadPointer (nch - 1);

        for (int i = 0; i < n; ++i)
            mono[i] = nch > 1 ? (left[i] + right[i]) / 2.0f : left[i];

        preFifo.push (mono, n);

        chunkInput = { peak, energy };
        inputPeakDb.store (levelToDb (peak), std::memory_order_relaxed);
        inputRmsDb.store (levelToDb ((float) std::sqrt (energy / std::max (1, n * nch))), std::memory_order_relaxed);
    }

    // Crossovers move once per chunk along their glide.
    float crossoverHz[numCrossovers];

    for (size_t i = 0; i < (size_t) numCrossovers; ++i)
    {
        crossoverRamps[i].setTargetValue (settings.xover[i]);
        crossoverHz[i] = crossoverRamps[i].getNextValue();
        crossoverRamps[i].skip (n - 1);
    }

    crossovers.setFrequencies (crossoverHz);
    crossovers.split (chunk, bandBuffers.data(), n);

    setupDriveStage (settings, n);

    const auto lookahead = getLookaheadSamples (settings);
    const auto detectorDrive =
        settings.harmInMode == HarmInMode::detectorOnly ? driveCurveScale * driveChunk.drive : 0.0f;

    // The drive stage and each band's settings, then the active bands' compressors side by side.
    std::array<BandState*, numBands> active {};
    std::array<float*, numBands> activeLeft {}, activeRight {};
    std::array<int, numBands> activeIndex {};
    auto numActive = 0;

    for (int b = 0; b < numBands; ++b)
    {
        const auto& band = settings.bands[(size_t) b];
        auto& state = bandStates[(size_t) b];
        auto& buffer = bandBuffers[(size_t) b];
        auto* right = nch > 1 ? buffer.getWritePointer (1) : nullptr;

        if (driveChunk.stageRuns && b % 2 == 0)
            runDriveStage (b, nch, n, settings.harmOs);

        auto& weightRamp = detectorWeightRamps[(size_t) b];
        weightRamp.setTargetValue (band.detector == Detector::peak ? 1.0f : 0.0f);
        const auto weight = weightRamp.getNextValue();
        weightRamp.skip (n - 1);

        if (band.on)
        {
            state.setup (band, weight, detectorDrive, settings.dspVersion, lookahead);
            active[(size_t) numActive] = &state;
            activeLeft[(size_t) numActive] = buffer.getWritePointer (0);
            activeRight[(size_t) numActive] = right;
            activeIndex[(size_t) numActive++] = b;
        }
        else
        {
            state.processDelayOnly (buffer.getWritePointer (0), right, n, nch, lookahead);
            bandGainChangeDb[(size_t) b].store (0.0f, std::memory_order_relaxed);
        }
    }

    for (int first = 0; first < numActive; first += BandState::maxSideBySide)
    {
        const auto count = std::min (BandState::maxSideBySide, numActive - first);
        float changes[BandState::maxSideBySide] {};
        BandState::processSideBySide (active.data() + first, activeLeft.data() + first, activeRight.data() + first,
                                      count, n, nch, changes);

        for (int i = 0; i < count; ++i)
            bandGainChangeDb[(size_t) activeIndex[(size_t) (first + i)]].store (changes[i], std::memory_order_relaxed);
    }

    sumBands (chunk, settings, nch, n);
    runExciter (chunk, settings.harmOut, nch, n);
    mixAndOutput (chunk, settings, nch, n);
}

void DspEngine::processHostBlock (juce::AudioBuffer<float>& buffer, const DspSettings& settings) noexcept
{
    const auto total = buffer.getNumSamples();
    const auto nch = std::min (buffer.getNumChannels(), 2);

    Levels input, output;

    if (total > 0 && nch > 0)
    {
        // Writing through the chunks must also clear the buffer's "is clear" flag.
        auto* const* channels = buffer.getArrayOfWritePointers();

        for (int start = 0; start < total; start += maxBlockSize)
        {
            const auto length = std::min (total - start, maxBlockSize);
            juce::AudioBuffer<float> chunk (channels, nch, start, length);
            process (chunk, settings);

            input.peak = std::max (input.peak, chunkInput.peak);
            input.energy += chunkInput.energy;
            output.peak = std::max (output.peak, chunkOutput.peak);
            output.energy += chunkOutput.energy;
        }
    }

    const auto count = (double) std::max (1, nch * total);
    inputPeakDb.store (levelToDb (input.peak));
    outputPeakDb.store (levelToDb (output.peak));
    inputRmsDb.store (levelToDb ((float) std::sqrt (input.energy / count)));
    outputRmsDb.store (levelToDb ((float) std::sqrt (output.energy / count)));
}

void DspEngine::processHostBlockBypassed (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto total = buffer.getNumSamples();
    const auto nch = std::min (buffer.getNumChannels(), 2);

    for (int c = 0; c < nch && total > 0; ++c)
        dryDelay.process (c, buffer.getReadPointer (c), buffer.getWritePointer (c), total);
}
