#include <gtest/gtest.h>

#include "dsp/DspEngine.h"
#include "support/AudioTestSignals.h"

namespace
{
using Signal = std::vector<float>;

struct Stereo
{
    Signal left, right;
};

// An engine with its settings, run on whole signals in host blocks.
struct Rig
{
    DspEngine engine;
    DspSettings settings;
    double rate;

    explicit Rig (double sampleRate, int blockSize = 512)
        : rate (sampleRate)
    {
        engine.prepare (sampleRate, blockSize);
    }

    // Bands that never change the level of signals below full scale.
    void makeTransparent()
    {
        for (auto& b : settings.bands)
            b.thresh = 0.0f;
    }

    // Lets every ramp reach its target, then clears the signal state.
    void settle()
    {
        run (Signal ((size_t) rate / 5, 0.0f));
        engine.resetRequested = true;
    }

    Stereo run (const Stereo& in, int hostBlock = 512)
    {
        Stereo out = in;
        process ({ out.left.data(), out.right.data() }, out.left.size(), hostBlock);
        return out;
    }

    Signal run (const Signal& mono, int hostBlock = 512) { return run (Stereo { mono, mono }, hostBlock).left; }

    // One channel only, as a mono bus gives it.
    Signal runMono (const Signal& in, int hostBlock = 512)
    {
        Signal out = in;
        process ({ out.data() }, out.size(), hostBlock);
        return out;
    }

    Signal runBypassed (const Signal& in, int hostBlock = 512)
    {
        Stereo out { in, in };
        process ({ out.left.data(), out.right.data() }, in.size(), hostBlock, true);
        return out.left;
    }

private:
    void process (std::vector<float*> channels, size_t length, int hostBlock, bool bypassed = false)
    {
        for (size_t start = 0; start < length; start += (size_t) hostBlock)
        {
            const auto n = (int) std::min ((size_t) hostBlock, length - start);
            juce::AudioBuffer<float> block (channels.data(), (int) channels.size(), n);

            if (bypassed)
                engine.processHostBlockBypassed (block, settings);
            else
                engine.processHostBlock (block, settings);

            for (auto& c : channels)
                c += n;
        }
    }
};

Signal impulse (int length)
{
    Signal x ((size_t) length, 0.0f);
    x[0] = 1.0f;
    return x;
}

const std::vector<double> defaultCrossoversHz { 120, 350, 1000, 3500, 10000 };

// The framework's fractional latency of the engine's oversamplers: 1 for 2x, 2 for 4x.
double oversamplerLatency (int harmOs)
{
    using Os = juce::dsp::Oversampling<float>;
    return harmOs == 0 ? 0.0
                       : Os (2, (size_t) harmOs, Os::filterHalfBandPolyphaseIIR, true, false).getLatencyInSamples();
}

int latency2x()
{
    DspEngine e;
    e.prepare (44100.0, 64);
    return e.getOversamplerLatency2x();
}

int latency4x()
{
    DspEngine e;
    e.prepare (44100.0, 64);
    return e.getOversamplerLatency4x();
}

// Amplitude of a steady tone in dB, from a Hann-windowed DFT over the signal from a sample on.
double toneLevelDb (const Signal& x, double toneHz, double rate, size_t from)
{
    std::complex<double> sum {};
    double weights = 0.0;

    for (size_t n = from; n < x.size(); ++n)
    {
        const auto w = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) (n - from) / (double) (x.size() - from - 1));
        sum += w * (double) x[n] * std::polar (1.0, -2.0 * M_PI * toneHz * (double) n / rate);
        weights += w;
    }

    return dsp_test::toDb (2.0 * std::abs (sum) / weights);
}

// Energy of the third harmonic of a tone relative to the tone, in dB.
double thirdHarmonicDb (const Signal& x, double toneHz, double rate)
{
    return dsp_test::toDb (std::abs (dsp_test::dft (x, 3 * toneHz, rate)) / std::abs (dsp_test::dft (x, toneHz, rate)));
}
} // namespace

TEST (DspEngine, OversamplerLatenciesAreTheFrameworksRounded)
{
    EXPECT_EQ (latency2x(), (int) std::nearbyint (oversamplerLatency (1)));
    EXPECT_EQ (latency4x(), (int) std::nearbyint (oversamplerLatency (2)));
    EXPECT_GT (latency4x(), 0);
}

