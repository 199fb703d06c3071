#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "support/AudioTestSignals.h"
#include "support/ProcessorRig.h"

namespace
{
using testing_support::Signal;
using Rig = testing_support::ProcessorRig;

constexpr double rate = 48000.0;
constexpr int block = 512;

Signal slice (const Signal& x, size_t from, size_t to)
{
    return { x.begin() + (std::ptrdiff_t) from, x.begin() + (std::ptrdiff_t) to };
}

// Crossovers at their lowest (20 to 100 Hz), so that a tone of a few hundred hertz or more lies wholly in the top
// band and its drive stage sees the whole tone.
void putTonesInTheTopBand (Rig& rig)
{
    for (int i = 0; i < numCrossovers; ++i)
        rig.set (crossoverParameterId (i), 20.0f);
}

// Loads the rig's own state as a state saved before version 2 existed loads.
void loadAsVersionOne (Rig& rig)
{
    rig.reloadAsDspVersion (DspVersion::original);
    ASSERT_EQ (rig.p.getDspVersion(), 1);
}

// Amplitude of harmonic n of a steady tone, over a window of whole periods, in dB relative to an amplitude.
double harmonicDb (const Signal& y, double toneHz, int n, double relativeTo)
{
    return dsp_test::toDb (2.0 * std::abs (dsp_test::dft (y, n * toneHz, rate)) / (double) y.size() / relativeTo);
}

//==============================================================================
// The drive stage's curve, k = 5 drive + 1, blended with the input by the wet share.
double driveCurve (double x, double drive, double wetShare)
{
    const auto k = 5.0 * drive + 1.0;
    return x + (std::tanh (k * x) / std::tanh (k) - x) * wetShare;
}

// The wet share of the drive: it reaches 1 at a drive of 0.1; version 1 is always fully wet.
double driveWetShare (double drive, int dspVersion)
{
    return dspVersion >= 2 ? std::clamp (drive / 0.1, 0.0, 1.0) : 1.0;
}

// The level compensation of the audible drive: -6 dB at full drive.
double compensationGain (double drive, bool on) { return on ? std::pow (10.0, -6.0 * drive / 20.0) : 1.0; }

//==============================================================================
// The exciter's one-pole low-pass: its corner, 18000 - 16000 h0^2 Hz held within 2000..18000, follows the amount a
// chunk starts at.
double exciterPole (double h0)
{
    return std::exp (-2.0 * M_PI * std::clamp (18000.0 - 16000.0 * h0 * h0, 2000.0, 18000.0) / rate);
}

// One sample through the exciter, before its level match: x + h lowpass (tanh (k x) / tanh (k) - x), k = 12 h^2 + 1.
double exciteSample (double x, double h, double pole, double& low)
{
    const auto k = 12.0 * h * h + 1.0;
    const auto residue = std::tanh (k * x) / std::tanh (k) - x;
    low = (low - residue) * pole + residue;
    return x + h * low;
}

// A signal through the exciter at a steady amount, before its level match.
Signal excite (const Signal& x, double h)
{
    auto low = 0.0;
    Signal y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = (float) exciteSample (x[i], h, exciterPole (h), low);
    return y;
}

constexpr double matchGainLow = 0.5012;
constexpr double matchGainHigh = 1.9953;

// Pink noise (a sum of one-pole filtered white noise) at an RMS level.
Signal pinkNoise (int length, double rmsDb, unsigned seed)
{
    const auto white = dsp_test::noise (length, 1.0f, seed);
    constexpr double poles[] { 0.99886, 0.99332, 0.969, 0.8665, 0.55 };
    constexpr double weights[] { 0.0555179, 0.0750759, 0.153852, 0.3104856, 0.5329522 };
    double state[5] {};
    Signal x ((size_t) length);

    for (size_t i = 0; i < x.size(); ++i)
    {
        auto sum = 0.5362 * white[i];
        for (size_t p = 0; p < 5; ++p)
            sum += state[p] = poles[p] * state[p] + weights[p] * white[i];
        x[i] = (float) sum;
    }

    const auto gain = (float) (std::pow (10.0, rmsDb / 20.0) / dsp_test::rms (x));
    for (auto& v : x)
        v *= gain;
    return x;
}

// A kick (a falling sine that decays) every 250 ms and a noise burst between them, with near silence in between.
Signal drumHits (double sampleRate, int length)
{
    const auto noise = dsp_test::noise (length, 0.5f, 5);
    const auto beat = (int) (sampleRate / 8);
    Signal x ((size_t) length, 0.0f);
    auto phase = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto t = (i % beat) / sampleRate;

        if ((i / beat) % 2 == 0)
        {
            phase = t == 0.0 ? 0.0 : phase + 2.0 * M_PI * (50.0 + 100.0 * std::exp (-t / 0.03)) / sampleRate;
            x[(size_t) i] = (float) (0.8 * std::sin (phase) * std::exp (-t / 0.04));
        }
        else
        {
            x[(size_t) i] = (float) (noise[(size_t) i] * std::exp (-t / 0.02));
        }
    }

    return x;
}
} // namespace

