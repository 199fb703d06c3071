// What each compressor, crossover and output parameter does to the sound, measured through the processor as a host
// drives it and compared with references written from the formulas: the Linkwitz-Riley band responses, the one-pole
// detector high-pass and the compressor's static curve and envelope.

#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "support/AudioTestSignals.h"
#include "support/CompressorReference.h"
#include "support/ProcessorRig.h"

#include <array>
#include <complex>

namespace
{
using testing_support::Signal;
using Rig = testing_support::ProcessorRig;
using Complex = std::complex<double>;
using Crossovers = std::array<double, numCrossovers>;

constexpr double rate = 32000.0;
constexpr int hostBlock = 256;

const Crossovers defaultCrossovers { 120, 350, 1000, 3500, 10000 };

// Band 3 spans 40 Hz to 12 kHz, so that a tone between lies all but wholly in it.
const Crossovers wideBand3 { 20, 40, 12000, 12020, 12040 };
constexpr int band3 = 2;

//==============================================================================
// Fourth-order Linkwitz-Riley responses (two Butterworth sections in cascade), digitised by the bilinear transform
// with the cutoff prewarped.
struct CrossoverResponse
{
    Complex lowpass, highpass, allpass;
};

CrossoverResponse crossoverResponse (double hz, double cutoffHz)
{
    const Complex s (0.0, std::tan (M_PI * hz / rate) / std::tan (M_PI * cutoffHz / rate));
    const auto d = s * s + std::sqrt (2.0) * s + 1.0;
    return { 1.0 / (d * d), s * s * s * s / (d * d), (s * s - std::sqrt (2.0) * s + 1.0) / d };
}

// Band k: the high-passes of the crossovers below it, its own crossover's low-pass, then an all-pass at each
// crossover above; the top band is the high-pass of every crossover.
Complex bandResponse (int band, double hz, const Crossovers& crossovers)
{
    Complex h = 1.0;

    for (int k = 0; k < numCrossovers; ++k)
    {
        const auto r = crossoverResponse (hz, crossovers[(size_t) k]);
        h *= k < band ? r.highpass : (k == band ? r.lowpass : r.allpass);
    }

    return h;
}

Complex sumOfBands (const std::vector<int>& bands, double hz, const Crossovers& crossovers)
{
    Complex h = 0.0;
    for (const auto b : bands)
        h += bandResponse (b, hz, crossovers);
    return h;
}

std::vector<int> allBands() { return { 0, 1, 2, 3, 4, 5 }; }

// The detector's one-pole high-pass y = a (y1 + x - x1), a = exp (-2 pi fc / fs).
Complex detectorHighPass (double hz, double cornerHz)
{
    if (cornerHz <= 1.0)
        return 1.0;

    const auto a = std::exp (-2.0 * M_PI * cornerHz / rate);
    const auto z1 = std::polar (1.0, -2.0 * M_PI * hz / rate);
    return a * (1.0 - z1) / (1.0 - a * z1);
}

//==============================================================================
struct Tone
{
    double hz;
    double amplitude;
    double phase = 0.0;
};

using Stimulus = std::vector<Tone>;

Signal synthesise (const Stimulus& tones, int length)
{
    Signal x ((size_t) length, 0.0f);
    for (const auto& t : tones)
    {
        const auto s = dsp_test::sine (t.hz, rate, length, (float) t.amplitude, t.phase);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += s[i];
    }
    return x;
}

double fromDb (double db) { return std::pow (10.0, db / 20.0); }

// A processor with the crossovers set and every band transparent to levels below full scale.
void setCrossoversAndOpenBands (Rig& rig, const Crossovers& crossovers)
{
    for (int i = 0; i < numCrossovers; ++i)
        rig.set (crossoverParameterId (i), (float) crossovers[(size_t) i]);

    rig.setAllBands ("thresh", 0.0f);
}

// Every one of band b's 13 parameters, from band settings.
void setBand (Rig& rig, int b, const BandSettings& s)
{
    rig.setBand (b, "thresh", s.thresh);
    rig.setBand (b, "ratio", s.ratio);
    rig.setBand (b, "knee", s.knee);
    rig.setBand (b, "attack", s.attack);
    rig.setBand (b, "release", s.release);
    rig.setBand (b, "makeup", s.makeup);
    rig.setBand (b, "range", s.range);
    rig.setBand (b, "mode", s.upward ? 1.0f : 0.0f);
    rig.setBand (b, "detector", (float) s.detector);
    rig.setBand (b, "detHpfHz", s.detHpfHz);
    rig.setBand (b, "on", s.on ? 1.0f : 0.0f);
    rig.setBand (b, "solo", s.solo ? 1.0f : 0.0f);
    rig.setBand (b, "mute", s.mute ? 1.0f : 0.0f);
}

// The envelope of a steady tone sits at the peak detector's largest sample only when it charges fast and leaks
// slowly; the default 10 ms against 120 ms settles about 1 dB lower. The static-curve cases use these times.
BandSettings staticCurveBand (BandSettings s)
{
    s.attack = 0.1f;
    s.release = 2000.0f;
    return s;
}
} // namespace

