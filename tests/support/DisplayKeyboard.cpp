/*
 * Turns text, or one X key name, into faked key presses on the shared XTEST connection.
 * typeOnDisplay checks each character and hands it to tap, which holds Shift around capitals and
 * syncs so the server has every event before returning.
 */
#include "support/DisplayKeyboard.h"

#include "support/XTestConnection.h"

namespace testing_support
{
namespace
{
/** Presses and releases the key of an X key name, with Shift held when asked. */
bool tap (const std::string& keyName, bool shifted)
{
    auto& x = XTestConnection::get();

    if (x.display == nullptr)
        return false;

    const auto key = x.keysymToKeycode (x.display, x.stringToKeysym (keyName.c_str()));
    const auto shift = x.keysymToKeycode (x.display, x.stringToKeysym ("Shift_L"));

    // A keysym that the server's keymap cannot place gives keycode 0, and then nothing is sent, so
    // Shift is never left held.
    if (key == 0 || (shifted && shift == 0))
        return false;

    if (shifted)
        x.fakeKeyEvent (x.display, shift, True, CurrentTime);

    x.fakeKeyEvent (x.display, key, True, CurrentTime);
    x.fakeKeyEvent (x.display, key, False, CurrentTime);

    if (shifted)
        x.fakeKeyEvent (x.display, shift, False, CurrentTime);

    x.sync (x.display, False);
    return true;
}
} // namespace

bool typeOnDisplay (const std::string& text)
{
    for (const auto c : text)
    {
        const bool capital = c >= 'A' && c <= 'Z';
        const bool typable = capital || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';

        // Typing stops at the first character it cannot type, and the characters before it have
        // already been sent.
        if (! typable || ! tap (c == ' ' ? "space" : std::string (1, c), capital))
            return false;
    }

    return true;
}

bool pressKeyOnDisplay (const std::string& keyName) { return tap (keyName, false); }
} // namespace testing_support
