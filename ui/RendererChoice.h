#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ostryn4::ui
{

/** Picks the rendering engine of an editor's window once, when the window exists: the framework's software
    renderer unless "OSTRYN4_ENABLE_NATIVE_RENDERER" asks for the native one ("OSTRYN4_FORCE_SOFTWARE_RENDERER"
    wins over it). */
struct RendererChoice
{
    /** True only on the call that made the choice; false before the editor has a window and after the choice. */
    bool apply (juce::Component& editor);

    bool applied = false;
};

namespace detail
{
/** The integer value of an environment variable as the C library's atol reads it, but without its undefined
    behaviour on overflow (values beyond a long saturate). Unset, empty or non-numeric: 0. */
long readEnvironmentInteger (const char* name);

/** Index of the engine to switch to among the window's engine names, or -1 to leave the engine as it is. */
int chooseRenderingEngine (const juce::StringArray& engineNames, long enableNative, long forceSoftware);
} // namespace detail

} // namespace ostryn4::ui
