#pragma once

#include <juce_events/juce_events.h>

/** The favourites settings file of this user, which every instance on the machine shares: the
    framework's XML properties format, the key "favoritePresets" holding full paths one a line.
    An instance records only its own changes; 200 ms after the last one it takes the file's lock,
    reads the file again, applies those changes to what it finds there and writes the result,
    so a favourite that another instance added or removed meanwhile stays as that instance left
    it. Reads go through the bounded reader and writes through AtomicFile. Message thread only.
*/
class FavouritesStore : private juce::Timer
{
public:
    explicit FavouritesStore (const juce::File& settingsFile);

    /** Writes what is still unsaved. */
    ~FavouritesStore() override;

    //==============================================================================
    /** The stored list: blank lines and case-only duplicates dropped, the first kept. */
    juce::StringArray load() const;

    /** Notes that this instance added the path; it is written shortly after. */
    void added (const juce::String& path);

    /** Notes that this instance removed the path (every entry equal to it ignoring case). */
    void removed (const juce::String& path);

    /** Merges this instance's changes into the file now; false when the file could not be
        locked, read or written, in which case the changes stay for the next try.
    */
    bool saveIfNeeded();

    /** The delay between a change and its write. */
    static constexpr int millisecondsBeforeSaving = 200;

private:
    struct Change
    {
        juce::String path;
        bool isAddition;
    };

    void timerCallback() override;
    std::unique_ptr<juce::XmlElement> readProperties() const;

    juce::File file;
    std::vector<Change> unsaved;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FavouritesStore)
};
