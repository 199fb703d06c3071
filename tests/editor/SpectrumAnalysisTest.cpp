// The display's analysis: which bins each band reads, the level a sine shows, the step bookkeeping, the smoothing,
// and the faults that must not reach the picture (non-finite magnitudes, bands above half the sample rate).

#include "dsp/SampleFifo.h"
#include "editor/SpectrumAnalyser.h"
#include "support/AudioTestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int numBands = SpectrumTrace::numBands;

// The band whose edges hold a frequency, from the edge rule 20 Hz x 1000^(b / 192).
int bandHolding (double hz) { return (int) std::floor (std::log (hz / 20.0) / std::log (1000.0) * numBands); }

// Appends the samples to the trace's pending buffer and runs one analysePending call, throwing the
// returned change away. Whatever pending already held stays in front of the new samples, so tests
// that want a window of one signal alone clear pending first.
void feed (SpectrumAnalyser& analyser, SpectrumTrace& trace, const std::vector<float>& samples, double rate)
{
    trace.pending.insert (trace.pending.end(), samples.begin(), samples.end());
    float change = 0.0f;
    analyser.analysePending (trace, rate, change);
}
} // namespace

// For every band at each rate, the bin range must be non-empty, start at bin 1 or above and end at
// or below topBin. The lowest bands, whose edges fall inside the first bin, all read bin 1 alone.
TEST (SpectrumAnalysis, BinRangesAtTheCommonRates)
{
    struct Case
    {
        double rate;
        int lastSingleBinBand; // bands 0..this read bin 1 only
        int topLo, topHi;      // bins of band 191
    };

    // Rate 0 (not yet prepared) maps as 48 kHz.
    const Case cases[] { { 44100.0, 1, 1791, 1857 },
                         { 48000.0, 3, 1646, 1706 },
                         { 0.0, 3, 1646, 1706 },
                         { 96000.0, 22, 823, 853 },
                         { 192000.0, 41, 411, 426 } };

    for (const auto& c : cases)
    {
        // Tags any failure inside the loop with the rate under test.
        SCOPED_TRACE (c.rate);

        for (int b = 0; b < numBands; ++b)
        {
            const auto bins = SpectrumAnalyser::getBandBins (b, c.rate);
            EXPECT_FALSE (bins.aboveNyquist) << b;
            EXPECT_GE (bins.lo, 1) << b;
            EXPECT_LE (bins.lo, bins.hi) << b;
            EXPECT_LE (bins.hi, SpectrumAnalyser::topBin) << b;

            if (b <= c.lastSingleBinBand)
            {
                EXPECT_EQ (bins.lo, 1) << b;
                EXPECT_EQ (bins.hi, 1) << b;
            }
        }

        // Checks that the band after lastSingleBinBand already spans more than bin 1, so the table
        // gives the exact boundary and not just a lower bound.
        EXPECT_GT (SpectrumAnalyser::getBandBins (c.lastSingleBinBand + 1, c.rate).hi, 1);

        // Doubling the rate doubles the width of a bin, so the top band's bins halve: 1646..1706
        // at 48 kHz becomes 823..853 at 96 kHz.
        const auto top = SpectrumAnalyser::getBandBins (numBands - 1, c.rate);
        EXPECT_EQ (top.lo, c.topLo);
        EXPECT_EQ (top.hi, c.topHi);
    }
}

// Each tone sits exactly on a bin centre, at bin × rate / fftSize, so the level it shows is
// predictable.
TEST (SpectrumAnalysis, SinesOnBinCentresShowInTheirBandWithTheTilt)
{
    struct Case
    {
        double rate;
        int bin;
        float amplitude;
    };

    // A full-scale sine on a bin centre reads 2 (+6 dB) before the tilt of 4.5 dB per octave around 1 kHz.
    const Case cases[] { { 48000.0, 85, 1.0f }, { 48000.0, 341, 1.0f },  { 48000.0, 21, 1.0f },  { 48000.0, 85, 0.1f },
                         { 44100.0, 93, 0.5f }, { 96000.0, 427, 0.25f }, { 192000.0, 107, 1.0f } };

    for (const auto& c : cases)
    {
        const auto hz = c.bin * c.rate / SpectrumAnalyser::fftSize;
        SCOPED_TRACE (testing::Message() << hz << " Hz at " << c.rate << ", amplitude " << c.amplitude);

        SpectrumAnalyser analyser;
        SpectrumTrace trace;
        // 40 × 2048 samples give many half-overlapping steps. Since a rising level closes 70 % of
        // its distance per step, the level ends within a tiny residue of its steady value.
        feed (analyser, trace, dsp_test::sine (hz, c.rate, 40 * 2048, c.amplitude), c.rate);

        const auto b = bandHolding (hz);
        const auto centreHz = 20.0 * std::pow (1000.0, (b + 0.5) / numBands);
        // Adds the +6 dB full-scale reading to the tilt taken at the band centre, not at the tone.
        // For example, amplitude 0.1 reads 20·log10(0.2) ≈ −14 dB before the tilt.
        const auto expectedDb = dsp_test::toDb (2.0 * c.amplitude) + 4.5 * std::log2 (centreHz / 1000.0);
        EXPECT_NEAR (trace.levelsDb[(size_t) b], expectedDb, 0.1);

        // Nothing shows two octaves away from the tone.
        for (int other = 0; other < numBands; ++other)
        {
            // Integer division sets how many bands away from the tone count as far.
            if (std::abs (other - b) > 2 * numBands / 15)
            {
                EXPECT_LT (trace.levelsDb[(size_t) other], expectedDb - 40.0) << other;
            }
        }
    }
}

