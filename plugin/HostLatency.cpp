#include "plugin/HostLatency.h"

namespace ondrel
{

HostLatency::HostLatency (juce::AudioProcessor& processorToReportFor)
    : processor (processorToReportFor)
    , latest (processorToReportFor.getLatencySamples())
{
}

void HostLatency::tellHost()
{
    // Two writers may be in here at once, one of them perhaps inside the host's notice and waiting for the other: each
    // sets the latest decision until the framework holds it, so the one that leaves last leaves the latest.
    for (auto value = latest.load(); value != processor.getLatencySamples(); value = latest.load())
        processor.setLatencySamples (value);
}

} // namespace ondrel
