#include <benchmark/benchmark.h>

#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <chrono>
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

// How the blocks run: processed with steady settings, bypassed, or processed with the drive always moving.
enum class Blocks
{
    steady,
    bypassed,
    movingDrive
};

// Real-time factor: seconds of audio processed per second of CPU.
void runProcessor (benchmark::State& state, bool heavy, float mix = 1.0f, Blocks blocks = Blocks::steady)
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

        if (blocks == Blocks::bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);
    };

    // Let every ramp reach its target first.
    for (int i = 0; i < 200; ++i)
        nextBlock();

    auto count = 0;

    for (auto _ : state)
    {
        if (blocks == Blocks::movingDrive)
            setPlain (processor, ParamIDs::harmIn, ++count % 2 == 0 ? 0.5f : 0.6f);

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

// The chain runs on underneath the host's bypass.
void processBlockBypassedHeavy (benchmark::State& state) { runProcessor (state, true, 1.0f, Blocks::bypassed); }

// The cost of single blocks while MIX moves away from 100 % and back, at a rate and a block size (the arguments):
// every cycle holds MIX at 100 % for 50 ms, then at 50 % for 50 ms. Reports the median block, the slowest of the blocks
// that follow each move away from 100 % (the median over the cycles, which keeps the machine's own hiccups out) and
// the slowest of all.
void blockCostAsMixLeavesFull (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    const auto block = (int) state.range (1);
    const auto blocksPerHalf = (int) (rate * 0.05) / block;

    QuillfenAudioProcessor processor;
    heavySettings (processor);
    processor.prepareToPlay (rate, block);

    const auto& signal = testSignal();
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    int position = 0;
    std::vector<double> times, afterMoves;
    using Clock = std::chrono::steady_clock;

    const auto nextBlock = [&]
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, signal, c, position, block);
        position = (position + block) % (signal.getNumSamples() - block);

        const auto start = Clock::now();
        processor.processBlock (buffer, midi);
        return std::chrono::duration<double, std::micro> (Clock::now() - start).count();
    };

    for (int i = 0; i < blocksPerHalf * 4; ++i)
        nextBlock();

    for (auto _ : state)
    {
        for (const auto mix : { 1.0f, 0.5f })
        {
            setPlain (processor, ParamIDs::mix, mix);
            auto slowestAfterMove = 0.0;

            for (int i = 0; i < blocksPerHalf; ++i)
            {
                times.push_back (nextBlock());

                if (i < 4)
                    slowestAfterMove = std::max (slowestAfterMove, times.back());
            }

            if (mix < 1.0f)
                afterMoves.push_back (slowestAfterMove);
        }
    }

    const auto median = [] (std::vector<double> v)
    {
        std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) v.size() / 2, v.end());
        return v[v.size() / 2];
    };

    const auto medianBlock = median (times);
    state.counters["median_us"] = medianBlock;
    state.counters["after_move_us"] = median (afterMoves);
    state.counters["after_move_x"] = median (afterMoves) / medianBlock;
    state.counters["slowest_us"] = *std::max_element (times.begin(), times.end());
    state.counters["period_us"] = 1.0e6 * block / rate;
}

// The drive's target alternates every block, so that it never arrives: every chunk glides its curve and its trim.
void processBlockHeavyDriveMoving (benchmark::State& state) { runProcessor (state, true, 1.0f, Blocks::movingDrive); }
} // namespace

BENCHMARK (processBlockDefaults);
BENCHMARK (processBlockHeavy);
BENCHMARK (processBlockHeavyMix99);
BENCHMARK (processBlockHeavyDriveMoving);
BENCHMARK (processBlockBypassedHeavy);
BENCHMARK (blockCostAsMixLeavesFull)->Args ({ 48000, 64 })->Args ({ 192000, 32 })->Iterations (200);