//==============================================================================
TEST (ParameterEffect, SteadyLevelOfBandThreeFollowsTheStaticCurve)
{
    // A steady stimulus in band 3, which spans 40 Hz to 12 kHz: its output level against the one the formulas give.
    // The band's detector sees the stimulus through the band filter and the detector high-pass; its level is the
    // largest sample (peak) or the root mean square (RMS); the static curve at that level plus the makeup gives the
    // band's gain g; the output is trim x (dry share x all bands + mix x (all bands + (g - 1) x band 3)), since the dry
    // signal is the sum of the bands as the split leaves them.
    //
    // Tolerance: with 0.1 ms attack and 2 s release the peak envelope rests within 0.02 dB of the largest sample, and
    // an RMS detector's 50 ms average of a 500 Hz crest stimulus ripples by a few hundredths of a dB.
    const Stimulus sine { { 1000.0, fromDb (-6.0) } };
    const auto tone = [] (double hz, double db) { return Stimulus { { hz, fromDb (db) } }; };

    // Six harmonics of 500 Hz in cosine phase: a crest factor of 10.8 dB, peak at -6 dBFS.
    Stimulus crest;
    for (int h = 1; h <= 6; ++h)
        crest.push_back ({ 500.0 * h, fromDb (-6.0) / 6.0, M_PI / 2.0 });

    struct Case
    {
        const char* what;
        BandSettings band;
        Stimulus stimulus;
        float mix = 1.0f;
        float outputTrim = 0.0f;
    };

    const Case cases[] {
        { "threshold -18, ratio 4 (defaults), -12 dB over", {}, sine },
        { "threshold -36, 30 dB over", { .thresh = -36 }, sine },
        { "ratio 1.5", { .thresh = -30, .ratio = 1.5f }, sine },
        { "ratio 20", { .thresh = -30, .ratio = 20 }, sine },
        { "knee 12 dB, level at the threshold", { .thresh = -20, .knee = 12 }, tone (1000.0, -20.0) },
        { "knee 12 dB, level 4 dB below the threshold", { .thresh = -20, .knee = 12 }, tone (1000.0, -24.0) },
        { "makeup +7.5 dB while compressing", { .makeup = 7.5f }, sine },
        { "makeup -12 dB below the threshold", { .makeup = -12 }, tone (1000.0, -30.0) },
        { "range 5 dB", { .thresh = -40, .ratio = 20, .range = 5 }, sine },
        { "upward, 20 dB below the threshold", { .thresh = -20, .ratio = 2, .upward = true }, tone (1000.0, -40.0) },
        { "upward, above the threshold", { .thresh = -30, .ratio = 2, .upward = true }, tone (1000.0, -10.0) },
        { "upward lift capped at 30 dB", { .thresh = -10, .ratio = 20, .upward = true }, tone (1000.0, -60.0) },
        { "upward within a 6 dB range", { .thresh = -20, .range = 6, .upward = true }, tone (1000.0, -50.0) },
        { "RMS detector, sine", { .thresh = -30, .detector = 0 }, sine },
        { "peak detector, crest stimulus", { .thresh = -40, .ratio = 2 }, crest },
        { "RMS detector, crest stimulus", { .thresh = -40, .ratio = 2, .detector = 0 }, crest },
        { "detector high-pass 400 Hz, tone below its corner", { .thresh = -30, .detHpfHz = 400 }, tone (150.0, -6.0) },
        { "detector high-pass 400 Hz, tone above its corner", { .thresh = -30, .detHpfHz = 400 }, tone (4000.0, -6.0) },
        { "band off: heard uncompressed", { .thresh = -40, .ratio = 20, .on = false }, sine },
        { "output gain -7.5 dB", {}, sine, 1.0f, -7.5f },
        { "output gain +4 dB", {}, sine, 1.0f, 4.0f },
        { "mix 2: processed signal +6 dB", {}, sine, 2.0f },
        { "mix 0: the dry input", {}, sine, 0.0f },
        { "mix 0.4", {}, sine, 0.4f },
    };

    constexpr int length = (int) rate * 4 / 10;
    constexpr size_t tailFrom = (size_t) rate * 3 / 10; // 100 ms of whole periods

    for (const auto& c : cases)
    {
        const auto band = staticCurveBand (c.band);

        Rig rig (rate, hostBlock);
        setCrossoversAndOpenBands (rig, wideBand3);
        setBand (rig, band3, band);
        rig.set (ParamIDs::mix, c.mix);
        rig.set (ParamIDs::outputTrim, c.outputTrim);
        rig.settle (false);

        const auto x = synthesise (c.stimulus, length);
        const auto measuredDb = dsp_test::toDb (dsp_test::rms (rig.run (x), tailFrom) / dsp_test::rms (x, tailFrom));

        // The detector's level over the same samples.
        double levelDb = 0.0;
        if (band.detector == 0)
        {
            double power = 0.0;
            for (const auto& t : c.stimulus)
                power += std::norm (t.amplitude * bandResponse (band3, t.hz, wideBand3) *
                                    detectorHighPass (t.hz, band.detHpfHz)) /
                         2.0;
            levelDb = 10.0 * std::log10 (power);
        }
        else
        {
            double peak = 0.0;
            for (size_t n = tailFrom; n < (size_t) length; ++n)
            {
                double d = 0.0;
                for (const auto& t : c.stimulus)
                {
                    const auto h = bandResponse (band3, t.hz, wideBand3) * detectorHighPass (t.hz, band.detHpfHz);
                    d += t.amplitude * std::abs (h) *
                         std::sin (2.0 * M_PI * t.hz * (double) n / rate + t.phase + std::arg (h));
                }
                peak = std::max (peak, std::abs (d));
            }
            levelDb = dsp_test::toDb (peak);
        }

        const auto g = band.on ? fromDb (dsp_test::staticGainDb ((float) levelDb, band) + band.makeup) : 1.0;
        const auto dryShare = 1.0 - std::clamp ((double) c.mix, 0.0, 1.0);

        double inputPower = 0.0, outputPower = 0.0;
        for (const auto& t : c.stimulus)
        {
            const auto wet =
                sumOfBands (allBands(), t.hz, wideBand3) + (g - 1.0) * bandResponse (band3, t.hz, wideBand3);
            inputPower += t.amplitude * t.amplitude;
            const auto dry = sumOfBands (allBands(), t.hz, wideBand3);
            outputPower += std::norm (t.amplitude * fromDb (c.outputTrim) * (dryShare * dry + (double) c.mix * wet));
        }
        const auto expectedDb = 10.0 * std::log10 (outputPower / inputPower);

        EXPECT_NEAR (measuredDb, expectedDb, 0.05) << c.what;
    }
}

