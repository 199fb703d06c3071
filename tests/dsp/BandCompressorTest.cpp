/*
 * Checks the band compressor against independent maths and against itself: the static soft-knee
 * curve, the block, frame and reference paths of BandState, steady-state gain, range limits, the
 * detector high-pass switch, coefficients, lookahead delay, mono handling and four bands processed
 * side by side. Every test calls prepare with the sample rate before setup with the settings,
 * detector weight, drive, version and lookahead. The Band helper does both, then feeds one mono
 * signal to both channels in 256-sample chunks and collects the gain change each process call
 * returns. The ReferenceBand and kneeCurveDb in the support headers give the expected values.
 */
#include <gtest/gtest.h>

#include "dsp/BandCompressor.h"
#include "support/AudioTestSignals.h"
#include "support/CompressorReference.h"

namespace
{
// A band state prepared for a rate, set up from band settings, running stereo audio given as one mono signal.
struct Band
{
    // Public so that tests can read its coefficients and running values after setup or processing.
    BandState state;

    explicit Band (double rate, const BandSettings& settings = {}, float detectorWeight = 1.0f, int lookahead = 0)
    {
        state.prepare (rate);
        // The helper always uses drive 0 and version 2, the same values the reference test passes
        // as drive and dspVersion.
        state.setup (settings, detectorWeight, 0.0f, 2, lookahead);
    }

