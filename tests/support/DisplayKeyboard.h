#pragma once

#include <string>

namespace testing_support
{
/** Types on the virtual display's keyboard as a person would, through the display server's XTEST extension: each
    key goes to whichever window holds the server's input focus. Letters (capitals with Shift), digits and spaces
    only. Returns false when there is no display, no XTEST, or a character it cannot type. */
bool typeOnDisplay (const std::string& text);

/** Presses and releases one key named as X names it ("Return", "Escape", "Tab"). */
bool pressKeyOnDisplay (const std::string& keyName);
} // namespace testing_support
