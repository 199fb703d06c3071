#include "plugin/PluginProcessor.h"

namespace
{
// A mono input on a stereo output is processed as identical left and right.
void copyMonoInputToSecondChannel (int numInputChannels, juce::AudioBuffer<float>& buffer) noexcept
{
    if (numInputChannels == 1 && buffer.getNumChannels() >= 2 && buffer.getNumSamples() >= 1 &&
        ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

// How often the message thread looks for a latency change of the audio thread.
constexpr int latencyPollHz = 30;

// A host may send a normalised value that is not a number, which the parameter passes on as its plain value; the
// engine keeps the last finite one instead, since a NaN setting would poison a band's state for good.
float finiteOrLast (const std::atomic<float>* value, float& last) noexcept
{
    const auto v = value->load (std::memory_order_relaxed);

    if (std::isfinite (v))
        last = v;

    return last;
}
} // namespace

void QuillfenAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The engine gives both sample rings their full 16384 floats here, the output ring too.
    engine.prepare (sampleRate, samplesPerBlock);

    // A host may read the latency as soon as it has prepared the plug-in, before any audio.
    audioSincePrepare.store (false);
    prepared.store (true);
    reportLatencyBeforeAudio();

    // The framework's timers may be started from any thread.
    startTimerHz (latencyPollHz);
}

void QuillfenAudioProcessor::reportLatencyBeforeAudio()
{
    // Once audio runs, processing finds the change and the message thread reports it.
    if (! prepared.load() || audioSincePrepare.load())
        return;

    // Stored in the engine too, for bypassed blocks that start before processing has computed it.
    hostLatency.update ([this] { return std::optional<int> (engine.primeLatency (latencySettings())); });
}

DspSettings QuillfenAudioProcessor::latencySettings() const noexcept
{
    const auto global = [this] (GlobalParam::Index k)
    {
        const auto v = globalValues[k]->load (std::memory_order_relaxed);
        return std::isfinite (v) ? v : 0.0f;
    };

    DspSettings s;
    s.harmInMode = (int) global (GlobalParam::harmInMode);
    s.harmOs = (int) global (GlobalParam::harmOs);
    s.lowLatency = global (GlobalParam::lowLatency) > 0.5f;
    s.lookaheadMs = global (GlobalParam::lookaheadMs);
    return s;
}

void QuillfenAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    audioSincePrepare.store (true, std::memory_order_relaxed);

    copyMonoInputToSecondChannel (getTotalNumInputChannels(), buffer);

    // A latency change is only flagged here; posting a message from the audio thread would lock and could allocate,
    // so the message thread's timer picks the flag up.
    engine.processHostBlock (buffer, makeDspSettings());
}

void QuillfenAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    audioSincePrepare.store (true, std::memory_order_relaxed);

    copyMonoInputToSecondChannel (getTotalNumInputChannels(), buffer);

    engine.processHostBlockBypassed (buffer, makeDspSettings());
}

void QuillfenAudioProcessor::timerCallback()
{
    if (! engine.latencyChanged.exchange (false))
        return;

    // A change that audio flagged before the last prepare is stale: that prepare, and any load after it, reported the
    // settings' latency already.
    hostLatency.update (
        [this] { return audioSincePrepare.load() ? std::optional<int> (engine.latencySamples.load()) : std::nullopt; });
}

DspSettings QuillfenAudioProcessor::makeDspSettings() noexcept
{
    const auto global = [this] (GlobalParam::Index k) { return finiteOrLast (globalValues[k], lastGlobalValues[k]); };
    const auto isOn = [] (float v) { return v > 0.5f; };

    DspSettings s;
    s.harmIn = global (GlobalParam::harmIn);
    s.harmInMode = (int) global (GlobalParam::harmInMode);
    s.harmOs = (int) global (GlobalParam::harmOs);
    s.harmComp = isOn (global (GlobalParam::harmComp));
    s.lowLatency = isOn (global (GlobalParam::lowLatency));
    s.harmOut = global (GlobalParam::harmOut);
    s.mix = global (GlobalParam::mix);
    s.outputTrim = global (GlobalParam::outputTrim);
    s.lookaheadMs = global (GlobalParam::lookaheadMs);

    for (size_t i = 0; i < s.xover.size(); ++i)
        s.xover[i] = finiteOrLast (crossoverValues[i], lastCrossoverValues[i]);

    s.dspVersion = dspVersion.load();

    for (size_t b = 0; b < s.bands.size(); ++b)
    {
        const auto v = [&] (BandParam::Index k) { return finiteOrLast (bandValues[b][k], lastBandValues[b][k]); };
        auto& band = s.bands[b];

        band.thresh = v (BandParam::thresh);
        band.ratio = v (BandParam::ratio);
        band.knee = v (BandParam::knee);
        band.attack = v (BandParam::attack);
        band.release = v (BandParam::release);
        band.makeup = v (BandParam::makeup);
        band.range = v (BandParam::range);
        band.upward = isOn (v (BandParam::mode));
        band.detector = (int) v (BandParam::detector);
        band.detHpfHz = v (BandParam::detHpfHz);
        band.on = isOn (v (BandParam::on));
        band.solo = isOn (v (BandParam::solo));
        band.mute = isOn (v (BandParam::mute));
    }

    return s;
}
