#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace ui_test
{
/** Sets (or, with a null value, removes) an environment variable for one scope and puts the old value back. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToUse, const char* value)
        : name (nameToUse)
    {
        if (const auto* old = std::getenv (name.c_str()))
            previous = old;

        if (value != nullptr)
            ::setenv (name.c_str(), value, 1);
        else
            ::unsetenv (name.c_str());
    }

    ~ScopedEnvironment()
    {
        if (previous)
            ::setenv (name.c_str(), previous->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    std::string name;
    std::optional<std::string> previous;
};
} // namespace ui_test
