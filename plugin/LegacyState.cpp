#include "plugin/LegacyState.h"

#include "plugin/Parameters.h"

#include <cstring>

namespace
{
struct LegacyBandPrefix
{
    const char* prefix;
    const char* shortName;
};

constexpr LegacyBandPrefix legacyBandPrefixes[] {
    { "threshB", "thresh" }, { "ratioB", "ratio" }, { "attackB", "attack" }, { "releaseB", "release" },
    { "makeupB", "makeup" }, { "soloB", "solo" },   { "muteB", "mute" },     { "bandOn", "on" },
};

// The older ids end in the band number, 1 to 6. Any longer run of digits is a number above 6, so exactly one digit
// in that range is the whole test (and no long digit string is ever converted).
int legacyBandNumber (const juce::String& id, const char* prefix)
{
    if (! id.startsWith (prefix))
        return 0;

    const auto rest = id.substring ((int) std::strlen (prefix));

    if (rest.length() != 1 || rest[0] < '1' || rest[0] > '6')
        return 0;

    return (int) (rest[0] - '0');
}
} // namespace

juce::ValueTree convertLegacyParamsTree (const juce::ValueTree& tree)
{
    if (tree.hasType ("PARAMETERS"))
        return tree.createCopy();

    if (! tree.hasType ("PARAMS"))
        return {};

    juce::ValueTree converted ("PARAMETERS");
    converted.copyPropertiesFrom (tree, nullptr);

    for (const auto& child : tree)
        converted.appendChild (child.createCopy(), nullptr);

    return converted;
}

void migrateLegacyParameterIds (juce::ValueTree& parameters)
{
    static const juce::Identifier paramType ("PARAM"), idProperty ("id");

    for (auto child : parameters)
    {
        if (! child.hasType (paramType))
            continue;

        const auto id = child[idProperty].toString();

        for (const auto& legacy : legacyBandPrefixes)
        {
            if (const auto bandNumber = legacyBandNumber (id, legacy.prefix); bandNumber > 0)
            {
                child.setProperty (idProperty, bandParameterId (bandNumber - 1, legacy.shortName), nullptr);
                break;
            }
        }
    }
}
