/*
 * Checks that an assertion fired inside the framework's own sources fails the running test as a
 * nonfatal failure, unless an ExpectedFrameworkAssertion in scope names that place. The waiver
 * covers only the place it names: a different assertion still fails inside its scope, and once the
 * scope ends the same one fails again. The second test finds an assertion's place from the text of
 * its function and of its check rather than a written position, and expects a nonfatal failure
 * when that text cannot be found.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "support/FrameworkAssertions.h"

namespace
{
using testing_support::ExpectedFrameworkAssertion;

// Out of range on purpose: each call fires one assertion inside the framework's own sources.
void alphaOutOfRange() { (void) juce::Colours::red.withAlpha (2.0f); }

void emptyIdentifier() { (void) juce::Identifier (juce::String()); }

TEST (FrameworkAssertions, FailTheTestUnlessTheTestExpectsThatOne)
{
#if ! JUCE_DEBUG
    // With the assertions compiled out nothing fires, so every expected failure would itself fail.
    GTEST_SKIP() << "this build compiles the framework's assertions out";
#endif

    EXPECT_NONFATAL_FAILURE (alphaOutOfRange(), "JUCE Assertion failure in juce_Colour.cpp");

    {
        const ExpectedFrameworkAssertion expected ("juce_Colour.cpp:326", "the test provokes it");
        alphaOutOfRange();
        EXPECT_NONFATAL_FAILURE (emptyIdentifier(), "JUCE Assertion failure in juce_Identifier.cpp");
    }

    EXPECT_NONFATAL_FAILURE (alphaOutOfRange(), "JUCE Assertion failure in juce_Colour.cpp");
}

TEST (FrameworkAssertions, AnAssertionFoundByWhatItChecksIsTheOneThatFires)
{
    const auto place = testing_support::frameworkAssertionPlace (
        "juce_graphics/colour/juce_Colour.cpp", "Colour Colour::withAlpha (float", "jassert (newAlpha >= 0");
    EXPECT_TRUE (juce::String (place).startsWith ("juce_Colour.cpp:")) << place;

#if JUCE_DEBUG
    // Only a debug build has the assertion to waive; other builds check just the lookup.
    const ExpectedFrameworkAssertion expected (place, "the test provokes it");
    alphaOutOfRange();
#endif

    EXPECT_NONFATAL_FAILURE ((void) testing_support::frameworkAssertionPlace ("juce_graphics/colour/juce_Colour.cpp",
                                                                              "Colour::noSuchFunction (", "jassert"),
                             "has no \"jassert\" in Colour::noSuchFunction (");
}
} // namespace