TEST (DspEngine, LatencyIsTheLookaheadPlusTheOversamplersShare)
{
    struct Case
    {
        double rate;
        float lookaheadMs;
        int harmInMode, harmOs;
        bool lowLatency;
        int dspVersion, expected;
    };
    const auto l2 = latency2x(), l4 = latency4x();
    const Case cases[] {
        { 44100, 10.0f, 0, 0, false, 2, 441 },      { 44100, 10.5f, 0, 0, false, 2, 441 },
        { 48000, 5.0f, 0, 0, false, 2, 240 },       { 96000, 10.0f, 0, 0, false, 2, 960 },
        { 44100, 0.01f, 0, 0, false, 2, 0 },        { 44100, -3.0f, 0, 0, false, 2, 0 },
        { 44100, NAN, 0, 0, false, 2, 0 },          { 8000, 10.0f, 0, 0, false, 2, 80 },
        { 44100, 10.0f, 1, 2, false, 2, 441 + l4 }, { 44100, 0.0f, 1, 1, false, 2, l2 },
        { 44100, 10.0f, 1, 2, true, 2, 441 },       { 44100, 10.0f, 0, 2, false, 2, 441 },
        { 44100, 0.0f, 1, 2, false, 1, l4 },        { 22050, 2.0f, 1, 0, false, 2, 44 },
    };

    for (const auto& c : cases)
    {
        Rig rig (c.rate);
        rig.settings.lookaheadMs = c.lookaheadMs;
        rig.settings.harmInMode = c.harmInMode;
        rig.settings.harmOs = c.harmOs;
        rig.settings.lowLatency = c.lowLatency;
        rig.settings.dspVersion = c.dspVersion;

        EXPECT_EQ (rig.engine.getLatencySamples (rig.settings), c.expected)
            << c.rate << " Hz, " << c.lookaheadMs << " ms, mode " << c.harmInMode << ", os " << c.harmOs;

        rig.run (Signal (100, 0.0f));
        EXPECT_EQ (rig.engine.latencySamples.load(), c.expected);
    }
}

TEST (DspEngine, LatencyChangeIsFlaggedByTheNextChunk)
{
    Rig rig (44100.0);
    rig.settings.harmInMode = 1;
    rig.settings.harmOs = 2;
    rig.run (Signal (64, 0.0f));
    EXPECT_TRUE (rig.engine.latencyChanged.exchange (false));
    EXPECT_EQ (rig.engine.latencySamples.load(), latency4x());

    rig.run (Signal (64, 0.0f));
    EXPECT_FALSE (rig.engine.latencyChanged.load()) << "unchanged latency";

    rig.settings.lowLatency = true;
    rig.run (Signal (64, 0.0f));
    EXPECT_TRUE (rig.engine.latencyChanged.exchange (false));
    EXPECT_EQ (rig.engine.latencySamples.load(), 0);
}

TEST (DspEngine, WetPathIsAnAllPassAlignedWithTheReportedLatency)
{
    // With every threshold at 0 dB and no drive, the six bands sum to the crossovers' all-pass, delayed by exactly
    // the latency the engine reports. Audible drive at zero amount still runs the oversamplers (and the 5 Hz DC
    // blocker), whose latency the report includes. A band that is off is still delayed and summed.
    struct Case
    {
        double rate;
        float lookaheadMs;
        int harmOs, offBand;
    };
    const Case cases[] { { 44100, 0, 0, -1 }, { 44100, 10, 0, -1 }, { 48000, 10, 0, 2 },
                         { 96000, 3, 0, -1 }, { 192000, 7, 0, 5 },  { 44100, 0, 1, -1 },
                         { 44100, 0, 2, -1 }, { 48000, 10, 2, 0 },  { 96000, 5, 1, -1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, lookahead " << c.lookaheadMs << " ms, os " << c.harmOs
                                         << ", band off " << c.offBand);

        Rig rig (c.rate);
        rig.makeTransparent();
        if (c.offBand >= 0)
            rig.settings.bands[(size_t) c.offBand].on = false;
        rig.settings.lookaheadMs = c.lookaheadMs;
        rig.settings.harmInMode = c.harmOs > 0 ? 1 : 0;
        rig.settings.harmOs = c.harmOs;
        rig.settle();

        const auto y = rig.run (impulse ((int) c.rate / 2));
        const auto reference = dsp_test::crossoverAllPass (impulse ((int) c.rate / 2), defaultCrossoversHz, c.rate);
        const auto latency = rig.engine.latencySamples.load();

        // The oversamplers' delay is fractional and the report rounds it to the nearest sample; the DC blocker adds
        // less than 0.1 sample at 1 kHz.
        const auto lookahead = std::round (c.lookaheadMs * 0.001 * c.rate);
        EXPECT_NEAR (dsp_test::relativeGroupDelay (y, reference, 1000.0, c.rate),
                     lookahead + oversamplerLatency (c.harmOs), 0.1);
        EXPECT_EQ (latency, lookahead + std::round (oversamplerLatency (c.harmOs)));

        if (c.harmOs == 0)
        {
            float worst = 0.0f;
            for (size_t n = (size_t) latency; n < y.size(); ++n)
                worst = std::max (worst, std::abs (y[n] - reference[n - (size_t) latency]));
            EXPECT_LT (worst, 1.0e-5f);
        }
        else
        {
            double worstDb = 0.0;
            for (const auto f : dsp_test::logFrequencies (40.0, 16000.0, 60))
                worstDb = std::max (worstDb, std::abs (dsp_test::magnitudeDb (y, f, c.rate)));
            EXPECT_LT (worstDb, 0.1);
        }
    }
}

