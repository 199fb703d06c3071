#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"
#include "support/AudioTestSignals.h"
#include "support/ProcessorRig.h"
#include "support/FrameworkAssertions.h"
#include "support/TestHelpers.h"

namespace
{
using testing_support::Signal;
using testing_support::Stereo;
using Rig = testing_support::ProcessorRig;

// Tones at the centre of each band, so that every band carries one.
Signal bandTones (double rate, int length, float amplitude)
{
    Signal x ((size_t) length, 0.0f);
    for (const auto hz : { 50.0, 205.0, 592.0, 1871.0, 5916.0, 14000.0 })
    {
        const auto tone = dsp_test::sine (hz, rate, length, amplitude, hz);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += tone[i];
    }
    return x;
}

Signal slice (const Signal& x, size_t from, size_t to)
{
    return { x.begin() + (std::ptrdiff_t) from, x.begin() + (std::ptrdiff_t) to };
}

Signal difference (const Signal& a, const Signal& b)
{
    Signal d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}

// Band 4 at a threshold of -30 dB in its mode (0 downward, 1 upward), over three pieces of 0.5 s: on, off, on again;
// and the same processor with band 4 off throughout.
constexpr double switchRate = 48000.0;
constexpr size_t switchPiece = 24000;

std::pair<Signal, Signal> bandFourOnOffOn (const Signal& x, int block, float mode)
{
    Rig toggled (switchRate, block), plain (switchRate, block);
    plain.setBand (3, "on", 0.0f);

    for (auto* rig : { &toggled, &plain })
    {
        rig->setBand (3, "thresh", -30.0f);
        rig->setBand (3, "mode", mode);
        rig->settle();
    }

    Signal y;
    for (size_t piece = 0; piece < 3; ++piece)
    {
        toggled.setBand (3, "on", piece == 1 ? 0.0f : 1.0f);
        const auto part = toggled.run (slice (x, piece * switchPiece, (piece + 1) * switchPiece));
        y.insert (y.end(), part.begin(), part.end());
    }

    return { y, plain.run (x) };
}

int oversamplerLatency4x()
{
    DspEngine e;
    e.prepare (44100.0, 64);
    return e.getOversamplerLatency4x();
}
} // namespace

TEST (ProcessorAudio, LatencyReachesTheHostFromTheMessageThread)
{
    Rig rig (44100.0, 512);
    EXPECT_EQ (rig.p.getLatencySamples(), 0);

    const auto l4 = oversamplerLatency4x();
    struct Step
    {
        const char* what;
        const char* id;
        float value;
        int expected;
    };
    const Step steps[] {
        { "lookahead 10 ms", ParamIDs::lookaheadMs, 10.0f, 441 },
        { "audible drive", ParamIDs::harmInMode, 1.0f, 441 },
        { "4x oversampling adds its latency", ParamIDs::harmOs, 2.0f, 441 + l4 },
        { "low latency removes it", ParamIDs::lowLatency, 1.0f, 441 },
        { "low latency off again", ParamIDs::lowLatency, 0.0f, 441 + l4 },
        { "detector only", ParamIDs::harmInMode, 0.0f, 441 },
        { "no lookahead", ParamIDs::lookaheadMs, 0.0f, 0 },
    };

    for (const auto& s : steps)
    {
        const auto before = rig.p.getLatencySamples();
        rig.set (s.id, s.value);
        rig.run (Signal (512, 0.0f));

        // The audio thread only flags the change; the host hears of it on the message thread.
        EXPECT_EQ (rig.p.getLatencySamples(), before) << s.what;
        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return rig.p.getLatencySamples() == s.expected; }))
            << s.what << ": " << rig.p.getLatencySamples();
    }

    // A new prepare reports the engine's current latency at once.
    rig.set (ParamIDs::lookaheadMs, 5.0f);
    rig.run (Signal (512, 0.0f));
    rig.p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (rig.p.getLatencySamples(), 220);
}

