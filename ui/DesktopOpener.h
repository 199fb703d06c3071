#pragma once

#include <string>

namespace ostryn4::ui
{
/** Starts the desktop's opener (xdg-open) for a web address or a folder, with the target as its one argument, so no
    shell ever reads it. The opener runs in its own session, with its standard streams on /dev/null and none of the
    program's other files. False when it could not be started. */
bool openWithDesktopOpener (const std::string& target);

/** Collects openers that have ended, so none is left as a zombie of the host; cheap, any thread. */
void reapDesktopOpeners();
} // namespace ostryn4::ui
