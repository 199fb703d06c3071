/*
 * Replaces a file's content so that readers see either the old bytes or the new ones.
 * replaceFileAtomically writes the bytes to a uniquely named sibling, syncs and closes it, then
 * renames it over the target, retrying with growing pauses. If every rename fails, the old file is
 * moved aside to a ".bak" sibling under a BackupGuard, which moves it back unless the last rename
 * succeeds. TempFileGuard deletes the sibling on any early return. Every rename and pause goes
 * through the ReplaceFileSteps installed by ScopedReplaceFileSteps in a shared atomic pointer, or
 * through a default set when none is installed.
 */
#include "presets/AtomicFile.h"

#include "presets/PresetStore.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ondrel::presets
{
namespace fs = std::filesystem;

namespace
{
// Each write call asks for at most 1 MiB, so a 2.5 MiB buffer takes at least three calls.
constexpr size_t maxBytesPerWrite = 1048576;
// Six attempts give five pauses, doubling from firstPauseMs: 15, 30, 60, 120 and 240 ms.
constexpr int maxRenameAttempts = 6;
constexpr int firstPauseMs = 15;
// Stops the search when EEXIST keeps coming back.
constexpr int maxSiblingAttempts = 64;

ReplaceFileSteps& defaultSteps()
{
    static ReplaceFileSteps steps;
    return steps;
}

std::atomic<ReplaceFileSteps*> currentSteps { nullptr };

ReplaceFileSteps& steps()
{
    auto* s = currentSteps.load();
    return s != nullptr ? *s : defaultSteps();
}

std::atomic<std::uint64_t> siblingCounter { 0 };

// Joins target name, suffix, process ID and a counter shared by every call: "a.preset" with
// ".tmp", process 4242 and counter 7 gives "a.preset.tmp-4242-7" in the same folder, so the later
// rename stays on one file system.
fs::path siblingPath (const fs::path& target, const std::string& suffix)
{
    static const auto processId = std::to_string ((long long) ::getpid());
    const auto name =
        target.filename().native() + suffix + "-" + processId + "-" + std::to_string (siblingCounter.fetch_add (1));
    return target.parent_path() / name;
}

bool writeAll (int fd, const std::string& bytes) noexcept
{
    size_t done = 0;

    while (done < bytes.size())
    {
        const auto chunk = std::min (bytes.size() - done, maxBytesPerWrite);
        const auto n = ::write (fd, bytes.data() + done, chunk);

        // An interrupted write is retried; a write of zero bytes counts as failure, so the loop
        // cannot spin without progress.
        if (n < 0 && errno == EINTR)
            continue;

        if (n <= 0)
            return false;

        done += (size_t) n;
    }

    return true;
}

int fsyncRetrying (int fd) noexcept
{
    int result = 0;

    do
        result = ::fsync (fd);
    while (result != 0 && errno == EINTR);

    return result;
}

/** Makes a rename in the folder reach the disk. */
void syncFolder (const fs::path& folder) noexcept
{
    // A target given without a folder lies in the current directory.
    const auto name = folder.empty() ? fs::path (".") : folder;
    const int fd = ::open (name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd >= 0)
    {
        fsyncRetrying (fd);
        ::close (fd);
    }
}

/** The old file moved aside under a unique name. Unless the new file is in place (commit), it is moved back when
    the guard goes, also when an exception unwinds; it is never deleted before the new file is in place. */
class BackupGuard
{
public:
    BackupGuard (fs::path targetPath, fs::path backupPath)
        : target (std::move (targetPath))
        , backup (std::move (backupPath))
    {
    }

    ~BackupGuard()
    {
        if (committed)
            return;

        try
        {
            // A no-replace rename, so a file that appeared at the target meanwhile is kept rather
            // than overwritten with the old content; errors and exceptions are swallowed because
            // this runs in a destructor.
            steps().renameNoReplace (backup, target);
        }
        catch (...)
        {
        }
    }

    void commit() noexcept
    {
        // Set first, so the destructor never moves the backup back; the backup is deleted only
        // once the new file is in place.
        committed = true;
        ::unlink (backup.c_str());
    }

    BackupGuard (const BackupGuard&) = delete;
    BackupGuard& operator= (const BackupGuard&) = delete;

private:
    fs::path target, backup;
    bool committed = false;
};

/** Moves the target to a fresh ".bak" sibling without ever overwriting an existing file. */
bool moveAsideToBackup (const fs::path& target, fs::path& backup)
{
    for (int attempt = 0; attempt < maxSiblingAttempts; ++attempt)
    {
        const auto candidate = siblingPath (target, ".bak");
        // Only EEXIST, a taken name, moves on to another candidate; any other error ends the
        // search with false.
        const auto error = steps().renameNoReplace (target, candidate);

        if (error == 0)
        {
            backup = candidate;
            return true;
        }

        if (error != EEXIST)
            return false;
    }

    return false;
}
} // namespace

int ReplaceFileSteps::renameReplacing (const fs::path& from, const fs::path& to)
{
    return ::rename (from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int ReplaceFileSteps::renameNoReplace (const fs::path& from, const fs::path& to)
{
    // Fails with EEXIST when `to` exists, which moveAsideToBackup and BackupGuard rely on.
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;

    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;

    // File systems without the no-replace rename: a hard link also refuses an existing name.
    if (::link (from.c_str(), to.c_str()) != 0)
        return errno;

    // If the old name cannot be removed, the new link is undone so the file keeps only its
    // original name, and that error is returned.
    if (::unlink (from.c_str()) != 0)
    {
        const auto error = errno;
        ::unlink (to.c_str());
        return error;
    }

    return 0;
}

void ReplaceFileSteps::sleepMilliseconds (int milliseconds)
{
    std::this_thread::sleep_for (std::chrono::milliseconds (milliseconds));
}

// Remembers the steps in place before; the destructor restores them, so nested scopes must end in
// reverse order.
ScopedReplaceFileSteps::ScopedReplaceFileSteps (ReplaceFileSteps& s)
    : previous (currentSteps.exchange (&s))
{
}

ScopedReplaceFileSteps::~ScopedReplaceFileSteps() { currentSteps.store (previous); }

TempFileGuard::TempFileGuard (fs::path filePath, int fileDescriptor) noexcept
    : path (std::move (filePath))
    , fd (fileDescriptor)
{
}

TempFileGuard::TempFileGuard (TempFileGuard&& other) noexcept
    : path (std::exchange (other.path, {}))
    , fd (std::exchange (other.fd, -1))
{
}

TempFileGuard& TempFileGuard::operator= (TempFileGuard&& other) noexcept
{
    if (this != &other)
    {
        reset();
        path = std::exchange (other.path, {});
        fd = std::exchange (other.fd, -1);
    }

    return *this;
}

TempFileGuard::~TempFileGuard() { reset(); }

bool TempFileGuard::close() noexcept
{
    if (fd < 0)
        return true;

    // The descriptor is gone after close whatever it reports, so it is never closed twice.
    const auto result = ::close (std::exchange (fd, -1));
    return result == 0;
}

void TempFileGuard::reset() noexcept
{
    close();

    if (! path.empty())
        ::unlink (path.c_str());

    path.clear();
}

TempFileGuard createUniqueSiblingFile (const fs::path& target, const std::string& suffix)
{
    for (int attempt = 0; attempt < maxSiblingAttempts; ++attempt)
    {
        auto candidate = siblingPath (target, suffix);
        // O_EXCL never opens an existing file and O_NOFOLLOW refuses a link at the candidate; the
        // mode is still reduced by the umask.
        const int fd = ::open (candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);

        if (fd >= 0)
            return { std::move (candidate), fd };

        // Any error other than a taken name, such as a missing folder, ends the search with an
        // empty guard.
        if (errno != EEXIST)
            break;
    }

    return {};
}

bool replaceFileAtomically (const std::string& targetPath, const std::string& bytes)
{
    try
    {
        fs::path target;

        // A path ending in a separator has an empty file name and is refused.
        if (! utf8ToPath (targetPath, target) || target.filename().empty())
            return false;

        // A link at the target is replaced, not followed.
        struct stat info
        {
        };

        // lstat does not follow links, so only a real directory is refused; a link, even one to a
        // directory, is renamed over.
        if (::lstat (target.c_str(), &info) == 0 && S_ISDIR (info.st_mode))
            return false;

        std::error_code ignored;
        // A folder that could not be made shows up below as failure to create the temporary file.
        fs::create_directories (target.parent_path(), ignored);

        auto temporary = createUniqueSiblingFile (target, ".tmp");

        if (! temporary.isOpen())
            return false;

        // The content must be on disk before the rename, or a crash could leave the target naming
        // an empty or partial file.
        if (! writeAll (temporary.getHandle(), bytes) || fsyncRetrying (temporary.getHandle()) != 0 ||
            ! temporary.close())
            return false;

        for (int attempt = 1; attempt <= maxRenameAttempts; ++attempt)
        {
            if (steps().renameReplacing (temporary.getPath(), target) == 0)
            {
                // The temporary name no longer exists; clearing it keeps the guard from unlinking
                // anything.
                temporary.clearPath();
                syncFolder (target.parent_path());
                return true;
            }

            if (attempt < maxRenameAttempts)
                steps().sleepMilliseconds (firstPauseMs << (attempt - 1));
        }

        // Reached after six failed renames; moving the old file aside frees its name for the new
        // one.
        fs::path backupPath;

        if (! moveAsideToBackup (target, backupPath))
            return false;

        BackupGuard backup (target, backupPath);

        // On failure the guards unwind in reverse order: the backup is moved back to the target,
        // then the temporary file is deleted.
        if (steps().renameReplacing (temporary.getPath(), target) != 0)
            return false;

        temporary.clearPath();
        syncFolder (target.parent_path());
        backup.commit();
        return true;
    }
    catch (...)
    {
        // Exceptions from path handling or allocation end as a plain failure.
        return false;
    }
}
} // namespace ondrel::presets
