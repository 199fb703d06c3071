#include "presets/FolderReveal.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ondrel::presets
{
bool revealFolderInFileManager (const std::string& folder)
{
    if (folder.empty() || folder.find ('\0') != std::string::npos)
        return false;

    // Everything the child needs is built before fork: after it, only async-signal-safe calls are allowed.
    std::string program = "xdg-open";
    std::string argument = folder;
    char* const argv[] = { program.data(), argument.data(), nullptr };

    const auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        // The middle process exits at once, so the opener is adopted by init and never left as a zombie of the host.
        if (const auto opener = ::fork(); opener != 0)
            ::_exit (opener > 0 ? 0 : 1);

        ::setsid();
        const int null = ::open ("/dev/null", O_RDWR);

        if (null >= 0)
        {
            ::dup2 (null, 0);
            ::dup2 (null, 1);
            ::dup2 (null, 2);
        }

        ::execvp (argv[0], argv);
        ::_exit (127);
    }

    int status = 0;

    while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
    {
    }

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
} // namespace ondrel::presets