TEST (DspEngine, MixKeepsTheLevelOfASignalTheBandsLeaveAlone)
{
    // The processed bands sum to an all-pass of the input whose phase turns through -180 degrees at each crossover,
    // and the oversampler turns it further near the top of the range; a dry signal out of phase with them would
    // cancel there. Tones at each crossover and between them, with no band changing its level, keep their level at
    // every share of dry signal. The audible drive's DC blocker takes a little off the lowest tone, in the bands and
    // in the dry signal alike.
    struct Case
    {
        double rate;
        int channels;
        float lookaheadMs;
        int harmInMode = HarmInMode::detectorOnly, harmOs = HarmOs::off;
    };
    const Case cases[] {
        { 44100, 2, 0 },
        { 44100, 1, 0 },
        { 48000, 2, 5 },
        { 48000, 1, 5 },
        { 96000, 2, 10 },
        { 96000, 1, 10 },
        { 44100, 2, 0, HarmInMode::audiblePreSat, HarmOs::x2 },
        { 48000, 1, 5, HarmInMode::audiblePreSat, HarmOs::x4 },
        { 96000, 2, 10, HarmInMode::audiblePreSat, HarmOs::off },
    };
    const double tonesHz[] { 20, 60, 120, 205, 350, 592, 1000, 1871, 3500, 5916, 10000, 14000 };

    // The blocker's gain at a frequency: (1 - z^-1) / (1 - p z^-1) with its 5 Hz pole.
    const auto dcBlockerDb = [] (double hz, double rate)
    {
        const auto z = std::polar (1.0, -2.0 * M_PI * hz / rate);
        return dsp_test::toDb (std::abs ((1.0 - z) / (1.0 - std::exp (-10.0 * M_PI / rate) * z)));
    };

    for (const auto& c : cases)
    {
        for (const auto hz : tonesHz)
        {
            // The blocker's own onset takes some 0.2 s to die away below the lowest tone.
            const auto seconds = hz < 50.0 ? 0.6 : 0.3;
            const auto length = (int) (c.rate * seconds);
            const auto from = (size_t) (c.rate * seconds / 2.0);
            const auto x = dsp_test::sine (hz, c.rate, length, 0.5f);
            const auto inputDb = toneLevelDb (x, hz, c.rate, from);
            const auto expectedDb =
                inputDb + (c.harmInMode == HarmInMode::audiblePreSat ? dcBlockerDb (hz, c.rate) : 0.0);

            for (const auto mix : { 0.0f, 0.25f, 0.5f })
            {
                Rig rig (c.rate);
                rig.makeTransparent();
                rig.settings.lookaheadMs = c.lookaheadMs;
                rig.settings.harmInMode = c.harmInMode;
                rig.settings.harmOs = c.harmOs;
                rig.settings.mix = mix;

                const auto y = c.channels == 1 ? rig.runMono (x) : rig.run (x);
                EXPECT_NEAR (toneLevelDb (y, hz, c.rate, from), expectedDb, 0.05)
                    << hz << " Hz at " << c.rate << " Hz, " << c.channels << " channel(s), lookahead " << c.lookaheadMs
                    << " ms, drive mode " << c.harmInMode << ", oversampling " << c.harmOs << ", mix " << mix;
            }
        }
    }
}