TEST (ProcessorAudio, LatencyIsRightFromThePrepareOn)
{
    // A host may read the latency as soon as it has prepared the plug-in, and again after loading a state or choosing
    // a program before any audio runs: each time it is what processing then computes. Once audio runs, a state load
    // reaches the host through processing, as every other change does.
    constexpr double rate = 48000.0;
    const auto l4 = oversamplerLatency4x();

    DspEngine engine;
    engine.prepare (rate, 64);
    const auto l2 = engine.getOversamplerLatency2x();

    const auto processingAgrees = [] (Rig& rig, int expected, const char* what)
    {
        EXPECT_EQ (rig.p.getLatencySamples(), expected) << what;
        rig.run (Signal (512, 0.0f));
        EXPECT_EQ (rig.p.engine.latencySamples.load(), expected) << what;
        EXPECT_FALSE (rig.p.engine.latencyChanged.load()) << what << ": processing finds it unchanged";
    };

    for (const auto lookaheadMs : { 0.0f, 5.0f, 10.0f })
    {
        for (const auto harmOs : { 0, 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << "lookahead " << lookaheadMs << " ms, oversampling " << harmOs);
            const auto expected = (int) lookaheadMs * 48 + (harmOs == 1 ? l2 : harmOs == 2 ? l4 : 0);
            const auto configure = [&] (Rig& rig)
            {
                rig.set (ParamIDs::lookaheadMs, lookaheadMs);
                rig.set (ParamIDs::harmInMode, 1.0f);
                rig.set (ParamIDs::harmOs, (float) harmOs);
            };

            Rig prepared (rate, 512);
            configure (prepared);
            prepared.p.prepareToPlay (rate, 512);
            processingAgrees (prepared, expected, "set, then prepared");

            juce::MemoryBlock state;
            prepared.p.getStateInformation (state);

            Rig loaded (rate, 512);
            loaded.p.setStateInformation (state.getData(), (int) state.getSize());
            processingAgrees (loaded, expected, "prepared, then a state loaded");

            Rig programmed (rate, 512);
            configure (programmed);
            programmed.p.prepareToPlay (rate, 512);
            programmed.p.setCurrentProgram (4);
            processingAgrees (programmed, 0, "prepared, then a program without lookahead or oversampling");

            Rig playing (rate, 512);
            playing.run (Signal (512, 0.0f));
            playing.p.setStateInformation (state.getData(), (int) state.getSize());
            EXPECT_EQ (playing.p.getLatencySamples(), 0) << "playing: not before processing";
            playing.run (Signal (512, 0.0f));
            EXPECT_TRUE (testing_support::runMessageLoopUntil (
                [&] {
                return playing.p.getLatencySamples() == expected;
            })) << "playing: "
                << playing.p.getLatencySamples();
        }
    }
}

TEST (ProcessorAudio, HostBlocksAreCutIntoChunksOfThePreparedSize)
{
    // A host block runs exactly as the prepared-size blocks it is cut into; a prepared size of 0 means chunks of 1,
    // a rate of 0 means 44100 Hz.
    struct Case
    {
        double rate;
        int prepared, hostBlock, pieces;
    };
    const Case cases[] { { 48000, 512, 2048, 512 }, { 48000, 512, 1300, 512 }, { 0, 0, 100, 1 }, { 44100, 7, 64, 7 } };

    const auto x = dsp_test::noise (4096, 0.5f, 21);

    for (const auto& c : cases)
    {
        Rig whole (c.rate, c.prepared), cut (c.rate, c.prepared);
        whole.block = c.hostBlock;
        cut.block = c.pieces;

        EXPECT_EQ (whole.p.engine.getSampleRate(), c.rate > 0 ? c.rate : 44100.0);
        EXPECT_EQ (whole.p.engine.getMaxBlockSize(), std::max (c.prepared, 1));

        const auto a = whole.run (x);
        Signal b;
        for (size_t start = 0; start < x.size(); start += (size_t) c.hostBlock)
        {
            const auto end = std::min (x.size(), start + (size_t) c.hostBlock);
            const auto piece = cut.run (slice (x, start, end));
            b.insert (b.end(), piece.begin(), piece.end());
        }

        EXPECT_EQ (a, b) << "host block " << c.hostBlock << " prepared " << c.prepared;
    }
}

