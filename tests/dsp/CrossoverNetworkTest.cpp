/*
 * Tests the six-band crossover network: how it clamps and spaces the five requested frequencies,
 * bit-exact agreement with a plain cascade of the framework's Linkwitz-Riley filters, a flat
 * summed magnitude, each band's passband and rejection, mono handling and finite output. Split
 * prepares a stereo network with a fixed chunk size. Its run method then feeds a mono signal to
 * both channels chunk by chunk and concatenates channel 0 of every band. FrameworkSplit is the
 * reference cascade: low bands are peeled off one crossover at a time, then each band except the
 * top ones passes through all-passes at every higher crossover.
 */
#include <gtest/gtest.h>

#include "dsp/CrossoverNetwork.h"
#include "support/AudioTestSignals.h"

#include <random>

namespace
{
using Bands = std::array<juce::AudioBuffer<float>, numBands>;

struct Split
{
    CrossoverNetwork network;
    Bands bands;
    double sampleRate;
    int chunk;

    // prepare comes first, with the chunk size as the block size; run never passes more samples
    // than that.
    Split (double rate, std::array<float, 5> frequenciesHz, int chunkSize = 512)
        : sampleRate (rate)
        , chunk (chunkSize)
    {
        network.prepare ({ rate, (juce::uint32) chunkSize, 2 });
        network.setFrequencies (frequenciesHz.data());
        network.reset();
        for (auto& b : bands)
            b.setSize (2, chunkSize);
    }

    // Runs a mono signal (on both channels) through in chunks; returns each band's channel 0.
    std::array<std::vector<float>, 6> run (const std::vector<float>& x)
    {
        std::array<std::vector<float>, 6> out;
        juce::AudioBuffer<float> in (2, chunk);

        for (size_t start = 0; start < x.size(); start += (size_t) chunk)
        {
            const auto n = (int) std::min ((size_t) chunk, x.size() - start);
            for (int c = 0; c < 2; ++c)
                in.copyFrom (c, 0, x.data() + start, n);
            // Writes n samples into each of the six band buffers from the same input chunk.
            network.split (in, bands.data(), n);
            for (size_t b = 0; b < 6; ++b)
                out[b].insert (out[b].end(), bands[b].getReadPointer (0), bands[b].getReadPointer (0) + n);
        }
        return out;
    }
};

// A unit impulse at index 0, so each band's output is its impulse response and magnitudeDb reads
// that band's spectrum.
std::vector<float> impulse (int length)
{
    std::vector<float> x ((size_t) length, 0.0f);
    x[0] = 1.0f;
    return x;
}

constexpr std::array<float, 5> defaultsHz { 120.0f, 350.0f, 1000.0f, 3500.0f, 10000.0f };

// The split written plainly with the framework's filters, channel by channel and filter by filter.
struct FrameworkSplit
{
    using Filter = juce::dsp::LinkwitzRileyFilter<float>;
    // lowpass[k] and highpass[k] split at crossover k; allpass[j][k] applies crossover k's
    // all-pass to band j, and only entries with j < k are used.
    std::array<Filter, 5> lowpass, highpass;
    std::array<std::array<Filter, 5>, 5> allpass;

    explicit FrameworkSplit (double rate)
    {
        const juce::dsp::ProcessSpec definition { rate, 512, 2 };
        for (int k = 0; k < 5; ++k)
        {
            lowpass[(size_t) k].setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
            highpass[(size_t) k].setType (juce::dsp::LinkwitzRileyFilterType::highpass);
            lowpass[(size_t) k].prepare (definition);
            highpass[(size_t) k].prepare (definition);
            for (int j = 0; j < k; ++j)
            {
                allpass[(size_t) j][(size_t) k].setType (juce::dsp::LinkwitzRileyFilterType::allpass);
                allpass[(size_t) j][(size_t) k].prepare (definition);
            }
        }
    }

    void setFrequencies (const std::array<float, 5>& hz)
    {
        for (int k = 0; k < 5; ++k)
        {
            lowpass[(size_t) k].setCutoffFrequency (hz[(size_t) k]);
            highpass[(size_t) k].setCutoffFrequency (hz[(size_t) k]);
            for (int j = 0; j < k; ++j)
                allpass[(size_t) j][(size_t) k].setCutoffFrequency (hz[(size_t) k]);
        }
    }

