#pragma once

/** Why the band sum leaves a band out, if it does. */
enum class BandExclusion
{
    none,
    muted,
    /** Some band is soloed and this one is not. */
    soloExcluded
};

/** The band sum's solo and mute rule; a band's own mute is named before the solos of the others. */
constexpr BandExclusion getBandExclusion (bool mute, bool solo, bool anySolo) noexcept
{
    if (mute)
        return BandExclusion::muted;

    return anySolo && ! solo ? BandExclusion::soloExcluded : BandExclusion::none;
}