TEST (ProcessorAudio, MixZeroGivesTheDelayedDrySignalTimesTheOutputGain)
{
    // Nothing the bands' compressors, the drive's curve or the exciter do reaches the dry signal. It is the sum of the
    // split bands (the crossovers' all-pass response of the input), through the audible drive's oversampler and DC
    // blocker when the bands go through them; a session saved before that blends the input itself.
    const auto x = dsp_test::noise (8192, 0.8f, 8);
    const std::vector<double> crossovers { 120, 350, 1000, 3500, 10000 };
    const auto bandSum = dsp_test::crossoverAllPass (x, crossovers, 44100.0);

    // The audible drive's filters alone, as a model: the framework's 4x oversampler up and down, then a 5 Hz DC
    // blocker in double precision.
    const auto driveFiltered = [] (const Signal& in)
    {
        using Oversampling = juce::dsp::Oversampling<float>;
        Oversampling os (1, 2, Oversampling::filterHalfBandPolyphaseIIR, true, false);
        os.initProcessing (512);
        Signal out = in;

        for (size_t start = 0; start < out.size(); start += 512)
        {
            float* channel[] { out.data() + start };
            juce::dsp::AudioBlock<float> block (channel, 1, std::min ((size_t) 512, out.size() - start));
            os.processSamplesUp (block);
            os.processSamplesDown (block);
        }

        const auto pole = std::exp (-10.0 * M_PI / 44100.0);
        double x1 = 0.0, y1 = 0.0;
        for (auto& v : out)
        {
            y1 = (double) v - x1 + pole * y1;
            x1 = v;
            v = (float) y1;
        }

        return out;
    };

    struct Case
    {
        int version, harmInMode;
    };
    const Case cases[] { { DspVersion::fadedDrive, 1 }, { DspVersion::inPhaseDry, 0 }, { DspVersion::inPhaseDry, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "version " << c.version << ", drive mode " << c.harmInMode);

        Rig rig (44100.0, 512);
        rig.reloadAsDspVersion (c.version);
        rig.set (ParamIDs::mix, 0.0f);
        rig.set (ParamIDs::outputTrim, -6.0f);
        rig.set (ParamIDs::lookaheadMs, 10.0f);
        rig.set (ParamIDs::harmIn, 0.8f);
        rig.set (ParamIDs::harmInMode, (float) c.harmInMode);
        rig.set (ParamIDs::harmOs, 2.0f);
        rig.set (ParamIDs::harmOut, 0.7f);
        rig.setAllBands ("thresh", -50.0f);
        rig.settle();

        const auto y = rig.run (x);
        const auto latency = (size_t) rig.p.engine.latencySamples.load();
        const auto gain = std::pow (10.0f, -6.0f / 20.0f);

        ASSERT_EQ (latency, 441 + (c.harmInMode == 1 ? (size_t) oversamplerLatency4x() : 0));

        if (c.version == DspVersion::inPhaseDry && c.harmInMode == 1)
        {
            // The oversampler's latency is in its output already; the dry delay adds the lookahead.
            const auto filtered = driveFiltered (bandSum);
            constexpr size_t lookahead = 441;

            for (size_t i = 0; i < lookahead; ++i)
                ASSERT_EQ (y[i], 0.0f) << i;

            for (size_t i = lookahead; i < y.size(); ++i)
                ASSERT_NEAR (y[i], filtered[i - lookahead] * gain, 1.0e-5f) << i;

            continue;
        }

        const auto& dry = c.version == DspVersion::inPhaseDry ? bandSum : x;
        const auto tolerance = c.version == DspVersion::inPhaseDry ? 1.0e-5f : 0.0f;

        for (size_t i = 0; i < latency; ++i)
            ASSERT_EQ (y[i], 0.0f) << i;

        for (size_t i = latency; i < y.size(); ++i)
            ASSERT_NEAR (y[i], dry[i - latency] * gain, tolerance) << i;
    }
}

TEST (ProcessorAudio, MixBlendsTheDryAndTheProcessedSignal)
{
    const auto x = bandTones (48000.0, 9600, 0.2f);
    std::map<float, Signal> outputs;

    for (const auto mix : { 0.0f, 0.5f, 1.0f, 2.0f })
    {
        Rig rig (48000.0, 256);
        rig.setAllBands ("thresh", -30.0f);
        rig.set (ParamIDs::lookaheadMs, 2.0f);
        rig.set (ParamIDs::mix, mix);
        rig.settle();
        outputs[mix] = rig.run (x);
    }

    float worstHalf = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        worstHalf = std::max (worstHalf, std::abs (outputs[0.5f][i] - 0.5f * (outputs[0.0f][i] + outputs[1.0f][i])));
        ASSERT_EQ (outputs[2.0f][i], 2.0f * outputs[1.0f][i]) << "mix 2 is +6 dB of processed signal, at " << i;
    }

    EXPECT_LT (worstHalf, 1.0e-6f);
    EXPECT_GT (dsp_test::rms (difference (outputs[0.0f], outputs[1.0f])), 0.01)
        << "the processed signal differs from the dry one";
}

