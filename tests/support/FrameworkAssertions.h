#pragma once

// The framework reports a failed assertion through its Logger; tests turn each one into a failure.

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
    ExpectedFrameworkAssertion (const char* fileAndLine, const char* reason);
    ~ExpectedFrameworkAssertion();

    ExpectedFrameworkAssertion (const ExpectedFrameworkAssertion&) = delete;
    ExpectedFrameworkAssertion& operator= (const ExpectedFrameworkAssertion&) = delete;

private:
    const char* where;
};
} // namespace testing_support
