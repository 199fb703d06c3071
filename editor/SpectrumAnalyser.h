#pragma once

// Turns the mono samples the engine hands the display into 192 smoothed, tilted band levels over 20 Hz to 20 kHz.

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

class SampleFifo;

/** One live spectrum: samples waiting for analysis and the smoothed level of each band in dB. */
struct SpectrumTrace
{
    static constexpr int numBands = 192;
    static constexpr float floorDb = -60.0f;

    SpectrumTrace();

    std::vector<float> pending;
    std::array<float, numBands> levelsDb;
};

/** Half-overlapping 4096-point Hann FFTs of a trace's samples, read into 192 log-spaced bands with a tilt of
    +4.5 dB per octave around 1 kHz. Message thread only. */
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int hopSize = fftSize / 2;
    static constexpr int popSize = 1024;
    static constexpr int topBin = fftSize / 2 - 1;

    /** Which bins a band reads and the tilt gain applied to it. A band that starts at or above half the sample
        rate has no bins (it shows the floor). */
    struct BandBins
    {
        int lo = 1;
        int hi = 1;
        float tiltGain = 1.0f;
        bool aboveNyquist = false;
    };

    SpectrumAnalyser();

    /** Pops the ring in pieces of at most popSize until it is empty, then runs every whole analysis step; returns
        the largest change of a band level in dB. */
    float analyseFifo (SampleFifo& fifo, SpectrumTrace& trace, double sampleRate);

    /** Runs one analysis step for every whole window of pending samples; returns the number of steps run and
        raises change to the largest change of a band level. */
    int analysePending (SpectrumTrace& trace, double sampleRate, float& change);

    /** The band's bins and tilt at a sample rate (not above 0: 48000 Hz). */
    static BandBins getBandBins (int band, double sampleRate);

    /** Lower and upper edge of a band in Hz. */
    static float getBandLowHz (int band);
    static float getBandHighHz (int band);

private:
    void updateBins (double sampleRate);

    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true };
    std::vector<float> fftData;
    std::array<BandBins, SpectrumTrace::numBands> bins;
    double binsSampleRate = 0.0;
};