TEST (DspEngine, MixLeavingFullUnderOversamplingBlendsInTheDrySignalAsItWasAllAlong)
{
    // While MIX is at 100 % the dry signal is not heard, yet it must be ready when MIX moves: the blend after the move
    // is exactly the glide between the dry-only and the fully processed output of engines that never moved. A tone at
    // the top of the range and a slow one with an offset reach the oversampler's and the DC blocker's memories; the
    // lookahead decides how much of the delayed dry signal is already on its way when MIX moves.
    struct Case
    {
        int harmOs;
        float lookaheadMs;
        int channels, blockSize;
    };
    const Case cases[] {
        { HarmOs::x2, 0.0f, 2, 256 },  { HarmOs::x2, 2.3f, 1, 256 }, { HarmOs::x2, 10.0f, 2, 1024 },
        { HarmOs::x4, 0.0f, 1, 1024 }, { HarmOs::x4, 5.0f, 2, 256 }, { HarmOs::x4, 10.0f, 2, 64 },
        { HarmOs::x4, 10.0f, 1, 256 },
    };

    constexpr double rate = 48000.0;
    auto x = dsp_test::sine (15000.0, rate, 9600, 0.4f);
    const auto slow = dsp_test::sine (20.0, rate, 9600, 0.3f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += slow[i] + 0.1f;

    const Signal before (x.begin(), x.begin() + 4800), after (x.begin() + 4800, x.end());

    for (const auto& c : cases)
    {
        Signal outputs[3];
        const float mixes[3][2] { { 1.0f, 0.5f }, { 0.0f, 0.0f }, { 1.0f, 1.0f } };

        for (size_t k = 0; k < 3; ++k)
        {
            Rig rig (rate, c.blockSize);
            rig.makeTransparent();
            rig.settings.harmInMode = HarmInMode::audiblePreSat;
            rig.settings.harmOs = c.harmOs;
            rig.settings.lookaheadMs = c.lookaheadMs;
            rig.settings.mix = mixes[k][0];
            rig.settle();

            const auto run = [&rig, &c] (const Signal& in) {
                return c.channels == 1 ? rig.runMono (in, c.blockSize) : rig.run (Stereo { in, in }, c.blockSize).left;
            };

            run (before);
            rig.settings.mix = mixes[k][1];
            outputs[k] = run (after);
        }

        constexpr int glideSteps = 960;
        for (size_t i = 0; i < after.size(); ++i)
        {
            const auto m = 1.0f - 0.5f * (float) std::min ((int) i + 1, glideSteps) / glideSteps;
            ASSERT_NEAR (outputs[0][i], (1.0f - m) * outputs[1][i] + m * outputs[2][i], 1.0e-5f)
                << "oversampling " << c.harmOs << ", lookahead " << c.lookaheadMs << " ms, " << c.channels
                << " channel(s), blocks of " << c.blockSize << ", sample " << i;
        }
    }
}

TEST (DspEngine, MixAtOrAboveFullSoundsTheSameInEveryVersion)
{
    // The dry signal's share is 0 there, so the version that blends the bands' sum changes nothing.
    struct Case
    {
        float mix;
        int harmInMode, harmOs;
    };
    const Case cases[] { { 1.0f, 0, 0 }, { 1.5f, 1, 2 }, { 2.0f, 1, 1 } };
    const auto x = dsp_test::noise (8192, 0.7f, 5);

    for (const auto& c : cases)
    {
        Signal outputs[2];

        for (const auto version : { 2, 3 })
        {
            Rig rig (48000.0, 256);
            rig.settings.dspVersion = version;
            rig.settings.mix = c.mix;
            rig.settings.harmIn = 0.4f;
            rig.settings.harmInMode = c.harmInMode;
            rig.settings.harmOs = c.harmOs;
            rig.settings.harmOut = 0.3f;
            rig.settings.lookaheadMs = 3.0f;
            for (auto& b : rig.settings.bands)
                b.thresh = -30.0f;

            rig.settle();
            outputs[version - 2] = rig.run (x);
        }

        EXPECT_EQ (outputs[0], outputs[1]) << "mix " << c.mix << ", mode " << c.harmInMode << ", os " << c.harmOs;
    }
}

TEST (DspEngine, EarlierVersionsBlendTheDelayedInputAsTheDrySignal)
{
    // A session saved before the in-phase dry signal keeps its sound: half the input, delayed by the latency, and half
    // the processed signal.
    const auto x = dsp_test::noise (8192, 0.5f, 9);
    Signal half, full;

    for (auto* out : { &half, &full })
    {
        Rig rig (48000.0, 256);
        rig.settings.dspVersion = DspVersion::fadedDrive;
        rig.settings.mix = out == &half ? 0.5f : 1.0f;
        rig.settings.lookaheadMs = 2.0f;
        for (auto& b : rig.settings.bands)
            b.thresh = -30.0f;

        rig.settle();
        *out = rig.run (x);
    }

    constexpr size_t latency = 96;
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ (half[i], 0.5f * (i >= latency ? x[i - latency] : 0.0f) + 0.5f * full[i]) << i;
}

TEST (DspEngine, OnceItsFadeIsOverTheBypassIsTheInputItselfDelayed)
{
    // From the end of the 10 ms fade on, the bypassed output is exactly the input delayed by the latency, in every
    // version, whatever the chain underneath does.
    for (const auto version : { 1, 2, 3 })
    {
        Rig rig (44100.0, 256);
        rig.settings.dspVersion = version;
        rig.settings.mix = 0.5f;
        rig.settings.lookaheadMs = 10.0f;
        rig.settings.harmIn = 0.5f;
        rig.settings.harmInMode = HarmInMode::audiblePreSat;
        rig.settings.harmOut = 0.4f;
        for (auto& b : rig.settings.bands)
            b.thresh = -30.0f;

        const auto x = dsp_test::noise (4096, 0.5f, 3);
        const Signal processed (x.begin(), x.begin() + 2048), bypassed (x.begin() + 2048, x.end());
        rig.run (processed);
        const auto y = rig.runBypassed (bypassed);

        constexpr size_t latency = 441, fade = 441;
        for (size_t i = fade; i < y.size(); ++i)
            ASSERT_EQ (y[i], x[2048 + i - latency]) << "version " << version << ", sample " << i;
    }
}

TEST (DspEngine, AfterABypassTheOutputIsThatOfAnEngineNeverBypassed)
{
    // The chain runs on underneath the bypass, so that none of what came before it replays when it ends: once the
    // fade back is over, the output is exactly that of an engine that processed the whole time, at every MIX, with
    // and without oversampling, at host blocks shorter and longer than prepared.
    struct Case
    {
        float mix;
        int harmInMode, harmOs, hostBlock;
    };
    const Case cases[] { { 0.5f, HarmInMode::detectorOnly, HarmOs::off, 256 },
                         { 0.5f, HarmInMode::audiblePreSat, HarmOs::x4, 100 },
                         { 1.0f, HarmInMode::audiblePreSat, HarmOs::x2, 1000 },
                         { 0.0f, HarmInMode::audiblePreSat, HarmOs::x4, 256 } };

    constexpr size_t fade = 441;
    const auto before = dsp_test::noise (2048, 0.5f, 11);
    const auto during = dsp_test::noise (2048, 0.5f, 12);
    const auto after = dsp_test::noise (2048, 0.5f, 13);

    for (const auto& c : cases)
    {
        Signal outputs[2];

        for (size_t k = 0; k < 2; ++k)
        {
            Rig rig (44100.0, 256);
            rig.settings.lookaheadMs = 10.0f;
            rig.settings.harmIn = 0.5f;
            rig.settings.harmInMode = c.harmInMode;
            rig.settings.harmOs = c.harmOs;
            rig.settings.harmOut = 0.3f;
            rig.settings.mix = c.mix;
            for (auto& b : rig.settings.bands)
                b.thresh = -20.0f;
            rig.settle();
            rig.run (before, c.hostBlock);

            if (k == 0)
                rig.runBypassed (during, c.hostBlock);
            else
                rig.run (during, c.hostBlock);

            outputs[k] = rig.run (after, c.hostBlock);
        }

        for (size_t i = fade; i < after.size(); ++i)
            ASSERT_EQ (outputs[0][i], outputs[1][i])
                << "MIX " << c.mix << ", drive mode " << c.harmInMode << ", oversampling " << c.harmOs
                << ", host blocks of " << c.hostBlock << ", sample " << i;
    }
}

TEST (DspEngine, ANonFiniteInputWhileBypassedCountsAsSilenceAfterwards)
{
    // The bypass takes NaN and infinity as silence, as a processed chunk does, both in what it hands the host and in
    // the chain underneath: during and after it the output is that of an engine whose bypassed input had zeros there,
    // at every MIX, also where the dry share is 0 and a NaN would silence the processed signal.
    struct Case
    {
        float mix;
        int harmInMode, harmOs;
    };
    const Case cases[] { { 1.0f, HarmInMode::detectorOnly, HarmOs::off },
                         { 1.0f, HarmInMode::audiblePreSat, HarmOs::x4 },
                         { 0.5f, HarmInMode::audiblePreSat, HarmOs::x4 } };

    const auto processed = dsp_test::noise (2048, 0.5f, 21);
    const auto after = dsp_test::noise (2048, 0.5f, 23);
    auto bypassed = dsp_test::noise (1024, 0.5f, 22);
    auto zeroed = bypassed;
    for (const auto i : { 900, 1000, 1010 })
    {
        bypassed[(size_t) i] =
            i == 1000 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
        zeroed[(size_t) i] = 0.0f;
    }

    for (const auto& c : cases)
    {
        Signal outputs[2], bypassOutputs[2];

        for (size_t k = 0; k < 2; ++k)
        {
            Rig rig (44100.0, 256);
            rig.settings.lookaheadMs = 10.0f;
            rig.settings.harmInMode = c.harmInMode;
            rig.settings.harmOs = c.harmOs;
            rig.settings.mix = c.mix;
            rig.settle();
            rig.run (processed);
            bypassOutputs[k] = rig.runBypassed (k == 0 ? bypassed : zeroed);
            outputs[k] = rig.run (after);
        }

        EXPECT_EQ (bypassOutputs[0], bypassOutputs[1])
            << "MIX " << c.mix << ", drive mode " << c.harmInMode << ", oversampling " << c.harmOs;
        EXPECT_EQ (outputs[0], outputs[1])
            << "MIX " << c.mix << ", drive mode " << c.harmInMode << ", oversampling " << c.harmOs;
    }
}

TEST (DspEngine, VersionOneWithoutDriveNeitherShapesNorOversamples)
{
    // Version 1 keeps its old behaviour: at zero drive the stage is off, so the bands skip the oversampler while
    // the latency and the dry delay still hold its share.
    Rig rig (44100.0);
    rig.makeTransparent();
    rig.settings.dspVersion = 1;
    rig.settings.harmInMode = 1;
    rig.settings.harmOs = 2;
    rig.settle();

    const auto y = rig.run (impulse (22050));
    const auto reference = dsp_test::crossoverAllPass (impulse (22050), defaultCrossoversHz, 44100.0);

    EXPECT_EQ (rig.engine.latencySamples.load(), latency4x());
    EXPECT_EQ (dsp_test::bestLag (reference, y, 100), 0);

    float worst = 0.0f;
    for (size_t n = 0; n < y.size(); ++n)
        worst = std::max (worst, std::abs (y[n] - reference[n]));
    EXPECT_LT (worst, 1.0e-5f) << "bands untouched";
}

TEST (DspEngine, DriveCompensationTrimsSixDecibelsAtFullDrive)
{
    double rmsWith = 0.0, rmsWithout = 0.0;

    for (const auto compensate : { true, false })
    {
        Rig rig (48000.0);
        rig.makeTransparent();
        rig.settings.harmIn = 1.0f;
        rig.settings.harmInMode = 1;
        rig.settings.harmComp = compensate;
        for (auto& b : rig.settings.bands)
            b.ratio = 1.0f;
        rig.settle();

        const auto y = rig.run (dsp_test::sine (700.0, 48000.0, 48000, 0.3f));
        (compensate ? rmsWith : rmsWithout) = dsp_test::rms (y, 24000);
    }

    EXPECT_NEAR (rmsWith / rmsWithout, 0.501, 0.005);
}

TEST (DspEngine, SwitchingToDetectorOnlyFadesTheShapingOut)
{
    constexpr double rate = 48000.0;
    constexpr double toneHz = 500.0;
    Rig rig (rate, 480);
    rig.makeTransparent();
    rig.settings.harmIn = 1.0f;
    rig.settings.harmInMode = 1;
    rig.settings.harmOs = 1;
    rig.settle();

    const auto tone = dsp_test::sine (toneHz, rate, 48000, 0.5f);
    rig.run (tone);
    EXPECT_EQ (rig.engine.latencySamples.load(), latency2x());

    rig.settings.harmInMode = 0;
    const auto after = rig.run (tone);

    EXPECT_EQ (rig.engine.latencySamples.load(), 0) << "oversampling stops at once";

    // Windows of 20 ms (ten periods): the first still carries the shaper's harmonics, one after the 30 ms fade none.
    const auto window = [&] (int startMs)
    { return Signal (after.begin() + startMs * 48, after.begin() + (startMs + 20) * 48); };
    EXPECT_GT (thirdHarmonicDb (window (0), toneHz, rate), -40.0);
    EXPECT_LT (thirdHarmonicDb (window (60), toneHz, rate), -70.0);
}

TEST (DspEngine, HostBlockLongerThanPreparedRunsInChunks)
{
    // 1300 samples with 512 prepared run as 512, 512 and 276: the same as three host blocks of those sizes, while
    // per-chunk ramps (here the crossovers' first glide) make any other cut audible.
    const auto x = dsp_test::noise (1300, 0.5f, 5);
    Stereo in { x, dsp_test::noise (1300, 0.5f, 6) };

    Rig whole (48000.0), pieces (48000.0);
    const auto a = whole.run (in, 1300);

    Stereo b = in;
    int start = 0;
    for (const auto n : { 512, 512, 276 })
    {
        float* channels[2] { b.left.data() + start, b.right.data() + start };
        juce::AudioBuffer<float> block (channels, 2, n);
        pieces.engine.processHostBlock (block, pieces.settings);
        start += n;
    }

    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);

    // The block's meters are those of the whole block.
    const auto peakDb = [] (const Stereo& s)
    {
        float p = 0.0f;
        for (const auto* ch : { &s.left, &s.right })
            for (const auto v : *ch)
                p = std::max (p, std::abs (v));
        return dsp_test::toDb (p);
    };
    const auto rmsDb = [] (const Stereo& s)
    {
        return dsp_test::toDb (
            std::sqrt ((std::pow (dsp_test::rms (s.left), 2) + std::pow (dsp_test::rms (s.right), 2)) / 2));
    };

    EXPECT_NEAR (whole.engine.inputPeakDb.load(), peakDb (in), 1.0e-4);
    EXPECT_NEAR (whole.engine.inputRmsDb.load(), rmsDb (in), 1.0e-4);
    EXPECT_NEAR (whole.engine.outputPeakDb.load(), peakDb (a), 1.0e-4);
    EXPECT_NEAR (whole.engine.outputRmsDb.load(), rmsDb (a), 1.0e-4);
}

