#include <benchmark/benchmark.h>

#include "dsp/BandCompressor.h"
#include "dsp/CrossoverNetwork.h"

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
void reportSamples (benchmark::State& state)
{
    state.SetItemsProcessed ((int64_t) state.iterations() * chunkSize * 2);
}

void crossoverSplit (benchmark::State& state)
{
    CrossoverNetwork network;
    network.prepare ({sampleRate, (juce::uint32) chunkSize, 2});
    const float hz[5]{120.0f, 350.0f, 1000.0f, 3500.0f, 10000.0f};
    network.setFrequencies (hz);

    juce::AudioBuffer<float> input (2, chunkSize);
    fillNoise (input, 1);
    std::array<juce::AudioBuffer<float>, 6> bands;
    for (auto& b : bands)
        b.setSize (2, chunkSize);

    for (auto _ : state)
    {
        network.split (input, bands.data(), chunkSize);
        benchmark::DoNotOptimize (bands[0].getReadPointer (0));
    }

    reportSamples (state);
}

// One band's compressor over a stereo chunk; the argument selects the detector (0 RMS with a 120 Hz detector
// high-pass, 1 peak) so that both the plain and the heavier path are measured.
void bandCompressor (benchmark::State& state)
{
    BandSettings settings;
    settings.thresh = -30.0f;
    settings.knee = 6.0f;
    if (state.range (0) == 0)
        settings.detHpfHz = 120.0f;

    BandState band;
    band.prepare (sampleRate);
    band.setup (settings, (float) state.range (0), 0.0f, 2, 240);

    juce::AudioBuffer<float> source (2, chunkSize), work (2, chunkSize);
    fillNoise (source, 2);

    for (auto _ : state)
    {
        work.makeCopyOf (source, true);
        benchmark::DoNotOptimize (band.process (work.getWritePointer (0), work.getWritePointer (1), chunkSize, 2));
    }

    reportSamples (state);
}
} // namespace

BENCHMARK (crossoverSplit);
BENCHMARK (bandCompressor)->Arg (0)->Arg (1);