TEST (ProcessorAudio, OutputTrimGlidesToItsGainIn20Ms)
{
    const auto x = bandTones (44100.0, 4410, 0.1f);
    Rig trimmed (44100.0, 441), reference (44100.0, 441);
    trimmed.settle();
    reference.settle();

    trimmed.set (ParamIDs::outputTrim, -24.0f);
    const auto y = trimmed.run (x);
    const auto r = reference.run (x);

    const auto target = std::pow (10.0f, -24.0f / 20.0f);
    EXPECT_NEAR (target, 0.0631f, 0.0001f);

    constexpr int steps = 882; // 20 ms
    for (const auto i : { 100, 441, 800, 881, 1000, 4000 })
    {
        if (std::abs (r[(size_t) i]) < 1.0e-3f)
            continue;
        const auto expected = i < steps ? 1.0f + (target - 1.0f) * (float) (i + 1) / steps : target;
        EXPECT_NEAR (y[(size_t) i] / r[(size_t) i], expected, 1.0e-4f) << "sample " << i;
    }
}

TEST (ProcessorAudio, MuteFadesABandOutAndBackInWithA10MsPole)
{
    constexpr double rate = 48000.0;
    const auto x = bandTones (rate, 24000, 0.1f);

    // The same processor three ways, with the same history: playing throughout, muted throughout (its fade ended
    // during the silent start), and muted, later unmuted.
    Rig playing (rate, 480), muted (rate, 480), toggled (rate, 480);
    muted.setBand (2, "mute", 1.0f);
    for (auto* r : { &playing, &muted, &toggled })
        r->settle (false);

    toggled.setBand (2, "mute", 1.0f);
    const auto fadingOut = toggled.run (x);
    const auto open1 = playing.run (x);
    const auto shut1 = muted.run (x);

    toggled.setBand (2, "mute", 0.0f);
    const auto fadingIn = toggled.run (x);
    const auto open2 = playing.run (x);
    const auto shut2 = muted.run (x);

    // Band 3's share in the toggled output, relative to its full share, around one sample.
    const auto share = [] (const Signal& y, const Signal& open, const Signal& shut, size_t at)
    {
        const auto band = slice (difference (open, shut), at - 24, at + 24);
        const auto heard = slice (difference (y, shut), at - 24, at + 24);
        return dsp_test::rms (heard) / dsp_test::rms (band);
    };

    // 10 ms (480 samples) into each fade the share has moved by 1 - 1/e.
    EXPECT_NEAR (share (fadingOut, open1, shut1, 480), std::exp (-1.0), 0.03);
    EXPECT_NEAR (share (fadingIn, open2, shut2, 480), 1.0 - std::exp (-1.0), 0.03);

    // A chunk (10 ms here) that starts with the gain above 0.0001 still plays the band, faintly: the one from 90 ms,
    // where it starts at e^-9. From the next one on the band is dropped altogether. Fading in it comes back fully.
    EXPECT_NEAR (share (fadingOut, open1, shut1, 4560) / std::exp (-9.5), 1.0, 0.05);
    EXPECT_EQ (slice (fadingOut, 4800, 24000), slice (shut1, 4800, 24000));
    EXPECT_NEAR (share (fadingIn, open2, shut2, 12000), 1.0, 1.0e-3);
}

TEST (ProcessorAudio, SoloedBandsPlayAloneAndMuteStillSilencesThem)
{
    const auto x = bandTones (48000.0, 9600, 0.1f);

    struct Case
    {
        const char* what;
        std::vector<int> solo, mute, expectedAudible;
    };
    const Case cases[] {
        { "solo 2 and 5", { 1, 4 }, {}, { 1, 4 } },
        { "solo 2 and 5, mute 5", { 1, 4 }, { 4 }, { 1 } },
        { "solo 3", { 2 }, {}, { 2 } },
    };

    for (const auto& c : cases)
    {
        Rig soloed (48000.0, 512), reference (48000.0, 512);
        for (const auto b : c.solo)
            soloed.setBand (b, "solo", 1.0f);
        for (const auto b : c.mute)
            soloed.setBand (b, "mute", 1.0f);

        for (int b = 0; b < numBands; ++b)
            if (std::find (c.expectedAudible.begin(), c.expectedAudible.end(), b) == c.expectedAudible.end())
                reference.setBand (b, "mute", 1.0f);

        soloed.settle();
        reference.settle();
        EXPECT_EQ (soloed.run (x), reference.run (x)) << c.what;
    }
}

