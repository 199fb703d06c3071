#pragma once

// Audio through a processor on a thread of its own, as a host's audio thread runs it, for tests that open the editor
// while the engine works.

#include "support/AudioTestSignals.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace testing_support
{
/** Prepares the processor at 48 kHz and feeds it blocks of 256 samples, about in real time, until destroyed. */
class ProcessorAudioRunner
{
public:
    /** The signal is played in a loop on both channels. */
    ProcessorAudioRunner (juce::AudioProcessor& p, std::vector<float> signalToPlay)
        : processor (p)
        , signal (std::move (signalToPlay))
    {
        processor.prepareToPlay (48000.0, blockSize);
        thread = std::thread ([this] { run(); });
    }

    explicit ProcessorAudioRunner (juce::AudioProcessor& p)
        : ProcessorAudioRunner (p, dsp_test::noise (blockSize * 64, 0.3f, 7))
    {
    }

    ~ProcessorAudioRunner()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
    }

    int blocks() const { return blockCount.load(); }

    static constexpr int blockSize = 256;

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        size_t offset = 0;

        while (! stop)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = signal[(offset + (size_t) i) % signal.size()];
                buffer.setSample (0, i, x);
                buffer.setSample (1, i, x);
            }

            offset = (offset + blockSize) % signal.size();
            processor.processBlock (buffer, midi);
            ++blockCount;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    juce::AudioProcessor& processor;
    const std::vector<float> signal;
    std::thread thread;
    std::atomic<bool> stop { false };
    std::atomic<int> blockCount { 0 };
};
} // namespace testing_support
