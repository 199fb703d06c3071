#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/DspEngine.h"
#include "plugin/Parameters.h"

#include <array>
#include <atomic>

namespace ondrel::presets
{
struct PresetManagerConfig;
}

/** The plug-in's audio processor: parameters, slots A/B, link-all, saved state and the engine. */
class QuillfenAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorValueTreeState::Listener,
                               public juce::AsyncUpdater,
                               private juce::Timer
{
public:
    QuillfenAudioProcessor();
    ~QuillfenAudioProcessor() override;

    //==============================================================================
    // Identity and capabilities
    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool hasEditor() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void releaseResources() override;

    //==============================================================================
    // Audio callbacks
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    void handleAsyncUpdate() override;
    /** The engine's settings for the next block, read once from the parameters. Audio thread only: a value that is
        not a finite number counts as the parameter's last finite value.
    */
    DspSettings makeDspSettings() noexcept;

    //==============================================================================
    // Saved state
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    // Slots A/B and link-all
    void loadStateTree (juce::ValueTree tree);
    void copyStateToOtherSlot();
    void switchStateSlot (bool toB);
    void setLinkAll (bool on);
    void snapshotBandThresholds();
    void setParameterValue (const juce::String& parameterID, float plainValue);
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    bool isUsingB() const noexcept { return usingB.load(); }
    bool isLinkAll() const noexcept { return linkAll.load(); }
    int getDspVersion() const noexcept { return dspVersion.load(); }
    const juce::ValueTree& getSlotA() const noexcept { return slotA; }
    const juce::ValueTree& getSlotB() const noexcept { return slotB; }
    float getThresholdSnapshot (int bandIndex) const noexcept { return thresholdSnapshot[(size_t) bandIndex].load(); }

    //==============================================================================
    // Factory programs and the user-preset hook-up
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    ondrel::presets::PresetManagerConfig makePresetManagerConfig();

    //==============================================================================
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;
    DspEngine engine;

private:
    void timerCallback() override;

    std::array<std::array<std::atomic<float>*, numBandParameters>, numBands> bandValues {};
    std::array<std::atomic<float>*, ParamIDs::globals.size()> globalValues {};
    std::array<std::atomic<float>*, numCrossovers> crossoverValues {};

    // The last finite value of each of the above that reached the engine; the audio thread's own.
    std::array<std::array<float, numBandParameters>, numBands> lastBandValues {};
    std::array<float, ParamIDs::globals.size()> lastGlobalValues {};
    std::array<float, numCrossovers> lastCrossoverValues {};

    juce::ValueTree slotA, slotB;
    juce::CriticalSection slotLock; // a host may save or load state on its own thread while the editor switches slots
    std::atomic<bool> usingB { false };
    std::atomic<bool> linkAll { false };
    std::atomic<int> dspVersion { 2 };
    std::atomic<bool> suspendLinking { false };
    std::array<std::atomic<float>, numBands> thresholdSnapshot {};
    std::atomic<int> currentProgram { 0 }; // a host may set it on its own thread while the editor reads it
    std::array<std::atomic<bool>, numParameters> unannouncedValues {}; // program changes the host has not heard of

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillfenAudioProcessor)
};
