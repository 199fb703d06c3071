#pragma once

#include "dsp/BandCompressor.h"
#include "dsp/BlockDelay.h"
#include "dsp/CrossoverNetwork.h"
#include "dsp/DspSettings.h"
#include "dsp/PairOversampler.h"
#include "dsp/SampleFifo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The signal chain the processor owns: six-band split, per-band drive and compressor, solo/mute and band sum, output
    exciter, mix and output gain, with the lookahead delay, the level meters, the per-band gain changes and the two
    sample rings that feed the spectrum display.

    prepare() sizes everything; the audio thread then calls processHostBlock() or processHostBlockBypassed(), which
    neither allocate, lock nor wait. Other threads read the meters, pop the rings, ask for a reset and read the latency.
*/
class DspEngine
{
public:
    /** Input samples beyond this magnitude count as this: far above any audio and far enough below the float limit
        that no filter of the chain overflows on what a broken source sends. NaN and infinity count as silence.
    */
    static constexpr float inputCeiling = 1.0e30f;

    /** Level figures never read below this (dB). */
    static constexpr float meterFloorDb = -100.0f;

    /** A linear level in dB, never below the floor; 0 reads as the floor. */
    static float levelToDb (float linear) noexcept
    {
        return linear > 0.0f ? std::max (20.0f * std::log10 (linear), meterFloorDb) : meterFloorDb;
    }

    DspEngine();
    ~DspEngine();

    /** Sizes all storage and the oversamplers for this rate and largest chunk, then resets. Allocates; never while
        the audio thread processes. A rate that is not positive counts as 44100 Hz, a block size below 1 as 1.
    */
    void prepare (double newSampleRate, int maximumBlockSize);

    /** Clears all signal state (filters, envelopes, delays, oversamplers, exciter and level match). */
    void reset() noexcept;

    /** One chunk, in place, on its first two channels, heard as the host's last block asked (processed or bypassed); a
        chunk longer than the prepared block size runs in pieces.
    */
    void process (juce::AudioBuffer<float>& chunk, const DspSettings& settings) noexcept;

    /** One host block in chunks of at most the prepared block size, then the block's meters. Channels beyond the
        second pass through untouched.
    */
    void processHostBlock (juce::AudioBuffer<float>& buffer, const DspSettings& settings) noexcept;

    /** One host block heard as the input delayed by the latency, so that the latency stays the same while bypassed.
        The chain runs on underneath, unheard, so that nothing from before the bypass replays once it ends; both edges
        cross-fade over 10 ms, except a bypass that is on when audio starts. The meters, the display's rings and the
        gain changes are left alone; a reset request waits until only the delayed input is heard, and spares it.
    */
    void processHostBlockBypassed (juce::AudioBuffer<float>& buffer, const DspSettings& settings) noexcept;

    /** The lookahead in samples: the setting rounded to the nearest sample, within 0 and 10 ms. */
    int getLookaheadSamples (const DspSettings& settings) const noexcept;

    /** The lookahead plus the oversampler's latency whenever the settings ask for audible, oversampled drive. */
    int getLatencySamples (const DspSettings& settings) const noexcept;

    /** Before audio runs: stores and returns the latency these settings give, so that it can be reported at once and
        bypassed blocks delay by it; the first chunk then finds it unchanged. Touches only atomics, so any thread may
        call it, also while another prepares.
    */
    int primeLatency (const DspSettings& settings) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

    /** Latencies of the 2x and 4x oversamplers, to the nearest sample. */
    int getOversamplerLatency2x() const noexcept { return latency2x.load (std::memory_order_relaxed); }
    int getOversamplerLatency4x() const noexcept { return latency4x.load (std::memory_order_relaxed); }

    //==============================================================================
    // Meter data, written by the audio thread.

    /** Each band's gain change of the last chunk in dB: negative for reduction, positive for lift, 0 when off. */
    std::array<std::atomic<float>, numBands> bandGainChangeDb {};

    std::atomic<float> outputPeakDb { meterFloorDb };
    std::atomic<float> outputRmsDb { meterFloorDb };
    std::atomic<float> inputPeakDb { meterFloorDb };
    std::atomic<float> inputRmsDb { meterFloorDb };

    /** Mono mix of each chunk's input and of its output, for the spectrum display. */
    SampleFifo preFifo, postFifo;

private:
    struct Levels
    {
        float peak = 0.0f;   // largest absolute sample
        double energy = 0.0; // sum of squares
    };

    // The bands whose compressors run in this chunk, low to high.
    struct ActiveBands
    {
        std::array<BandState*, numBands> states {};
        std::array<float*, numBands> left {}, right {};
        std::array<int, numBands> index {};
        int count = 0;

        void add (int band, BandState& state, float* leftChannel, float* rightChannel) noexcept
        {
            states[(size_t) count] = &state;
            left[(size_t) count] = leftChannel;
            right[(size_t) count] = rightChannel;
            index[(size_t) count++] = band;
        }
    };