    // Runs channel by channel. bands[5] starts as the input and serves as the running remainder:
    // at stage j the low-pass output becomes band j and the high-pass output replaces the
    // remainder. After stage 4 what is left is the top band.
    void split (const juce::AudioBuffer<float>& input, Bands& bands, int n)
    {
        for (int c = 0; c < input.getNumChannels(); ++c)
        {
            auto* remainder = bands[5].getWritePointer (c);
            std::copy (input.getReadPointer (c), input.getReadPointer (c) + n, remainder);
            for (size_t j = 0; j < 5; ++j)
            {
                auto* band = bands[j].getWritePointer (c);
                for (int i = 0; i < n; ++i)
                {
                    const auto x = remainder[i];
                    band[i] = lowpass[j].processSample (c, x);
                    remainder[i] = highpass[j].processSample (c, x);
                }
                // Each filter snaps its state to zero after every block, so the network must do
                // the same at the same points to match bit for bit.
                lowpass[j].snapToZero();
                highpass[j].snapToZero();
            }
            // Band j then passes through the all-pass of every higher crossover k, which lines its
            // phase up with the bands split later. Band 4 has no higher crossover, and band 5 has
            // passed every high-pass, so neither needs this.
            for (size_t j = 0; j < 4; ++j)
            {
                for (size_t k = j + 1; k < 5; ++k)
                {
                    auto* band = bands[j].getWritePointer (c);
                    for (int i = 0; i < n; ++i)
                        band[i] = allpass[j][k].processSample (c, band[i]);
                    allpass[j][k].snapToZero();
                }
            }
        }
    }
};
} // namespace

TEST (CrossoverNetwork, ClampsAndSpacesTheFrequencies)
{
    struct Case
    {
        double rate;
        std::array<float, 5> requested, expected;
    };
    // Requests are raised to at least 20 Hz and to 20 Hz above the previous one, so equal requests
    // fan out upward. A NaN becomes its lowest allowed value: 20 first, 120 after 100. The top is
    // capped at 20000 Hz and at 0.98 of half the rate. At 22050 that cap is 10804.5, at 8000 it is
    // 3920, and lower crossovers are pushed down to stay 20 Hz below. The cap bites only below
    // about 40980 Hz, since 0.49 x rate must drop under 20080.
    const Case cases[] {
        { 48000, { 1000, 1000, 1000, 1000, 1000 }, { 1000, 1020, 1040, 1060, 1080 } },
        { 48000, { 10, 15, 15, 15, 15 }, { 20, 40, 60, 80, 100 } },
        { 48000, { 20000, 20000, 20000, 20000, 20000 }, { 20000, 20020, 20040, 20060, 20080 } },
        { 44100, { 20000, 20000, 20000, 20000, 20000 }, { 20000, 20020, 20040, 20060, 20080 } },
        { 48000, { 500, 300, 2000, 5000, 12000 }, { 500, 520, 2000, 5000, 12000 } },
        { 48000, { 120, 350, 1000, 3500, 30000 }, { 120, 350, 1000, 3500, 20000 } },
        { 48000, { 0, 0, 0, 0, 0 }, { 20, 40, 60, 80, 100 } },
        { 48000, { NAN, 100, NAN, 5000, 6000 }, { 20, 100, 120, 5000, 6000 } },
        // Below about 41 kHz the cutoffs stay below half the sample rate, still 20 Hz apart and in order.
        { 22050, { 20000, 20000, 20000, 20000, 20000 }, { 10724.5f, 10744.5f, 10764.5f, 10784.5f, 10804.5f } },
        { 22050, { 120, 350, 1000, 3500, 20000 }, { 120, 350, 1000, 3500, 10804.5f } },
        { 8000, { 120, 350, 1000, 3900, 10000 }, { 120, 350, 1000, 3900, 3920 } },
        { 8000, { 120, 350, 3900, 3950, 10000 }, { 120, 350, 3880, 3900, 3920 } },
    };

    for (const auto& c : cases)
    {
        const auto f = CrossoverNetwork::clampFrequencies (c.requested.data(), c.rate);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_NEAR (f[i], c.expected[i], 0.01f)
                << "rate " << c.rate << ", crossover " << i << " requested " << c.requested[i];
    }
}

