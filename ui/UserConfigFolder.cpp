#include "ui/UserConfigFolder.h"

#include <cstdlib>

namespace ostryn4::ui
{

juce::File getUserConfigurationFolder()
{
    // A relative value is not a usable base (it would depend on the working folder), so it is ignored.
    if (const auto* xdg = std::getenv ("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return juce::File (juce::String::fromUTF8 (xdg));

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (home == juce::File())
        return {};

    return home.getChildFile (".config");
}

} // namespace ostryn4::ui