TEST (ProcessorAudio, BandThatIsOffIsStillHeardUncompressed)
{
    const auto x = dsp_test::sine (592.0, 48000.0, 48000, 0.5f);
    double levelOn = 0.0, levelOff = 0.0;

    for (const auto on : { true, false })
    {
        Rig rig (48000.0, 512);
        rig.setBand (2, "thresh", -60.0f);
        rig.setBand (2, "ratio", 20.0f);
        rig.setBand (2, "on", on ? 1.0f : 0.0f);
        rig.settle();
        (on ? levelOn : levelOff) = dsp_test::rms (rig.run (x), 24000);
    }

    EXPECT_NEAR (dsp_test::toDb (levelOff / dsp_test::rms (x)), 0.0, 0.1);
    EXPECT_LT (dsp_test::toDb (levelOn / dsp_test::rms (x)), -10.0);
}

TEST (ProcessorAudio, SwitchingABandOnOrOffGlidesWithoutAStep)
{
    // Band 4 compresses a tone by some 9 dB. Switched off and on again, it glides between the compressed and the plain
    // band: around each switch the output's largest third difference stays that of the plain tone, which a step in
    // the gain would exceed many times over.
    const auto x = dsp_test::sine (1870.0, switchRate, 3 * switchPiece, 0.25f);

    for (const auto block : { 512, 37 })
    {
        SCOPED_TRACE (testing::Message() << "host blocks of " << block);
        const auto [y, r] = bandFourOnOffOn (x, block, 0.0f);

        ASSERT_LT (dsp_test::toDb (dsp_test::rms (y, switchPiece - 4800, switchPiece) /
                                   dsp_test::rms (r, switchPiece - 4800, switchPiece)),
                   -6.0);

        const auto clean = dsp_test::largestThirdDifference (r, switchPiece, 3 * switchPiece);
        for (const auto at : { switchPiece, 2 * switchPiece })
            EXPECT_LT (dsp_test::largestThirdDifference (y, at - 480, at + 4800), 1.5 * clean)
                << "switch at sample " << at;
    }
}

TEST (ProcessorAudio, ABandSwitchedBackOnLeavesALevelItDoesNotActOnAlone)
{
    // A band switched off in one passage and back on in another starts afresh: a tone that it does not compress (or,
    // upward, lift) keeps its level within 0.1 dB through the switch, where a detector and gain left over from the
    // earlier passage would act on it at once and for hundreds of milliseconds.
    struct Case
    {
        const char* what;
        float upward, before, after;
    };
    const Case cases[] { { "downward, loud, then below the threshold", 0.0f, 0.25f, 0.01f },
                         { "upward, quiet, then above the threshold", 1.0f, 0.003f, 0.25f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto x = dsp_test::sine (1870.0, switchRate, 3 * switchPiece, 1.0f);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] *= i < switchPiece + 9600 ? c.before : c.after;

        const auto [y, r] = bandFourOnOffOn (x, 512, c.upward);

        ASSERT_GT (std::abs (dsp_test::toDb (dsp_test::rms (y, switchPiece - 4800, switchPiece) /
                                             dsp_test::rms (r, switchPiece - 4800, switchPiece))),
                   6.0)
            << "the band acts in the first passage";

        auto worstDb = 0.0;
        size_t worstAt = 0;
        for (auto w = 2 * switchPiece; w < 3 * switchPiece; w += 480)
        {
            if (const auto db = dsp_test::toDb (dsp_test::rms (y, w, w + 480) / dsp_test::rms (r, w, w + 480));
                std::abs (db) > std::abs (worstDb))
            {
                worstDb = db;
                worstAt = w;
            }
        }
        EXPECT_NEAR (worstDb, 0.0, 0.1) << "10 ms from sample " << worstAt;
    }
}