//==============================================================================
TEST (ParameterEffect, CrossoversSoloAndMuteRouteEachToneAsTheBandFiltersSay)
{
    // Tones through bands that do not compress: each tone's output amplitude is that of the sum of the audible bands'
    // responses at its frequency. A band is audible unless muted, or unless another band is soloed and it is not. With
    // the crossovers moved, soloing one band at a time shows every crossover where it was set: a tone at a crossover
    // reaches each of the two bands beside it at half its amplitude (-6 dB).
    const std::vector<double> bandCentresHz { 50, 210, 590, 1870, 5920, 14000 };
    const Crossovers moved { 90, 400, 1500, 4500, 11000 };
    const std::vector<double> movedTonesHz { 90, 230, 400, 800, 1500, 2600, 4500, 7000, 11000, 13000 };

    struct Case
    {
        const char* what;
        Crossovers crossovers;
        std::vector<int> solo, mute;
    };
    const Case cases[] {
        { "nothing soloed or muted: the all-pass sum", defaultCrossovers, {}, {} },
        { "band 3 muted", defaultCrossovers, {}, { 2 } },
        { "band 3 soloed", defaultCrossovers, { 2 }, {} },
        { "bands 2 and 5 soloed", defaultCrossovers, { 1, 4 }, {} },
        { "bands 2 and 5 soloed, band 5 muted", defaultCrossovers, { 1, 4 }, { 4 } },
        { "crossovers moved, nothing soloed", moved, {}, {} },
        { "crossovers moved, band 1 soloed", moved, { 0 }, {} },
        { "crossovers moved, band 2 soloed", moved, { 1 }, {} },
        { "crossovers moved, band 3 soloed", moved, { 2 }, {} },
        { "crossovers moved, band 4 soloed", moved, { 3 }, {} },
        { "crossovers moved, band 5 soloed", moved, { 4 }, {} },
        { "crossovers moved, band 6 soloed", moved, { 5 }, {} },
    };

    constexpr int length = (int) rate * 3 / 10;
    constexpr size_t tailFrom = (size_t) rate * 2 / 10; // 100 ms: whole periods of every tone
    constexpr double amplitude = 0.1;

    for (const auto& c : cases)
    {
        const auto& tonesHz = c.crossovers == moved ? movedTonesHz : bandCentresHz;

        Rig rig (rate, hostBlock);
        setCrossoversAndOpenBands (rig, c.crossovers);
        for (const auto b : c.solo)
            rig.setBand (b, "solo", 1.0f);
        for (const auto b : c.mute)
            rig.setBand (b, "mute", 1.0f);
        rig.settle (false);

        Stimulus stimulus;
        for (size_t i = 0; i < tonesHz.size(); ++i)
            stimulus.push_back ({ tonesHz[i], amplitude, 1.3 * (double) i });

        const auto y = rig.run (synthesise (stimulus, length));
        const Signal tail (y.begin() + (std::ptrdiff_t) tailFrom, y.end());

        std::vector<int> audible;
        for (const auto b : allBands())
        {
            const auto soloed = std::find (c.solo.begin(), c.solo.end(), b) != c.solo.end();
            const auto muted = std::find (c.mute.begin(), c.mute.end(), b) != c.mute.end();
            if (! muted && (c.solo.empty() || soloed))
                audible.push_back (b);
        }

        for (const auto hz : tonesHz)
        {
            const auto measured = 2.0 * std::abs (dsp_test::dft (tail, hz, rate)) / (double) tail.size() / amplitude;
            const auto expected = std::abs (sumOfBands (audible, hz, c.crossovers));

            // The filters run in single precision: errors stay near 1e-7 of the tone.
            EXPECT_NEAR (measured, expected, 1.0e-5) << c.what << ", tone at " << hz << " Hz";
        }
    }
}

