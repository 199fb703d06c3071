#pragma once

#include <string>

namespace ondrel::presets
{
/** Opens the folder in the desktop's file manager. The path goes to the opener as one argument, never through a
    shell. False when the opener could not be started. */
bool revealFolderInFileManager (const std::string& folder);
} // namespace ondrel::presets
