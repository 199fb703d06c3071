/*
 * Finds a product's preset folders below the per-user configuration folder, lists the presets in
 * them and reads preset files with care. Listing and lookup identify each file by its header
 * (product code and stored name), not by its file name alone. Names that differ only in letter
 * case count as one preset: scanPresetFolders keeps one entry per lower-cased name, using folder
 * order and then fileNameRank. findPresetFiles and findPreset locate the files a name maps to.
 * resolvePresetPath accepts only a plain preset file directly inside one of the folders, and
 * loadPreset reads it through a non-following descriptor with a size cap before parsing.
 */
#include "presets/PresetStore.h"

#include "presets/PresetFormat.h"
#include "presets/PresetNames.h"
#include "presets/PresetText.h"
#include "ui/UserConfigFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace ondrel::presets
{
namespace fs = std::filesystem;

namespace
{
/** A descriptor that closes itself. */
struct FileDescriptor
{
    // Takes ownership of the descriptor; a negative value means there is nothing to own.
    explicit FileDescriptor (int descriptor) noexcept
        : fd (descriptor)
    {
    }
    ~FileDescriptor()
    {
        // A negative value is skipped, so the -1 returned by a failed open can be wrapped
        // directly.
        if (fd >= 0)
            ::close (fd);
    }

    // A copy would close the same descriptor twice.
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;

    int fd;
};

/** Opens a plain file for reading without following a link swapped in at the last component and without blocking
    on a FIFO; anything but a regular file is refused once open. */
int openPlainFileForReading (const fs::path& path, struct stat& info) noexcept
{
    // O_NOFOLLOW fails if the last component is a symbolic link, and O_NONBLOCK keeps a FIFO from
    // blocking the open.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
        return -1;

    // fstat inspects the file actually opened, not whatever the path names by now.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return -1;
    }

    return fd;
}

/** Reads until `limit` bytes or the end of the file; false on a read error. */
bool readUpTo (int fd, size_t limit, std::string& bytes)
{
    bytes.clear();
    // The buffer is sized to the limit up front so reads land directly in it, then it is shrunk to
    // the bytes received.
    bytes.resize (limit);
    size_t done = 0;

    while (done < limit)
    {
        const auto n = ::read (fd, bytes.data() + done, limit - done);

        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
        {
            bytes.clear();
            return false;
        }

        // Zero means end of file, so a short file returns only what it has.
        if (n == 0)
            break;

        done += (size_t) n;
    }

    bytes.resize (done);
    return true;
}

bool isValidProductFolderName (const std::string& name)
{
    // Rejects empty names, names over 120 bytes, "." and "..", and names ending in a dot or a
    // space.
    if (name.empty() || name.size() > 120 || name == "." || name == ".." || name.back() == '.' || name.back() == ' ')
        return false;

    for (const auto c : name)
    {
        const auto byte = (unsigned char) c;

        // Rejects control bytes and the characters in the forbidden set; bytes from 0x80 up pass
        // unchecked.
        if (byte < 0x20 || byte == 0x7f || std::string_view ("\"*/:<>?\\|").find (c) != std::string_view::npos)
            return false;
    }

    return true;
}

/** The product code and name in a plain file's header; false when it has no readable header. */
bool readPresetHeaderOf (const fs::path& path, std::string& productCode, std::string& name)
{
    std::string head;
    size_t position = 0;
    return readFileHead (path, head) && parsePresetHeader (head, position, productCode, name).code == PresetError::ok;
}

/** 0 for the file the entry's name is saved as, 1 for that file name in other letter case, 2 for any other. */
int fileNameRank (const PresetEntry& entry)
{
    // For the name "Bass", "Bass.odpreset" ranks 0, "bass.ODPRESET" ranks 1 and "Bass
    // (copy).odpreset" ranks 2.
    const auto own = presetFileStem (entry.name) + presetExtension;
    const auto fileName = fs::path (entry.path).filename().native();

    if (fileName == own)
        return 0;

    return asciiLower (fileName) == asciiLower (own) ? 1 : 2;
}

/** The folder in lexically normal form, ending in a separator, as bytes. */
std::string normalisedFolder (const fs::path& folder)
{
    // Appending an empty component adds a trailing separator, so "/a/b" and "/a/./b/" both become
    // "/a/b/" and compare equal.
    return ((folder.lexically_normal() / "").lexically_normal()).native();
}
} // namespace