TEST (ProcessorAudio, ExciterLevelMatchSettlesAtTheInputLevel)
{
    struct Case
    {
        float harmOut;
        double toneHz;
        float amplitude;
    };
    // Levels where the correction the exciter needs lies within the match's -6..+6 dB.
    const Case cases[] { { 1.0f, 1000.0, 0.9f }, { 0.3f, 500.0, 0.1f }, { 0.2f, 2000.0, 0.3f }, { 0.5f, 200.0, 0.8f } };

    for (const auto& c : cases)
    {
        Rig rig (48000.0, 512);
        rig.setAllBands ("thresh", 0.0f);
        rig.set (ParamIDs::harmOut, c.harmOut);
        rig.settle();

        const auto x = dsp_test::sine (c.toneHz, 48000.0, 48000 * 3, c.amplitude);
        const auto y = rig.run (x);
        EXPECT_NEAR (dsp_test::toDb (dsp_test::rms (y, 48000 * 2) / dsp_test::rms (x, 48000 * 2)), 0.0, 0.5)
            << c.harmOut << " at " << c.toneHz << " Hz";
    }
}

TEST (ProcessorAudio, MonoInputComesOutOnBothChannelsProcessedAlike)
{
    auto layout = juce::AudioProcessor::BusesLayout {};
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());

    Rig mono (48000.0, 512), stereo (48000.0, 512);
    ASSERT_TRUE (mono.p.setBusesLayout (layout));
    mono.p.prepareToPlay (48000.0, 512);

    for (auto* r : { &mono, &stereo })
    {
        r->setAllBands ("thresh", -40.0f);
        r->set (ParamIDs::harmOut, 0.3f);
        r->settle();
    }

    const auto x = bandTones (48000.0, 9600, 0.2f);
    const auto fromMono = mono.run (Stereo { x, Signal (x.size(), 0.3f) });
    const auto fromStereo = stereo.run (Stereo { x, x });

    EXPECT_EQ (fromMono.left, fromMono.right);
    EXPECT_EQ (fromMono.left, fromStereo.left);
    EXPECT_GT (dsp_test::rms (difference (fromMono.left, x)), 0.01) << "processed, not passed through";
}

TEST (ProcessorAudio, BypassDelaysByTheLatencyAndLeavesTheMetersAlone)
{
    Rig rig (44100.0, 512);
    rig.set (ParamIDs::lookaheadMs, 10.0f);
    rig.setAllBands ("thresh", -40.0f);
    rig.run (dsp_test::noise (2048, 0.5f, 4));

    const auto inputPeak = rig.p.engine.inputPeakDb.load();
    const auto outputRms = rig.p.engine.outputRmsDb.load();
    const auto gainChange = rig.p.engine.bandGainChangeDb[3].load();
    const auto readyIn = rig.p.engine.preFifo.getNumReady();
    const auto readyOut = rig.p.engine.postFifo.getNumReady();
    rig.p.engine.resetRequested = true;

    Signal x (2048, 0.0f);
    x[1000] = 1.0f;
    const auto y = rig.run (x, true);

    EXPECT_EQ (y[1441], 1.0f);
    EXPECT_EQ (rig.p.engine.inputPeakDb.load(), inputPeak);
    EXPECT_EQ (rig.p.engine.outputRmsDb.load(), outputRms);
    EXPECT_EQ (rig.p.engine.bandGainChangeDb[3].load(), gainChange);
    EXPECT_EQ (rig.p.engine.preFifo.getNumReady(), readyIn);
    EXPECT_EQ (rig.p.engine.postFifo.getNumReady(), readyOut);
    EXPECT_FALSE (rig.p.engine.resetRequested.load()) << "a reset is done once the bypass is heard alone";

    // Bypassed from the start, it delays by the latency reported at the prepare.
    Rig bypassed (44100.0, 512);
    bypassed.set (ParamIDs::lookaheadMs, 10.0f);
    bypassed.p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (bypassed.run (x, true)[1441], 1.0f);
}

