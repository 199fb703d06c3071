#include <benchmark/benchmark.h>

#include "plugin/PluginProcessor.h"

#include <random>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int signalSeconds = 8;

// Eight seconds of a music-like stereo signal: noise shaped towards the low end, a few steady sines and a beat
// that makes the level move by about 12 dB, so that the compressors keep working.
const juce::AudioBuffer<float>& testSignal()
{
    static const auto signal = []
    {
        const auto length = (int) sampleRate * signalSeconds;
        juce::AudioBuffer<float> s (2, length);
        std::minstd_rand random (17);
        std::normal_distribution<float> noise (0.0f, 1.0f);

        struct Tone
        {
            double hz;
            float gain;
        };
        const Tone tones[] { { 55.0, 0.25f }, { 220.0, 0.12f }, { 1250.0, 0.06f }, { 5200.0, 0.03f } };

        for (int c = 0; c < 2; ++c)
        {
            float low = 0.0f, mid = 0.0f;

            for (int i = 0; i < length; ++i)
            {
                const auto white = noise (random);
                low += 0.02f * (white - low);
                mid += 0.2f * (white - mid);
                auto x = 0.5f * low + 0.08f * mid + 0.01f * white;

                for (const auto& t : tones)
                    x += t.gain * (float) std::sin (juce::MathConstants<double>::twoPi * t.hz * i / sampleRate + c);

                const auto beat =
                    0.625f + 0.375f * (float) std::sin (juce::MathConstants<double>::twoPi * 2.0 * i / sampleRate);
                s.setSample (c, i, 0.5f * beat * x);
            }
        }

        return s;
    }();

    return signal;
}

void setPlain (QuillfenAudioProcessor& p, const juce::String& id, float plainValue)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

void heavySettings (QuillfenAudioProcessor& p)
{
    setPlain (p, ParamIDs::harmIn, 0.5f);
    setPlain (p, ParamIDs::harmInMode, 1.0f); // audible
    setPlain (p, ParamIDs::harmOs, 2.0f);     // 4x
    setPlain (p, ParamIDs::harmOut, 0.5f);
    setPlain (p, ParamIDs::lookaheadMs, 5.0f);

    for (int b = 0; b < numBands; ++b)
    {
        setPlain (p, bandParameterId (b, "detector"), 0.0f); // RMS
        setPlain (p, bandParameterId (b, "detHpfHz"), 120.0f);
    }

    setPlain (p, bandParameterId (1, "mode"), 1.0f); // upward
    setPlain (p, bandParameterId (4, "mode"), 1.0f);
}

// Real-time factor: seconds of audio processed per second of CPU.
void runProcessor (benchmark::State& state, bool heavy, float mix = 1.0f, bool movingDrive = false)
{
    QuillfenAudioProcessor processor;
    if (heavy)
        heavySettings (processor);

    setPlain (processor, ParamIDs::mix, mix);

    processor.prepareToPlay (sampleRate, blockSize);

    const auto& signal = testSignal();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    const auto nextBlock = [&]
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, signal, c, position, blockSize);
        position = (position + blockSize) % (signal.getNumSamples() - blockSize);
        processor.processBlock (buffer, midi);
    };

    // Let every ramp reach its target first.
    for (int i = 0; i < 200; ++i)
        nextBlock();

    auto blocks = 0;

    for (auto _ : state)
    {
        if (movingDrive)
            setPlain (processor, ParamIDs::harmIn, ++blocks % 2 == 0 ? 0.5f : 0.6f);

        nextBlock();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime_x"] =
        benchmark::Counter ((double) blockSize / sampleRate, benchmark::Counter::kIsIterationInvariantRate);
}

void processBlockDefaults (benchmark::State& state) { runProcessor (state, false); }
void processBlockHeavy (benchmark::State& state) { runProcessor (state, true); }

// Any dry share brings in the dry signal's own pass through the oversampler.
void processBlockHeavyMix99 (benchmark::State& state) { runProcessor (state, true, 0.99f); }

// The drive's target alternates every block, so that it never arrives: every chunk glides its curve and its trim.
void processBlockHeavyDriveMoving (benchmark::State& state) { runProcessor (state, true, 1.0f, true); }
} // namespace

BENCHMARK (processBlockDefaults);
BENCHMARK (processBlockHeavy);
BENCHMARK (processBlockHeavyMix99);
BENCHMARK (processBlockHeavyDriveMoving);