TEST (DspEngine, EmptyHostBlockIsLeftAloneAndMetersReadTheFloor)
{
    Rig rig (48000.0);
    rig.run (dsp_test::noise (512, 0.5f, 1));
    ASSERT_GT (rig.engine.inputPeakDb.load(), -20.0f);

    juce::AudioBuffer<float> empty (2, 0);
    rig.engine.processHostBlock (empty, rig.settings);

    for (const auto* meter :
         { &rig.engine.inputPeakDb, &rig.engine.inputRmsDb, &rig.engine.outputPeakDb, &rig.engine.outputRmsDb })
        EXPECT_EQ (meter->load(), -100.0f);
}

TEST (DspEngine, NonFiniteInputNeverReachesTheOutputMetersOrRings)
{
    Rig rig (44100.0, 256);
    rig.settings.harmIn = 0.7f;
    rig.settings.harmInMode = 1;
    rig.settings.harmOs = 2;
    rig.settings.harmOut = 0.8f;
    rig.settings.lookaheadMs = 3.0f;

    auto x = dsp_test::noise (4096, 0.8f, 9);
    for (size_t i = 0; i < x.size(); i += 97)
        x[i] = i % 2 == 0 ? NAN : (i % 3 == 0 ? INFINITY : -INFINITY);

    const auto y = rig.run (Stereo { x, x });

    for (const auto* ch : { &y.left, &y.right })
        for (const auto v : *ch)
            ASSERT_TRUE (std::isfinite (v));

    for (const auto* meter :
         { &rig.engine.inputPeakDb, &rig.engine.inputRmsDb, &rig.engine.outputPeakDb, &rig.engine.outputRmsDb })
        EXPECT_TRUE (std::isfinite (meter->load()));

    for (auto* fifo : { &rig.engine.preFifo, &rig.engine.postFifo })
    {
        std::vector<float> popped (1024);
        for (int n; (n = fifo->pop (popped.data(), 1024)) > 0;)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (std::isfinite (popped[(size_t) i]));
    }
}

