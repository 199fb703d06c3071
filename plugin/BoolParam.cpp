/*
 * Implements a two-state host parameter whose normalised value is held in an atomic float as
 * exactly 0 or 1. Converting to and from text goes through two functions chosen once in the
 * constructor: the attributes' own when they are set, otherwise the "On"/"Off" text and the
 * word-list parse defined here. setValue stores the rounded state first and then calls the virtual
 * valueChanged hook, so a subclass's hook reads the state already stored.
 */
#include "plugin/BoolParam.h"

namespace ondrel
{

juce::String boolParamDefaultText (bool value, int) { return value ? "On" : "Off"; }

bool boolParamDefaultParse (const juce::String& text)
{
    // Built once; a word must match one entry exactly after trimming and lowercasing, so " YES "
    // is on, while "enabled", "0" or an empty string are all off.
    static const juce::StringArray acceptedWords { "true", "yes", "on", "1", "t", "y" };

    const auto word = text.trim().toLowerCase();

    for (const auto& accepted : acceptedWords)
        if (word == accepted)
            return true;

    return false;
}

BoolParam::BoolParam (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultValueToUse,
                      const juce::AudioParameterBoolAttributes& attributes)
    : juce::RangedAudioParameter (parameterID, parameterName, attributes.getAudioProcessorParameterWithIDAttributes())
    , value (defaultValueToUse ? 1.0f : 0.0f)
    , defaultValue (defaultValueToUse)
    , stringFromBool (attributes.getStringFromValueFunction() != nullptr ? attributes.getStringFromValueFunction()
                                                                         : boolParamDefaultText)
    , boolFromString (attributes.getValueFromStringFunction() != nullptr ? attributes.getValueFromStringFunction()
                                                                         : boolParamDefaultParse)
{
}

BoolParam::~BoolParam() = default;

float BoolParam::getValue() const { return value.load(); }

void BoolParam::setValue (float newValue)
{
    // Any value from 0.5 up stores 1 and anything below stores 0, so a host sending 0.49 turns the
    // parameter off.
    value.store (newValue >= 0.5f ? 1.0f : 0.0f);
    valueChanged (value.load() >= 0.5f);
}

float BoolParam::getDefaultValue() const { return defaultValue ? 1.0f : 0.0f; }
int BoolParam::getNumSteps() const { return 2; }
bool BoolParam::isDiscrete() const { return true; }
bool BoolParam::isBoolean() const { return true; }

juce::String BoolParam::getText (float normalisedValue, int maximumStringLength) const
{
    const auto text = stringFromBool (normalisedValue >= 0.5f, maximumStringLength);
    // A positive length cuts the text, so a length of 2 turns "Off" into "Of"; zero or less keeps
    // it whole.
    return maximumStringLength > 0 ? text.substring (0, maximumStringLength) : text;
}

float BoolParam::getValueForText (const juce::String& text) const { return boolFromString (text) ? 1.0f : 0.0f; }

// A range of 0 to 1 with a step of 1, matching the only two values setValue stores.
const juce::NormalisableRange<float>& BoolParam::getNormalisableRange() const { return range; }

// Does nothing by default.
void BoolParam::valueChanged (bool) {}

} // namespace ondrel