//==============================================================================
namespace
{
// The gain in dB of y against r over consecutive windows.
std::vector<double> windowGainsDb (const Signal& y, const Signal& r, size_t window)
{
    std::vector<double> g;
    for (size_t start = 0; start + window <= y.size(); start += window)
        g.push_back (
            dsp_test::toDb (dsp_test::rms (y, start, start + window) / dsp_test::rms (r, start, start + window)));
    return g;
}

// How many windows after window `from` the gain covers 63 % of its change between the window before `from` and the
// window before `to`, interpolated between windows.
double windowsTo63Percent (const std::vector<double>& g, size_t from, size_t to)
{
    const auto start = g[from - 1], end = g[to - 1];
    const auto mark = start + (end - start) * (1.0 - std::exp (-1.0));

    for (size_t w = from; w < to; ++w)
        if ((g[w] - mark) * (end - start) >= 0.0)
            return (double) (w - 1 - from) + (mark - g[w - 1]) / (g[w] - g[w - 1]);

    return (double) (to - from);
}

// The slope in units per window of a least-squares line through g over the windows where g lies between the two
// fractions of the way from `start` to `end`.
double slopeBetween (const std::vector<double>& g, size_t from, size_t to, double start, double end, double lowShare,
                     double highShare)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;

    for (size_t w = from; w < to; ++w)
    {
        const auto share = (g[w] - start) / (end - start);
        if (share < lowShare || share > highShare)
            continue;

        const auto x = (double) w;
        n += 1;
        sx += x;
        sy += g[w];
        sxx += x * x;
        sxy += x * g[w];
    }

    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}
} // namespace

