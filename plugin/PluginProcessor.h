#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/DspEngine.h"
#include "plugin/HostLatency.h"
#include "plugin/Parameters.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

struct FactoryPreset;

namespace ondrel::presets
{
struct PresetManagerConfig;
}

/** The plug-in's audio processor: parameters, slots A/B, link-all, saved state and the engine. */
class QuillfenAudioProcessor : public juce::AudioProcessor,
                               public juce::AudioProcessorValueTreeState::Listener,
                               public juce::VST3ClientExtensions,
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
    // The VST3 host
    /** The host's component handler, which the editor asks for the host's run loop, with a reference held for as long
        as the caller keeps it; null outside a VST3 host. */
    std::shared_ptr<Steinberg::FUnknown> getHostComponentHandler() const;
    void setIComponentHandler (Steinberg::FUnknown* handler) override;

    //==============================================================================
    // Factory programs and the user-preset hook-up
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    ondrel::presets::PresetManagerConfig makePresetManagerConfig();

    //==============================================================================
    // Which preset the current values are
    /** A factory program (its index), a user preset (its name), or neither. */
    struct PresetIdentity
    {
        int program = -1;
        juce::String userPreset;
    };

    /** The preset whose values the parameters hold now: of the presets loaded, saved or chosen, the latest whose
        values they still equal; failing that a factory program they equal; else none. */
    PresetIdentity describeCurrentValues() const;
    /** Notes that the parameters now hold the user preset `name`, just loaded or saved. */
    void rememberUserPreset (const juce::String& name);
    /** Follows a user preset's rename, so that it is still recognised by its values. */
    void renameUserPreset (const juce::String& oldName, const juce::String& newName);
    /** A deleted user preset no longer names any values. */
    void forgetUserPreset (const juce::String& name);

    //==============================================================================
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;
    DspEngine engine;

private:
    void timerCallback() override;
    void announceLoadedValues();

    /** What setStateInformation and setCurrentProgram do under the whole-set lock. */
    void applyStateBlock (const void* data, int sizeInBytes);
    void applyProgram (const FactoryPreset& program, int index);

    /** Until audio runs after a prepare, the latency the parameters give reaches the host at once, set on the calling
        thread. Never call it holding another of the processor's locks: a host told of the change may call back in.
    */
    void reportLatencyBeforeAudio();
    /** The settings the latency depends on, read from the parameters on any thread. */
    DspSettings latencySettings() const noexcept;

    /** Plain values of every parameter, in host order. */
    using ParameterSet = std::array<float, numParameters>;

    struct RememberedPreset
    {
        PresetIdentity identity;
        ParameterSet values;
    };

    void preparePresetIdentity();
    ParameterSet captureParameterSet() const;
    /** The values a saved parameter tree sets: its stored values, the defaults for what it lacks. */
    ParameterSet parameterSetOf (const juce::ValueTree& parameters) const;
    bool sameValues (const ParameterSet& a, const ParameterSet& b) const;
    PresetIdentity describe (const ParameterSet& values) const;
    void remember (const PresetIdentity& identity, const ParameterSet& values);
    /** The user preset a saved parameter tree holds, as far as this processor knows; empty for none. */
    juce::String userPresetDescribing (const juce::ValueTree& parameters) const;
    /** Notes that a saved parameter tree holds the user preset `name`. */
    void rememberUserPreset (const juce::String& name, const juce::ValueTree& parameters);
    /** Takes up the user preset names a saved state gives its live set and its slots. */
    void restorePresetNames (const juce::ValueTree& root);

    /** A program or a user preset load is one undo step of its own: what was edited before keeps its own step,
        and what is edited after does not join this one. Message thread only. */
    void beginWholeSetUndoStep (const juce::String& name);
    void endWholeSetUndoStep();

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
    std::atomic<int> dspVersion { DspVersion::current }; // the engine behaviour the state asks for (DspVersion)
    std::atomic<bool> suspendLinking { false };
    std::array<std::atomic<float>, numBands> thresholdSnapshot {};
    std::atomic<int> currentProgram { 0 }; // a host may set it on its own thread while the editor reads it
    juce::CriticalSection wholeSetLock;    // a program and a state applied on two threads must not interleave
    std::atomic<bool> programAnnouncedOffMessageThread { false }, valuesToAnnounceAfterStateLoad { false };
    std::atomic<bool> prepared { false }, audioSincePrepare { false };
    std::shared_ptr<Steinberg::FUnknown> hostComponentHandler; // holds a reference; set on the host's thread
    mutable juce::SpinLock hostComponentHandlerLock;

    // Every write of the host's latency goes through here, whatever the thread, so that the last one decided is the
    // latest the settings give; the host is told after the decision's lock is released.
    ondrel::HostLatency hostLatency { *this };

    std::array<std::atomic<float>*, numParameters> parameterValues {}; // every parameter's plain value, host order
    ParameterSet valueTolerances {};
    std::vector<ParameterSet> factorySets;
    std::vector<RememberedPreset> rememberedPresets;  // latest first
    mutable juce::CriticalSection presetIdentityLock; // a host may save or load state on its own thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillfenAudioProcessor)
};