TEST (DspEngine, OnlyTheFirstTwoChannelsAreProcessed)
{
    Rig rig (48000.0, 128);
    rig.settings.outputTrim = -12.0f;

    juce::AudioBuffer<float> four (4, 300);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 300; ++i)
            four.setSample (c, i, 0.1f * (float) (c + 1));

    rig.engine.processHostBlock (four, rig.settings);

    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (four.getSample (c, i), 0.1f * (float) (c + 1));

    // A mono buffer runs on its one channel.
    juce::AudioBuffer<float> mono (1, 300);
    mono.clear();
    mono.setSample (0, 0, 1.0f);
    rig.engine.processHostBlock (mono, rig.settings);
    EXPECT_GT (mono.getMagnitude (0, 0, 300), 0.0f);
}

TEST (DspEngine, ResetRequestClearsTheSignalStateAtTheNextChunk)
{
    Rig rig (44100.0);
    rig.settings.lookaheadMs = 10.0f;
    rig.settings.harmOut = 0.5f;
    rig.run (dsp_test::noise (4410, 0.5f, 2));

    rig.engine.resetRequested = true;
    rig.engine.resetRequested = true;
    const auto y = rig.run (Signal (2048, 0.0f));

    EXPECT_FALSE (rig.engine.resetRequested.load());
    EXPECT_EQ (*std::max_element (y.begin(), y.end()), 0.0f);
    EXPECT_EQ (*std::min_element (y.begin(), y.end()), 0.0f);
}