TEST (ParameterEffect, AttackAndReleaseSetTheGainEnvelopesTimes)
{
    // A 1 kHz tone in band 3 steps from -60 dB to -4 dB (16 dB over a -20 dB threshold at 4:1) and back. The gain is
    // read over windows of one period. Attack: the time the gain takes to cover 63 % of its fall, against the
    // reference compressor's on the band's signal. Release: while the envelope decays from far above the quiet
    // tone, the gain recovers at a steady (1 - 1 / ratio) x 20 / ln 10 / release dB per second.
    constexpr size_t window = 32;
    constexpr size_t stepUp = 100, stepDown = 600, end = 1600; // in windows
    constexpr auto windowsPerSecond = rate / (double) window;

    // The steps are 10 ms raised-cosine fades: a sudden step would ring in the 20 and 40 Hz crossovers for tens of
    // milliseconds, near the quiet tone's level, in bands that the threshold leaves alone.
    constexpr size_t fade = 320;
    const auto quiet = fromDb (-60.0), loud = fromDb (-4.0);
    auto x = dsp_test::sine (1000.0, rate, (int) (end * window), 1.0f);

    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto rise = [] (size_t n) { return n >= fade ? 1.0 : 0.5 - 0.5 * std::cos (M_PI * (double) n / fade); };
        const auto w = i / window;
        const auto share =
            w < stepUp ? 0.0 : (w < stepDown ? rise (i - stepUp * window) : 1.0 - rise (i - stepDown * window));
        x[i] *= (float) (quiet + (loud - quiet) * share);
    }

    const std::vector<double> crossovers (wideBand3.begin(), wideBand3.end());
    const auto bandSignal = dsp_test::crossoverAllPass (x, crossovers, rate);

    struct Case
    {
        float attackMs, releaseMs;
    };
    const Case cases[] { { 0.5f, 150.0f }, { 20.0f, 250.0f }, { 80.0f, 500.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "attack " << c.attackMs << " ms, release " << c.releaseMs << " ms");

        const BandSettings band { .thresh = -20, .attack = c.attackMs, .release = c.releaseMs };

        Rig rig (rate, hostBlock);
        setCrossoversAndOpenBands (rig, wideBand3);
        setBand (rig, band3, band);
        rig.settle (false);

        const auto measured = windowGainsDb (rig.run (x), bandSignal, window);
        const auto reference =
            windowGainsDb (dsp_test::ReferenceBand (rate, band, 1.0f).run (bandSignal), bandSignal, window);

        EXPECT_NEAR (windowsTo63Percent (measured, stepUp, stepDown) / windowsPerSecond * 1000.0,
                     windowsTo63Percent (reference, stepUp, stepDown) / windowsPerSecond * 1000.0, 0.05)
            << "attack, ms";

        const auto recoveryDbPerSecond =
            slopeBetween (measured, stepDown, end, measured[stepDown - 1], 0.0, 0.3, 0.7) * windowsPerSecond;
        const auto expected = (1.0 - 1.0 / band.ratio) * 20.0 / std::log (10.0) / (c.releaseMs * 0.001);
        EXPECT_NEAR (recoveryDbPerSecond / expected, 1.0, 0.01) << "release, dB/s";
    }
}