    // Processes x on both channels in chunks of 256; returns channel 0 and the chunks' gain changes.
    std::vector<float> run (const std::vector<float>& x, std::vector<float>* gainChanges = nullptr)
    {
        std::vector<float> left (x), right (x);
        for (size_t start = 0; start < x.size(); start += 256)
        {
            // The last chunk may be short: 48000 samples give 187 full chunks (47872 samples) and
            // one of 128.
            const auto n = (int) std::min<size_t> (256, x.size() - start);
            // Both copies are processed in place; the return value is the chunk's gain change in
            // dB, as the range test's dB expectations show.
            const auto gc = state.process (left.data() + start, right.data() + start, n, 2);
            if (gainChanges != nullptr)
                gainChanges->push_back (gc);
        }
        // Channel 1 is discarded; mono input on both channels makes it redundant here.
        return left;
    }
};

// Returns 0 when `from` is at or past the end.
float peakOf (const std::vector<float>& x, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

// Fields other than threshold, ratio and knee keep their BandSettings defaults.
BandSettings band (float thresh, float ratio, float knee = 0.0f)
{
    BandSettings b;
    b.thresh = thresh;
    b.ratio = ratio;
    b.knee = knee;
    return b;
}
} // namespace

TEST (BandCompressor, SoftKneeCurve)
{
    struct Case
    {
        float overshoot, ratio, knee, expected;
    };
    // Worked cases: 12 dB over at 4:1 with a hard knee gives 12 x (1/4 - 1) = -9. At the threshold
    // with a 6 dB knee the quadratic gives (1/4 - 1) x 3² / 12 = -0.5625, and 3 dB over meets the
    // hard curve at -2.25. Ratios 1 and 0.5 both give the tiny cut a ratio just above 1 would
    // give. A 0.005 dB knee behaves as hard: 10 x (1/20 - 1) = -9.5.
    const Case cases[] {
        { 12, 4, 0, -9 },          { -3, 4, 0, 0 },
        { 0, 4, 6, -0.5625f },     { 4, 4, 6, -3 },
        { -4, 4, 6, 0 },           { 3, 4, 6, -2.25f },
        { -3, 4, 6, 0 },           { 0, 4, 0, 0 },
        { 10, 1, 0, -0.0009999f }, { 10, 0.5f, 0, -0.0009999f },
        { 10, 20, 0.005f, -9.5f }, { 40, 2, 12, -20 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (softKneeGainDb (c.overshoot, c.ratio, c.knee), c.expected, 1.0e-5f)
            << "overshoot " << c.overshoot << ", ratio " << c.ratio << ", knee " << c.knee;
}

TEST (BandCompressor, MatchesTheStraightforwardMathsWithin1e4Db)
{
    struct Case
    {
        const char* what;
        bool upward;
        float thresh, ratio, knee, makeup, range, detHpfHz, weight, drive;
        int dspVersion, lookahead, channels;
    };
    const Case cases[] {
        { "downward, hard knee, peak", false, -24, 4, 0, 0, 60, 0, 1, 0, 2, 0, 2 },
        { "downward, soft knee, RMS, makeup", false, -30, 8, 12, 6, 60, 0, 0, 0, 2, 0, 2 },
        { "downward, range, blended detector", false, -40, 20, 3, -3, 9, 0, 0.4f, 0, 2, 0, 2 },
        { "upward, hard knee", true, -20, 3, 0, 0, 60, 0, 1, 0, 2, 0, 2 },
        { "upward, soft knee, range 12", true, -15, 20, 8, 2, 12, 0, 0.5f, 0, 2, 0, 2 },
        { "detector high-pass and lookahead", false, -30, 4, 0, 0, 60, 150, 1, 0, 2, 200, 2 },
        { "detector drive, version 2 half mix", false, -20, 4, 6, 0, 60, 0, 1, 0.25f, 2, 0, 2 },
        { "detector drive, version 1", false, -20, 4, 0, 0, 60, 0, 1, 2.5f, 1, 0, 2 },
        { "mono with lookahead", false, -25, 4, 0, 0, 60, 0, 1, 0, 2, 441, 1 },
        { "upward mono", true, -18, 2, 4, 0, 60, 40, 0, 0, 2, 17, 1 },
    };

    constexpr double rate = 44100.0;
    constexpr int length = 44100;

    // A tone whose level sweeps slowly over 80 dB, so that it crosses every threshold and knee.
    std::vector<float> left ((size_t) length), right ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        // |sin(3πi/length)| makes three rises and falls within the second, peaking at +10 dB (for
        // example at i = length/6) and dropping to -70 dB.
        const auto levelDb = -70.0 + 80.0 * std::abs (std::sin (M_PI * i / length * 3.0));
        const auto a = (float) std::pow (10.0, levelDb / 20.0);
        // Different frequencies and a phase offset keep the channels distinct, so a channel mix-up
        // or a wrong detector link shows in the results.
        left[(size_t) i] = a * (float) std::sin (2 * M_PI * 220.0 * i / rate);
        right[(size_t) i] = a * (float) std::sin (2 * M_PI * 330.0 * i / rate + 1.0);
    }

    for (const auto& c : cases)
    {
        BandSettings settings;
        settings.upward = c.upward;
        settings.thresh = c.thresh;
        settings.ratio = c.ratio;
        settings.knee = c.knee;
        settings.makeup = c.makeup;
        settings.range = c.range;
        settings.detHpfHz = c.detHpfHz;
        settings.attack = 3.0f;
        settings.release = 80.0f;

        // The same settings go to both copies: `fast` runs whole chunks through process,
        // `frameByFrame` runs single frames through processFrame, and `plain` is the independent
        // reference.
        BandState fast, frameByFrame;
        for (auto* b : { &fast, &frameByFrame })
        {
            b->prepare (rate);
            b->setup (settings, c.weight, c.drive, c.dspVersion, c.lookahead);
        }
        dsp_test::ReferenceBand plain (rate, settings, c.weight, c.drive, c.dspVersion, c.lookahead);

        // Copies are processed so that `right` stays the untouched original for the mono check at
        // the end.
        auto l = left, r = right;
        double worstDb = 0.0;
        float worstGainChangeDb = 0.0f;
        int framesDiffering = 0;

        // Chunks of 100 divide the 44100 samples exactly, into 441 chunks.
        for (int start = 0; start < length; start += 100)
        {
            const auto n = std::min (100, length - start);
            float expectedChange = 0.0f;
            std::vector<float> expected ((size_t) (2 * n));

            std::vector<float> single ((size_t) (2 * n));

            for (int i = 0; i < n; ++i)
            {
                float f[2] { l[(size_t) (start + i)], r[(size_t) (start + i)] };
                // g is copied before plain.frame overwrites f in place, so both paths see the same
                // input.
                float g[2] { f[0], f[1] };
                const auto change = plain.frame (f, c.channels);
                frameByFrame.processFrame (g, c.channels);
                expected[(size_t) (2 * i)] = f[0];
                expected[(size_t) (2 * i + 1)] = f[1];
                single[(size_t) (2 * i)] = g[0];
                single[(size_t) (2 * i + 1)] = g[1];
                // A chunk's expected gain change is its most extreme frame: the biggest lift for
                // upward bands, the deepest cut for downward ones.
                expectedChange = c.upward ? std::max (expectedChange, change) : std::min (expectedChange, change);
            }

            const auto change = fast.process (l.data() + start, r.data() + start, n, c.channels);
            worstGainChangeDb = std::max (worstGainChangeDb, std::abs (change - expectedChange));

            for (int i = 0; i < n; ++i)
            {
                for (int ch = 0; ch < c.channels; ++ch)
                {
                    const auto want = expected[(size_t) (2 * i + ch)];
                    const auto got = (ch == 0 ? l : r)[(size_t) (start + i)];
                    // Near-silent reference samples are skipped because their dB ratio would be
                    // meaningless.
                    if (std::abs (want) > 1.0e-6f)
                        worstDb = std::max (worstDb, std::abs (dsp_test::toDb (got / want)));
                    // Counted with exact inequality: the block path must match processFrame bit
                    // for bit, not merely within tolerance.
                    framesDiffering += got != single[(size_t) (2 * i + ch)] ? 1 : 0;
                }
            }
        }

        EXPECT_LT (worstDb, 1.0e-4) << c.what;
        EXPECT_LT (worstGainChangeDb, 1.0e-4f) << c.what;
        EXPECT_EQ (framesDiffering, 0) << c.what << ": one frame at a time gives the same";

        if (c.channels == 1)
        {
            // In mono the second buffer must come back bit-identical to the input.
            EXPECT_EQ (r, right) << c.what << ": channel 1 untouched";
        }
    }
}

TEST (BandCompressor, SteadyStateFollowsTheStaticCurve)
{
    // A steady sine above the threshold settles at the static curve's gain for the detector's level: the sine's
    // peak for the peak detector, its RMS for the RMS detector.
    struct Case
    {
        double rate;
        float amplitudeDb, thresh, ratio, knee, detectorWeight;
    };
    const Case cases[] {
        { 44100, -6, -18, 4, 0, 1 },  { 48000, -6, -18, 4, 0, 1 },   { 96000, -3, -30, 2, 0, 1 },
        { 192000, -6, -18, 8, 6, 1 }, { 48000, -12, -14, 4, 12, 1 }, { 48000, -6, -24, 3, 0, 0 },
        { 22050, -6, -18, 4, 0, 1 },  { 8000, -10, -20, 4, 0, 0 },
    };

    for (const auto& c : cases)
    {
        auto settings = band (c.thresh, c.ratio, c.knee);
        settings.attack = 1.0f;
        // The long release keeps the gain nearly still through each sine cycle, so the output peak
        // reflects the settled gain.
        settings.release = 2000.0f;
        Band b (c.rate, settings, c.detectorWeight);

        const auto amplitude = std::pow (10.0f, c.amplitudeDb / 20.0f);
        // Two seconds of signal; only the second half is measured, after the gain has settled.
        const auto length = (int) c.rate * 2;
        const auto in = dsp_test::sine (440.0, c.rate, length, amplitude);
        const auto out = b.run (in);

        // A weight below 0.5 is treated as the RMS detector, which sits 3.0103 dB below a sine's
        // peak. Example: -6 dB peak, weight 0, threshold -24, ratio 3 gives 14.99 dB over and an
        // expected gain of about -9.99 dB.
        const auto levelDb = c.amplitudeDb - (c.detectorWeight < 0.5f ? 3.0103f : 0.0f);
        const auto expectedDb = dsp_test::kneeCurveDb (levelDb - c.thresh, c.ratio, c.knee);
        // The output peak over the settled half relative to the input amplitude, in dB.
        const auto measuredDb = dsp_test::toDb (peakOf (out, (size_t) length / 2) / amplitude);

        EXPECT_NEAR (measuredDb, expectedDb, 0.2)
            << "rate " << c.rate << ", level " << c.amplitudeDb << ", detector weight " << c.detectorWeight;
    }
}

TEST (BandCompressor, RangeLimitsTheGainChange)
{
    // levelDb is the steady level of a DC input relative to full scale.
    struct Case
    {
        const char* what;
        bool upward;
        float thresh, ratio, range, levelDb, expectedDb;
    };
    // Examples: 0 dB into -40 at 20:1 would be cut by 38 dB, and range 6 holds it to -6. Upward,
    // -60 at threshold -10 and 20:1 would lift by 47.5 dB but is capped at 30 even with range 60.
    // -30 at 2:1 lifts by 20 x (1 - 1/2) = 10.
    const Case cases[] {
        { "downward range 6", false, -40, 20, 6, 0, -6 },
        { "downward range 0", false, -40, 20, 0, 0, 0 },
        { "downward within range", false, -20, 4, 60, -8, -9 },
        { "upward capped at 30 dB", true, -10, 20, 60, -60, 30 },
        { "upward within the cap", true, -10, 2, 60, -30, 10 },
        { "upward range 12", true, -10, 20, 12, -60, 12 },
        { "upward range 0", true, -10, 20, 0, -60, 0 },
        { "upward above the threshold", true, -10, 20, 60, -5, 0 },
    };

    for (const auto& c : cases)
    {
        auto settings = band (c.thresh, c.ratio);
        settings.upward = c.upward;
        settings.range = c.range;
        Band b (48000.0, settings);

        const auto level = std::pow (10.0f, c.levelDb / 20.0f);
        std::vector<float> gainChanges;
        // One second of DC at 48 kHz is long enough for the gain to settle.
        const auto out = b.run (std::vector<float> (48000, level), &gainChanges);

        // The final chunk's reported change and the actual last sample's gain must both equal the
        // settled value.
        EXPECT_NEAR (gainChanges.back(), c.expectedDb, 0.01f) << c.what;
        EXPECT_NEAR (dsp_test::toDb (out.back() / level), c.expectedDb, 0.01) << c.what;

        // An upward band starts from a silent envelope and lifts fully at first; a downward one never passes it.
        if (! c.upward)
        {
            // A downward gain approaches its steady cut from above and must never dip below it,
            // within 1e-4 dB.
            for (const auto g : gainChanges)
            {
                EXPECT_GE (g, c.expectedDb - 1.0e-4f) << c.what;
            }
        }
    }
}

TEST (BandCompressor, DetectorHighPassSwitchesOnAboveOneHertz)
{
    // A DC input above the threshold is compressed unless the detector high-pass removes it.
    struct Case
    {
        float detHpfHz;
        bool filtered;
    };
    // The switch is strictly above 1 Hz: 1 Hz leaves the filter off and 1.01 Hz turns it on.
    const Case cases[] { { 0.0f, false }, { 1.0f, false }, { 1.01f, true }, { 120.0f, true } };

    for (const auto& c : cases)
    {
        auto settings = band (-20, 4);
        settings.detHpfHz = c.detHpfHz;
        Band b (48000.0, settings);
        EXPECT_EQ (b.state.hpfOn, c.filtered) << c.detHpfHz;

        std::vector<float> gainChanges;
        // 0.5 is about -6.02 dB, 13.98 dB over -20, so 4:1 settles near -10.5 dB unfiltered. With
        // the high-pass on, the detector loses the DC and the gain stays near 0.
        b.run (std::vector<float> (96000, 0.5f), &gainChanges);
        if (c.filtered)
        {
            EXPECT_GT (gainChanges.back(), -0.01f) << c.detHpfHz;
        }
        else
        {
            EXPECT_LT (gainChanges.back(), -5.0f) << c.detHpfHz;
        }
    }
}

TEST (BandCompressor, CoefficientsFromTheSettings)
{
    auto settings = band (-18, 4);
    settings.attack = 0.1f;
    settings.release = 120.0f;
    Band b (48000.0, settings);

    // A 0.1 ms attack at 48 kHz is 4.8 samples, so the coefficient is exp(-1/4.8) ≈ 0.812.
    EXPECT_NEAR (b.state.attackCoef, std::exp (-1.0f / 4.8f), 1.0e-6f);
    EXPECT_NEAR (b.state.attackCoef, 0.812f, 0.001f);
    // A 120 ms release is 5760 samples.
    EXPECT_NEAR (b.state.releaseCoef, std::exp (-1.0f / (48000.0f * 0.12f)), 1.0e-6f);
    // 2400 and 960 samples are 50 ms and 20 ms at this rate; these two coefficients do not follow
    // the attack or release set here.
    EXPECT_NEAR (b.state.rmsCoef, std::exp (-1.0f / 2400.0f), 1.0e-6f);
    EXPECT_NEAR (b.state.gainCoef, std::exp (-1.0f / 960.0f), 1.0e-6f);
}

TEST (BandCompressor, LookaheadDelaysTheAudio)
{
    // 10 ms at 44.1 kHz is 441 samples, for an active band and for a band that is off.
    constexpr int lookahead = 441;
    std::vector<float> in (2048, 0.0f);
    in[10] = 1.0f;

    // A threshold of 0 dB with a unit impulse leaves zero overshoot, so the gain stays at unity
    // and the peak must stay exactly 1.
    Band active (44100.0, band (0, 4), 1.0f, lookahead);
    const auto out = active.run (in);

    BandState off;
    off.prepare (44100.0);
    std::vector<float> left (in), right (in);
    // processDelayOnly, used on a band that is off, must shift audio by the same lookahead as an
    // active band.
    off.processDelayOnly (left.data(), right.data(), (int) in.size(), 2, lookahead);

    for (const auto* o : std::initializer_list<const std::vector<float>*> { &out, &left })
    {
        const auto at =
            std::max_element (o->begin(), o->end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        // The peak moves from index 10 to 10 + 441 = 451.
        EXPECT_EQ (at - o->begin(), 10 + lookahead);
        EXPECT_NEAR (*at, 1.0f, 1.0e-6f);
    }

    EXPECT_EQ (active.state.ringLength, 441 + 4);
}

TEST (BandCompressor, MonoUsesAndWritesChannelZeroOnly)
{
    Band b (48000.0, band (-30, 4));
    std::vector<float> left (4800, 0.5f), right (4800, 9.0f);
    // The right channel holds 9.0, far louder than the left. Both the cut and the untouched right
    // channel show that mono reads and writes channel 0 only.
    const auto gc = b.state.process (left.data(), right.data(), 4800, 1);

    EXPECT_LT (gc, -5.0f);
    EXPECT_LT (left.back(), 0.5f);
    EXPECT_EQ (right.front(), 9.0f);
    EXPECT_EQ (right.back(), 9.0f);
}

// Four differently set bands side by side, one per lane, give each band exactly what it gives alone: audio, gain
// change and the running values it continues from.
TEST (BandCompressor, SideBySideEqualsEachBandAlone)
{
    constexpr double rate = 48000.0;
    constexpr int length = 4800;

    struct Lane
    {
        bool upward;
        float thresh, knee, detHpfHz, weight, drive;
        int lookahead;
    };
    const Lane lanesSet[] { { false, -30, 6, 0, 1, 0, 0 },
                            { true, -20, 0, 150, 0, 0, 0 },
                            { false, -12, 0, 0, 0.5f, 0, 0 },
                            { true, -40, 10, 60, 1, 0, 0 } };

    // Three setups: no drive or lookahead in stereo, drive 1.5 with a lookahead of 120 in stereo,
    // and mono with a lookahead of 30.
    for (const auto& [drive, lookahead, channels] : { std::tuple { 0.0f, 0, 2 }, { 1.5f, 120, 2 }, { 0.0f, 30, 1 } })
    {
        SCOPED_TRACE (testing::Message() << "drive " << drive << ", lookahead " << lookahead << ", channels "
                                         << channels);
        std::array<BandState, 4> together, alone;
        std::array<std::vector<float>, 4> left, right, leftAlone, rightAlone;

        for (size_t b = 0; b < 4; ++b)
        {
            BandSettings s;
            s.upward = lanesSet[b].upward;
            s.thresh = lanesSet[b].thresh;
            s.knee = lanesSet[b].knee;
            s.detHpfHz = lanesSet[b].detHpfHz;

            for (auto* state : { &together[b], &alone[b] })
            {
                state->prepare (rate);
                state->setup (s, lanesSet[b].weight, drive, 2, lookahead);
            }

            // Each lane gets its own frequency and level, with left amplitudes from 0.05 to 0.2,
            // so a lane that read a neighbour's data would diverge.
            left[b] = dsp_test::sine (110.0 * (double) (b + 1), rate, length, 0.05f * (float) (b + 1));
            right[b] = dsp_test::sine (170.0 * (double) (b + 1), rate, length, 0.3f);
            leftAlone[b] = left[b];
            rightAlone[b] = right[b];
        }

        std::array<BandState*, 4> states {};
        std::array<float*, 4> l {}, r {};
        // 4800 samples in chunks of 333 give 14 full chunks and a last one of 138, so side-by-side
        // processing is also tested on a short block.
        for (int start = 0; start < length; start += 333)
        {
            const auto n = std::min (333, length - start);
            for (size_t b = 0; b < 4; ++b)
            {
                states[b] = &together[b];
                l[b] = left[b].data() + start;
                r[b] = right[b].data() + start;
            }

            float changes[4];
            // Takes parallel arrays of four states and channel pointers and writes each lane's
            // gain change into `changes`, in lane order.
            BandState::processSideBySide (states.data(), l.data(), r.data(), 4, n, channels, changes);

            // Exact equality: lanes processed together must reproduce each band alone bit for bit.
            for (size_t b = 0; b < 4; ++b)
                EXPECT_EQ (changes[b],
                           alone[b].process (leftAlone[b].data() + start, rightAlone[b].data() + start, n, channels))
                    << "band " << b << " at " << start;
        }

        for (size_t b = 0; b < 4; ++b)
        {
            EXPECT_EQ (left[b], leftAlone[b]) << "band " << b;
            EXPECT_EQ (right[b], rightAlone[b]) << "band " << b;
            // The running envelope, gain and high-pass state must also match, or the next block
            // would drift apart.
            EXPECT_EQ (together[b].envelope, alone[b].envelope) << "band " << b;
            EXPECT_EQ (together[b].gain, alone[b].gain) << "band " << b;
            EXPECT_EQ (together[b].hpfY1[0], alone[b].hpfY1[0]) << "band " << b;
        }
    }
}