TEST (CrossoverNetwork, MatchesTheFrameworkFiltersToTheBit)
{
    // Gliding frequencies, odd chunk sizes and a signal that decays into the range where states snap to zero, in
    // stereo and in mono, which the split runs on a path of its own.
    struct Case
    {
        double rate;
        int channels;
    };

    for (const auto [rate, channels] : { Case { 22050.0, 2 }, Case { 48000.0, 2 }, Case { 192000.0, 2 },
                                         Case { 22050.0, 1 }, Case { 48000.0, 1 }, Case { 192000.0, 1 } })
    {
        CrossoverNetwork network;
        network.prepare ({ rate, 512, 2 });
        FrameworkSplit reference (rate);
        Bands ours, theirs;
        for (size_t b = 0; b < 6; ++b)
        {
            ours[b].setSize (2, 512);
            theirs[b].setSize (2, 512);
        }

        std::minstd_rand random (11);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        juce::AudioBuffer<float> input (channels, 512);
        const int chunkSizes[] { 1, 7, 512, 300, 64, 1, 511 };
        float maxDifference = 0.0f;
        float scale = 1.0f;

        // Frequencies glide from 0.5 to 2.08 times the defaults over 80 rounds, so the top
        // crossover gets clamped in later rounds. The chunk sizes include 1 and 511.
        for (int round = 0; round < 80; ++round)
        {
            const auto n = chunkSizes[round % 7];
            std::array<float, 5> requested;
            for (size_t k = 0; k < 5; ++k)
                requested[k] = defaultsHz[k] * (0.5f + 0.02f * (float) round);

            network.setFrequencies (requested.data());
            // The reference receives the network's clamped frequencies, so both use identical
            // cutoffs.
            reference.setFrequencies (network.getFrequencies());

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < n; ++i)
                    input.setSample (c, i, round < 60 ? noise (random) * scale : 0.0f);
            scale *= 0.7f;

            network.split (input, ours.data(), n);
            reference.split (input, theirs, n);

            for (size_t b = 0; b < 6; ++b)
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < n; ++i)
                        maxDifference =
                            std::max (maxDifference, std::abs (ours[b].getSample (c, i) - theirs[b].getSample (c, i)));
        }

        // Exact zero: any change in filter order, coefficient maths or snap timing would show
        // here.
        EXPECT_EQ (maxDifference, 0.0f) << "at " << rate << " Hz, " << channels << " channels";
    }
}

TEST (CrossoverNetwork, BandsSumToAFlatMagnitude)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        Split s (rate, defaultsHz);
        // Half a second of impulse at each rate is long enough for the summed response to be read
        // reliably.
        const auto bands = s.run (impulse ((int) (rate * 0.5)));

        std::vector<float> sum (bands[0].size(), 0.0f);
        for (const auto& b : bands)
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += b[i];

        double worstDb = 0.0;
        // The summed bands must stay within 0.05 dB of flat at 120 log-spaced points from 20 Hz to
        // 20 kHz.
        for (const auto f : dsp_test::logFrequencies (20.0, 20000.0, 120))
            worstDb = std::max (worstDb, std::abs (dsp_test::magnitudeDb (sum, f, rate)));

        EXPECT_LT (worstDb, 0.05) << "at " << rate << " Hz";
    }
}

