#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace ondrel
{

/** Default texts of a BoolParam: "On" and "Off" (getText does the cutting). */
juce::String boolParamDefaultText (bool value, int maximumStringLength);

/** Accepts "true", "yes", "on", "1", "t" and "y", ignoring case and outer white space. */
bool boolParamDefaultParse (const juce::String& text);

/** A two-state host parameter whose value is always exactly 0 or 1. */
class BoolParam : public juce::RangedAudioParameter
{
public:
    BoolParam (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultValue,
               const juce::AudioParameterBoolAttributes& attributes = {});

    ~BoolParam() override;

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

protected:
    /** Called after every setValue with the new state. */
    virtual void valueChanged (bool newValue);

private:
    juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    std::atomic<float> value;
    bool defaultValue;
    std::function<juce::String (bool, int)> stringFromBool;
    std::function<bool (const juce::String&)> boolFromString;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoolParam)
};

} // namespace ondrel