//==============================================================================
TEST (HarmonicsEngine, DetectorOnlyDriveDeepensTheReductionAsTheSaturatedLevelSays)
{
    // An RMS detector on a steady tone reads its RMS level L; the drive saturates that reading to
    // tanh ((5 d + 1) L) / tanh (5 d + 1), blended in by the same wet share as the audible drive, and the static curve
    // turns it into a steady gain. The harmonics mode is left at its default, Detector Only.
    constexpr double toneHz = 1000.0;
    constexpr double level = 0.1; // RMS, -20 dB
    constexpr double threshDb = -30.0, ratio = 4.0;

    struct Case
    {
        int dspVersion;
        float drive;
    };
    const Case cases[] { { 2, 0.0f }, { 2, 0.02f }, { 2, 0.05f }, { 2, 0.1f }, { 2, 0.5f }, { 2, 1.0f }, { 1, 0.05f } };

    const auto x = dsp_test::sine (toneHz, rate, 48000, (float) (level * std::sqrt (2.0)));

    for (const auto& c : cases)
    {
        Rig rig (rate, block);
        putTonesInTheTopBand (rig);
        rig.setAllBands ("detector", 0.0f);
        rig.setAllBands ("thresh", (float) threshDb);
        rig.setAllBands ("ratio", (float) ratio);
        if (c.dspVersion == 1)
            loadAsVersionOne (rig);
        rig.set (ParamIDs::harmIn, c.drive);
        rig.settle();

        const auto y = rig.run (x);

        const auto k = 5.0 * c.drive + 1.0;
        const auto saturated = c.drive > 0.0f ? std::tanh (k * level) / std::tanh (k) : level;
        const auto detected = level + (saturated - level) * driveWetShare (c.drive, c.dspVersion);
        const auto expectedDb = (1.0 / ratio - 1.0) * (dsp_test::toDb (detected) - threshDb);

        const auto steady = slice (y, 24000, 48000);
        const auto gainDb = dsp_test::toDb (dsp_test::rms (steady) / level);
        EXPECT_NEAR (gainDb, expectedDb, 0.05) << "version " << c.dspVersion << ", drive " << c.drive;

        // The audio itself is not shaped: no harmonics beyond the compressor's own.
        for (const auto n : { 2, 3, 5 })
            EXPECT_LT (harmonicDb (steady, toneHz, n, level), -90.0) << "drive " << c.drive << ", harmonic " << n;
    }
}

TEST (HarmonicsEngine, AudibleDriveGivesTheHarmonicSeriesOfItsCurve)
{
    // Audible drive shapes the band by its curve, blended in by the wet share and trimmed by the compensation; a
    // steady tone comes out with the curve's odd harmonics and no even ones. The bands are off, so the compressors
    // leave the shaped band alone.
    constexpr double toneHz = 1000.0;
    constexpr float amplitude = 0.5f;

    struct Case
    {
        int dspVersion;
        float drive;
        bool compensate;
    };
    const Case cases[] { { 2, 1.0f, true },   { 2, 1.0f, false }, { 2, 0.5f, true },
                         { 2, 0.3f, false },  { 2, 0.1f, true },  { 2, 0.05f, true },
                         { 2, 0.02f, false }, { 1, 0.05f, true }, { 1, 0.5f, false } };

    const auto x = dsp_test::sine (toneHz, rate, 24000, amplitude);
    const auto reference = dsp_test::sine (toneHz, rate, 4800, amplitude);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "version " << c.dspVersion << ", drive " << c.drive << ", compensation "
                                         << c.compensate);
        Rig rig (rate, block);
        putTonesInTheTopBand (rig);
        rig.setAllBands ("on", 0.0f);
        if (c.dspVersion == 1)
            loadAsVersionOne (rig);
        rig.set (ParamIDs::harmInMode, 1.0f);
        rig.set (ParamIDs::harmIn, c.drive);
        rig.set (ParamIDs::harmComp, c.compensate ? 1.0f : 0.0f);
        rig.settle();

        const auto steady = slice (rig.run (x), 19200, 24000);

        auto expected = reference;
        for (auto& v : expected)
            v = (float) (driveCurve (v, c.drive, driveWetShare (c.drive, c.dspVersion)) *
                         compensationGain (c.drive, c.compensate));

        for (int n = 1; n <= 7; ++n)
        {
            const auto measuredDb = harmonicDb (steady, toneHz, n, amplitude);
            const auto expectedDb = harmonicDb (expected, toneHz, n, amplitude);

            if (expectedDb > -90.0)
                EXPECT_NEAR (measuredDb, expectedDb, 0.05) << "harmonic " << n;
            else
                EXPECT_LT (measuredDb, -90.0) << "harmonic " << n;
        }
    }
}

TEST (HarmonicsEngine, ExciterAddsTheHarmonicsOfItsCurve)
{
    // The exciter adds the low-passed residue of its curve to the band sum: harmonics relative to the tone, which
    // the level match does not change. Its smallest step already excites. The tones keep the harmonics below half
    // the sample rate clear of the products folded back from above it.
    struct Case
    {
        float amount;
        double toneHz;
    };
    const Case cases[] { { 0.001f, 1000.0 }, { 0.2f, 3500.0 }, { 0.5f, 2900.0 }, { 0.7f, 1000.0 }, { 1.0f, 500.0 } };
    constexpr float amplitude = 0.5f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "amount " << c.amount << ", " << c.toneHz << " Hz");
        Rig rig (rate, block);
        rig.setAllBands ("on", 0.0f);
        rig.set (ParamIDs::harmOut, c.amount);
        rig.settle();

        const auto steady = slice (rig.run (dsp_test::sine (c.toneHz, rate, 24000, amplitude)), 19200, 24000);
        const auto expected =
            slice (excite (dsp_test::sine (c.toneHz, rate, 24000, amplitude), c.amount), 19200, 24000);

        const auto fundamental = harmonicDb (steady, c.toneHz, 1, amplitude);
        const auto expectedFundamental = harmonicDb (expected, c.toneHz, 1, amplitude);

        for (int n = 2; n <= 7 && n * c.toneHz < rate / 2; ++n)
        {
            const auto measuredDb = harmonicDb (steady, c.toneHz, n, amplitude) - fundamental;
            const auto expectedDb = harmonicDb (expected, c.toneHz, n, amplitude) - expectedFundamental;

            if (expectedDb > -100.0)
                EXPECT_NEAR (measuredDb, expectedDb, 0.05) << "harmonic " << n;
            else
                EXPECT_LT (measuredDb, -100.0) << "harmonic " << n;
        }
    }
}

