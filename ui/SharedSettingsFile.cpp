#include "ui/SharedSettingsFile.h"

#include "ui/UserConfigFolder.h"
#include "ui/XmlTextLimits.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ostryn4::ui::detail
{
namespace
{
// The framework's properties-file XML, so files written before stay readable both ways.
constexpr const char* fileTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";

// The file holds one element per key and a few keys per program; a thousand leaves room for every program that
// shares it while keeping the parser's recursion shallow.
constexpr int maxElementStarts = 1024;

juce::StringPairArray readSettings (const juce::File& file)
{
    juce::StringPairArray values (false);

    if (! file.existsAsFile())
        return values;

    // An unreadable or damaged file counts as empty, as the framework treats it; so does one the framework's parser
    // cannot be trusted with (it would hang or overflow the stack of every program that reads the file).
    const auto text = file.loadFileAsString();

    if (! isWithinXmlParserLimits (text, maxElementStarts))
        return values;

    const auto doc = juce::parseXMLIfTagMatches (text, fileTag);

    if (doc == nullptr)
        return values;

    for (auto* e : doc->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);

        if (name.isEmpty())
            continue;

        if (auto* child = e->getFirstChildElement())
            values.set (name, child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        else
            values.set (name, e->getStringAttribute (valueAttribute));
    }

    return values;
}

bool writeSettings (const juce::File& file, const juce::StringPairArray& values)
{
    juce::XmlElement doc (fileTag);

    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, values.getAllKeys()[i]);
        e->setAttribute (valueAttribute, values.getAllValues()[i]);
    }

    // Written to a temporary file and renamed over the old one, so readers never see half a file.
    return doc.writeTo (file);
}

/** An exclusive lock between processes (and between threads: flock belongs to the open file, not the process) on
    a lock file beside the settings. The settings file itself cannot carry it: every save replaces that file. */
class ScopedFileLock
{
public:
    explicit ScopedFileLock (const juce::File& lockFile)
    {
        fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

        if (fd < 0)
            return;

        // Writers hold the lock for one small read and write; a peer stuck far longer is given up on rather than
        // freezing the caller.
        for (int attempt = 0; attempt < 2000; ++attempt)
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            {
                locked = true;
                return;
            }

            if (errno != EWOULDBLOCK && errno != EINTR)
                break;

            juce::Thread::sleep (1);
        }
    }

    ~ScopedFileLock()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isLocked() const noexcept { return locked; }

private:
    int fd = -1;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedFileLock)
};
} // namespace

std::shared_ptr<SharedSettingsFile> SharedSettingsFile::instance()
{
    struct Slot
    {
        juce::SpinLock lock;
        std::weak_ptr<SharedSettingsFile> current;
    };

    static Slot slot;

    const juce::SpinLock::ScopedLockType guard (slot.lock);

    if (auto existing = slot.current.lock())
        return existing;

    auto created = std::make_shared<SharedSettingsFile> (getDefaultFile());
    slot.current = created;
    return created;
}

juce::File SharedSettingsFile::getDefaultFile()
{
    const auto base = getUserConfigurationFolder();

    if (base == juce::File())
        return {};

    return base.getChildFile ("Ondrel Audio").getChildFile ("OndrelUI.settings");
}

SharedSettingsFile::SharedSettingsFile (juce::File settingsFile)
    : file (std::move (settingsFile))
{
}

juce::StringPairArray SharedSettingsFile::readCurrentLocked() const
{
    auto values = file == juce::File() ? juce::StringPairArray (false) : readSettings (file);

    for (int i = 0; i < unsaved.size(); ++i)
        values.set (unsaved.getAllKeys()[i], unsaved.getAllValues()[i]);

    return values;
}

juce::String SharedSettingsFile::getValue (juce::StringRef key, const juce::String& defaultValue) const
{
    const std::lock_guard guard (lock);
    return readCurrentLocked().getValue (key, defaultValue);
}

bool SharedSettingsFile::getBoolValue (juce::StringRef key, bool defaultValue) const
{
    const std::lock_guard guard (lock);
    const auto values = readCurrentLocked();

    return values.containsKey (key) ? values[key].getIntValue() != 0 : defaultValue;
}

bool SharedSettingsFile::containsKey (juce::StringRef key) const
{
    const std::lock_guard guard (lock);
    return readCurrentLocked().containsKey (key);
}

bool SharedSettingsFile::saveKey (const juce::String& key, const juce::String& text) const
{
    if (file == juce::File())
        return false;

    // Another process or thread may make the folder at the same moment, which fails our own attempt.
    const auto folder = file.getParentDirectory();

    if (! folder.createDirectory().wasOk() && ! folder.isDirectory())
        return false;

    const ScopedFileLock fileLock (file.getSiblingFile (file.getFileName() + ".lock"));

    if (! fileLock.isLocked())
        return false;

    // Another process may have saved since we last looked: start from what is on disk now.
    auto values = readSettings (file);

    if (values.containsKey (key) && values[key] == text)
        return true;

    values.set (key, text);
    return writeSettings (file, values);
}

bool SharedSettingsFile::setValue (juce::StringRef key, const juce::var& value)
{
    const juce::String keyText (key);

    if (keyText.isEmpty())
        return false;

    const auto text = value.toString();
    const std::lock_guard guard (lock);

    if (saveKey (keyText, text))
    {
        unsaved.remove (juce::StringRef (keyText));
        return true;
    }

    unsaved.set (keyText, text);
    return false;
}

} // namespace ostryn4::ui::detail
