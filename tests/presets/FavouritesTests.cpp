/*
 * Checks how the preset browser's favourites are loaded, changed and written back to the per-user
 * settings file. Tests prepare the file or leave it absent, create a manager, change favourites
 * through its list model, then compare the list in memory with what is on disk. Writes are
 * delayed, so a test either pumps messages until the file changes or destroys the manager to force
 * the write. The last test puts a pipe and a device link where the file belongs.
 */
#include "presets/PresetBrowserTestSupport.h"

#include "helpers/HangWatchdog.h"
#include "platform/FileAttributes.h"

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

    void storeOnDisk (const juce::String& value) const
    {
        juce::PropertiesFile file (settingsFile(), MPresetManager::favouritesSettingsOptions());
        file.setValue ("favoritePresets", value);
        // Writes at once instead of waiting for the delayed save, so a manager created next finds
        // the value. The assertion macro needs a function that returns void.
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
    // Adding the same file twice must leave one entry.
    model.addFavourite (kick);
    EXPECT_EQ (model.favourites, juce::StringArray (kick.getFullPathName()));
    EXPECT_EQ (manager->favouritesSettings->getValue ("favoritePresets"), kick.getFullPathName());
    EXPECT_TRUE (model.isFavourite (kick));
    // The lookup respects letter case, unlike the removal further down.
    EXPECT_FALSE (model.isFavourite (juce::File ("/p/KICK.MarvoltPreset")));

    // paths are joined by single line feeds
    model.addFavourite (juce::File ("/p/Snare.MarvoltPreset"));
    EXPECT_EQ (manager->favouritesSettings->getValue ("favoritePresets"), "/p/Kick.MarvoltPreset\n/p/Snare.MarvoltPreset");

    // removing ignores letter case and takes every entry that matches
    model.favourites.add ("/P/kick.MarvoltPreset");
    model.removeFavourite (juce::File ("/p/KICK.MarvoltPreset"));
    EXPECT_EQ (model.favourites, juce::StringArray ("/p/Snare.MarvoltPreset"));

    model.removeFavourite (juce::File ("/p/Snare.MarvoltPreset"));
    EXPECT_TRUE (manager->favouritesSettings->containsKey ("favoritePresets"));
    // The fallback text would come back if the key were gone, so an empty result shows that the
    // empty list is itself stored.
    EXPECT_EQ (manager->favouritesSettings->getValue ("favoritePresets", "missing"), "");

    // A null result does not equal an empty string, so this waits until the file exists and holds
    // the key with an empty value.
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
