#include "helpers/HangWatchdog.h"
#include "helpers/ProcessorTest.h"
#include "platform/FileAttributes.h"
#include "platform/FileCopy.h"
#include "platform/RegularFileReader.h"
#include "plugin/Identifiers.h"
#include "presets/PresetFile.h"
#include "presets/browser/PresetFileOperations.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const extra = "EXTRA";

enum class Planted
{
    namedPipe,
    linkToDevice
};

/** A named pipe, or a link to /dev/zero, where a preset file is looked for. */
void plant (Planted kind, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // Neither mkfifo nor symlink replaces an existing entry; both fail if the name is taken, for
    // instance by a Default preset stored earlier.
    file.deleteFile();
    const auto path = file.getFullPathName().toRawUTF8();
    // Both calls return 0 on success. A failed assertion leaves only this helper, so the calling
    // test still carries on.
    ASSERT_EQ (kind == Planted::namedPipe ? ::mkfifo (path, 0644) : ::symlink ("/dev/zero", path), 0);
}

/** The planted entry is still there, as it was. */
void expectUntouched (Planted kind, const juce::File& file)
{
    // The link must be reported as a link, not as the device behind it, so kindOf has to look at
    // the entry itself.
    const auto expected = kind == Planted::namedPipe ? FileAttributes::Kind::other : FileAttributes::Kind::link;
    EXPECT_EQ (FileAttributes::kindOf (file), expected) << file.getFullPathName();

    if (kind == Planted::linkToDevice)
    {
        // A link replaced by one to another place would still pass the kind check, so its target
        // is compared too.
        EXPECT_EQ (file.getLinkedTarget(), juce::File ("/dev/zero"));
    }
}

const char* nameOf (Planted kind) { return kind == Planted::namedPipe ? "named pipe" : "link to /dev/zero"; }
} // namespace

/** A named pipe or a device where a preset or settings file should be: every read refuses it at
    once, nothing is written over it, and the instance goes on working.
*/
class NonRegularPresetFile : public ProcessorTest,
                             public testing::WithParamInterface<Planted>
{
protected:
    Planted kind() const { return GetParam(); }

    // Gives the watchdog a path only when there is a pipe. Reads of /dev/zero do not wait for
    // another process, so that case passes an empty File.
    juce::File pipeOrNothing (const juce::File& file) const { return kind() == Planted::namedPipe ? file : juce::File(); }
};

TEST_P (NonRegularPresetFile, AsTheDefaultPresetAnInstanceStartsAtOnceFromItsDefaults)
{
    // Planted before any processor exists, so that construction itself meets the entry.
    plant (kind(), defaultPreset());

    std::unique_ptr<PluginProcessor> processor;
    {
        HangWatchdog watchdog (pipeOrNothing (defaultPreset()));
        processor = makeProcessor();
        EXPECT_TRUE (watchdog.returnedInTime()) << nameOf (kind());
    }

    expectUntouched (kind(), defaultPreset());

    // the instance works: its state goes out and comes back
    const auto state = stateOf (*processor);
    EXPECT_GT (state.getSize(), 8u);
    // Moves a parameter between saving and restoring, so that the restore has something to undo
    // before the states are compared.
    setValue (*processor, ParamIds::ratio, 4.0f);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (stateOf (*processor), state);
}

TEST_P (NonRegularPresetFile, AsAListedPresetItReadsAsNothing)
{
    auto processor = makeProcessor();
    const auto planted = home.presetRoot().getChildFile ("Drums/Stuck.MarvoltPreset");
    plant (kind(), planted);

    {
        HangWatchdog watchdog (pipeOrNothing (planted));
        EXPECT_TRUE (PresetFile::read (planted).isEmpty());
        EXPECT_TRUE (watchdog.returnedInTime()) << nameOf (kind());
    }

    expectUntouched (kind(), planted);
    EXPECT_EQ (PresetFile::read (defaultPreset()), stateOf (*makeProcessor())) << "a regular preset still reads";
}

TEST_P (NonRegularPresetFile, AsATopLevelPresetTheSharedSettingsPassItBy)
{
    // The processor is built before the entry is planted, so the property call under the watchdog
    // is the first to meet it.
    auto processor = makeProcessor();
    const auto planted = home.presetRoot().getChildFile ("Stuck.MarvoltPreset");
    plant (kind(), planted);

    {
        HangWatchdog watchdog (pipeOrNothing (planted));
        processor->setDefaultPresetProperty (2, StateIds::labels, extra);
        EXPECT_TRUE (watchdog.returnedInTime()) << nameOf (kind());
    }

    expectUntouched (kind(), planted);
    // Compared as text, so it does not matter whether the value comes back as a number or a
    // string.
    EXPECT_EQ (processor->getDefaultPresetProperty (StateIds::labels, extra).toString(), "2") << "the Default took the setting";
}