TEST (HarmonicsEngine, ExciterLevelMatchHoldsTheInputLevelWithinItsLimits)
{
    // The match gain settles at the ratio of the exciter's input and output levels, held to -6..+6 dB: a quiet tone
    // that the exciter lifts by some 20 dB stays 6 dB lower than its lift, a tone over full scale that it flattens
    // stays 6 dB higher, and in between the output keeps the input's level.
    struct Case
    {
        const char* what;
        float amount;
        double toneHz;
        float amplitude;
    };
    // Tones of whole periods per 512-sample chunk, so that every chunk measures the same ratio.
    const Case cases[] {
        { "-120 dB, at the lower limit", 1.0f, 187.5, 1.0e-6f },
        { "quiet, at the lower limit", 0.6f, 375.0, 0.01f },
        { "over full scale, at the upper limit", 1.0f, 187.5, 8.0f },
        { "within the limits", 0.5f, 750.0, 0.5f },
        { "within the limits", 1.0f, 1500.0, 0.9f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.what << ": amount " << c.amount << ", " << c.toneHz << " Hz, amplitude "
                                         << c.amplitude);
        Rig rig (rate, block);
        rig.setAllBands ("on", 0.0f);
        rig.set (ParamIDs::harmOut, c.amount);
        rig.settle();

        const auto x = dsp_test::sine (c.toneHz, rate, 48000, c.amplitude);
        const auto y = rig.run (x);

        const auto excited = excite (x, c.amount);
        const auto unmatchedRatio = dsp_test::rms (excited, 24576) / dsp_test::rms (x, 24576);
        const auto matchGain = std::clamp (1.0 / unmatchedRatio, matchGainLow, matchGainHigh);
        const auto expectedDb = dsp_test::toDb (matchGain * unmatchedRatio);

        EXPECT_NEAR (dsp_test::toDb (dsp_test::rms (y, 24576) / dsp_test::rms (x, 24576)), expectedDb, 0.02);
    }
}

TEST (HarmonicsEngine, ExciterLevelMatchMovesAFifthOfTheWayEvery512SamplesAtAnyHostBlockSize)
{
    // A quiet tone the exciter lifts far beyond 6 dB: from 1 after the reset, the match gain moves a fifth of the way
    // to its lower limit after every 512 samples, and applies from the next 512 on, whatever the host's blocks.
    constexpr int intervals = 40;

    for (const auto hostBlock : { 512, 64, 1 })
    {
        SCOPED_TRACE (testing::Message() << "host blocks of " << hostBlock);
        Rig rig (rate, hostBlock);
        rig.setAllBands ("on", 0.0f);
        rig.set (ParamIDs::harmOut, 1.0f);
        rig.settle();

        const auto y = rig.run (dsp_test::sine (375.0, rate, 512 * intervals, 0.001f));
        const auto rmsOf = [&] (int j) { return dsp_test::rms (y, (size_t) (j * 512), (size_t) ((j + 1) * 512)); };
        const auto gain = [] (int j) { return matchGainLow + (1.0 - matchGainLow) * std::pow (0.8, j); };

        for (int j = 1; j < intervals; ++j)
            EXPECT_NEAR (rmsOf (j) / rmsOf (intervals - 1), gain (j) / gain (intervals - 1), 1.0e-3)
                << "interval " << j;
    }
}

TEST (HarmonicsEngine, ExciterLevelMatchAddsNoInharmonicProductsAtAnyHostBlockSize)
{
    // A steady tone through the matched exciter: besides the tone's harmonics (and those folded back from above half
    // the rate) the spectrum holds nothing above -80 dBc at any host block size; a match gain that moved at every
    // small block would modulate the tone.
    constexpr double toneHz = 997.0;
    constexpr int order = 15, size = 1 << order;

    for (const auto hostBlock : { 512, 64, 1 })
    {
        SCOPED_TRACE (testing::Message() << "host blocks of " << hostBlock);
        Rig rig (rate, hostBlock);
        rig.set (ParamIDs::harmOut, 0.5f);
        rig.settle();

        const auto y = rig.run (dsp_test::sine (toneHz, rate, (int) rate / 2 + size, 0.25f));

        std::vector<float> spectrum (2 * size, 0.0f);
        std::copy (y.end() - size, y.end(), spectrum.begin());
        juce::dsp::WindowingFunction<float> (size, juce::dsp::WindowingFunction<float>::blackmanHarris, false)
            .multiplyWithWindowingTable (spectrum.data(), size);
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (spectrum.data(), true);

        const auto binOf = [] (double hz) { return hz * size / rate; };
        const auto nearAHarmonic = [&] (int bin)
        {
            for (int n = 1; n < 100; ++n)
            {
                const auto folded = std::abs (std::remainder (n * toneHz, rate));
                if (std::abs (bin - binOf (folded)) < 8.0)
                    return true;
            }
            return bin < 8;
        };

        const auto tone = spectrum[(size_t) std::lround (binOf (toneHz))];
        auto largest = 0.0f;
        auto largestBin = 0;
        for (int bin = 0; bin <= size / 2; ++bin)
        {
            if (! nearAHarmonic (bin) && spectrum[(size_t) bin] > largest)
            {
                largest = spectrum[(size_t) bin];
                largestBin = bin;
            }
        }

        EXPECT_LT (dsp_test::toDb (largest / tone), -80.0) << "at " << largestBin * rate / size << " Hz";
    }
}

