#pragma once

#include <juce_core/juce_core.h>

namespace ostryn4::ui
{

/** The per-user configuration folder: $XDG_CONFIG_HOME when it is set and absolute, else $HOME/.config when $HOME is
    absolute, else none (an empty File). The shared interface settings and the preset folder both live below it, in
    "Ondrel Audio". */
juce::File getUserConfigurationFolder();

} // namespace ostryn4::ui
