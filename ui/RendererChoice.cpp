/*
 * Chooses the editor window's rendering engine once. apply reads two environment variables as
 * integers, and chooseRenderingEngine maps them to an index in the peer's list of engine names.
 * The applied flag then turns later calls into no-ops.
 */
#include "ui/RendererChoice.h"

#include <cstdlib>

namespace ostryn4::ui
{
namespace detail
{
long readEnvironmentInteger (const char* name)
{
    const auto* text = std::getenv (name);

    if (text == nullptr)
        return 0;

    // strtol saturates where atol is undefined; trailing text is ignored as atol does.
    return std::strtol (text, nullptr, 10);
}

int chooseRenderingEngine (const juce::StringArray& engineNames, long enableNative, long forceSoftware)
{
    // Any nonzero force value cancels the enable value, so setting both to 1 gives the software
    // renderer.
    if (forceSoftware != 0)
        enableNative = 0;

    if (enableNative != 0)
    {
        if (const auto index = engineNames.indexOf ("Direct2D"); index >= 0)
            return index;

        // Without a Direct2D entry it tries the CoreGraphics name. When neither is listed, indexOf
        // gives -1 and the engine is left as it is.
        return engineNames.indexOf ("CoreGraphics Renderer");
    }

    return engineNames.indexOf ("Software Renderer");
}
} // namespace detail

bool RendererChoice::apply (juce::Component& editor)
{
    if (applied)
        return false;

    auto* peer = editor.getPeer();

    if (peer == nullptr)
        return false;

    const auto index = detail::chooseRenderingEngine (
        peer->getAvailableRenderingEngines(), detail::readEnvironmentInteger ("OSTRYN4_ENABLE_NATIVE_RENDERER"),
        detail::readEnvironmentInteger ("OSTRYN4_FORCE_SOFTWARE_RENDERER"));

    if (index >= 0)
        peer->setCurrentRenderingEngine (index);

    // When the editor has no peer after the switch, applied stays false and a later call makes the
    // choice again.
    if (editor.getPeer() == nullptr)
        return false;

    applied = true;
    return true;
}

} // namespace ostryn4::ui