TEST (HarmonicsEngine, SwitchingTheExciterOffNeitherDipsNorSteps)
{
    // The exciter matched to a tone, then switched off: while its amount glides to 0 over 50 ms the output stays at
    // least at the level of the plain band sum, and at the glide's end the band sum takes over without a step.
    constexpr int switchAt = 48000, length = switchAt + 24000;
    const auto x = dsp_test::sine (1000.0, rate, length, 0.25f);

    for (const auto amount : { 0.25f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (testing::Message() << "amount " << amount);
        Rig excited (rate, block), plain (rate, block);
        excited.set (ParamIDs::harmOut, amount);

        for (auto* rig : { &excited, &plain })
        {
            rig->setAllBands ("thresh", 0.0f);
            rig->settle();
        }

        auto y = excited.run (slice (x, 0, switchAt));
        excited.set (ParamIDs::harmOut, 0.0f);
        const auto after = excited.run (slice (x, switchAt, length));
        y.insert (y.end(), after.begin(), after.end());
        const auto r = plain.run (x);

        // Windows of one period of the tone.
        auto lowestDb = 0.0;
        size_t lowestAt = 0;
        for (size_t w = switchAt; w < switchAt + 4800; w += 48)
        {
            if (const auto db = dsp_test::toDb (dsp_test::rms (y, w, w + 48) / dsp_test::rms (r, w, w + 48));
                db < lowestDb)
            {
                lowestDb = db;
                lowestAt = w;
            }
        }
        EXPECT_GT (lowestDb, -0.1) << "one period from sample " << lowestAt;

        const auto steady = std::max (dsp_test::largestThirdDifference (y, switchAt - 4800, switchAt),
                                      dsp_test::largestThirdDifference (r, switchAt, length));
        EXPECT_LT (dsp_test::largestThirdDifference (y, switchAt + 1200, length), 1.5 * steady)
            << "from the glide's second half on";
    }
}

TEST (HarmonicsEngine, SwitchingTheExciterOnMovesTheLevelFromOffToSettledWithoutOvershoot)
{
    // The exciter switched on while noise or drums play: in every 5 ms window after the switch the level lies between
    // the level without the exciter and the level of an exciter that has long been on, within 1 dB, at any host
    // block size and rate, also where the settled match is held at its limit and stays louder (large amounts), where
    // the switch falls in the quiet before a hit, whose level ratio differs from the quiet's, where the fade reaches
    // a bright burst of noise whose highs the full amount's corner takes away, where the amount arrives early in a
    // long host block and a hit follows before the block ends, and where a hit follows a quiet moment to which the
    // curve adds far more than to the hit.
    struct Case
    {
        const char* signal;
        double rate;
        int hostBlock;
        float amount;
        double switchSeconds;
    };
    const Case cases[] { { "pink", 44100.0, 1, 0.5f, 0.3 },       { "pink", 48000.0, 64, 1.0f, 0.3 },
                         { "pink", 48000.0, 7, 0.25f, 0.3 },      { "pink", 96000.0, 2048, 1.0f, 0.3 },
                         { "drums", 44100.0, 512, 0.5f, 0.3 },    { "drums", 96000.0, 64, 1.0f, 0.3 },
                         { "drums", 48000.0, 2048, 0.25f, 0.3 },  { "drums", 48000.0, 1, 1.0f, 0.24 },
                         { "drums", 48000.0, 2048, 1.0f, 0.24 },  { "drums", 44100.0, 64, 0.5f, 0.24 },
                         { "drums", 44100.0, 2048, 1.0f, 0.372 }, { "drums", 44100.0, 1, 1.0f, 0.345 },
                         { "drums", 96000.0, 2048, 1.0f, 0.325 }, { "drums", 48000.0, 512, 1.0f, 0.1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.signal << " at " << c.rate << " Hz, host blocks of " << c.hostBlock
                                         << ", amount " << c.amount << ", switched at " << c.switchSeconds << " s");
        const auto length = (int) (0.6 * c.rate);
        const auto x = std::string (c.signal) == "pink" ? pinkNoise (length, -18.0, 11) : drumHits (c.rate, length);
        const auto switchAt = ((int) (c.switchSeconds * c.rate) / c.hostBlock) * c.hostBlock;

        Rig off (c.rate, c.hostBlock), settled (c.rate, c.hostBlock), switched (c.rate, c.hostBlock);
        settled.set (ParamIDs::harmOut, c.amount);
        for (auto* rig : { &off, &settled, &switched })
            rig->settle();

        const auto offLevel = off.run (x);
        const auto settledLevel = settled.run (x);
        auto y = switched.run (slice (x, 0, (size_t) switchAt));
        switched.set (ParamIDs::harmOut, c.amount);
        const auto after = switched.run (slice (x, (size_t) switchAt, x.size()));
        y.insert (y.end(), after.begin(), after.end());

        const auto window = (size_t) std::lround (0.005 * c.rate);
        auto worstDb = 0.0;
        size_t worstAt = 0;

        for (auto w = (size_t) switchAt; w + window <= y.size(); w += window)
        {
            const auto db = [&] (const Signal& z) { return dsp_test::toDb (dsp_test::rms (z, w, w + window)); };
            const auto lowest = std::min (db (offLevel), db (settledLevel));
            const auto highest = std::max (db (offLevel), db (settledLevel));
            const auto outside = std::max (db (y) - highest, lowest - db (y));

            if (outside > worstDb)
            {
                worstDb = outside;
                worstAt = w;
            }
        }

        EXPECT_LT (worstDb, 1.0) << "dB outside, " << (double) (worstAt - (size_t) switchAt) / c.rate * 1000.0
                                 << " ms after the switch";
    }
}

TEST (HarmonicsEngine, AudibleDriveBlocksDcWithItsOnePole)
{
    // Each driven band passes a one-pole DC blocker, y = x - x1 + p y1, with its pole at 5 Hz (0.995 in version 1),
    // so the wet path's low end falls as that filter's does. A quiet impulse keeps the curve linear. Version 1 drives
    // only above an amount of 0.0001, which the smallest step passes.
    struct Case
    {
        int dspVersion;
        float drive;
        double pole;
    };
    const Case cases[] { { 2, 0.0f, std::exp (-10.0 * M_PI / rate) }, { 1, 0.001f, 0.995 } };

    Signal impulse (48000, 0.0f);
    impulse[0] = 1.0e-3f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "version " << c.dspVersion);
        Rig rig (rate, block);
        rig.setAllBands ("on", 0.0f);
        if (c.dspVersion == 1)
            loadAsVersionOne (rig);
        rig.set (ParamIDs::harmInMode, 1.0f);
        rig.set (ParamIDs::harmIn, c.drive);
        rig.settle();

        const auto y = rig.run (impulse);
        const auto blocker = [&] (double hz)
        {
            const auto z = std::polar (1.0, -2.0 * M_PI * hz / rate);
            return std::abs ((1.0 - z) / (1.0 - c.pole * z));
        };

        for (const auto hz : { 2.0, 5.0, 10.0, 20.0, 40.0, 80.0 })
        {
            EXPECT_NEAR (dsp_test::magnitudeDb (y, hz, rate) - dsp_test::magnitudeDb (y, 1000.0, rate),
                         dsp_test::toDb (blocker (hz) / blocker (1000.0)), 0.02)
                << hz << " Hz";
        }
    }
}

