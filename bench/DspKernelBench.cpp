#include <benchmark/benchmark.h>

#include "dsp/BandCompressor.h"
#include "dsp/BlockDelay.h"
#include "dsp/CrossoverNetwork.h"
#include "dsp/DriveShaper.h"
#include "dsp/PairOversampler.h"

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int chunkSize = 512;

void fillNoise (juce::AudioBuffer<float>& buffer, unsigned seed)
{
    std::minstd_rand random (seed);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, noise (random));
}

// Samples per second of CPU, counted per channel: a stereo chunk of 512 is 1024 samples.
void reportSamples (benchmark::State& state, int channels = 2)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * chunkSize * channels);
}

void crossoverSplit (benchmark::State& state)
{
    CrossoverNetwork network;
    network.prepare ({ sampleRate, (juce::uint32) chunkSize, 2 });
    network.setFrequencies (crossoverDefaultsHz.data());

    juce::AudioBuffer<float> input (2, chunkSize);
    fillNoise (input, 1);
    std::array<juce::AudioBuffer<float>, numBands> bands;
    for (auto& b : bands)
        b.setSize (2, chunkSize);

    for (auto _ : state)
    {
        network.split (input, bands.data(), chunkSize);
        benchmark::DoNotOptimize (bands[0].getReadPointer (0));
    }

    reportSamples (state);
}

// The six bands' compressors over a stereo chunk, as the engine runs them: one band per lane side by side, then the
// rest. The argument selects the detector (0 RMS with a 120 Hz detector high-pass, 1 peak) so that both the plain and
// the heavier path are measured; the threshold keeps the gain computer's curve working on every sample.
void bandCompressors (benchmark::State& state)
{
    BandSettings settings;
    settings.thresh = -30.0f;
    settings.knee = 6.0f;
    if (state.range (0) == 0)
        settings.detHpfHz = 120.0f;

    std::array<BandState, numBands> bands;
    std::array<BandState*, numBands> pointers {};
    for (size_t b = 0; b < bands.size(); ++b)
    {
        bands[b].prepare (sampleRate);
        bands[b].setup (settings, (float) state.range (0), 0.0f, DspVersion::current, 240);
        pointers[b] = &bands[b];
    }

    juce::AudioBuffer<float> source (2 * numBands, chunkSize), work (2 * numBands, chunkSize);
    fillNoise (source, 2);
    std::array<float*, numBands> left {}, right {};
    float changes[BandState::maxSideBySide];

    for (auto _ : state)
    {
        work.makeCopyOf (source, true);
        for (int b = 0; b < numBands; ++b)
        {
            left[(size_t) b] = work.getWritePointer (2 * b);
            right[(size_t) b] = work.getWritePointer (2 * b + 1);
        }

        for (int first = 0; first < numBands; first += BandState::maxSideBySide)
            BandState::processSideBySide (pointers.data() + first, left.data() + first, right.data() + first,
                                          std::min (BandState::maxSideBySide, numBands - first), chunkSize, 2, changes);
        benchmark::DoNotOptimize (changes[0]);
    }

    reportSamples (state, 2 * numBands);
}

// The audible drive's curve over one stereo band at 4x: 4096 samples.
void driveShaper (benchmark::State& state)
{
    juce::AudioBuffer<float> source (1, 8 * chunkSize), work (1, 8 * chunkSize);
    fillNoise (source, 3);
    const auto k = 3.5f;

    for (auto _ : state)
    {
        work.makeCopyOf (source, true);
        applyDriveShaper (work.getWritePointer (0), work.getNumSamples(), k, lanes::tanh (k), 1.0f);
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * work.getNumSamples());
}

// The curve while the drive moves, over the 4x frames of a band pair (4096 frames of four signals): a curve per frame.
void driveShaperGlide (benchmark::State& state)
{
    constexpr int frames = 8 * chunkSize;
    juce::AudioBuffer<float> source (1, numLanes * frames), work (1, numLanes * frames), curves (3, frames);
    fillNoise (source, 3);
    std::vector<float> drives (frames);
    for (int j = 0; j < frames; ++j)
        drives[(size_t) j] = 0.5f + 0.05f * (float) j / (float) frames;

    auto* const* curve = curves.getArrayOfWritePointers();
    driveCurvesAt (drives.data(), frames, DspVersion::current, { curve[0], curve[1], curve[2] });

    for (auto _ : state)
    {
        work.makeCopyOf (source, true);
        applyDriveShaperGlide (work.getWritePointer (0), frames, numLanes, { curve[0], curve[1], curve[2] });
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }

    state.SetItemsProcessed ((int64_t) state.iterations() * work.getNumSamples());
}

// 4x up and down of two stereo bands (the argument is the factor's exponent), as the drive stage runs one band pair.
void pairOversampler (benchmark::State& state)
{
    PairOversampler oversampler;
    const auto exponent = (int) state.range (0);
    oversampler.prepare (exponent, chunkSize);
    std::vector<Lanes> frames (chunkSize);
    std::minstd_rand random (4);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (auto& f : frames)
        f = lanes::make (noise (random), noise (random), noise (random), noise (random));

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (oversampler.processUp (frames.data(), chunkSize));
        oversampler.processDown (frames.data(), chunkSize);
    }

    reportSamples (state, numLanes);
}

// The dry path's lookahead delay of a stereo chunk, 5 ms at 48 kHz.
void dryDelay (benchmark::State& state)
{
    BlockDelay delay;
    delay.prepare (600, chunkSize);
    delay.setDelay (240);
    juce::AudioBuffer<float> input (2, chunkSize), output (2, chunkSize);
    fillNoise (input, 5);

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            delay.process (c, input.getReadPointer (c), output.getWritePointer (c), chunkSize);
        benchmark::DoNotOptimize (output.getReadPointer (0));
    }

    reportSamples (state);
}
} // namespace

BENCHMARK (crossoverSplit);
BENCHMARK (bandCompressors)->Arg (0)->Arg (1);
BENCHMARK (driveShaper);
BENCHMARK (driveShaperGlide);
BENCHMARK (pairOversampler)->Arg (1)->Arg (2);
BENCHMARK (dryDelay);
