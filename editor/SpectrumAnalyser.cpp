/*
 * Drains the sample ring into a trace's pending buffer, then runs one windowed FFT per whole
 * window and drops half a window after each, so successive windows overlap by half. Each band
 * takes the peak magnitude of its bins, scales and tilts it, and turns it into dB above a floor.
 * The stored level moves toward that value fast when rising and slowly when falling. The
 * band-to-bin table is rebuilt only when the effective sample rate changes.
 */
#include "editor/SpectrumAnalyser.h"

#include "dsp/BandLayout.h"
#include "dsp/SampleFifo.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each step closes 70 % of the gap upward or 15 % downward: from -60 toward -20 gives -32, and
// from -20 toward -60 gives -26.
constexpr float riseRate = 0.7f;
constexpr float fallRate = 0.15f;
constexpr float tiltDbPerOctave = 4.5f;

// Room for what a full ring delivers on top of an unfinished window, so that steady analysis never allocates.
constexpr size_t pendingReserve = 16384 + SpectrumAnalyser::fftSize;

// A rate at or below zero falls back to 48000 Hz.
double effectiveRate (double sampleRate) { return sampleRate > 0.0 ? sampleRate : 48000.0; }
} // namespace

SpectrumTrace::SpectrumTrace()
{
    pending.reserve (pendingReserve);
    levelsDb.fill (floorDb);
}

SpectrumAnalyser::SpectrumAnalyser()
    : fftData ((size_t) fftSize * 2, 0.0f)
{
}

float SpectrumAnalyser::getBandLowHz (int band)
{
    // Log-spaced edges: band b starts at the fraction b / numBands of the octave span, so band
    // numBands would start at the top edge.
    return audibleLowHz * std::pow (audibleHighHz / audibleLowHz, (float) band / (float) SpectrumTrace::numBands);
}

float SpectrumAnalyser::getBandHighHz (int band) { return getBandLowHz (band + 1); }

SpectrumAnalyser::BandBins SpectrumAnalyser::getBandBins (int band, double sampleRate)
{
    const auto binWidth = (float) effectiveRate (sampleRate) / (float) fftSize;
    const auto lowHz = getBandLowHz (band);
    const auto highHz = getBandHighHz (band);

    BandBins result;
    const auto rawLo = (int) (lowHz / binWidth);

    // The top bin sits just below half the sample rate; a band wholly above it has nothing to read, and reading the
    // top bin instead would show content that is not there.
    result.aboveNyquist = rawLo > topBin;
    // Bin 0, the DC bin, is never read. hi is at least lo, so every band reads at least one bin;
    // at 48000 Hz, with bins 11.7 Hz wide, a band starting at 1 kHz begins at bin 85.
    result.lo = std::clamp (rawLo, 1, topBin);
    result.hi = std::clamp ((int) (highHz / binWidth), result.lo, topBin);

    const auto centreHz = std::sqrt (lowHz * highHz);
    const auto tiltDb = tiltDbPerOctave * std::log2 (centreHz / 1000.0f);
    // A band centred at 2 kHz is one octave up, so +4.5 dB, a gain of about 1.68; a tilt at or
    // below -100 dB gives a gain of zero.
    result.tiltGain = tiltDb > -100.0f ? std::pow (10.0f, tiltDb * 0.05f) : 0.0f;
    return result;
}

void SpectrumAnalyser::updateBins (double sampleRate)
{
    // binsSampleRate starts at 0 and analysePending passes only the effective rate, which is above
    // 0, so the first call always fills the table.
    if (sampleRate == binsSampleRate)
        return;

    binsSampleRate = sampleRate;

    for (int b = 0; b < SpectrumTrace::numBands; ++b)
        bins[(size_t) b] = getBandBins (b, sampleRate);
}

float SpectrumAnalyser::analyseFifo (SampleFifo& fifo, SpectrumTrace& trace, double sampleRate)
{
    std::array<float, popSize> buffer;

    for (;;)
    {
        const auto popped = fifo.pop (buffer.data(), popSize);

        if (popped <= 0)
            break;

        // The reserve made in the trace's constructor lets this append normally run without
        // allocating.
        trace.pending.insert (trace.pending.end(), buffer.begin(), buffer.begin() + popped);
    }

    float change = 0.0f;
    analysePending (trace, sampleRate, change);
    return change;
}

int SpectrumAnalyser::analysePending (SpectrumTrace& trace, double sampleRate, float& change)
{
    updateBins (effectiveRate (sampleRate));

    int steps = 0;

    while (trace.pending.size() >= (size_t) fftSize)
    {
        // The whole 2 x fftSize buffer is zeroed, since the frequency-only transform uses the
        // upper half as working space.
        std::fill (fftData.begin(), fftData.end(), 0.0f);
        std::copy_n (trace.pending.begin(), fftSize, fftData.begin());
        window.multiplyWithWindowingTable (fftData.data(), (size_t) fftSize);
        fft.performFrequencyOnlyForwardTransform (fftData.data());

        for (int b = 0; b < SpectrumTrace::numBands; ++b)
        {
            const auto& band = bins[(size_t) b];
            auto level = SpectrumTrace::floorDb;

            if (! band.aboveNyquist)
            {
                float peak = 0.0f;

                // The peak, not the average, so a narrow tone in a wide band still shows at full
                // height.
                for (int k = band.lo; k <= band.hi; ++k)
                    peak = std::max (peak, fftData[(size_t) k]);

                const auto v = peak / 1024.0f * band.tiltGain;

                // One infinite or undefined magnitude must not stick in the smoothed level for good.
                if (v > 0.0f && std::isfinite (v))
                    level = std::max (20.0f * std::log10 (v), SpectrumTrace::floorDb);
            }

            auto& stored = trace.levelsDb[(size_t) b];
            const auto old = stored;
            stored = old + (level - old) * (level > old ? riseRate : fallRate);
            change = std::max (change, std::abs (stored - old));
        }

        // The next window starts halfway into this one; leftover samples wait for the next call.
        trace.pending.erase (trace.pending.begin(), trace.pending.begin() + hopSize);
        ++steps;
    }

    return steps;
}