TEST (SpectrumAnalysis, TheTiltRaisesHighBandsAndLowersLowOnes)
{
    const double rate = 48000.0;
    float levels[3] {};
    const int binsNear[3] { 21, 85, 341 }; // about 250 Hz, 1 kHz and 4 kHz

    for (int i = 0; i < 3; ++i)
    {
        SpectrumAnalyser analyser;
        SpectrumTrace trace;
        const auto hz = binsNear[i] * rate / SpectrumAnalyser::fftSize;
        feed (analyser, trace, dsp_test::sine (hz, rate, 40 * 2048, 1.0f), rate);
        levels[i] = trace.levelsDb[(size_t) bandHolding (hz)];
    }

    // Near 1 kHz the tilt is close to zero, so a full-scale tone shows about +6 dB. Tones two
    // octaves apart differ by 2 × 4.5 = 9 dB.
    EXPECT_NEAR (levels[1], 6.0, 1.0);
    EXPECT_NEAR (levels[2] - levels[1], 9.0, 1.0);
    EXPECT_NEAR (levels[1] - levels[0], 9.0, 1.0);
}

// A step needs 4096 pending samples and consumes 2048, keeping the other half as overlap. For
// 10000 samples: 10000 → 7952 → 5904 → 3856 gives 3 steps with 3856 left.
TEST (SpectrumAnalysis, StepsRunForEveryWholeWindowAndOverlapByHalf)
{
    struct Case
    {
        int arriving;
        int steps;
        size_t leftPending;
    };

    const Case cases[] { { 0, 0, 0 }, { 4095, 0, 4095 }, { 4096, 1, 2048 }, { 10000, 3, 3856 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arriving);
        SpectrumAnalyser analyser;
        SpectrumTrace trace;
        trace.pending.assign ((size_t) c.arriving, 0.25f);

        float change = 0.0f;
        EXPECT_EQ (analyser.analysePending (trace, 48000.0, change), c.steps);
        EXPECT_EQ (trace.pending.size(), c.leftPending);

        // With no step, every level keeps the floor value it started from.
        if (c.steps == 0)
        {
            for (auto level : trace.levelsDb)
                EXPECT_EQ (level, SpectrumTrace::floorDb);
        }
    }

    // One more sample after 4095 runs exactly one step.
    SpectrumAnalyser analyser;
    SpectrumTrace trace;
    trace.pending.assign (4095, 0.0f);
    float change = 0.0f;
    // This first call runs no step and leaves all 4095 samples pending.
    analyser.analysePending (trace, 48000.0, change);
    trace.pending.push_back (0.0f);
    EXPECT_EQ (analyser.analysePending (trace, 48000.0, change), 1);
    EXPECT_EQ (trace.pending.size(), 2048u);
}

// analyseFifo pops everything the ring holds into pending and analyses it in the same call.
TEST (SpectrumAnalysis, TheRingIsDrainedInPiecesAndAnalysedInOneGo)
{
    SampleFifo fifo;
    fifo.setCapacity (SampleFifo::maxCapacity);
    const auto signal = dsp_test::noise (10000, 0.5f, 3);
    fifo.push (signal.data(), (int) signal.size());

    SpectrumAnalyser analyser;
    SpectrumTrace trace;
    const auto change = analyser.analyseFifo (fifo, trace, 48000.0);

    EXPECT_EQ (fifo.getNumReady(), 0);
    EXPECT_EQ (trace.pending.size(), 3856u);
    // The kept tail matches the signal's last 3856 samples, so the pieces were appended in order
    // and none was lost.
    EXPECT_TRUE (std::equal (trace.pending.begin(), trace.pending.end(), signal.end() - 3856));
    EXPECT_GT (change, 1.0f);

    // With nothing new, no step runs and the levels stay.
    const auto before = trace.levelsDb;
    // With no step run, the returned change is exactly zero.
    EXPECT_EQ (analyser.analyseFifo (fifo, trace, 48000.0), 0.0f);
    EXPECT_EQ (trace.levelsDb, before);

    // A ring without storage (engine not prepared yet) pops nothing.
    SampleFifo unprepared;
    // This ring was never given a capacity.
    EXPECT_EQ (analyser.analyseFifo (unprepared, trace, 48000.0), 0.0f);
    EXPECT_EQ (trace.levelsDb, before);
}

