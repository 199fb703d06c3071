/*
 * Builds the factory program list on first use and hands back the same vector on every later call.
 * Each preset is a name plus parameter ids with plain values, applied in order after every
 * parameter is reset to its default. Ids are written here with the one-based numbers the user sees
 * and turned into the zero-based indices that the shared id functions take. The order of the
 * push_back calls is the program numbering, because the host's program index is the index into
 * this vector.
 */
#include "plugin/FactoryPresets.h"

#include "plugin/Parameters.h"

namespace
{
// Bands are numbered 1 to 6 here, as the user sees them.
juce::String band (int bandNumber, const char* shortName) { return bandParameterId (bandNumber - 1, shortName); }

// crossoverParameterId adds one back, so xover(4) passes 3 and gets "xover4"; band(5, "thresh")
// likewise gives "band5_thresh".
juce::String xover (int crossoverNumber) { return crossoverParameterId (crossoverNumber - 1); }

std::vector<FactoryPreset> makeFactoryPresets()
{
    std::vector<FactoryPreset> presets;

    // Sets nothing, so choosing it leaves every parameter at the default that applyProgram has
    // just restored.
    presets.push_back ({ "Default", {} });

    presets.push_back ({ "Vocal De-Ess",
                         { { band (5, "thresh"), -30.0f },
                           { band (5, "ratio"), 6.0f },
                           { band (5, "attack"), 0.5f },
                           { band (5, "release"), 60.0f },
                           { band (5, "detHpfHz"), 200.0f },
                           { band (6, "thresh"), -28.0f },
                           { band (6, "ratio"), 8.0f },
                           { band (6, "attack"), 0.3f },
                           { band (6, "release"), 50.0f },
                           { band (6, "detHpfHz"), 200.0f },
                           { xover (4), 5000.0f },
                           { xover (5), 9000.0f } } });

    presets.push_back ({ "Bass Tightener",
                         { { xover (1), 100.0f },
                           { xover (2), 300.0f },
                           { band (1, "thresh"), -26.0f },
                           { band (1, "ratio"), 5.0f },
                           { band (1, "attack"), 15.0f },
                           { band (1, "release"), 180.0f },
                           { band (1, "makeup"), 2.0f },
                           { band (1, "detHpfHz"), 30.0f },
                           { band (2, "thresh"), -22.0f },
                           { band (2, "ratio"), 3.5f },
                           { band (2, "release"), 150.0f } } });

    // Built in a loop rather than listed, because every band gets the same six values.
    FactoryPreset mastering { "Mastering Gentle", {} };
    const std::pair<const char*, float> masteringColumns[] {
        { "thresh", -22.0f }, { "ratio", 2.0f },     { "knee", 8.0f },
        { "attack", 30.0f },  { "release", 250.0f }, { "detector", 0.0f },
    };

    // The outer loop runs over the columns, so the entries come out as all bands' thresh values
    // first, then all bands' ratio values, and so on, with each band running from 1 to numBands.
    for (const auto& [shortName, value] : masteringColumns)
        for (int b = 1; b <= numBands; ++b)
            mastering.values.emplace_back (band (b, shortName), value);

    presets.push_back (std::move (mastering));

    presets.push_back ({ "Presence Control",
                         { { band (4, "thresh"), -26.0f },
                           { band (4, "ratio"), 3.0f },
                           { band (4, "attack"), 5.0f },
                           { band (4, "release"), 120.0f },
                           { band (5, "thresh"), -24.0f },
                           { band (5, "ratio"), 3.0f },
                           { band (5, "attack"), 5.0f },
                           { band (5, "release"), 120.0f } } });

    // The only preset that also sets a global, non-band parameter: harmOut is set to a quarter of
    // its 0-to-1 range.
    presets.push_back ({ "Pumpy Multi",
                         { { band (1, "thresh"), -28.0f },
                           { band (1, "ratio"), 8.0f },
                           { band (1, "attack"), 8.0f },
                           { band (1, "release"), 90.0f },
                           { band (1, "makeup"), 3.0f },
                           { band (2, "thresh"), -24.0f },
                           { band (2, "ratio"), 6.0f },
                           { band (2, "release"), 110.0f },
                           { ParamIDs::harmOut, 0.25f } } });

    return presets;
}
} // namespace

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // A function-local static is initialised once, on the first call, and the language makes that
    // initialisation thread-safe; after that, every caller shares this one list.
    static const std::vector<FactoryPreset> presets = makeFactoryPresets();
    return presets;
}
