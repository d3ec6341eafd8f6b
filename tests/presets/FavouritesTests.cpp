#include "presets/PresetBrowserTestSupport.h"

#include "helpers/HangWatchdog.h"
#include "platform/FileAttributes.h"
#include "platform/RegularFileReader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using PresetBrowserTest::pumpUntil;

class Favourites : public PresetManagerTest
{
protected:
    juce::File settingsFile() const { return MPresetManager::favouritesSettingsFile(); }

    /** What the settings file on disk holds under the favourites key; null when it has no such key. */
    std::optional<juce::String> storedOnDisk() const
    {
        // Parses the file afresh on each call instead of asking the manager's settings object, so
        // unsaved changes don't show. A file that is missing or can't be parsed also gives null,
        // which lets callers poll before the first write.
        const auto xml = juce::XmlDocument::parse (settingsFile());

        if (xml == nullptr)
            return std::nullopt;

        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == "favoritePresets")
                return value->getStringAttribute ("val");

        return std::nullopt;
    }

    // written by the framework's own properties file, as earlier versions stored the favourites
    void storeOnDisk (const juce::String& value) const
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile file (settingsFile(), options);
        file.setValue ("favoritePresets", value);
        ASSERT_TRUE (file.saveIfNeeded());
    }
};

TEST_F (Favourites, TheSettingsFileIsPerUserInTheApplicationDataFolder)
{
    EXPECT_EQ (settingsFile(), home.home().getChildFile (".config/Veltrona/Marvolt_Presets.settings"));
}

TEST_F (Favourites, BlankLinesAndCaseOnlyDuplicatesAreDroppedOnLoad)
{
    // Five lines go in: a path, an empty line, one of two spaces, a second path, and the first
    // path in other letter case. Two remain, in their original order and with the first spelling
    // kept.
    storeOnDisk ("/p/Kick.MarvoltPreset\r\n\r\n  \r\n/p/Snare.MarvoltPreset\r\n/P/KICK.MarvoltPreset");
    makeManager();
    EXPECT_EQ (manager->listModel.favourites, juce::StringArray ({ "/p/Kick.MarvoltPreset", "/p/Snare.MarvoltPreset" }));
}

TEST_F (Favourites, AddRemoveAndTheEmptyListAsStored)
{
    makeManager();
    auto& model = manager->listModel;
    const juce::File kick ("/p/Kick.MarvoltPreset");

    model.addFavourite (kick);
    model.addFavourite (kick);
    EXPECT_EQ (model.favourites, juce::StringArray (kick.getFullPathName()));
    ASSERT_TRUE (manager->favouritesStore->saveIfNeeded());
    EXPECT_EQ (storedOnDisk(), kick.getFullPathName());
    EXPECT_TRUE (model.isFavourite (kick));
    EXPECT_FALSE (model.isFavourite (juce::File ("/p/KICK.MarvoltPreset")));

    // paths are joined by single line feeds
    model.addFavourite (juce::File ("/p/Snare.MarvoltPreset"));
    ASSERT_TRUE (manager->favouritesStore->saveIfNeeded());
    EXPECT_EQ (storedOnDisk(), "/p/Kick.MarvoltPreset\n/p/Snare.MarvoltPreset");

    // removing ignores letter case and takes every entry that matches
    model.favourites.add ("/P/kick.MarvoltPreset");
    model.removeFavourite (juce::File ("/p/KICK.MarvoltPreset"));
    EXPECT_EQ (model.favourites, juce::StringArray ("/p/Snare.MarvoltPreset"));

    model.removeFavourite (juce::File ("/p/Snare.MarvoltPreset"));

    // the key stays, holding the empty text
    ASSERT_TRUE (pumpUntil ([&]
                            { return storedOnDisk() == juce::String(); },
                            2000));
}

TEST_F (Favourites, AChangeReachesTheFileWithinAFewHundredMilliseconds)
{
    makeManager();
    const juce::File kick ("/p/Kick.MarvoltPreset");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    manager->listModel.addFavourite (kick);
    ASSERT_TRUE (pumpUntil ([&]
                            { return storedOnDisk() == kick.getFullPathName(); },
                            2000));

    // the framework writes 200 ms after the last change; allow a loaded machine some slack
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0);
    // The lower bound shows that the write is delayed and not done inside addFavourite. It sits 50
    // ms below the 200 ms delay to allow for timer tolerance.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 150.0);
}

TEST_F (Favourites, FavouritesOutliveTheEditor)
{
    const auto kick = savePreset ("Drums/Kick");
    makeManager();
    manager->listModel.addFavourite (kick);

    // destroyed before the delayed save could run: the destructor writes it
    manager.reset();
    EXPECT_EQ (storedOnDisk(), kick.getFullPathName());

    // A second manager has nothing but the file to learn the favourite from.
    makeManager();
    EXPECT_TRUE (manager->listModel.isFavourite (kick));

    manager->onFolderSelected (manager->favouritesFolder);
    EXPECT_EQ (manager->listModel.rows, juce::Array<juce::File> (kick));
}