TEST (HarmonicsEngine, OversamplingLowersTheFoldedProductsUnlessLowLatencyForbidsIt)
{
    // Full audible drive on a 7 kHz tone: its harmonics above 24 kHz fold back onto odd multiples of 1 kHz. 2x
    // oversampling lowers them, 4x further, and the latency holds the oversampler's; low latency forbids
    // oversampling and its latency, leaving the drive exactly as without oversampling.
    constexpr double toneHz = 7000.0;
    const auto x = dsp_test::sine (toneHz, rate, 24000, 0.5f);

    DspEngine prepared;
    prepared.prepare (rate, block);
    const int oversamplerLatency[] { 0, prepared.getOversamplerLatency2x(), prepared.getOversamplerLatency4x() };
    ASSERT_GT (oversamplerLatency[1], 0);

    const auto drive = [&] (int harmOs, bool lowLatency)
    {
        Rig rig (rate, block);
        putTonesInTheTopBand (rig);
        rig.setAllBands ("on", 0.0f);
        rig.set (ParamIDs::harmInMode, 1.0f);
        rig.set (ParamIDs::harmIn, 1.0f);
        rig.set (ParamIDs::harmOs, (float) harmOs);
        rig.set (ParamIDs::lowLatency, lowLatency ? 1.0f : 0.0f);
        rig.settle();

        const auto steady = slice (rig.run (x), 14400, 24000);
        EXPECT_EQ (rig.p.engine.latencySamples.load(), lowLatency ? 0 : oversamplerLatency[harmOs])
            << "oversampling " << harmOs << ", low latency " << lowLatency;
        return steady;
    };

    const auto foldedDb = [&] (const Signal& y)
    {
        auto folded = 0.0;
        for (auto hz = 1000.0; hz < rate / 2; hz += 2000.0)
            if (hz != toneHz && hz != 3 * toneHz)
                folded += std::norm (dsp_test::dft (y, hz, rate));

        return dsp_test::toDb (std::sqrt (folded) / std::abs (dsp_test::dft (y, toneHz, rate)));
    };

    const auto off = drive (0, false);
    const auto twice = drive (1, false);
    const auto fourTimes = drive (2, false);

    EXPECT_GT (foldedDb (off), -30.0) << "the drive folds products back";
    EXPECT_LT (foldedDb (twice), foldedDb (off) - 20.0);
    EXPECT_LT (foldedDb (fourTimes), foldedDb (twice) - 40.0);

    EXPECT_EQ (drive (1, true), off);
    EXPECT_EQ (drive (2, true), off);
}

TEST (HarmonicsEngine, AudibleShareAndCompensationGlideLinearly)
{
    // Switching between Detector Only and audible drive crossfades between the dry and the driven band over 30 ms,
    // and switching the compensation trims over 50 ms, both sample by sample: between processors that always had
    // the old and the new setting, the output moves along a straight line.
    struct Case
    {
        const char* id;
        float from, to;
        double rampMs;
    };
    const Case cases[] { { ParamIDs::harmInMode, 0.0f, 1.0f, 30.0 },
                         { ParamIDs::harmInMode, 1.0f, 0.0f, 30.0 },
                         { ParamIDs::harmComp, 0.0f, 1.0f, 50.0 },
                         { ParamIDs::harmComp, 1.0f, 0.0f, 50.0 } };

    const auto before = dsp_test::sine (750.0, rate, 4800, 0.5f);
    const auto after = dsp_test::sine (750.0, rate, 4800, 0.5f, 2.0 * M_PI * 750.0 * 4800 / rate);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.id << " from " << c.from << " to " << c.to);
        const auto prepare = [&] (Rig& rig, float value)
        {
            putTonesInTheTopBand (rig);
            rig.setAllBands ("on", 0.0f);
            rig.set (ParamIDs::harmInMode, 1.0f);
            rig.set (ParamIDs::harmComp, 0.0f);
            rig.set (ParamIDs::harmIn, 1.0f);
            rig.set (c.id, value);
            rig.settle();
            rig.run (before);
        };

        Rig switched (rate, block), old (rate, block), fresh (rate, block);
        prepare (switched, c.from);
        prepare (old, c.from);
        prepare (fresh, c.to);

        switched.set (c.id, c.to);
        const auto y = switched.run (after);
        const auto a = old.run (after);
        const auto b = fresh.run (after);

        const auto rampSamples = c.rampMs * rate / 1000.0;
        for (size_t i = 0; i < y.size(); ++i)
        {
            if (std::abs (b[i] - a[i]) < 0.02f)
                continue;

            ASSERT_NEAR ((y[i] - a[i]) / (b[i] - a[i]), std::min (1.0, (double) (i + 1) / rampSamples), 0.01)
                << "sample " << i;
        }
    }
}