    std::pair<Levels, Levels> processInChunks (juce::AudioBuffer<float>& buffer, const DspSettings& settings) noexcept;

    // One chunk and its steps, in order.
    void processChunk (juce::AudioBuffer<float>& chunk, const DspSettings& settings) noexcept;
    void startAtTheSettings (const DspSettings& settings) noexcept;
    void resetWhenAsked() noexcept;
    void resetChain() noexcept;
    int updateLatency (const DspSettings& settings) noexcept;
    void takeInput (const juce::AudioBuffer<float>& chunk, int latency, int numChannels, int numSamples) noexcept;
    void publishGainChange (int band, float gainChangeDb) noexcept;
    void splitBands (const juce::AudioBuffer<float>& chunk, const DspSettings& settings, int numSamples) noexcept;
    void setupDriveStage (const DspSettings& settings, int numSamples) noexcept;
    void curvesAlongTheDrive (int dspVersion, int framesPerSample, int numSamples) noexcept;
    void trimAlongTheDrive (bool compensate, int numSamples) noexcept;
    void takeInPhaseDry (const DspSettings& settings, int latency, int numChannels, int numSamples) noexcept;
    void filterDryAsTheDriveStage (int harmOs, int numChannels, int numSamples) noexcept;
    void runBands (const DspSettings& settings, int numChannels, int numSamples) noexcept;
    void driveBands (int harmOs, int numChannels, int numSamples) noexcept;
    void setUpOrDelayBands (const DspSettings& settings, int numChannels, int numSamples, ActiveBands& active) noexcept;
    void runCompressors (const ActiveBands& active, int numChannels, int numSamples) noexcept;
    void runDriveStage (int firstBand, int numChannels, int numSamples, int harmOs) noexcept;
    void sumBands (juce::AudioBuffer<float>& chunk, const DspSettings& settings, int numChannels,
                   int numSamples) noexcept;
    void runExciter (juce::AudioBuffer<float>& chunk, float harmOut, int numChannels, int numSamples) noexcept;
    void restartLevelMatch() noexcept;

    // The exciter's steps: the chunk's amounts and the curve's residue, then the exciter with the level match that
    // fits the moment: while the amount fades out, while it fades in after a switch-on, or over intervals once set.
    struct ExciterChunk
    {
        float* x[2];             // the band sum, excited in place
        const float* residue[2]; // of the curve, per channel
        const float* amount;     // per sample
        float startAmount, pole; // at the chunk's start; the low-pass, fixed for the chunk
    };
    // Energies over the input the fade-in's match keeps: the input's, and the exciter's output for it at an amount
    // and at the amount the fade ends at, both with the low-pass corner of the latter.
    struct KeptLevels
    {
        float in, atAmount, settled;
    };
    ExciterChunk takeExciterResidue (juce::AudioBuffer<float>& chunk, int numChannels, int numSamples) noexcept;
    float excite (const ExciterChunk& e, int i, int c) noexcept;
    void fadeOutWithMatch (ExciterChunk e, int numChannels, int numSamples) noexcept;
    void startFollowingFadeIn() noexcept;
    void matchFollowingFadeIn (ExciterChunk e, int numChannels, int numSamples) noexcept;
    float fadeInMatchGain (float amount, int numChannels, float whenSilent) const noexcept;
    KeptLevels measureKeptInput (float amount, int numChannels) const noexcept;
    void matchOverIntervals (ExciterChunk e, int numChannels, int from, int numSamples) noexcept;
    void mixAndOutput (juce::AudioBuffer<float>& chunk, const DspSettings& settings, int numChannels,
                       int numSamples) noexcept;
    const float* stepBypassFade (int numSamples) noexcept;

    double sampleRate = 44100.0;
    int maxBlockSize = 512;

    CrossoverNetwork crossovers;
    std::array<BandState, numBands> bandStates;

    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // A setting that moves once per chunk: the ramp's next value, then the ramp moves on over the rest of the chunk.
    static float valueForChunk (Ramp& ramp, float target, int numSamples) noexcept
    {
        ramp.setTargetValue (target);
        const auto value = ramp.getNextValue();
        ramp.skip (numSamples - 1);
        return value;
    }

    std::array<Ramp, numCrossovers> crossoverRamps;
    std::array<Ramp, numBands> detectorWeightRamps;
    Ramp driveRamp, exciterRamp, trimRamp, mixRamp, outputGainRamp, audibleRamp;

    // The share of the drive's level compensation, 0 (off) to 1 (on), over the trim's glide: while the drive moves,
    // the trim follows the drive sample by sample and takes a switch of the compensation from here.
    Ramp compensationRamp;

    // Whether the trim follows the drive sample by sample (trimAlongTheDrive) until the compensation's share has
    // arrived: a switch of the compensation that a drive move met keeps its own glide after the move.
    bool trimFollowsDrive = false;