TEST_P (NonRegularPresetFile, AsTheDefaultPresetTheSharedSettingsReadNothingAndWriteNothing)
{
    auto processor = makeProcessor();
    processor->setDefaultPresetProperty (2, StateIds::labels, extra);
    // Keeps the regular content, holding the value 2, so that it can be put back once the entry is
    // gone.
    const auto regular = PresetFile::read (defaultPreset());
    plant (kind(), defaultPreset());

    {
        HangWatchdog watchdog (pipeOrNothing (defaultPreset()));
        // -1 is the answer when the property cannot be read. It differs from the stored 2 and from
        // the 1 written below, so each outcome can be told apart.
        EXPECT_EQ (processor->getDefaultPresetProperty (StateIds::labels, extra), juce::var (-1));
        EXPECT_TRUE (watchdog.returnedInTime()) << "read: " << nameOf (kind());
    }

    {
        HangWatchdog watchdog (pipeOrNothing (defaultPreset()));
        processor->setDefaultPresetProperty (1, StateIds::labels, extra);
        EXPECT_TRUE (watchdog.returnedInTime()) << "rewrite: " << nameOf (kind());
    }

    expectUntouched (kind(), defaultPreset());

    // The entry has to go first, or the write would meet the pipe or link instead of creating a
    // regular file. Reading 2 afterwards shows that the refused 1 was not kept in memory either.
    defaultPreset().deleteFile();
    ASSERT_TRUE (PresetFile::write (defaultPreset(), regular));
    EXPECT_EQ (processor->getDefaultPresetProperty (StateIds::labels, extra).toString(), "2") << "a regular Default reads again";
}

TEST_P (NonRegularPresetFile, AsAnImportedFileNothingIsCopied)
{
    const auto planted = home.home().getChildFile ("Desktop/Stuck.MarvoltPreset");
    plant (kind(), planted);
    // The target folder exists, so a missing folder cannot be the reason why the copies fail.
    home.presetRoot().createDirectory();
    const auto target = home.presetRoot().getChildFile ("Stuck.MarvoltPreset");

    {
        HangWatchdog watchdog (pipeOrNothing (planted));
        EXPECT_FALSE (PresetFileOperations::copyFile (planted, target));
        EXPECT_FALSE (FileCopy::copyOverwriting (planted, target));
        EXPECT_TRUE (watchdog.returnedInTime()) << nameOf (kind());
    }

    EXPECT_FALSE (FileAttributes::exists (target));
    // Counts files and folders of any name, so a partial or temporary file left by a refused copy
    // is caught as well. No processor is made in this test, so the folder starts out empty.
    EXPECT_EQ (home.presetRoot().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 0);
}

// Runs each of the five parameterised tests twice, once with the pipe and once with the link.
INSTANTIATE_TEST_SUITE_P (PipeAndDevice, NonRegularPresetFile, testing::Values (Planted::namedPipe, Planted::linkToDevice));

TEST (RegularFileReader, ReadsWholeFilesUpToTheLimitAndNothingElse)
{
    const TemporaryHome home;
    const auto file = home.home().getChildFile ("preset");
    juce::MemoryBlock content;

    ASSERT_TRUE (file.replaceWithText ("abc"));
    EXPECT_TRUE (RegularFileReader::read (file, content));
    EXPECT_EQ (content.toString(), "abc");

    EXPECT_FALSE (RegularFileReader::read (file, content, 2)) << "over the limit";
    // The block still held "abc" from the read before; a refused read must empty it, so that old
    // content is not taken for the new file's.
    EXPECT_TRUE (content.isEmpty());

    const auto link = home.home().getChildFile ("link");
    ASSERT_TRUE (file.createSymbolicLink (link, false));
    EXPECT_TRUE (RegularFileReader::read (link, content)) << "a link to a regular file is followed";
    EXPECT_EQ (content.getSize(), 3u);

    EXPECT_FALSE (RegularFileReader::read (home.home(), content)) << "a folder";
    EXPECT_FALSE (RegularFileReader::read (home.home().getChildFile ("missing"), content));
    // A missing file passes here although read refuses it, while a folder fails both. This
    // separates a free name from one occupied by something unreadable.
    EXPECT_TRUE (RegularFileReader::isAbsentOrReadable (home.home().getChildFile ("missing")));
    EXPECT_FALSE (RegularFileReader::isAbsentOrReadable (home.home()));

    const auto big = home.home().getChildFile ("big");
    // One byte over the default limit, the smallest size that must be refused; anySize then reads
    // the same file whole.
    juce::MemoryBlock bytes (RegularFileReader::presetLimit + 1, true);
    ASSERT_TRUE (big.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_FALSE (RegularFileReader::read (big, content));
    EXPECT_TRUE (RegularFileReader::read (big, content, RegularFileReader::anySize));
    EXPECT_EQ (content.getSize(), bytes.getSize());
}