TEST (HarmonicsEngine, DriveGlidesIn20MsAndEachSampleTakesTheCurveOfItsDrive)
{
    // A new drive amount is reached along a 20 ms line, and the curve follows it sample by sample, also within the
    // chunks of the host block. With 64-sample chunks holding one period of a 750 Hz tone, each chunk's third harmonic
    // is that of the period the band held before, undriven, shaped at each sample by the curve of that sample's drive.
    // Without compensation, whose trim would follow.
    constexpr int chunk = 64, chunks = 24;
    constexpr double toneHz = 750.0;
    constexpr float amplitude = 0.5f;

    Rig rig (rate, chunk);
    putTonesInTheTopBand (rig);
    rig.setAllBands ("on", 0.0f);
    rig.set (ParamIDs::harmInMode, 1.0f);
    rig.set (ParamIDs::harmComp, 0.0f);
    rig.settle();
    const auto undriven = rig.run (dsp_test::sine (toneHz, rate, 4800, amplitude));
    const auto period = slice (undriven, undriven.size() - chunk, undriven.size());

    rig.set (ParamIDs::harmIn, 1.0f);
    const auto y = rig.run (dsp_test::sine (toneHz, rate, chunks * chunk, amplitude));

    for (int j = 0; j < chunks; ++j)
    {
        auto expected = period;
        for (int i = 0; i < chunk; ++i)
        {
            const auto drive = std::min (1.0, (j * chunk + i + 1) / (0.02 * rate));
            expected[(size_t) i] = (float) driveCurve (period[(size_t) i], drive, driveWetShare (drive, 2));
        }

        const auto measured = slice (y, (size_t) (j * chunk), (size_t) ((j + 1) * chunk));
        EXPECT_NEAR (harmonicDb (measured, toneHz, 3, amplitude), harmonicDb (expected, toneHz, 3, amplitude), 0.03)
            << "chunk " << j;
    }
}

TEST (HarmonicsEngine, TurningTheAudibleDriveNeitherClicksNorLeavesTheLevel)
{
    // A -12 dBFS tone through audible drive, the bands not compressing; the drive turned by a nudge or a jump, up or
    // down, at several host block sizes and every oversampling, with the compensation on, off, or switched in the same
    // block (as a slot or a preset does). At the turn the third difference stays within twice the steady tone's
    // (before the turn, or long after it), and the level of every 5 ms window after it lies between the levels of the
    // old and the new drive, settled, within 1 dB.
    struct Case
    {
        float from, to;
        int hostBlock, harmOs;
        bool compensateBefore = true, compensateAfter = true;
    };
    const Case cases[] {
        { 0.5f, 0.55f, 512, 0 },
        { 0.5f, 0.55f, 2048, 0 },
        { 0.5f, 0.55f, 64, 0 },
        { 0.0f, 0.7f, 512, 0 },
        { 0.0f, 0.7f, 2048, 0 },
        { 0.0f, 0.7f, 64, 0 },
        { 0.7f, 0.0f, 512, 0 },
        { 0.7f, 0.0f, 2048, 0 },
        { 0.5f, 0.55f, 512, 1 },
        { 0.5f, 0.55f, 2048, 1 },
        { 0.0f, 0.7f, 512, 1 },
        { 0.0f, 0.7f, 2048, 1 },
        { 0.0f, 0.7f, 64, 1 },
        { 0.5f, 0.55f, 512, 2 },
        { 0.5f, 0.55f, 2048, 2 },
        { 0.0f, 0.7f, 512, 2 },
        { 0.0f, 0.7f, 2048, 2 },
        { 0.7f, 0.0f, 2048, 2 },
        { 0.0f, 1.0f, 512, 0, false, false },
        { 0.0f, 1.0f, 2048, 2, false, false },
        { 0.7f, 0.0f, 512, 0, false, true },
        { 0.7f, 0.0f, 2048, 2, false, true },
        { 0.0f, 0.7f, 2048, 2, true, false },
        { 0.3f, 0.8f, 64, 1, false, true },
        { 0.8f, 0.3f, 512, 1, true, false },
    };

    constexpr int turnAt = 8 * 2048, length = turnAt + 9600;
    const auto x = dsp_test::sine (700.0, rate, length, 0.25f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "drive " << c.from << " to " << c.to << ", host blocks of " << c.hostBlock
                                         << ", oversampling " << c.harmOs << ", compensation " << c.compensateBefore
                                         << " to " << c.compensateAfter);
        Rig turned (rate, c.hostBlock), old (rate, c.hostBlock), settled (rate, c.hostBlock);
        for (auto* rig : { &turned, &old, &settled })
        {
            rig->setAllBands ("thresh", 0.0f);
            rig->setAllBands ("ratio", 1.0f);
            rig->set (ParamIDs::harmInMode, 1.0f);
            rig->set (ParamIDs::harmOs, (float) c.harmOs);
            rig->set (ParamIDs::harmComp, (rig == &settled ? c.compensateAfter : c.compensateBefore) ? 1.0f : 0.0f);
            rig->set (ParamIDs::harmIn, rig == &settled ? c.to : c.from);
            rig->settle();
        }

        auto y = turned.run (slice (x, 0, turnAt));
        turned.set (ParamIDs::harmIn, c.to);
        turned.set (ParamIDs::harmComp, c.compensateAfter ? 1.0f : 0.0f);
        const auto after = turned.run (slice (x, turnAt, length));
        y.insert (y.end(), after.begin(), after.end());
        const auto oldLevel = old.run (x);
        const auto settledLevel = settled.run (x);

        const auto steady = std::max (dsp_test::largestThirdDifference (y, turnAt - 4800, turnAt),
                                      dsp_test::largestThirdDifference (settledLevel, turnAt, length));
        const auto atTurn = dsp_test::largestThirdDifference (y, turnAt, length);

        const auto window = (size_t) (0.005 * rate);
        auto worstDb = 0.0;
        for (auto w = (size_t) turnAt; w + window <= y.size(); w += window)
        {
            const auto db = [&] (const Signal& z) { return dsp_test::toDb (dsp_test::rms (z, w, w + window)); };
            const auto lowest = std::min (db (oldLevel), db (settledLevel));
            const auto highest = std::max (db (oldLevel), db (settledLevel));
            worstDb = std::max ({ worstDb, db (y) - highest, lowest - db (y) });
        }

        EXPECT_LT (atTurn / steady, 2.0);

        // A switch of the compensation glides over its own 50 ms, longer than the drive's glide: the level follows it.
        if (c.compensateBefore == c.compensateAfter)
        {
            EXPECT_LT (worstDb, 1.0) << "dB outside";
        }
    }
}

