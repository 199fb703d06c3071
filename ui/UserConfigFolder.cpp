#include "ui/UserConfigFolder.h"

#include <cstdlib>
#include <limits>

namespace ostryn4::ui
{

namespace
{
// An absolute path from the environment in valid UTF-8, or nullptr.
const char* absolutePathVariable (const char* name)
{
    const auto* value = std::getenv (name);

    if (value == nullptr || value[0] != '/' ||
        ! juce::CharPointer_UTF8::isValidString (value, std::numeric_limits<int>::max()))
        return nullptr;

    return value;
}
} // namespace

juce::File getUserConfigurationFolder()
{
    // Relative values are not usable bases (they would depend on the host's working folder), so they are ignored;
    // with neither variable usable there is no folder at all.
    if (const auto* xdg = absolutePathVariable ("XDG_CONFIG_HOME"))
        return juce::File (juce::String::fromUTF8 (xdg));

    if (const auto* home = absolutePathVariable ("HOME"))
        return juce::File (juce::String::fromUTF8 (home)).getChildFile (".config");

    return {};
}

} // namespace ostryn4::ui
