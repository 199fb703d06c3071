#pragma once

#include "dsp/BandLayout.h"

#include <array>

/** Values of DspSettings::harmInMode, in the order of the parameter's choices. */
namespace HarmInMode
{
enum Mode : int
{
    detectorOnly = 0, // the drive saturates only the compressors' detector level
    audiblePreSat = 1 // the drive shapes the bands themselves
};
} // namespace HarmInMode

/** Values of DspSettings::harmOs, the audible drive's oversampling, in the order of the parameter's choices. */
namespace HarmOs
{
enum Factor : int
{
    off = 0,
    x2 = 1,
    x4 = 2
};
} // namespace HarmOs

/** Values of DspSettings::dspVersion: the engine behaviour a saved state asks for, so that a session sounds as it did
    when it was saved. States saved before version 2 existed load as version 1, which differs only in how the drive
    acts: the audible stage runs only while the drive is above 0.0001 (so at no drive its bands skip the oversampler
    whose latency is still reported), the audible curve and the detector's saturation are fully wet at any drive where
    later versions fade them in up to a drive of 0.1, and the stage's DC blocker pole is 0.995 per sample where later
    versions hold 5 Hz at every rate. Versions 1 and 2 blend the input itself as MIX's dry signal, out of phase with
    the bands around each crossover, so that a MIX between 0 and 100 % notches every crossover; version 3 blends the
    sum of the split bands instead, which the bands stay in phase with.
*/
namespace DspVersion
{
enum Number : int
{
    original = 1,
    fadedDrive = 2, // the drive fades in, its stage always runs and its DC blocker holds 5 Hz
    inPhaseDry = 3, // MIX blends the sum of the split bands as its dry signal
    current = inPhaseDry
};
} // namespace DspVersion

/** One band's settings in the per-block snapshot. */
struct BandSettings
{
    float thresh = BandDefaults::threshDb;
    float ratio = BandDefaults::ratio;
    float knee = BandDefaults::kneeDb;
    float attack = BandDefaults::attackMs;
    float release = BandDefaults::releaseMs;
    float makeup = BandDefaults::makeupDb;
    float range = BandDefaults::rangeDb;
    bool upward = BandDefaults::upward;
    int detector = BandDefaults::detector;
    float detHpfHz = BandDefaults::detHpfHz;
    bool on = BandDefaults::on;
    bool solo = BandDefaults::solo;
    bool mute = BandDefaults::mute;
};

/** Every parameter value, read once per host block and handed to the engine. */
struct DspSettings
{
    float harmIn = 0.0f;
    int harmInMode = HarmInMode::detectorOnly;
    int harmOs = HarmOs::off;
    bool harmComp = true;
    bool lowLatency = false;
    float harmOut = 0.0f;
    float mix = 1.0f;
    float outputTrim = 0.0f;
    float lookaheadMs = 0.0f;
    std::array<float, numCrossovers> xover = crossoverDefaultsHz;
    int dspVersion = DspVersion::current;
    std::array<BandSettings, numBands> bands {};
};
