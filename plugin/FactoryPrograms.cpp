#include "plugin/PluginProcessor.h"

int QuillfenAudioProcessor::getNumPrograms() { return 1; }
int QuillfenAudioProcessor::getCurrentProgram() { return currentProgram; }
void QuillfenAudioProcessor::setCurrentProgram (int) {}
const juce::String QuillfenAudioProcessor::getProgramName (int) { return {}; }
void QuillfenAudioProcessor::changeProgramName (int, const juce::String&) {}