TEST (ProcessorAudio, NothingFromBeforeABypassReturnsWhenItEnds)
{
    // A tone stops in the middle of a bypass. When the bypass ends, the input has long been silent, and so must the
    // output be: the lookahead, the crossovers, the drive stage and the dry path hold nothing from before the bypass.
    struct Setting
    {
        const char* what;
        float mix, lookaheadMs, harmInMode, harmOs, harmIn;
    };
    const Setting settings[] { { "MIX 50 %, audible drive 2x, 5 ms", 50.0f, 5.0f, 1.0f, 1.0f, 0.5f },
                               { "MIX 100 %, 10 ms", 100.0f, 10.0f, 0.0f, 0.0f, 0.0f },
                               { "MIX 0 %, audible drive 4x, 10 ms", 0.0f, 10.0f, 1.0f, 2.0f, 0.3f } };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto block : { 64, 512, 2048 })
        {
            for (const auto& setting : settings)
            {
                SCOPED_TRACE (testing::Message() << setting.what << ", " << rate << " Hz, blocks of " << block);
                Rig rig (rate, block);
                rig.set (ParamIDs::mix, setting.mix);
                rig.set (ParamIDs::lookaheadMs, setting.lookaheadMs);
                rig.set (ParamIDs::harmInMode, setting.harmInMode);
                rig.set (ParamIDs::harmOs, setting.harmOs);
                rig.set (ParamIDs::harmIn, setting.harmIn);
                rig.p.prepareToPlay (rate, block);

                const auto at = [&] (double seconds)
                { return (size_t) (seconds * rate) / (size_t) block * (size_t) block; };
                auto x = dsp_test::sine (440.0, rate, (int) at (1.2), 0.25f);
                std::fill (x.begin() + (std::ptrdiff_t) at (0.5), x.end(), 0.0f);

                rig.run (slice (x, 0, at (0.3)));
                rig.run (slice (x, at (0.3), at (0.8)), true);
                const auto y = rig.run (slice (x, at (0.8), x.size()));

                const auto peak = std::abs (*std::max_element (
                    y.begin(), y.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
                EXPECT_LT (peak, 1.0e-5f);
            }
        }
    }
}

TEST (ProcessorAudio, BothEdgesOfABypassFadeWithoutAClick)
{
    // A tone that no band compresses, bypassed in the middle: the processed output (the crossovers' all-pass phase of
    // the tone) and the delayed input differ in phase, and a jump between them would exceed the tone's own largest
    // third difference many times over. Each edge fades, so it stays within twice that.
    struct Setting
    {
        const char* what;
        float lookaheadMs, harmInMode, harmOs;
    };
    const Setting settings[] { { "no lookahead", 0.0f, 0.0f, 0.0f }, { "5 ms, audible drive 4x", 5.0f, 1.0f, 2.0f } };
    constexpr double rate = 48000.0;

    for (const auto block : { 64, 512, 2048 })
    {
        for (const auto& setting : settings)
        {
            SCOPED_TRACE (testing::Message() << setting.what << ", blocks of " << block);
            Rig rig (rate, block);
            rig.setAllBands ("thresh", 0.0f);
            rig.set (ParamIDs::lookaheadMs, setting.lookaheadMs);
            rig.set (ParamIDs::harmInMode, setting.harmInMode);
            rig.set (ParamIDs::harmOs, setting.harmOs);
            rig.set (ParamIDs::harmIn, 0.0f);
            rig.settle (false);

            const auto at = [&] (double seconds)
            { return (size_t) (seconds * rate) / (size_t) block * (size_t) block; };
            const auto x = dsp_test::sine (700.0, rate, (int) at (2.0), 0.25f);
            const auto on = at (0.7), off = at (1.3);

            Signal y;
            for (const auto& [from, to, bypassed] :
                 { std::tuple { (size_t) 0, on, false }, { on, off, true }, { off, x.size(), false } })
            {
                const auto piece = rig.run (slice (x, from, to), bypassed);
                y.insert (y.end(), piece.begin(), piece.end());
            }

            const auto steady = std::max (dsp_test::largestThirdDifference (y, on - 9600, on),
                                          dsp_test::largestThirdDifference (y, off - 9600, off));
            for (const auto edge : { on, off })
                EXPECT_LT (dsp_test::largestThirdDifference (y, edge - 480, edge + 1440), 2.0 * steady)
                    << (edge == on ? "on" : "off");
        }
    }
}