TEST_F (Favourites, ASettingsFileThatIsAPipeOrADeviceIsLeftAloneAndTheBrowserOpensAtOnce)
{
    const auto kick = savePreset ("Drums/Kick");
    // Neither mkfifo nor symlink creates missing parent folders.
    settingsFile().getParentDirectory().createDirectory();

    // Opening a pipe for reading blocks until a writer appears, and reading /dev/zero never
    // reaches an end, so a plain load could hang in either case.
    for (const auto pipe : { true, false })
    {
        const auto path = settingsFile().getFullPathName().toRawUTF8();
        ASSERT_EQ (pipe ? ::mkfifo (path, 0644) : ::symlink ("/dev/zero", path), 0);

        {
            // The inner scope ends the watchdog once the manager has been created, so the later
            // steps are not timed.
            HangWatchdog watchdog (pipe ? settingsFile() : juce::File());
            makeManager();
            EXPECT_TRUE (watchdog.returnedInTime()) << (pipe ? "pipe" : "device");
        }

        // without a store the stars still work for this browser; nothing reaches the file
        manager->listModel.addFavourite (kick);
        EXPECT_TRUE (manager->listModel.isFavourite (kick));
        manager.reset();
        // Destroying the manager is when a pending save would be written. The path must still be a
        // pipe or a link afterwards, which shows that no regular file took its place.
        EXPECT_EQ (FileAttributes::kindOf (settingsFile()), pipe ? FileAttributes::Kind::other : FileAttributes::Kind::link);
        // Frees the path, since creating the link in the next round fails if something already
        // exists there.
        settingsFile().deleteFile();
    }

    makeManager();
    manager->listModel.addFavourite (kick);
    manager.reset();
    EXPECT_EQ (storedOnDisk(), kick.getFullPathName()) << "a regular settings file is written again";
}

TEST_F (Favourites, TwoInstancesKeepEachOthersChanges)
{
    const juce::File kick ("/p/Kick.MarvoltPreset"), snare ("/p/Snare.MarvoltPreset"), hat ("/p/Hat.MarvoltPreset");
    storeOnDisk (kick.getFullPathName());

    // two editors open at once, each with the list it read when it opened
    makeManager();
    auto& first = manager->listModel;
    auto otherProcessor = makeProcessor();
    MPresetManager other (otherProcessor.get());
    auto& second = other.listModel;

    const auto storedBecomes = [this] (const juce::String& expected)
    {
        return pumpUntil ([&]
                          { return storedOnDisk() == expected; },
                          2000);
    };

    first.addFavourite (snare);
    ASSERT_TRUE (storedBecomes ("/p/Kick.MarvoltPreset\n/p/Snare.MarvoltPreset"));

    // the second never saw the snare: its own change must not take it away
    second.addFavourite (hat);
    EXPECT_TRUE (storedBecomes ("/p/Kick.MarvoltPreset\n/p/Snare.MarvoltPreset\n/p/Hat.MarvoltPreset")) << storedOnDisk().value_or ("(none)");

    // a removal in one is not undone by the other's next change
    first.removeFavourite (kick);
    ASSERT_TRUE (storedBecomes ("/p/Snare.MarvoltPreset\n/p/Hat.MarvoltPreset")) << storedOnDisk().value_or ("(none)");
    second.removeFavourite (hat);
    EXPECT_TRUE (storedBecomes ("/p/Snare.MarvoltPreset")) << storedOnDisk().value_or ("(none)");
}

TEST_F (Favourites, ASettingsFileThatCannotBeReadIsNeverReplacedByOneInstancesChanges)
{
    storeOnDisk ("/p/Snare.MarvoltPreset");
    makeManager();

    // meanwhile another instance's list grew past what the bounded reader takes
    juce::StringArray many;

    for (int i = 0; i < 20000; ++i)
        many.add ("/p/Folder " + juce::String (i) + "/A long preset name to fill the file.MarvoltPreset");

    storeOnDisk (many.joinIntoString ("\n"));
    ASSERT_GT (settingsFile().getSize(), (juce::int64) RegularFileReader::presetLimit);
    const auto before = settingsFile().loadFileAsString();

    manager->listModel.addFavourite (savePreset ("Drums/Kick"));
    manager.reset();

    EXPECT_TRUE (settingsFile().loadFileAsString() == before) << "the other instance's favourites were replaced";
}

TEST_F (Favourites, TheSettingsFileKeepsItsLinkAndItsMode)
{
    // a settings file kept elsewhere (a dotfiles folder) and readable by its owner only
    const auto kept = home.home().getChildFile ("dotfiles/Marvolt_Presets.settings");
    ASSERT_TRUE (kept.getParentDirectory().createDirectory());
    ASSERT_TRUE (kept.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES/>\n"));
    ASSERT_EQ (::chmod (kept.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (kept.createSymbolicLink (settingsFile(), true));

    makeManager();
    const juce::File kick ("/p/Kick.MarvoltPreset");
    manager->listModel.addFavourite (kick);
    manager.reset();

    EXPECT_EQ (FileAttributes::kindOf (settingsFile()), FileAttributes::Kind::link);
    EXPECT_EQ (storedOnDisk(), kick.getFullPathName());
    EXPECT_TRUE (kept.loadFileAsString().contains (kick.getFullPathName()));

    struct stat info;
    ASSERT_EQ (::stat (kept.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0600u);
}

TEST_F (Favourites, AWriteWaitsForTheOtherInstancesLockAndLosesNothing)
{
    makeManager();
    const juce::File kick ("/p/Kick.MarvoltPreset");
    manager->listModel.addFavourite (kick);

    // another instance in the middle of its own read and write
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    const auto lockPath = settingsFile().getFullPathName() + ".lock";
    const auto held = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX), 0);

    EXPECT_FALSE (manager->favouritesStore->saveIfNeeded());
    EXPECT_EQ (storedOnDisk(), std::nullopt);

    ::close (held);
    EXPECT_TRUE (manager->favouritesStore->saveIfNeeded());
    EXPECT_EQ (storedOnDisk(), kick.getFullPathName());
}
