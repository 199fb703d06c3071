/*
 * Blends one colour toward another in hue, saturation and brightness, taking hue the short way
 * round the circle.
 */
#include "ui/glass/GlassPalette.h"

namespace ostryn4::glass
{
juce::Colour moveTowardsInHsb (juce::Colour from, juce::Colour to, float proportion)
{
    auto hueDelta = to.getHue() - from.getHue();

    // A gap over half a turn goes the other way: from 0.9 to 0.1 gives -0.8, corrected to +0.2.
    if (hueDelta > 0.5f)
        hueDelta -= 1.0f;
    else if (hueDelta < -0.5f)
        hueDelta += 1.0f;

    auto hue = from.getHue() + hueDelta * proportion;

    // Wraps the result into 0..1, so the example above at proportion 1 gives 1.1 and then 0.1.
    if (hue < 0.0f)
        hue += 1.0f;
    else if (hue >= 1.0f)
        hue -= 1.0f;

    const auto saturation = from.getSaturation() + (to.getSaturation() - from.getSaturation()) * proportion;
    const auto brightness = from.getBrightness() + (to.getBrightness() - from.getBrightness()) * proportion;
    return juce::Colour::fromHSV (hue, saturation, brightness, 1.0f);
}
} // namespace ostryn4::glass