TEST (ProcessorAudio, OneHugeSampleLeavesEveryBandCompressing)
{
    // A plug-in before ours going unstable may send one enormous but finite sample. Every band compresses its tone
    // again within its release time, and once its detector has come down from the sample, as deeply as a
    // processor that never saw it.
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    constexpr float releaseMs = 50.0f;
    constexpr size_t spikeAt = 9600;
    constexpr double recoverySeconds = 2.5;
    const auto x = bandTones (rate, (int) rate * 3, 0.25f);

    struct Case
    {
        float spike;
        int detector;
    };
    const Case cases[] { { 1.0e30f, 1 }, { 1.0e30f, 0 }, { 3.0e38f, 1 }, { 3.0e38f, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "spike " << c.spike << (c.detector == 1 ? ", peak" : ", RMS"));

        Rig hit (rate, block), clean (rate, block);
        for (auto* r : { &hit, &clean })
        {
            r->setAllBands ("thresh", -30.0f);
            r->setAllBands ("detector", (float) c.detector);
            r->setAllBands ("release", releaseMs);
        }

        auto input = x;
        input[spikeAt] = c.spike;

        // Every band's gain change after each block, of both processors.
        std::vector<std::array<float, numBands>> hitChanges, cleanChanges;
        for (size_t start = 0; start < x.size(); start += block)
        {
            const auto end = std::min (x.size(), start + block);
            hit.run (slice (input, start, end));
            clean.run (slice (x, start, end));

            hitChanges.emplace_back();
            cleanChanges.emplace_back();
            for (size_t b = 0; b < (size_t) numBands; ++b)
            {
                hitChanges.back()[b] = hit.p.engine.bandGainChangeDb[b].load();
                cleanChanges.back()[b] = clean.p.engine.bandGainChangeDb[b].load();
            }
        }

        const auto blockAfter = [] (double seconds) { return (spikeAt + (size_t) (seconds * rate)) / block; };

        for (size_t b = 0; b < (size_t) numBands; ++b)
        {
            SCOPED_TRACE (testing::Message() << "band " << b + 1);
            ASSERT_LT (cleanChanges.back()[b], -3.0f) << "the tone is compressed";

            const auto afterRelease = hitChanges[blockAfter (releaseMs * 0.001)][b];
            EXPECT_TRUE (std::isfinite (afterRelease) && afterRelease < -3.0f) << afterRelease;

            for (auto i = blockAfter (recoverySeconds); i < hitChanges.size(); ++i)
                ASSERT_NEAR (hitChanges[i][b], cleanChanges[i][b], 0.01f) << "block " << i;
        }
    }
}

TEST (ProcessorAudio, ParameterValueThatIsNotANumberForOneBlockLeavesNoLastingTrace)
{
    // A host sends NaN as a normalised value for one block, then a normal value again: the output stays finite and
    // plays as a processor that never saw the NaN does. (A switch or choice makes a legal value of the NaN itself,
    // which may be heard for that block.)
    // The host's NaN goes through the framework's parameter range (and its assertion) before our code sees it.
    const testing_support::ExpectedFrameworkAssertion notANumber ("juce_NormalisableRange.h:253", "NaN from the host");
    constexpr double rate = 44100.0;
    constexpr int block = 441;
    const auto x = bandTones (rate, block * 30, 0.25f);
    constexpr size_t nanBlock = 5;
    const auto tailFrom = x.size() - 10 * block;

    const auto prepared = [] (Rig& rig)
    {
        rig.setAllBands ("thresh", -30.0f);
        rig.set (ParamIDs::lookaheadMs, 2.0f);
    };

    Rig reference (rate, block);
    prepared (reference);
    const auto expected = reference.run (x);
    const auto expectedLevel = dsp_test::rms (expected, tailFrom);

    for (auto* parameter : reference.p.getParameters())
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;
        SCOPED_TRACE (id);

        Rig rig (rate, block);
        prepared (rig);
        auto* target = rig.p.apvts.getParameter (id);
        const auto normal = target->getValue();

        Signal y;
        for (size_t b = 0; b * block < x.size(); ++b)
        {
            if (b == nanBlock || b == nanBlock + 1)
                target->setValueNotifyingHost (b == nanBlock ? std::numeric_limits<float>::quiet_NaN() : normal);

            const auto piece = rig.run (slice (x, b * block, (b + 1) * block));
            y.insert (y.end(), piece.begin(), piece.end());
        }

        ASSERT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v); }));
        EXPECT_LT (dsp_test::rms (difference (y, expected), tailFrom), 0.01 * expectedLevel)
            << "the tail plays at " << dsp_test::toDb (dsp_test::rms (y, tailFrom) / expectedLevel) << " dB";
    }
}
