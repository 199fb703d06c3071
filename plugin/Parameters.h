#pragma once

#include "dsp/BandLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The processor's 92 host parameters: identifiers, order and layout. */
namespace ParamIDs
{
inline constexpr const char* harmIn = "harmIn";
inline constexpr const char* harmInMode = "harmInMode";
inline constexpr const char* harmOs = "harmOs";
inline constexpr const char* harmComp = "harmComp";
inline constexpr const char* lowLatency = "lowLatency";
inline constexpr const char* harmOut = "harmOut";
inline constexpr const char* mix = "mix";
inline constexpr const char* outputTrim = "outputTrim";
inline constexpr const char* lookaheadMs = "lookaheadMs";

/** The nine globals in host order (host index 0 to 8). */
inline constexpr std::array<const char*, 9> globals { harmIn,  harmInMode, harmOs,     harmComp,   lowLatency,
                                                      harmOut, mix,        outputTrim, lookaheadMs };
} // namespace ParamIDs

/** Position of a global parameter: its host index and its place in ParamIDs::globals. */
namespace GlobalParam
{
enum Index
{
    harmIn,
    harmInMode,
    harmOs,
    harmComp,
    lowLatency,
    harmOut,
    mix,
    outputTrim,
    lookaheadMs
};
} // namespace GlobalParam

static_assert (ParamIDs::globals.size() == GlobalParam::lookaheadMs + 1 &&
                   ParamIDs::globals[GlobalParam::harmIn] == ParamIDs::harmIn &&
                   ParamIDs::globals[GlobalParam::harmInMode] == ParamIDs::harmInMode &&
                   ParamIDs::globals[GlobalParam::harmOs] == ParamIDs::harmOs &&
                   ParamIDs::globals[GlobalParam::harmComp] == ParamIDs::harmComp &&
                   ParamIDs::globals[GlobalParam::lowLatency] == ParamIDs::lowLatency &&
                   ParamIDs::globals[GlobalParam::harmOut] == ParamIDs::harmOut &&
                   ParamIDs::globals[GlobalParam::mix] == ParamIDs::mix &&
                   ParamIDs::globals[GlobalParam::outputTrim] == ParamIDs::outputTrim &&
                   ParamIDs::globals[GlobalParam::lookaheadMs] == ParamIDs::lookaheadMs,
               "GlobalParam names the globals in host order");

inline constexpr int numBandParameters = 13;
inline constexpr int numParameters = (int) ParamIDs::globals.size() + numCrossovers + numBands * numBandParameters;

/** Column of a band parameter: its position within each band's 13 host parameters. */
namespace BandParam
{
enum Index
{
    thresh,
    ratio,
    knee,
    attack,
    release,
    makeup,
    range,
    mode,
    detector,
    detHpfHz,
    on,
    solo,
    mute
};
} // namespace BandParam

/** Short names of the band parameters, indexed by BandParam::Index. */
inline constexpr std::array<const char*, numBandParameters> bandParameterShortNames {
    "thresh", "ratio",    "knee",     "attack", "release", "makeup", "range",
    "mode",   "detector", "detHpfHz", "on",     "solo",    "mute"
};

/** "xover" + (index + 1); the index is not checked. */
juce::String crossoverParameterId (int index);

/** "band" + (bandIndex + 1) + "_" + name; neither argument is checked. */
juce::String bandParameterId (int bandIndex, const char* name);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
