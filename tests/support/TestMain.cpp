#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "FrameworkAssertions.h"
#include "ScratchEnvironment.h"

// Every test process works in its own configuration base, never in the real home folder, and never asks the update
// service; a framework assertion fails the test it fires in.
int main (int argc, char** argv)
{
    const auto scratchHome = testing_support::makeScratchHome();
    testing_support::primeWindowManagerAtoms();

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        const testing_support::FrameworkAssertionGuard assertions;
        result = RUN_ALL_TESTS();
    }

    juce::File (scratchHome).deleteRecursively();
    return result;
}
