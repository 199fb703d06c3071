/*
 * Puts a logger in place of the framework's that fails the running googletest test on each
 * assertion message, except at places that a live ExpectedFrameworkAssertion has listed.
 * frameworkAssertionPlace finds such places by searching the framework's source. The list of
 * expected places is shared and guarded by a mutex, because registration, removal and logging may
 * happen on different threads.
 */
#include "FrameworkAssertions.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testing_support
{
namespace
{
constexpr const char* assertionPrefix = "JUCE Assertion failure in ";

std::mutex expectedLock;
std::vector<std::string> expectedPlaces;

bool isExpected (const juce::String& place)
{
    const std::lock_guard<std::mutex> lock (expectedLock);
    return std::find (expectedPlaces.begin(), expectedPlaces.end(), place.toStdString()) != expectedPlaces.end();
}

class FailingLogger final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (! message.startsWith (assertionPrefix))
        {
            std::cerr << message << std::endl;
            return;
        }

        // fromFirstOccurrenceOf strips the prefix, and the rest of the message, such as
        // "juce_ValueTree.cpp:1014", must equal a listed place exactly.
        if (isExpected (message.fromFirstOccurrenceOf (assertionPrefix, false, false)))
            return;

        // ADD_FAILURE needs a running test, so outside one the message goes to stderr instead.
        if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
            ADD_FAILURE() << message;
        else
            std::cerr << message << std::endl;
    }
};

FailingLogger logger;
} // namespace

FrameworkAssertionGuard::FrameworkAssertionGuard() { juce::Logger::setCurrentLogger (&logger); }

FrameworkAssertionGuard::~FrameworkAssertionGuard()
{
    // What fires during shut-down (the leak detector) falls back to the framework's own output.
    juce::Logger::setCurrentLogger (nullptr);
}

ExpectedFrameworkAssertion::ExpectedFrameworkAssertion (std::string fileAndLine, const char*)
    : where (std::move (fileAndLine))
{
    const std::lock_guard<std::mutex> lock (expectedLock);
    expectedPlaces.push_back (where);
}

ExpectedFrameworkAssertion::~ExpectedFrameworkAssertion()
{
    const std::lock_guard<std::mutex> lock (expectedLock);
    // Removes only the first matching entry, so two guards for the same place each take away one,
    // and the place stays expected until both are gone.
    expectedPlaces.erase (std::find (expectedPlaces.begin(), expectedPlaces.end(), where));
}

std::string frameworkAssertionPlace (const char* path, const char* function, const char* check)
{
    const auto source = juce::File (QUILLFEN_JUCE_MODULES_DIR).getChildFile (path);
    juce::StringArray lines;
    source.readLines (lines);
    bool inFunction = false;

    for (int i = 0; i < lines.size(); ++i)
    {
        // Once the function's name has been seen, the flag stays set, and the check may match on
        // that same line.
        inFunction = inFunction || lines[i].contains (function);

        if (inFunction && lines[i].contains (check))
            return (source.getFileName() + ":" + juce::String (i + 1)).toStdString();
    }

    ADD_FAILURE() << "the framework's " << source.getFullPathName() << " has no \"" << check << "\" in " << function;
    return {};
}
} // namespace testing_support
