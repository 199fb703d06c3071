#pragma once

#include <filesystem>
#include <string>

/** Replaces a file so that nobody sees it half-written and a failed write keeps the old content. */
namespace ondrel::presets
{
/** The steps of a replacement that can fail for reasons outside the program (another program holding the file,
    say). Tests substitute them to drive the retries and failures without waiting. */
class ReplaceFileSteps
{
public:
    virtual ~ReplaceFileSteps() = default;

    /** Renames `from` over `to`, replacing it atomically; returns 0 or an errno value. */
    virtual int renameReplacing (const std::filesystem::path& from, const std::filesystem::path& to);

    /** Renames `from` to `to` only when `to` does not exist (EEXIST then); returns 0 or an errno value. */
    virtual int renameNoReplace (const std::filesystem::path& from, const std::filesystem::path& to);

    /** The pause between two attempts. */
    virtual void sleepMilliseconds (int milliseconds);
};

/** Makes `steps` the ones replaceFileAtomically uses while this object lives. Message thread only. */
class ScopedReplaceFileSteps
{
public:
    explicit ScopedReplaceFileSteps (ReplaceFileSteps& steps);
    ~ScopedReplaceFileSteps();

    ScopedReplaceFileSteps (const ScopedReplaceFileSteps&) = delete;
    ScopedReplaceFileSteps& operator= (const ScopedReplaceFileSteps&) = delete;

private:
    ReplaceFileSteps* previous;
};

/** A sibling file that an operation created and still owns: closed and deleted when the guard goes, unless the
    operation moved it into place and cleared the path. */
class TempFileGuard
{
public:
    TempFileGuard() = default;
    TempFileGuard (std::filesystem::path filePath, int fileDescriptor) noexcept;
    TempFileGuard (TempFileGuard&& other) noexcept;
    TempFileGuard& operator= (TempFileGuard&& other) noexcept;
    ~TempFileGuard();

    /** Closes the handle; false when closing failed. */
    bool close() noexcept;

    /** Forgets the path, so the file stays. */
    void clearPath() noexcept { path.clear(); }

    const std::filesystem::path& getPath() const noexcept { return path; }
    int getHandle() const noexcept { return fd; }
    bool isOpen() const noexcept { return fd >= 0; }

private:
    void reset() noexcept;

    std::filesystem::path path;
    int fd = -1;
};

/** A new, empty file beside `target`, named after it with `suffix`, the process ID and a counter; open for writing.
    On failure the guard's path is empty and its handle closed. */
TempFileGuard createUniqueSiblingFile (const std::filesystem::path& target, const std::string& suffix);

/** Makes the file at `targetPath` (UTF-8, absolute) hold exactly `bytes`; true on success. */
bool replaceFileAtomically (const std::string& targetPath, const std::string& bytes);
} // namespace ondrel::presets
