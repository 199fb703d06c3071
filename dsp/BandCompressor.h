#pragma once

#include "dsp/DspSettings.h"
#include "dsp/Lanes.h"

#include <algorithm>
#include <cmath>
#include <vector>

/** The gain computer's limits, shared by the single-band curve and the kernel that runs bands side by side. */
namespace GainComputer
{
/** A ratio below this acts as this, so that the curve above the threshold always has a slope. */
inline constexpr float minRatio = 1.0001f;

/** A knee narrower than this (dB) is hard. */
inline constexpr float minSoftKneeDb = 0.01f;

/** The curve's slope above the knee, below 0. */
inline float slope (float ratio) noexcept { return 1.0f / std::max (ratio, minRatio) - 1.0f; }

inline bool isHardKnee (float kneeDb) noexcept { return kneeDb < minSoftKneeDb; }
} // namespace GainComputer

/** Static curve of the gain computer: the gain change in dB (<= 0) for a level that exceeds the threshold by
    overshootDb, within the limits above.
*/
float softKneeGainDb (float overshootDb, float ratio, float kneeDb) noexcept;

/** One band's compressor: detector, envelope, gain computer, smoothed gain with makeup and the lookahead ring. The
    engine refreshes the settings and coefficients once per chunk and then runs it sample by sample.
*/
struct BandState
{
    /** The longest lookahead the ring holds. */
    static constexpr double maxLookaheadSeconds = 0.01;

    double sampleRate = 44100.0;
    float thresh = BandDefaults::threshDb;
    float ratio = BandDefaults::ratio;
    float knee = BandDefaults::kneeDb;
    float attack = BandDefaults::attackMs;
    float release = BandDefaults::releaseMs;
    float makeup = BandDefaults::makeupDb;
    float range = BandDefaults::rangeDb;
    bool upward = BandDefaults::upward;
    float detectorWeight = 1.0f; // 0 = RMS level only, 1 = peak level only
    float detHpfHz = BandDefaults::detHpfHz;
    // The detector level becomes tanh ((detectorDrive + 1) x level) / tanh (detectorDrive + 1); 0 leaves it alone.
    float detectorDrive = 0.0f;
    int lookahead = 0;
    int dspVersion = DspVersion::current;
    float attackCoef = 0.0f;
    float releaseCoef = 0.0f;
    float rmsCoef = 0.0f;
    float gainCoef = 0.0f;
    float meanSquare = 0.0f;
    float envelope = 0.0f;
    float gain = 1.0f;
    bool hpfOn = false;
    float hpfCoef = 0.0f;
    float hpfX1[2] {};
    float hpfY1[2] {};
    float driveNorm = 1.0f;
    float driveMix = 1.0f;
    std::vector<float> ring; // ringLength frames of two interleaved channels
    int ringLength = 1;
    int ringPos = 0;

    // The ON switch: the compressed signal's share of the band's output glides toward 1 while on and toward 0 while
    // off (as every band switch glides), so that a switch crossfades between the compressed and the plain delayed band.
    bool on = true;
    float onShare = 1.0f;
    float onShareCoef = 0.0f;
    bool nextSwitchSnaps = false; // after a reset the next switch takes effect at once, without a glide

    // Made with the coefficients: the envelope range where the gain computer gives exactly 0 dB, and the target gain
    // there, so that the common case needs no logarithm or exponential; and the curve's slope.
    float zeroGainBelow = 0.0f; // downward: no change at or below this envelope
    float zeroGainAbove = 0.0f; // upward: no change at or above this envelope
    float makeupGain = 1.0f;
    float slope = -0.75f;

    /** The most bands that run side by side, one per lane. */
    static constexpr int maxSideBySide = numLanes;

    /** Sizes the ring for lookaheads up to maxLookaheadSeconds at this rate, then resets. Allocates. */
    void prepare (double newSampleRate);

    /** Clears the running values: detector, envelope, gain, filter memories and the ring; the next switch takes
        effect at once.
    */
    void reset() noexcept;

    /** Points the ON switch for the next chunk. Returns true when the band comes on from fully off, so that its
        detector starts afresh (startFromNeutral) once the chunk's settings are in.
    */
    bool setOn (bool shouldBeOn) noexcept;

    /** Whether the compressor runs in the next chunk: while the band is on or still fading out. */
    bool compressorRuns() const noexcept { return on || onShare > 0.0f; }

    /** A detector that reads the level where the gain computer changes nothing, and unity gain: a signal below the
        threshold (above it, upward) passes unchanged while the detector takes up the band's level.
    */
    void startFromNeutral() noexcept;

    /** Takes a chunk's settings and makes the coefficients from them. */
    void setup (const BandSettings& band, float newDetectorWeight, float newDetectorDrive, int newDspVersion,
                int lookaheadSamples) noexcept;

    /** Runs one frame in place (detector on the incoming frame, gain on the delayed one) and returns the frame's gain
        change in dB before makeup.
    */
    float processFrame (float frame[2], int numChannels) noexcept;

    /** Runs a chunk of an active band in place and returns its deepest reduction, or its largest lift when upward. */
    float process (float* channel0, float* channel1, int numSamples, int numChannels) noexcept;

    /** Runs the chunks of up to four active bands side by side, one per lane, each exactly as process() would, and
        stores each band's gain change.
    */
    static void processSideBySide (BandState* const* bands, float* const* channel0, float* const* channel1,
                                   int numSideBySide, int numSamples, int numChannels, float* gainChangesDb) noexcept;

    /** A band that is off: only the lookahead delay, so that it stays aligned with the others. */
    void processDelayOnly (float* channel0, float* channel1, int numSamples, int numChannels,
                           int lookaheadSamples) noexcept;

private:
    void delayFrame (float frame[2], int numChannels) noexcept;

    // While the switch glides, the chunk's gains move toward 1 by the share the band is off.
    void crossfadeSwitch (float* gains, int numSamples) noexcept;

    // The chunk's per-sample gains on the lookahead-delayed audio.
    void applyGain (float* channel0, float* channel1, const float* gains, int numSamples) noexcept;
};
