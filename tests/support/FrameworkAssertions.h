#pragma once

// The framework reports a failed assertion through its Logger; tests turn each one into a failure.

#include <string>

namespace testing_support
{
/** While alive, every framework assertion fails the running test; one that fires while no test runs (another
    thread, shut-down) is written where the test runner fails the program on it. The test main holds one. */
class FrameworkAssertionGuard
{
public:
    FrameworkAssertionGuard();
    ~FrameworkAssertionGuard();

    FrameworkAssertionGuard (const FrameworkAssertionGuard&) = delete;
    FrameworkAssertionGuard& operator= (const FrameworkAssertionGuard&) = delete;
};

/** Lets one framework assertion, named by file and line (e.g. "juce_ValueTree.cpp:1014"), fire while in scope without
    failing the test: for hostile input that a test hands the framework on purpose. The reason is for the reader. */
class ExpectedFrameworkAssertion
{
public:
    ExpectedFrameworkAssertion (std::string fileAndLine, const char* reason);
    ~ExpectedFrameworkAssertion();

    ExpectedFrameworkAssertion (const ExpectedFrameworkAssertion&) = delete;
    ExpectedFrameworkAssertion& operator= (const ExpectedFrameworkAssertion&) = delete;

private:
    const std::string where;
};

/** The file and line of a framework assertion, found in the framework's source by what it checks, so that an update
    of the framework that moves the line still names it: the first line holding `check` from the first line that names
    `function` on, in the source file `path` below the framework's modules folder. Fails the running test and gives ""
    when there is no such line. */
std::string frameworkAssertionPlace (const char* path, const char* function, const char* check);
} // namespace testing_support