std::string userConfigFolder()
{
    const auto folder = ostryn4::ui::getUserConfigurationFolder();
    // A default juce::File means no folder is known, which gives an empty string.
    return folder == juce::File() ? std::string() : folder.getFullPathName().toStdString();
}

std::vector<std::string> presetFolderCandidates (const std::string& baseFolder, const std::string& productName)
{
    // An empty base gives no folders, rather than a path relative to the working directory.
    if (baseFolder.empty() || ! isValidProductFolderName (productName))
        return {};

    return { (fs::path (baseFolder) / "Ondrel Audio" / "Presets" / productName).native() };
}

std::vector<std::string> userPresetFolders (const std::string& productName)
{
    return presetFolderCandidates (userConfigFolder(), productName);
}

bool utf8ToPath (const std::string& text, fs::path& path)
{
    if (! isValidUtf8 (text))
        return false;

    path = fs::path (text);
    return true;
}

std::string pathToUtf8 (const fs::path& path)
{
    const auto& bytes = path.native();
    // A path that is not valid UTF-8 comes back empty, and callers skip it.
    return isValidUtf8 (bytes) ? bytes : std::string();
}

bool joinPresetPath (const fs::path& folder, const std::string& fileName, fs::path& joined)
{
    // Refuses anything that could name a different folder or end the C string early, so the result
    // stays directly inside `folder`.
    if (fileName.empty() || fileName == "." || fileName == ".." || fileName.find ('/') != std::string::npos ||
        fileName.find ('\0') != std::string::npos || ! isValidUtf8 (fileName))
        return false;

    joined = folder / fs::path (fileName);
    return true;
}

bool isPlainFile (const fs::path& path)
{
    struct stat info
    {
    };
    // lstat describes a link itself, so a link to a regular file is not counted as plain.
    return ::lstat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode);
}

std::vector<fs::path> findPresetFiles (const fs::path& folder, const std::string& fileName, const std::string& name,
                                       const std::string& productCode)
{
    std::vector<fs::path> found;
    fs::path exact;

    // An unusable file name gives an empty list, and the folder is not scanned.
    if (! joinPresetPath (folder, fileName, exact))
        return found;

    if (isPlainFile (exact))
        found.push_back (exact);

    // Names that differ only in letter case stand for one preset, as on case-insensitive file systems; but a file
    // copied in from elsewhere may hold another preset whose file name differs only in case, so the header decides.
    const auto wantedFile = asciiLower (fileName);
    const auto wantedName = asciiLower (name);
    std::vector<fs::path> variants;
    std::error_code error;
    // A folder that cannot be opened or read just ends the scan; the exact match is still
    // returned.
    fs::directory_iterator it (folder, fs::directory_options::skip_permission_denied, error);

    for (; ! error && it != fs::directory_iterator(); it.increment (error))
    {
        const auto& path = it->path();
        const auto variant = path.filename().native();
        std::string code, stored;

        // The cheap checks on the file name come first, and reading the header comes last because
        // it opens the file.
        if (variant != fileName && variant.size() == fileName.size() && asciiLower (variant) == wantedFile &&
            isPlainFile (path) && readPresetHeaderOf (path, code, stored) && code == productCode &&
            asciiLower (stored) == wantedName)
            variants.push_back (path);
    }

    // Byte order makes the result independent of the order the directory lists entries in.
    std::sort (variants.begin(), variants.end());
    found.insert (found.end(), variants.begin(), variants.end());
    return found;
}

bool readFileHead (const fs::path& path, std::string& head)
{
    head.clear();

    // The lstat test refuses a link before opening, and O_NOFOLLOW covers a link swapped in
    // between.
    if (! isPlainFile (path))
        return false;

    struct stat info
    {
    };
    FileDescriptor file (openPlainFileForReading (path, info));

    if (file.fd < 0 || ! readUpTo (file.fd, presetHeadBytes, head))
        return false;

    // An empty file counts as unreadable.
    return ! head.empty();
}

