#include "FrameworkAssertions.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <string>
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

        if (isExpected (message.fromFirstOccurrenceOf (assertionPrefix, false, false)))
            return;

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

ExpectedFrameworkAssertion::ExpectedFrameworkAssertion (const char* fileAndLine, const char*)
    : where (fileAndLine)
{
    const std::lock_guard<std::mutex> lock (expectedLock);
    expectedPlaces.emplace_back (fileAndLine);
}

ExpectedFrameworkAssertion::~ExpectedFrameworkAssertion()
{
    const std::lock_guard<std::mutex> lock (expectedLock);
    expectedPlaces.erase (std::find (expectedPlaces.begin(), expectedPlaces.end(), std::string (where)));
}
} // namespace testing_support