TEST (HarmonicsEngine, ACompensationSwitchUnderDriveAutomationGlidesIn50Ms)
{
    // The drive moves at every host block, as automation moves it, and the compensation is switched in the middle. The
    // switch still takes its own 50 ms: between processors that always had the old and the new setting, under the same
    // automation, the output moves along a straight line and arrives 50 ms after the switch.
    constexpr int switchBlock = 20;
    constexpr double rampSamples = 0.05 * rate;

    for (const auto hostBlock : { 64, 512, 2048 })
    {
        for (const auto on : { true, false })
        {
            SCOPED_TRACE (testing::Message()
                          << "compensation " << (on ? "on" : "off") << ", host blocks of " << hostBlock);
            Rig switched (rate, hostBlock), old (rate, hostBlock), fresh (rate, hostBlock);
            for (auto* rig : { &switched, &old, &fresh })
            {
                putTonesInTheTopBand (*rig);
                rig->setAllBands ("on", 0.0f);
                rig->set (ParamIDs::harmInMode, 1.0f);
                rig->set (ParamIDs::harmComp, (rig == &fresh) == on ? 1.0f : 0.0f);
                rig->set (ParamIDs::harmIn, 0.4f);
                rig->settle();
            }

            const auto blocks = switchBlock + (int) std::ceil (2.0 * rampSamples / hostBlock) + 1;
            const auto x = dsp_test::sine (750.0, rate, blocks * hostBlock, 0.5f);
            Signal y, a, b;

            for (int k = 0; k < blocks; ++k)
            {
                if (k == switchBlock)
                    switched.set (ParamIDs::harmComp, on ? 1.0f : 0.0f);

                const auto piece = slice (x, (size_t) (k * hostBlock), (size_t) ((k + 1) * hostBlock));
                for (auto [rig, out] : { std::pair { &switched, &y }, { &old, &a }, { &fresh, &b } })
                {
                    rig->set (ParamIDs::harmIn, 0.4f + 0.3f * (float) std::sin (0.05 * k * hostBlock / 64.0));
                    const auto part = rig->run (piece);
                    out->insert (out->end(), part.begin(), part.end());
                }
            }

            const auto from = (size_t) (switchBlock * hostBlock);
            for (auto i = from; i < y.size(); ++i)
            {
                if (std::abs (b[i] - a[i]) < 0.02f)
                    continue;

                ASSERT_NEAR ((y[i] - a[i]) / (b[i] - a[i]), std::min (1.0, (double) (i - from + 1) / rampSamples), 0.01)
                    << "sample " << i - from << " after the switch";
            }
        }
    }
}

TEST (HarmonicsEngine, AFreshStartWithDriveSoundsAsTheSameSettingsAlreadyRunning)
{
    // A new instance with the drive up starts as the same settings would that were running before the signal came:
    // the drive stage does not glide up from nothing. Only the output's fade-in of the first 20 ms differs, and the
    // glides of the crossovers and detectors that a first start has, which a tone in the top band and bands that do not
    // compress leave unheard.
    struct Case
    {
        int harmInMode, harmOs;
        bool compensate;
    };
    const Case cases[] { { 1, 0, true }, { 1, 1, true }, { 1, 2, true }, { 1, 0, false }, { 0, 0, true } };

    for (const auto hostBlock : { 64, 512, 2048 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "drive mode " << c.harmInMode << ", oversampling " << c.harmOs
                                             << ", compensation " << c.compensate << ", host blocks of " << hostBlock);
            Rig fresh (rate, hostBlock), running (rate, hostBlock);
            for (auto* rig : { &fresh, &running })
            {
                rig->set (ParamIDs::harmInMode, (float) c.harmInMode);
                rig->set (ParamIDs::harmOs, (float) c.harmOs);
                rig->set (ParamIDs::harmComp, c.compensate ? 1.0f : 0.0f);
                rig->set (ParamIDs::harmIn, 0.9f);
                rig->setAllBands ("thresh", 0.0f);
                rig->setAllBands ("ratio", 1.0f);
                putTonesInTheTopBand (*rig);
            }
            running.settle (false);

            const auto x = dsp_test::sine (700.0, rate, (int) (0.2 * rate), 0.25f);
            const auto y = fresh.run (x);
            const auto expected = running.run (x);

            const auto window = (size_t) (0.005 * rate);
            for (auto w = (size_t) (0.02 * rate); w + window <= y.size(); w += window)
                EXPECT_NEAR (
                    dsp_test::toDb (dsp_test::rms (y, w, w + window) / dsp_test::rms (expected, w, w + window)), 0.0,
                    1.0)
                    << "at " << 1000.0 * (double) w / rate << " ms";
        }
    }
}