bool comparePresetNames (const PresetEntry& a, const PresetEntry& b)
{
    // Compares bytes as unsigned, so UTF-8 lead bytes sort after ASCII even where char is signed.
    const auto byBytes = [] (std::string_view x, std::string_view y)
    {
        return std::lexicographical_compare (x.begin(), x.end(), y.begin(), y.end(),
                                             [] (char p, char q) { return (unsigned char) p < (unsigned char) q; });
    };

    const auto lowerA = asciiLower (a.name);
    const auto lowerB = asciiLower (b.name);

    // For example, "apple" sorts before "Banana" by lower case, and of "bass" and "Bass" the tie
    // goes to "Bass", since 'B' is 0x42 and 'b' is 0x62.
    if (lowerA != lowerB)
        return byBytes (lowerA, lowerB);

    return byBytes (a.name, b.name);
}

bool isPreferredPresetFile (const PresetEntry& a, const PresetEntry& b)
{
    const auto rankA = fileNameRank (a);
    const auto rankB = fileNameRank (b);

    if (rankA != rankB)
        return rankA < rankB;

    // With equal rank, file-name order settles it.
    return fs::path (a.path).filename().native() < fs::path (b.path).filename().native();
}

std::vector<PresetEntry> scanPresetFolders (const PresetFolders& folders)
{
    std::vector<PresetEntry> result;

    // Lower-cased name -> the folder it was found in and its place in the result.
    std::unordered_map<std::string, std::pair<size_t, size_t>> listed;

    // Folder index is the priority: a name first found in an earlier folder keeps that folder's
    // file.
    for (size_t folderIndex = 0; folderIndex < folders.folders.size(); ++folderIndex)
    {
        fs::path folder;

        if (! utf8ToPath (folders.folders[folderIndex], folder))
            continue;

        std::error_code error;
        fs::directory_iterator it (folder, fs::directory_options::skip_permission_denied, error);
        int entriesSeen = 0;

        for (; ! error && it != fs::directory_iterator(); it.increment (error))
        {
            // Every directory entry counts toward the per-folder cap, not only presets. Once 1000
            // presets are listed, each later folder stops at its first entry.
            if (++entriesSeen > maxEntriesPerFolder || result.size() >= maxListedPresets)
                break;

            const auto& path = it->path();
            const auto fileName = pathToUtf8 (path.filename());

            // Checks that need no file read come before reading the header.
            if (fileName.empty() || ! hasPresetExtension (fileName) || ! isPlainFile (path))
                continue;

            std::string productCode, name;

            if (! readPresetHeaderOf (path, productCode, name) || productCode != folders.productCode)
                continue;

            auto pathText = pathToUtf8 (path);

            if (pathText.empty())
                continue;

            PresetEntry entry { std::move (name), std::move (pathText) };
            // Stored positions stay valid because the result only grows by push_back until the
            // sort at the end.
            const auto [seen, isNew] = listed.try_emplace (asciiLower (entry.name), folderIndex, result.size());

            // An earlier folder keeps its preset; within one folder a duplicate (a file manager's copy, say) must
            // not stand in for the file that saving the name writes.
            if (isNew)
                result.push_back (std::move (entry));
            else if (seen->second.first == folderIndex && isPreferredPresetFile (entry, result[seen->second.second]))
                result[seen->second.second] = std::move (entry);
        }
    }

    // Sorting comes after deduplication, because `listed` holds indexes into the unsorted result.
    std::sort (result.begin(), result.end(), comparePresetNames);
    return result;
}