TEST (DspEngine, RingsCarryTheMonoInputAndOutput)
{
    DspEngine unprepared;
    float scratch[16];
    EXPECT_EQ (unprepared.preFifo.pop (scratch, 16), 0);
    EXPECT_EQ (unprepared.postFifo.pop (scratch, 16), 0);

    // Both rings keep 16383 samples also at a small block size.
    Rig rig (48000.0, 64);
    const auto left = dsp_test::noise (20000, 0.5f, 3), right = dsp_test::noise (20000, 0.5f, 4);
    const auto out = rig.run (Stereo { left, right }, 64);

    EXPECT_EQ (rig.engine.preFifo.getNumReady(), 16383);
    EXPECT_EQ (rig.engine.postFifo.getNumReady(), 16383);

    std::vector<float> pre (16383), post (16383);
    ASSERT_EQ (rig.engine.preFifo.pop (pre.data(), 16383), 16383);
    ASSERT_EQ (rig.engine.postFifo.pop (post.data(), 16383), 16383);

    // The oldest samples are kept and the newest dropped.
    for (size_t i = 0; i < pre.size(); i += 101)
    {
        EXPECT_EQ (pre[i], (left[i] + right[i]) / 2.0f);
        EXPECT_EQ (post[i], (out.left[i] + out.right[i]) / 2.0f);
    }
}

TEST (DspEngine, BandGainChangesReportReductionLiftAndOffBands)
{
    Rig rig (48000.0);
    rig.settings.bands[0].thresh = -40.0f; // compresses the 60 Hz tone
    rig.settings.bands[2].on = false;      // 600 Hz tone, same loudness, off
    rig.settings.bands[2].thresh = -40.0f;
    rig.settings.bands[4].upward = true; // nothing there: lifted
    rig.settings.bands[4].thresh = -30.0f;
    rig.settings.lookaheadMs = 5.0f;

    auto x = dsp_test::sine (60.0, 48000.0, 48000, 0.3f);
    const auto mid = dsp_test::sine (600.0, 48000.0, 48000, 0.3f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += mid[i];

    rig.run (x);

    EXPECT_LT (rig.engine.bandGainChangeDb[0].load(), -10.0f);
    EXPECT_EQ (rig.engine.bandGainChangeDb[2].load(), 0.0f);
    EXPECT_NEAR (rig.engine.bandGainChangeDb[4].load(), 30.0f, 1.0e-3f);
}
