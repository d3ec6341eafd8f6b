#include "presets/browser/FavouritesStore.h"

#include "platform/AtomicFile.h"
#include "platform/RegularFileReader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
const juce::String favouritesKey { "favoritePresets" };
const juce::String propertiesTag { "PROPERTIES" };
const juce::String valueTag { "VALUE" };

// an instance holds the lock for one read and one small write; one that holds it longer has
// hung, and the changes wait for the next try rather than the message thread for ever
constexpr int lockWaitMilliseconds = 2000;
constexpr int lockRetryMilliseconds = 10;

/** An flock on a file beside the settings file, held for one read-merge-write. */
class SettingsLock
{
public:
    explicit SettingsLock (const juce::File& settingsFile)
    {
        const auto path = settingsFile.getFullPathName() + ".lock";
        fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);

        if (fd < 0)
            return;

        for (auto waited = 0; waited < lockWaitMilliseconds; waited += lockRetryMilliseconds)
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            {
                locked = true;
                return;
            }

            juce::Thread::sleep (lockRetryMilliseconds);
        }
    }

    ~SettingsLock()
    {
        if (fd >= 0)
            ::close (fd); // releases the lock
    }

    bool isLocked() const noexcept { return locked; }

private:
    int fd = -1;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsLock)
};

juce::XmlElement* entryOf (juce::XmlElement& properties)
{
    for (auto* value : properties.getChildWithTagNameIterator (valueTag))
        if (value->getStringAttribute ("name") == favouritesKey)
            return value;

    return nullptr;
}

// one full path a line; blank lines and case-only duplicates go, the first kept
juce::StringArray listFromText (const juce::String& text)
{
    juce::StringArray lines, list;
    lines.addLines (text);

    for (const auto& line : lines)
        if (line.trim().isNotEmpty() && ! list.contains (line, true))
            list.add (line);

    return list;
}
} // namespace

FavouritesStore::FavouritesStore (const juce::File& settingsFile)
    : file (settingsFile)
{
}

FavouritesStore::~FavouritesStore()
{
    stopTimer();
    saveIfNeeded();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> FavouritesStore::readProperties() const
{
    juce::MemoryBlock content;

    if (! RegularFileReader::read (file, content))
        return nullptr;

    auto xml = juce::parseXML (content.toString());
    return xml != nullptr && xml->hasTagName (propertiesTag) ? std::move (xml) : nullptr;
}

juce::StringArray FavouritesStore::load() const
{
    const auto properties = readProperties();
    const auto* entry = properties != nullptr ? entryOf (*properties) : nullptr;
    return listFromText (entry != nullptr ? entry->getStringAttribute ("val") : juce::String());
}

void FavouritesStore::added (const juce::String& path)
{
    unsaved.push_back ({ path, true });
    startTimer (millisecondsBeforeSaving);
}

void FavouritesStore::removed (const juce::String& path)
{
    unsaved.push_back ({ path, false });
    startTimer (millisecondsBeforeSaving);
}

void FavouritesStore::timerCallback()
{
    // one try per change: a file that refuses the write (write-protected, a busy lock) keeps
    // the changes for the next change or the store's end, without a write attempt every tick
    stopTimer();
    saveIfNeeded();
}

bool FavouritesStore::saveIfNeeded()
{
    if (unsaved.empty())
        return true;

    file.getParentDirectory().createDirectory();
    const SettingsLock lock (file);

    if (! lock.isLocked())
        return false;

    // what another instance wrote since this one read the file stays; a file that is missing
    // or damaged starts afresh, but one that is there and cannot be read is never replaced by
    // this instance's changes alone
    auto properties = readProperties();

    if (properties == nullptr && ! RegularFileReader::isAbsentOrReadable (file))
        return false;

    if (properties == nullptr)
        properties = std::make_unique<juce::XmlElement> (propertiesTag);

    auto* entry = entryOf (*properties);

    if (entry == nullptr)
    {
        entry = properties->createNewChildElement (valueTag);
        entry->setAttribute ("name", favouritesKey);
    }

    auto list = listFromText (entry->getStringAttribute ("val"));

    for (const auto& change : unsaved)
    {
        if (change.isAddition)
            list.addIfNotAlreadyThere (change.path);
        else
            list.removeString (change.path, true);
    }

    entry->setAttribute ("val", list.joinIntoString ("\n"));
    const auto text = properties->toString();

    if (! AtomicFile::replace (file, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())))
        return false;

    unsaved.clear();
    return true;
}