bool PresetFolders::findPreset (const std::string& name, PresetEntry& found, const fs::path& ignoring) const
{
    std::string validated;

    // The lookup uses the validated, trimmed name, so " Bass " looks for the same file as "Bass".
    if (validatePresetName (name, validated).code != PresetError::ok)
        return false;

    const auto fileName = presetFileStem (validated) + presetExtension;

    for (const auto& folderText : folders)
    {
        fs::path folder;

        if (! utf8ToPath (folderText, folder))
            continue;

        auto matches = findPresetFiles (folder, fileName, validated, productCode);

        // Drops any match that is the same file system object as `ignoring`; fs::equivalent with
        // an error code gives false on failure, so such a match is kept.
        if (! ignoring.empty())
            std::erase_if (matches,
                           [&ignoring] (const fs::path& match)
                           {
                std::error_code error;
                return fs::equivalent (match, ignoring, error);
            });

        if (matches.empty())
            continue;

        // The first folder with a match wins, and within it the exact file name comes before case
        // variants.
        found.path = matches.front().native();
        found.name = validated;

        // The name as stored in the header wins over the typed one, so its letter case is what
        // gets reported.
        if (std::string headerCode, storedName; readPresetHeaderOf (matches.front(), headerCode, storedName))
            found.name = storedName;

        return true;
    }

    return false;
}

bool PresetFolders::resolvePresetPath (const std::string& path, fs::path& resolved) const
{
    // Only "/" separates; a backslash is part of a file name here.
    for (size_t start = 0; start <= path.size();)
    {
        // Splits on '/' and rejects any ".." component, including a final one. For example,
        // "a/../b.odpreset" fails here.
        const auto end = std::min (path.find ('/', start), path.size());

        if (std::string_view (path).substr (start, end - start) == "..")
            return false;

        start = end + 1;
    }

    fs::path candidate;

    if (! utf8ToPath (path, candidate))
        return false;

    const auto fileName = pathToUtf8 (candidate.filename());

    if (fileName.empty() || fileName == "." || fileName == ".." || ! hasPresetExtension (fileName))
        return false;

    // The parent must equal a folder after normalisation, so a file in a subfolder of a preset
    // folder is rejected.
    const auto parent = normalisedFolder (candidate.parent_path());
    bool inFolder = false;

    for (const auto& folderText : folders)
    {
        fs::path folder;

        // Empty folder text is skipped, since it would otherwise compare equal to a relative
        // parent.
        if (utf8ToPath (folderText, folder) && ! folderText.empty() && normalisedFolder (folder) == parent)
        {
            inFolder = true;
            break;
        }
    }

    if (! inFolder)
        return false;

    // A missing file passes, so that loading and deleting can say it is missing; anything else that is not a plain
    // file (a link, a folder, a FIFO) is never one of our presets.
    struct stat info
    {
    };

    // An lstat failure, such as a missing file, falls through and is accepted.
    if (::lstat (candidate.c_str(), &info) == 0 && ! S_ISREG (info.st_mode))
        return false;

    resolved = candidate;
    return true;
}

PresetResult PresetFolders::loadPreset (const std::string& path, PresetData& data) const
{
    // Reset first, so `data` is empty after any failure.
    data = PresetData();
    fs::path file;

    if (! resolvePresetPath (path, file))
        return { PresetError::outsideFolders, "That is not one of this plugin's presets." };

    struct stat info
    {
    };

    // A file that passed resolution while missing is reported here.
    if (::lstat (file.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        return { PresetError::missing, "The preset file is missing." };

    const PresetResult tooLarge { PresetError::tooLarge, "That file is too large to be a preset." };
    const PresetResult readFailed { PresetError::readFailed, "Could not read the preset." };

    // The size from lstat rejects large files early, without opening them.
    if ((std::uintmax_t) info.st_size > maxPresetFileBytes)
        return tooLarge;

    // The file is opened again without following links, so a link swapped in after the lstat makes
    // the open fail.
    FileDescriptor opened (openPlainFileForReading (file, info));

    if (opened.fd < 0)
        return readFailed;

    std::string bytes;

    // Reading one byte past the cap catches a file that grew after the size check.
    if (! readUpTo (opened.fd, maxPresetFileBytes + 1, bytes))
        return readFailed;

    if (bytes.size() > maxPresetFileBytes)
        return tooLarge;

    // Parsing checks the content against this folder set's product code.
    return parsePreset (bytes, productCode, data);
}
} // namespace ondrel::presets
