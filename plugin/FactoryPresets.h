#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** One factory program: its name and the plain values it sets, in order, on top of every parameter's default. */
struct FactoryPreset
{
    juce::String name;
    std::vector<std::pair<juce::String, float>> values;
};

/** The six factory programs (host program i is entry i), built on first use and shared by the whole process. */
const std::vector<FactoryPreset>& getFactoryPresets();