    // Solo and mute: each band's gain in the sum, and the pole of the glide it moves along (BandSwitchFade).
    std::array<float, numBands> bandGains {};
    float bandGainCoefficient = 0.0f;

    std::array<juce::AudioBuffer<float>, numBands> bandBuffers;
    juce::AudioBuffer<float> dryBuffer, monoBuffer;
    juce::AudioBuffer<float> delayedInput;  // the input delayed by the latency: the bypass, and the original MIX's dry
    juce::AudioBuffer<float> bandDryBuffer; // a pair of bands, left and right of each: one signal per lane

    // The drive stage runs two bands at a time: one oversampler per pair, {left, right} of both bands side by side.
    static_assert (numBands % 2 == 0, "the drive stage runs the bands in pairs");
    static constexpr int numBandPairs = numBands / 2;
    std::array<PairOversampler, numBandPairs> oversamplers2x, oversamplers4x;
    std::vector<Lanes> pairFrames;

    // What the latency is computed from: prepare() stores them, and a latency may be computed on any thread.
    std::atomic<double> latencyRate { 44100.0 };
    std::atomic<int> latency2x { 0 }, latency4x { 0 };

    // The in-phase dry signal's own pass through the drive stage's filters (its left and right in the first lanes).
    PairOversampler dryOversampler2x, dryOversampler4x;
    float dryDcX1[2] {}, dryDcY1[2] {};

    BlockDelay dryDelay;        // the input, for the host's bypass and the original MIX
    BlockDelay inPhaseDryDelay; // the sum of the split bands, for MIX since DspVersion::inPhaseDry

    std::vector<float> audibleValues, trimValues;

    // While the drive moves: its value at each sample, and the curve at each frame the shaper sees (up to four per
    // sample when oversampled), as k, tanh (k) and the wet share, one channel each.
    std::vector<float> driveValues;
    juce::AudioBuffer<float> movingCurves;

    float exciterLowpass[2] {};
    float autoMatchGain = 1.0f;

    // The level match measures and steps once every this many samples whatever the host's block size: stepping at
    // every sample of small blocks would modulate the signal.
    static constexpr int matchIntervalSamples = 512;
    double matchEnergyIn = 0.0, matchEnergyOut = 0.0; // of the level match's current interval
    int matchSamples = 0;                             // into the current interval

    // The level match while the amount fades in after a switch-on: the gain glides, one short step at a time, to the
    // gain for the amount the fade reaches by the step's end, measured on the last interval of input, kept here.
    static constexpr int fadeInStepSamples = matchIntervalSamples / 4;
    struct FadeInMatch
    {
        bool following = false;
        int samples = 0; // into the current step
        float fromGain = 1.0f, toGain = 1.0f;
        float lastAmount = 0.0f;        // of the sample before
        int recorded = 0, recordAt = 0; // input samples kept, up to a whole interval; where the next goes
        std::array<std::array<float, matchIntervalSamples>, 2> input {};
    };
    FadeInMatch fadeIn;

    float dcX1[numBands][2] {};
    float dcY1[numBands][2] {};
    float dcCoefficient = 0.995f;

    // The drive stage's decisions for the current chunk. Its drive and curve are those of its first sample; while the
    // drive moves within it, each sample takes the curve of its own drive instead (movingCurves).
    struct DriveChunk
    {
        float drive = 0.0f, k = 1.0f, tk = 1.0f, wetShare = 1.0f;
        bool curveGlides = false;
        bool stageRuns = false, oversample = false;
        int dspVersion = DspVersion::current;
    };
    DriveChunk driveChunk;

    // The host's bypass. Both edges cross-fade between the processed output and the delayed input along a raised
    // cosine, whose slope starts and ends at zero: a straight line's corners, or a one-pole's first step, would click
    // on a low tone.
    static constexpr double bypassFadeSeconds = 0.01;
    struct BypassFade
    {
        bool bypassed = false; // as the host's last block asked
        int position = 0;      // 0: the processed output is heard, length: the delayed input
        int length = 1;

        bool delayedInputHeard() const noexcept { return bypassed || position > 0; }
    };
    BypassFade bypassFade;
    std::vector<float> bypassShares; // per sample of a chunk: the delayed input's share

    // Whether audio has run since the last prepare: the first chunk starts as if the settings had been running.
    bool audioRunning = false;

    // The last chunk's linear figures, folded into the host block's meters.
    Levels chunkInput, chunkOutput;

public:
    /** Any thread may set this; the audio thread resets the engine at the start of its next chunk, or while bypassed
        at the start of the first chunk that only the delayed input is heard in.
    */
    std::atomic<bool> resetRequested { false };

    /** The latency the last processed chunk computed (primeLatency's before any), in samples. */
    std::atomic<int> latencySamples { 0 };

    /** Set by the audio thread when latencySamples changes; the message thread exchanges it with false. */
    std::atomic<bool> latencyChanged { false };

private:
    JUCE_DECLARE_NON_COPYABLE (DspEngine)
};
