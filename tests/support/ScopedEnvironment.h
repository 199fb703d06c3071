#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testing_support
{
/** Sets (or, with no value, removes) an environment variable for one scope and puts the old value back. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToUse, std::optional<std::string> value)
        : name (nameToUse)
    {
        if (const auto* old = std::getenv (name.c_str()))
            previous = old;

        if (value.has_value())
            ::setenv (name.c_str(), value->c_str(), 1);
        else
            ::unsetenv (name.c_str());
    }

    /** A null value removes the variable. */
    ScopedEnvironment (const char* nameToUse, const char* value)
        : ScopedEnvironment (nameToUse, value != nullptr ? std::optional<std::string> (value) : std::nullopt)
    {
    }

    ~ScopedEnvironment()
    {
        if (previous.has_value())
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
} // namespace testing_support
