#pragma once

#include <functional>

namespace testing_support
{
/** While it lives, every pointer query that the program makes through XCB (on its own connections: the framework's
    goes through Xlib) hands the window that the server named under the pointer to a callback, after the server has
    answered and before the caller reads the answer: a test can change the windows between two steps of a walk down
    the window tree. Message thread only. */
class PointerQueryHook
{
public:
    explicit PointerQueryHook (std::function<void (unsigned long childWindow)> afterQuery);
    ~PointerQueryHook();

    PointerQueryHook (const PointerQueryHook&) = delete;
    PointerQueryHook& operator= (const PointerQueryHook&) = delete;

private:
    std::function<void (unsigned long)> callback;
};
} // namespace testing_support
