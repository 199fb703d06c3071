#include <benchmark/benchmark.h>

#include "editor/SpectrumCrossoverDisplay.h"
#include "plugin/PluginProcessor.h"

#include <random>

namespace
{
std::vector<float> noise (int length)
{
    std::minstd_rand random (5);
    std::uniform_real_distribution<float> u (-0.5f, 0.5f);
    std::vector<float> x ((size_t) length);

    for (auto& v : x)
        v = u (random);

    return x;
}

// One 4096-point analysis step of one trace: window, FFT and 192 bands.
void spectrumAnalysisStep (benchmark::State& state)
{
    SpectrumAnalyser analyser;
    SpectrumTrace trace;
    const auto samples = noise (SpectrumAnalyser::fftSize);

    for (auto _ : state)
    {
        trace.pending.assign (samples.begin(), samples.end());
        float change = 0.0f;
        benchmark::DoNotOptimize (analyser.analysePending (trace, 48000.0, change));
    }
}

// The display's frame step with 1/60 s of audio at 48 kHz waiting in both rings.
void spectrumFrameStep (benchmark::State& state)
{
    QuillfenAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    SpectrumCrossoverDisplay display (processor);
    display.setPlotInsets (52, 52, 166);
    display.setSize (1120, 572);
    const auto samples = noise (800);

    for (auto _ : state)
    {
        processor.engine.preFifo.push (samples.data(), (int) samples.size());
        processor.engine.postFifo.push (samples.data(), (int) samples.size());
        display.updateFrame (16.7f);
    }

    processor.releaseResources();
}

void paintDisplay (benchmark::State& state, bool renderBackdropEachTime)
{
    const auto scale = (float) state.range (0) / 100.0f;
    QuillfenAudioProcessor processor;
    SpectrumCrossoverDisplay display (processor);
    display.setPlotInsets (52, 52, 166);
    display.setSize (1120, 572);

    juce::Image image (juce::Image::ARGB, juce::roundToInt (1120 * scale), juce::roundToInt (572 * scale), true);

    for (auto _ : state)
    {
        if (renderBackdropEachTime)
            display.setPlotInsets (52, 52, 166);

        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        display.paint (g);
    }
}

// A normal paint: the cached backdrop and the live layers.
void spectrumPaint (benchmark::State& state) { paintDisplay (state, false); }

// A paint that renders the backdrop again first (resize, accent change, end of a crossover move).
void spectrumPaintWithBackdrop (benchmark::State& state) { paintDisplay (state, true); }
} // namespace

BENCHMARK (spectrumAnalysisStep);
BENCHMARK (spectrumFrameStep);
BENCHMARK (spectrumPaint)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
BENCHMARK (spectrumPaintWithBackdrop)->Arg (100)->Arg (200)->Unit (benchmark::kMillisecond);