TEST (ParameterEffect, LookaheadDelaysTheWholeOutput)
{
    // With bands that do not compress, a lookahead only delays the output: by the setting to the nearest sample,
    // active band or not.
    struct Case
    {
        float lookaheadMs;
        bool band3Off;
        size_t expectedSamples;
    };
    const Case cases[] {
        { 5.0f, false, 160 }, { 0.1f, false, 3 }, { 7.3f, false, 234 }, { 10.0f, false, 320 }, { 5.0f, true, 160 }
    };

    const auto x = dsp_test::noise (4096, 0.25f, 19);

    for (const auto& c : cases)
    {
        Rig delayed (rate, hostBlock), reference (rate, hostBlock);
        for (auto* rig : { &delayed, &reference })
        {
            setCrossoversAndOpenBands (*rig, defaultCrossovers);
            rig->setBand (band3, "on", c.band3Off ? 0.0f : 1.0f);
        }
        delayed.set (ParamIDs::lookaheadMs, c.lookaheadMs);
        delayed.settle (false);
        reference.settle (false);

        const auto y = delayed.run (x);
        const auto r = reference.run (x);
        const auto d = c.expectedSamples;

        EXPECT_EQ (Signal (y.begin(), y.begin() + (std::ptrdiff_t) d), Signal (d, 0.0f)) << c.lookaheadMs << " ms";
        EXPECT_EQ (Signal (y.begin() + (std::ptrdiff_t) d, y.end()), Signal (r.begin(), r.end() - (std::ptrdiff_t) d))
            << c.lookaheadMs << " ms, band 3 " << (c.band3Off ? "off" : "on");
    }
}

TEST (ParameterEffect, EachBandReadsItsOwnSettings)
{
    // A tone at the centre of each band, under every threshold; then band k's threshold drops to -50 dB. Band k's tone
    // falls by more than 8 dB; the others move by at most their small share in band k (under 1 dB).
    const std::vector<double> bandCentresHz { 50, 210, 590, 1870, 5920, 14000 };
    Stimulus stimulus;
    for (size_t i = 0; i < bandCentresHz.size(); ++i)
        stimulus.push_back ({ bandCentresHz[i], 0.05, 0.7 * (double) i });

    constexpr int length = (int) rate * 4 / 10;
    constexpr size_t tailFrom = (size_t) rate * 3 / 10;
    const auto x = synthesise (stimulus, length);

    const auto toneLevels = [&] (int compressedBand)
    {
        Rig rig (rate, hostBlock);
        setCrossoversAndOpenBands (rig, defaultCrossovers);
        if (compressedBand >= 0)
            rig.setBand (compressedBand, "thresh", -50.0f);
        rig.settle (false);

        const auto y = rig.run (x);
        const Signal tail (y.begin() + (std::ptrdiff_t) tailFrom, y.end());
        std::vector<double> levels;
        for (const auto hz : bandCentresHz)
            levels.push_back (dsp_test::toDb (std::abs (dsp_test::dft (tail, hz, rate))));
        return levels;
    };

    const auto open = toneLevels (-1);

    for (int k = 0; k < numBands; ++k)
    {
        const auto levels = toneLevels (k);

        for (int b = 0; b < numBands; ++b)
        {
            const auto changeDb = levels[(size_t) b] - open[(size_t) b];
            if (b == k)
            {
                EXPECT_LT (changeDb, -8.0) << "band " << k + 1 << "'s threshold, band " << b + 1 << "'s tone";
            }
            else
            {
                EXPECT_NEAR (changeDb, 0.0, 1.0) << "band " << k + 1 << "'s threshold, band " << b + 1 << "'s tone";
            }
        }
    }
}

