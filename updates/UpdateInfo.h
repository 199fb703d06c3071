#pragma once

#include <juce_core/juce_core.h>

namespace ondrel::updates
{

/** What the update check knows: who asked, what the service named, and when it last answered. */
struct UpdateInfo
{
    juce::String product;          // product code sent to the service
    juce::String installedVersion; // version of the running program
    juce::String latest;           // newest version the service named; empty = none
    juce::String page;             // https page for the download, on the service's host; may be empty
    juce::String download;         // direct download address for this platform; stored, not used
    juce::int64 checkedAt = 0;     // wall-clock ms since 1970 of the last successful check; 0 = never

    bool operator== (const UpdateInfo&) const = default;
};

} // namespace ondrel::updates
