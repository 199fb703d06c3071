/*
 * Builds the processor with a stereo input and output bus and the parameter tree, which records
 * its changes in undoManager. It then caches the atomic value of every global, crossover and band
 * parameter so the audio thread can read them without looking up IDs. The order matters: the tree
 * must exist before the loops read from it, and preparePresetIdentity runs last because it needs
 * the tree's parameters.
 */
#include "plugin/PluginProcessor.h"
#include "editor/PluginEditor.h"

QuillfenAudioProcessor::QuillfenAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, &undoManager, "PARAMETERS", createParameterLayout())
{
    // ParamIDs::globals is in GlobalParam order, so slot i here is the slot that makeDspSettings
    // reads by enum.
    for (size_t i = 0; i < globalValues.size(); ++i)
    {
        globalValues[i] = apvts.getRawParameterValue (ParamIDs::globals[i]);
        // Seeds the last finite value with the parameter's current value, so a non-finite value in
        // the very first block falls back to it.
        lastGlobalValues[i] = globalValues[i]->load();
    }

    for (size_t i = 0; i < crossoverValues.size(); ++i)
    {
        crossoverValues[i] = apvts.getRawParameterValue (crossoverParameterId ((int) i));
        lastCrossoverValues[i] = crossoverValues[i]->load();
    }

    for (int b = 0; b < numBands; ++b)
    {
        for (int k = 0; k < numBandParameters; ++k)
        {
            const auto id = bandParameterId (b, bandParameterShortNames[(size_t) k]);
            bandValues[(size_t) b][(size_t) k] = apvts.getRawParameterValue (id);
            lastBandValues[(size_t) b][(size_t) k] = bandValues[(size_t) b][(size_t) k]->load();
            // Only band parameters get a listener, which is what link-all needs. parameterChanged
            // also ignores any ID that does not start with "band".
            apvts.addParameterListener (id, this);
        }
    }

    // Both slots start as copies of the live state, so switching before any copy loads the same
    // values.
    slotA = apvts.copyState();
    slotB = apvts.copyState();
    snapshotBandThresholds();
    preparePresetIdentity();
}

QuillfenAudioProcessor::~QuillfenAudioProcessor()
{
    // No latency report may reach a dying processor.
    stopTimer();
}

const juce::String QuillfenAudioProcessor::getName() const { return "Quillfen"; }
double QuillfenAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool QuillfenAudioProcessor::acceptsMidi() const { return false; }
bool QuillfenAudioProcessor::producesMidi() const { return false; }
bool QuillfenAudioProcessor::hasEditor() const { return true; }
void QuillfenAudioProcessor::releaseResources() {}

juce::AudioProcessorEditor* QuillfenAudioProcessor::createEditor() { return new QuillfenAudioProcessorEditor (*this); }

bool QuillfenAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();

    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;

    // Accepts mono to mono, stereo to stereo, and mono to stereo, which processing turns into two
    // equal channels; stereo to mono is refused.
    return in == out || (in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new QuillfenAudioProcessor(); }
