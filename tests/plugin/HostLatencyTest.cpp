#include <gtest/gtest.h>

#include "plugin/HostLatency.h"
#include "support/ParameterOnlyProcessor.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace
{
struct ReportingProcessor : testing_support::ParameterOnlyProcessor
{
    ondrel::HostLatency latency { *this };
};

bool waitFor (const std::atomic<bool>& flag, std::chrono::milliseconds limit)
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;

    while (! flag && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    return flag;
}
} // namespace

TEST (HostLatency, TheHostEndsWithTheLatencyOfTheSettingsAsTheyAreNow)
{
    // Two writers on two threads: the first reads the settings and is still deciding when the second changes them and
    // decides in turn. Whichever stores last, the host reads what the settings give now.
    ReportingProcessor p;
    std::atomic<int> settingsLatency { 100 };
    std::atomic<bool> firstHasRead { false }, secondHasReturned { false };

    std::thread first (
        [&]
        {
        p.latency.update (
            [&]
            {
            const auto read = settingsLatency.load();
            firstHasRead = true;

            // Gives the second writer the time to get through, which it must not before this one has decided.
            waitFor (secondHasReturned, std::chrono::milliseconds (300));
            return std::optional<int> (read);
        });
    });

    EXPECT_TRUE (waitFor (firstHasRead, std::chrono::seconds (10)));

    std::thread second (
        [&]
        {
        settingsLatency = 200;
        p.latency.update ([&] { return std::optional<int> (settingsLatency.load()); });
        secondHasReturned = true;
    });

    first.join();
    second.join();

    EXPECT_EQ (p.getLatencySamples(), 200);
}
