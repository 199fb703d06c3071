#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

namespace ondrel
{

/** Sets a processor's latency from any thread and tells its host with no lock held: a host told of a change may call
    back in, or wait there for a thread of its own that sets the latency in turn.

    Every writer decides its value under one lock, so that the value decided last is the one the settings give now.
    The framework stores the value and tells the host in one call, so each writer then sets the latest decision
    itself, and the host reads it as soon as the writer returns. */
class HostLatency
{
public:
    explicit HostLatency (juce::AudioProcessor& processorToReportFor);

    /** Calls decide() under the lock: the value it returns becomes the latency the host reads, std::nullopt changes
        nothing. The host hears of a change after the lock is released. */
    template <typename Decide> void update (Decide&& decide)
    {
        {
            const juce::ScopedLock lock (decisionLock);
            const std::optional<int> decided = decide();

            if (! decided.has_value())
                return;

            latest.store (*decided);
        }

        tellHost();
    }

private:
    void tellHost();

    juce::AudioProcessor& processor;
    juce::CriticalSection decisionLock;
    std::atomic<int> latest;

    JUCE_DECLARE_NON_COPYABLE (HostLatency)
};

} // namespace ondrel
