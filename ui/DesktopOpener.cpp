#include "ui/DesktopOpener.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace ostryn4::ui
{
namespace
{
std::mutex& openerLock()
{
    static std::mutex lock;
    return lock;
}

/** Openers started and not yet collected. Guarded by openerLock. */
std::vector<pid_t>& runningOpeners()
{
    static std::vector<pid_t> pids;
    return pids;
}

/** Starts xdg-open with the target as its own argument: stdio on /dev/null, none of the program's other files,
    default signal handling and a session of its own, so that a browser it starts is not tied to the host. */
pid_t spawnOpener (const std::string& target)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    if (posix_spawn_file_actions_init (&actions) != 0)
        return -1;

    if (posix_spawnattr_init (&attributes) != 0)
    {
        posix_spawn_file_actions_destroy (&actions);
        return -1;
    }

    auto ok = posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
              posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
              posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0) == 0;

#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    ok = ok && posix_spawn_file_actions_addclosefrom_np (&actions, 3) == 0;
#endif

    sigset_t noSignals, allSignals;
    sigemptyset (&noSignals);
    sigfillset (&allSignals);

    ok = ok && posix_spawnattr_setsigmask (&attributes, &noSignals) == 0 &&
         posix_spawnattr_setsigdefault (&attributes, &allSignals) == 0 &&
         posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) ==
             0;

    pid_t pid = -1;

    if (ok)
    {
        std::string program = "xdg-open";
        auto argument = target;
        char* const argv[] = { program.data(), argument.data(), nullptr };

        if (posix_spawnp (&pid, argv[0], &actions, &attributes, argv, environ) != 0)
            pid = -1;
    }

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}
} // namespace

bool openWithDesktopOpener (const std::string& target)
{
    if (target.empty() || target.find ('\0') != std::string::npos)
        return false;

    reapDesktopOpeners();

    const auto pid = spawnOpener (target);

    if (pid <= 0)
        return false;

    const std::lock_guard guard (openerLock());
    runningOpeners().push_back (pid);
    return true;
}

void reapDesktopOpeners()
{
    const std::lock_guard guard (openerLock());
    auto& pids = runningOpeners();

    // A pid that waitpid no longer knows was collected by someone else (a host reaping all its children).
    pids.erase (std::remove_if (pids.begin(), pids.end(),
                                [] (pid_t pid)
                                {
        int status = 0;
        return ::waitpid (pid, &status, WNOHANG) != 0;
                }),
                pids.end());
}
} // namespace ostryn4::ui