TEST (SpectrumAnalysis, LevelsRiseAtSeventyAndFallAtFifteenPercentPerStep)
{
    const double rate = 48000.0;
    const auto hz = 85 * rate / SpectrumAnalyser::fftSize;
    const auto b = (size_t) bandHolding (hz);

    SpectrumAnalyser analyser;
    SpectrumTrace trace;
    feed (analyser, trace, dsp_test::sine (hz, rate, 40 * 2048, 1.0f), rate);
    const auto loud = trace.levelsDb[b];
    trace.pending.clear();

    // Silence: each step closes 15 % of the distance to the floor.
    auto expected = (double) loud;
    // Pending was cleared, so these 2048 zeros make no whole window and run no step. Each later
    // block of 2048 completes exactly one window.
    feed (analyser, trace, std::vector<float> (2048, 0.0f), rate);

    for (int step = 0; step < 5; ++step)
    {
        feed (analyser, trace, std::vector<float> (2048, 0.0f), rate);
        // For example, from +6 dB the first silent step gives 6 + (−66 × 0.15) = −3.9 dB.
        expected += (-60.0 - expected) * 0.15;
        EXPECT_NEAR (trace.levelsDb[b], expected, 1.0e-3) << step;
    }

    // The tone again: its first whole window closes 70 % of the distance back.
    trace.pending.clear();
    // Clearing first drops the 2048 leftover zeros, so these 4096 samples form one window of pure
    // tone and run exactly one step.
    feed (analyser, trace, dsp_test::sine (hz, rate, 4096, 1.0f), rate);
    EXPECT_NEAR (trace.levelsDb[b], expected + (loud - expected) * 0.7, 1.0e-3);
}

TEST (SpectrumAnalysis, NonFiniteMagnitudesReadAsTheFloorAndDoNotStick)
{
    const double rate = 48000.0;
    const auto hz = 85 * rate / SpectrumAnalyser::fftSize;
    const auto b = (size_t) bandHolding (hz);

    SpectrumAnalyser analyser;
    SpectrumTrace trace;
    auto signal = dsp_test::sine (hz, rate, 4096, 1.0f);
    // An infinity and a NaN sit inside the single 4096-sample window.
    signal[1000] = std::numeric_limits<float>::infinity();
    signal[3000] = std::numeric_limits<float>::quiet_NaN();
    feed (analyser, trace, signal, rate);

    for (auto level : trace.levelsDb)
        EXPECT_TRUE (std::isfinite (level));

    trace.pending.clear();
    // A clean tone after the bad window brings the band back to about +6 dB, so no non-finite
    // value stayed in the smoothing state.
    feed (analyser, trace, dsp_test::sine (hz, rate, 40 * 2048, 1.0f), rate);
    EXPECT_NEAR (trace.levelsDb[b], 6.0, 1.0);
}

TEST (SpectrumAnalysis, BandsAboveHalfTheSampleRateStayAtTheFloor)
{
    for (const double rate : { 22050.0, 32000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        SpectrumAnalyser analyser;
        SpectrumTrace trace;
        feed (analyser, trace, dsp_test::noise (20 * 2048, 1.0f, 7), rate);

        for (int b = 0; b < numBands; ++b)
        {
            // A band counts as above Nyquist when its low edge is at or above half the rate.
            const auto above = SpectrumAnalyser::getBandLowHz (b) >= rate / 2.0;
            EXPECT_EQ (SpectrumAnalyser::getBandBins (b, rate).aboveNyquist, above) << b;

            if (above)
            {
                EXPECT_EQ (trace.levelsDb[(size_t) b], SpectrumTrace::floorDb) << b;
            }
            else
            {
                // Full-scale noise lifts every band below Nyquist at least 3 dB above the floor,
                // including the band that straddles it.
                EXPECT_GT (trace.levelsDb[(size_t) b], SpectrumTrace::floorDb + 3.0f) << b;
            }
        }
    }
}
