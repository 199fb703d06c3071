#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

namespace
{
// Every test process works in its own configuration base, never in the real home folder, and never asks the
// update service.
std::string makeScratchHome()
{
    std::string pattern = "/tmp/quillfen-test-XXXXXX";

    if (::mkdtemp (pattern.data()) == nullptr)
        std::abort();

    ::setenv ("HOME", pattern.c_str(), 1);
    ::setenv ("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
    ::setenv ("ONDREL_NO_UPDATE_CHECK", "1", 1);
    return pattern;
}
} // namespace

int main (int argc, char** argv)
{
    const auto scratchHome = makeScratchHome();

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File (scratchHome).deleteRecursively();
    return result;
}