TEST (ParameterEffect, MixGlidesToItsNewValueIn20Ms)
{
    // Mix moves from 1 to 0.25 at the start of a block. With y = (1 - m) x dry + m x processed, the processed share m
    // read from the output, the dry signal (the output at mix 0) and the fully processed output glides there in a
    // straight line over 20 ms (640 samples).
    const auto x = synthesise ({ { 1000.0, 0.3 }, { 3100.0, 0.2 } }, 3200);
    Rig rig (rate, hostBlock), processed (rate, hostBlock), dryOnly (rate, hostBlock);
    dryOnly.set (ParamIDs::mix, 0.0f);

    for (auto* r : { &rig, &processed, &dryOnly })
        r->settle (false);

    rig.set (ParamIDs::mix, 0.25f);
    const auto y = rig.run (x);
    const auto wet = processed.run (x);
    const auto dry = dryOnly.run (x);

    constexpr int steps = 640;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (std::abs (wet[i] - dry[i]) < 0.05f)
            continue;

        const auto m = (y[i] - dry[i]) / (wet[i] - dry[i]);
        const auto expected = i < steps ? 1.0f + (0.25f - 1.0f) * (float) (i + 1) / steps : 0.25f;
        ASSERT_NEAR (m, expected, 1.0e-3f) << "sample " << i;
    }
}

TEST (ParameterEffect, MixAtHalfNotchesTheCrossoversOnlyInSessionsSavedBeforeTheInPhaseDrySignal)
{
    // Nothing compresses: half the dry signal and half the bands. A session saved before version 3 keeps blending the
    // input itself, which cancels half the bands' sum where it is out of phase (at each crossover); since then the
    // blend keeps the level. Saving keeps the version the session was loaded with.
    struct Case
    {
        int version;
        double lowestDb, highestDb;
    };
    const Case cases[] { { DspVersion::fadedDrive, -40.0, -10.0 }, { DspVersion::inPhaseDry, -0.1, 0.1 } };
    constexpr int length = (int) rate / 2;
    constexpr size_t tailFrom = (size_t) rate / 4;

    for (const auto& c : cases)
    {
        Rig rig (rate, hostBlock);
        rig.reloadAsDspVersion (c.version);
        setCrossoversAndOpenBands (rig, defaultCrossovers);
        rig.set (ParamIDs::mix, 0.5f);
        rig.settle (false);

        const auto x = synthesise ({ { 1000.0, 0.5 } }, length);
        const auto levelDb = dsp_test::toDb (dsp_test::rms (rig.run (x), tailFrom) / dsp_test::rms (x, tailFrom));
        EXPECT_GT (levelDb, c.lowestDb) << "version " << c.version;
        EXPECT_LT (levelDb, c.highestDb) << "version " << c.version;

        QuillfenAudioProcessor reopened;
        state_testing::load (reopened, state_testing::save (rig.p));
        EXPECT_EQ (reopened.getDspVersion(), c.version);
    }
}

TEST (ParameterEffect, SavedBehaviourVersionReachesTheEngine)
{
    // A state saved before behaviour version 2 keeps the old drive stage: at zero drive, in Audible Pre-Sat mode with
    // 4x oversampling, it leaves the bands alone, so they reach the output undelayed, while version 2 runs them through
    // the oversampler. Both report the oversampler's latency.
    Signal impulse (4096, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<double> crossovers (defaultCrossovers.begin(), defaultCrossovers.end());
    const auto bandSum = dsp_test::crossoverAllPass (impulse, crossovers, rate);

    for (const auto version : { 1, 2 })
    {
        Rig rig (rate, hostBlock);
        state_testing::load (
            rig.p, state_testing::frameXml ("<OSTRYN4_QFN_STATE dspVersion=\"" + juce::String (version) +
                                            "\"><PARAMETERS>"
                                            "<PARAM id=\"harmInMode\" value=\"1\"/><PARAM id=\"harmOs\" value=\"2\"/>"
                                            "</PARAMETERS></OSTRYN4_QFN_STATE>"));
        ASSERT_EQ (rig.p.getDspVersion(), version);
        setCrossoversAndOpenBands (rig, defaultCrossovers);
        rig.settle (false);

        const auto lag = dsp_test::bestLag (bandSum, rig.run (impulse), 50);
        EXPECT_EQ (rig.p.engine.latencySamples.load(), rig.p.engine.getOversamplerLatency4x()) << "version " << version;

        if (version == 1)
        {
            EXPECT_EQ (lag, 0);
        }
        else
        {
            EXPECT_GT (lag, 0);
        }
    }
}
