#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Reading parameter sets written by the plug-in's older generation. */

/** A "PARAMETERS" tree gives a deep copy, an older "PARAMS" tree a "PARAMETERS" copy of it (same properties and
    children, in order); anything else, or an invalid tree, gives an invalid tree. */
juce::ValueTree convertLegacyParamsTree (const juce::ValueTree& tree);

/** Rewrites, in place, the older band ids of the set's "PARAM" children (threshB2 becomes band2_thresh, bandOn6
    becomes band6_on); every other id, and every value, is left alone. */
void migrateLegacyParameterIds (juce::ValueTree& parameters);