TEST (CrossoverNetwork, EachBandPassesItsOwnRegionAndRejectsTheOthers)
{
    constexpr double rate = 48000.0;
    Split s (rate, defaultsHz);
    const auto bands = s.run (impulse (24000));

    struct Case
    {
        int band;
        double hz;
        double minDb, maxDb;
    };
    // The passband points of middle bands are the geometric means of their two crossovers: 205 ≈
    // √(120·350), 592 ≈ √(350·1000), 1871 ≈ √(1000·3500) and 5916 ≈ √(3500·10000), where -3 to 0
    // dB is allowed.
    const Case cases[] {
        { 0, 25, -0.1, 0.1 },    { 0, 10000, -200, -60 }, { 1, 205, -3, 0 },       { 1, 25, -200, -30 },
        { 1, 10000, -200, -60 }, { 2, 592, -3, 0 },       { 2, 40, -200, -50 },    { 2, 15000, -200, -50 },
        { 3, 1871, -3, 0 },      { 3, 100, -200, -50 },   { 3, 18000, -200, -30 }, { 4, 5916, -3, 0 },
        { 4, 300, -200, -50 },   { 4, 22000, -200, -20 }, { 5, 20000, -0.2, 0.1 }, { 5, 1000, -200, -40 },
    };

    for (const auto& c : cases)
    {
        const auto db = dsp_test::magnitudeDb (bands[(size_t) c.band], c.hz, rate);
        EXPECT_GE (db, c.minDb) << "band " << c.band << " at " << c.hz << " Hz";
        EXPECT_LE (db, c.maxDb) << "band " << c.band << " at " << c.hz << " Hz";
    }

    // At each middle band's centre that band carries the most.
    for (const auto& c : cases)
    {
        // Only passband cases are kept, including the two outer bands; rejection cases with a
        // floor below -10 dB are skipped.
        if (c.minDb < -10.0)
            continue;
        const auto own = dsp_test::magnitudeDb (bands[(size_t) c.band], c.hz, rate);
        for (int other = 0; other < 6; ++other)
        {
            if (other != c.band)
            {
                EXPECT_LT (dsp_test::magnitudeDb (bands[(size_t) other], c.hz, rate), own)
                    << "band " << other << " at band " << c.band << "'s centre";
            }
        }
    }
}

TEST (CrossoverNetwork, MonoChunkTouchesOnlyChannelZero)
{
    Split s (48000.0, defaultsHz, 64);
    for (auto& b : s.bands)
        b.clear();
    // Channel 1 of every band is preset to 123 so that any write by a mono split would show.
    for (auto& b : s.bands)
        juce::FloatVectorOperations::fill (b.getWritePointer (1), 123.0f, 64);

    juce::AudioBuffer<float> mono (1, 64);
    for (int i = 0; i < 64; ++i)
        mono.setSample (0, i, std::sin (0.3f * (float) i));

    s.network.split (mono, s.bands.data(), 64);

    for (int b = 0; b < 6; ++b)
    {
        EXPECT_EQ (juce::FloatVectorOperations::findMinAndMax (s.bands[(size_t) b].getReadPointer (1), 64),
                   juce::Range<float> (123.0f, 123.0f))
            << "band " << b;
        // Channel 0 must be nonzero in every band, proving the mono path wrote output.
        EXPECT_GT (s.bands[(size_t) b].getMagnitude (0, 0, 64), 0.0f) << "band " << b;
    }
}

TEST (CrossoverNetwork, StaysFiniteWithEveryCrossoverAtTheTop)
{
    for (const auto rate : { 8000.0, 22050.0, 44100.0 })
    {
        // Every crossover is requested at 20000 Hz, which clamping pulls close to half the rate at
        // these sample rates. Closely spaced crossovers near the top must still give bounded
        // output.
        Split s (rate, { 20000, 20000, 20000, 20000, 20000 });

        std::minstd_rand random (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> x ((size_t) rate);
        for (auto& v : x)
            v = noise (random);

        const auto bands = s.run (x);

        float worst = 0.0f;
        bool finite = true;
        for (size_t i = 0; i < x.size(); ++i)
        {
            float sum = 0.0f;
            for (const auto& b : bands)
            {
                finite = finite && std::isfinite (b[i]);
                worst = std::max (worst, std::abs (b[i]));
                sum += b[i];
            }
            worst = std::max (worst, std::abs (sum));
        }

        EXPECT_TRUE (finite) << rate;
        // Each band and their per-sample sum must stay finite and below 8 over one second of
        // unit-range noise.
        EXPECT_LT (worst, 8.0f) << rate;
    }
}
