/*
 * Checks how the lines of an options file become a table of names and values, and where that file
 * is looked for. The tests write small files, load them and read the table back as numbers or
 * text. The table lives outside the fixture and a load adds to it, so it is cleared after each
 * test. The later tests also store settings, because the folder setting decides the path of the
 * file and an option has to win over the stored setting.
 */
#include "foundation/StartupOptions.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "platform/paths/ProgramFile.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

namespace zentor
{
namespace
{

class StartupOptions : public ::testing::Test
{
protected:
    // Without this the options of one test would still be found by the next one in the same
    // process.
    void TearDown() override { clearStartupOptions(); }
    test::TempSettings settings;
    test::TempFolder folder;
};

TEST_F(StartupOptions, ReadsNamesAndValuesSkippingComments)
{
    // The text mixes line ends: the title line stops at a lone \r with SampleRate directly after
    // it, so both are found only if \r alone ends a line. The title also holds a second equals
    // sign, and only the first one splits, which gives "Live = Set" once the outer blanks are
    // gone. The last line has no line end at all.
    const std::string path = folder.write("options.ini", "# BufferSize=64\r\n"
                                                         "\r\n"
                                                         "  BufferSize =  512  \r\n"
                                                         "no equals sign here\n"
                                                         "MainWindowTitle= Live = Set \r"
                                                         "SampleRate=44100\n"
                                                         "SampleRate=48000\n"
                                                         "=orphan\n"
                                                         "FFTSize=abc\n"
                                                         "FFTOverlap=12abc\n"
                                                         "OSCServerPort=99999999999\n"
                                                         "DefaultLayout=-7");
    ASSERT_TRUE(loadStartupOptionsFile(path));

    struct Case
    {
        const char* name;
        bool present;
        int value;
    };
    // A repeated name keeps its last value, 48000 here. A value that is no number still counts as
    // present and reads as 0, "12abc" reads as 12, and a number too large stops at INT_MAX. The
    // line "=orphan" makes an entry under the empty name.
    const Case cases[] = {
        {StartupOptionNames::BufferSize, true, 512},
        {StartupOptionNames::SampleRate, true, 48000},
        {StartupOptionNames::FFTSize, true, 0},
        {StartupOptionNames::FFTOverlap, true, 12},
        {StartupOptionNames::OSCServerPort, true, INT_MAX},
        {StartupOptionNames::DefaultLayout, true, -7},
        {"# BufferSize", false, -1},
        {"bufferSize", false, -1},
        {"", true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // For a missing name the -1 has to survive, since a failed read leaves the caller's value
        // alone.
        int value = -1;
        EXPECT_EQ(getStartupOptionInt(c.name, &value), c.present);
        EXPECT_EQ(value, c.value);
    }
    std::string title = "unchanged";
    EXPECT_TRUE(getStartupOptionString(StartupOptionNames::MainWindowTitle, &title));
    EXPECT_EQ(title, "Live = Set");

    clearStartupOptions();
    int size = 256;
    EXPECT_FALSE(getStartupOptionInt(StartupOptionNames::BufferSize, &size));
    EXPECT_EQ(size, 256);
    EXPECT_FALSE(getStartupOptionString(StartupOptionNames::MainWindowTitle, &title));
    EXPECT_EQ(title, "Live = Set");
}

// Only the first character makes a comment; tabs are blanks; keys that
// differ in case are different keys; a second file adds to the table.
TEST_F(StartupOptions, CommentsBlanksCaseAndASecondFile)
{
    ASSERT_TRUE(loadStartupOptionsFile(folder.write("first.ini", "\tSampleRate\t=\t44100\t\n"
                                                                 "samplerate=96000\n"
                                                                 " #FFTSize=1024\n"
                                                                 "BufferSize=128\n")));
    // The table is not cleared between the two loads: BufferSize goes from 128 to 256 while both
    // sample rates of the first file stay.
    ASSERT_TRUE(loadStartupOptionsFile(folder.write("second.ini", "BufferSize=256\nFFTOverlap=4\n")));
    struct Case
    {
        const char* name;
        int value;
    };
    const Case cases[] = {
        {"SampleRate", 44100}, {"samplerate", 96000}, {"#FFTSize", 1024},
        {"BufferSize", 256},   {"FFTOverlap", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int value = -1;
        EXPECT_TRUE(getStartupOptionInt(c.name, &value));
        EXPECT_EQ(value, c.value);
    }
    int missing = -1;
    // The blank before # made "#FFTSize" an ordinary name, so the plain name was never set.
    EXPECT_FALSE(getStartupOptionInt("FFTSize", &missing));
    EXPECT_EQ(missing, -1);
}

TEST_F(StartupOptions, OptionOverridesTheSettingForThisRunOnly)
{
    Prefs::writeInt(SettingsKeys::DSP_bufferSize, 256);
    const std::string program = platform::programFilePath();
    ASSERT_FALSE(program.empty());
    // The options file is named after the program, without its folder.
    const std::string name = program.substr(program.find_last_of('/') + 1);
    Prefs::writeString(SettingsKeys::Application_baseDir_x64, folder.path());
    EXPECT_EQ(startupOptionsFilePath(), folder.path() + "/" + name + ".ini");

    // The path is known but no file is there yet, so loading reports false.
    EXPECT_FALSE(loadStartupOptions());
    folder.write(name + ".ini", "BufferSize=512\n");
    ASSERT_TRUE(loadStartupOptions());

    // The instance's reading: setting first, then the option.
    int size = SettingsDefaults::DSP_bufferSize;
    Prefs::readInt(SettingsKeys::DSP_bufferSize, &size);
    // The order matters: the setting puts 256 into size, then the option replaces it with 512.
    // With no such option this call would leave the 256.
    getStartupOptionInt(StartupOptionNames::BufferSize, &size);
    EXPECT_EQ(size, 512);
    int stored = 0;
    EXPECT_TRUE(Prefs::readInt(SettingsKeys::DSP_bufferSize, &stored));
    EXPECT_EQ(stored, 256);
}

// Nothing sets the folder setting on this system: the options file is the
// one beside the running program.
TEST_F(StartupOptions, WithoutTheFolderSettingTheFileBesideTheProgramIsRead)
{
    const std::string program = platform::programFilePath();
    ASSERT_FALSE(program.empty());
    const std::string beside = program + ".ini";
    EXPECT_EQ(startupOptionsFilePath(), beside);
    // The test writes and then removes this very file, so one that is already there has to stop it
    // first.
    ASSERT_FALSE(std::filesystem::exists(beside)) << beside;

    EXPECT_FALSE(loadStartupOptions());
    int size = 256;
    EXPECT_FALSE(getStartupOptionInt(StartupOptionNames::BufferSize, &size));
    {
        std::ofstream(beside) << "BufferSize=512\n";
    }
    const bool loaded = loadStartupOptions();
    // The file goes before the result is asserted, because a failed ASSERT leaves the test at once
    // and the file would stay beside the program for later runs.
    std::filesystem::remove(beside);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(getStartupOptionInt(StartupOptionNames::BufferSize, &size));
    EXPECT_EQ(size, 512);
    EXPECT_FALSE(loadStartupOptionsFile(folder.path() + "/missing.ini"));
}

} // namespace
} // namespace zentor