TEST (HarmonicsEngine, ExciterFollowsItsAmountThroughItsGlides)
{
    // Switched on and later off, the exciter's amount glides over 50 ms, sample by sample. While the amount glides in,
    // the low-pass has the corner of the full amount and the output is the exciter's times a match gain that glides
    // along with it. At the first of the fade's 128-sample steps that finds the amount arrived, the level match takes
    // over from the gain reached: it applies one gain for 512 samples and then steps it, here also after the tone
    // rises to a level the match takes down by less than its limit. Otherwise each chunk fixes the corner from the
    // amount it starts at. Switched off, the match gain's distance from 1 shrinks with the square of the amount, and
    // once the amount is back at 0 the exciter leaves the band sum alone. A processor without the exciter gives the
    // band sum it works on.
    constexpr int chunks = 40, onAt = 4 * block, louderAt = 12 * block, offAt = 20 * block;
    constexpr int fadeInStep = 128, interval = 512;
    constexpr double rampSamples = 0.05 * rate;
    constexpr auto handOverAt = onAt + fadeInStep * (int) ((rampSamples + fadeInStep - 1) / fadeInStep);
    static_assert (handOverAt < louderAt);
    auto x = dsp_test::sine (700.0, rate, chunks * block, 0.4f);
    for (auto i = (size_t) louderAt; i < x.size(); ++i)
        x[i] *= 2.5f;

    Rig excited (rate, block), plain (rate, block);
    for (auto* rig : { &excited, &plain })
    {
        rig->setAllBands ("on", 0.0f);
        rig->settle();
    }

    Signal y;
    for (const auto& [from, to, amount] :
         { std::tuple { 0, onAt, 0.0f }, { onAt, offAt, 1.0f }, { offAt, chunks * block, 0.0f } })
    {
        excited.set (ParamIDs::harmOut, amount);
        const auto piece = excited.run (slice (x, (size_t) from, (size_t) to));
        y.insert (y.end(), piece.begin(), piece.end());
    }
    const auto sum = plain.run (x);

    const auto amountAt = [&] (int i)
    {
        if (i < onAt)
            return 0.0;
        if (i < offAt)
            return std::min (1.0, (i - onAt + 1) / rampSamples);
        return std::max (0.0, 1.0 - (i - offAt + 1) / rampSamples);
    };

    auto low = 0.0, matchGain = 1.0, energyIn = 0.0, energyOut = 0.0;
    auto intervalSamples = 0;
    auto before = 0.0; // the exciter's output at the sample before, before its match gain

    for (int start = 0; start < chunks * block; start += block)
    {
        SCOPED_TRACE (testing::Message() << "chunk from sample " << start);
        const auto target = start >= onAt && start < offAt ? 1.0 : 0.0;
        const auto h0 = start > 0 ? amountAt (start - 1) : 0.0;
        const auto active = target > 0.0001 || h0 > 0.0001;
        const auto fadingOut = active && target <= 0.0001;
        const auto fadingGain = [&] (int i) { return 1.0 + (matchGain - 1.0) * std::pow (amountAt (i) / h0, 2.0); };
        const auto pole = exciterPole (start < handOverAt ? 1.0 : h0);

        for (int i = start; i < start + block; ++i)
        {
            const double in = sum[(size_t) i];
            const auto out = active ? exciteSample (in, amountAt (i), pole, low) : in;
            const auto got = y[(size_t) i];

            if (i >= onAt && i < handOverAt)
            {
                // Where the output is large enough to read the gain from, it moves by little from sample to sample.
                if (std::abs (out) > 0.2 && std::abs (before) > 0.2)
                {
                    ASSERT_NEAR (got / out, y[(size_t) i - 1] / before, 0.005) << "sample " << i;
                }
            }
            else
            {
                // The gain the fade reached, read where the output is large enough.
                if (i >= handOverAt && intervalSamples == 0 && energyOut == 0.0 && std::abs (out) > 0.2)
                    matchGain = got / out;

                ASSERT_NEAR (got,
                             out * (! active    ? 1.0
                                    : fadingOut ? fadingGain (i)
                                                : matchGain),
                             1.0e-4)
                    << "sample " << i;

                if (active && ! fadingOut && i >= handOverAt)
                {
                    energyIn += in * in;
                    energyOut += out * out;

                    if (++intervalSamples == interval)
                    {
                        matchGain +=
                            (std::clamp (std::sqrt (energyIn / energyOut), matchGainLow, matchGainHigh) - matchGain) *
                            0.2;
                        energyIn = energyOut = 0.0;
                        intervalSamples = 0;
                    }
                }
            }

            before = out;
        }

        if (fadingOut)
            matchGain = fadingGain (start + block - 1);
    }
}

TEST (HarmonicsEngine, LoadingAStateClearsTheDriveAndExciterMemories)
{
    // After a state load the engine starts from silence: the DC blockers, oversamplers and the exciter's low-pass
    // keep nothing of the audio before it.
    Rig rig (rate, block);
    rig.set (ParamIDs::harmInMode, 1.0f);
    rig.set (ParamIDs::harmIn, 0.7f);
    rig.set (ParamIDs::harmOs, 2.0f);
    rig.set (ParamIDs::harmOut, 0.8f);

    auto x = dsp_test::noise (4800, 0.5f, 19);
    for (auto& v : x)
        v += 0.3f;
    rig.run (x);

    juce::MemoryBlock state;
    rig.p.getStateInformation (state);
    rig.p.setStateInformation (state.getData(), (int) state.getSize());

    const auto y = rig.run (Signal (2048, 0.0f));
    EXPECT_EQ (y, Signal (2048, 0.0f));
}
