/*
 * Checks how settings are read from a user file laid over a system file, and how they are written
 * back. A reader passes a variable that already holds its default; a false result leaves it
 * untouched. The store is reached through static calls and is shared by the whole process, so a
 * test opens its own location first. Reopening between a write and a read makes the value come
 * from disk and not from memory.
 */
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace zentor
{
namespace
{

// True for a folder or any other kind of file too, which the check of the user folder relies on.
bool exists(const std::string& path)
{
    // The word struct is needed, because stat is also the name of the function called below. The
    // empty braces zero the fields.
    struct stat st
    {
    };
    return stat(path.c_str(), &st) == 0;
}

TEST(Prefs, EmptyStoreLeavesEveryReadersDefaultAndWritesNothing)
{
    test::TempSettings settings;
    for (const SettingKeyInfo& row : settingsKeyTable())
    {
        SCOPED_TRACE(row.key);
        if (row.kind == SettingKind::Text)
        {
            // A row may have no default text, and a std::string must not be built from a null
            // pointer.
            std::string value = row.textDefault ? row.textDefault : "";
            EXPECT_FALSE(Prefs::readString(row.key, &value));
            EXPECT_EQ(value, row.textDefault ? row.textDefault : "");
        }
        else
        {
            int32_t value = row.intDefault;
            EXPECT_FALSE(Prefs::readInt(row.key, &value));
            EXPECT_EQ(value, row.intDefault);
        }
    }
    EXPECT_TRUE(Prefs::flush());
    // A flush with nothing to save succeeds without even creating the folder.
    EXPECT_FALSE(exists(settings.userFolder()));
}

TEST(Prefs, KeyTableHoldsTheReadersDefaults)
{
    const auto& table = settingsKeyTable();
    // Changes with each key added to the table or removed from it.
    EXPECT_EQ(table.size(), 80u);
    // The store compares keys without case, so no two may differ only in case.
    std::set<std::string> folded;
    for (const SettingKeyInfo& row : table)
    {
        std::string key = row.key;
        // Taken as unsigned char because tolower is undefined for negative values other than EOF.
        // "GL.maxFPS" and "gl.maxfps" would fold to one string, and the second insert would report
        // false.
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_TRUE(folded.insert(key).second) << row.key;
    }
    auto find = [&](const char* key)
    {
        // For keys that are in the table only: the iterator is dereferenced without a comparison
        // with the end.
        return *std::find_if(table.begin(), table.end(),
                             [&](const SettingKeyInfo& row) { return std::string(row.key) == key; });
    };
    const std::pair<const char*, int> examples[] = {
        {"DSP.sampleRate", 44100},      {"DSP.bufferSize", 256},
        {"DSP.FFTSize", 512},           {"DSP.FFTOverlap", 2},
        {"GL.cableSteps", 30},          {"Application.refreshRate", 35},
        {"OSC.serverPort", 3210},       {"Parameter.useRoundBehavior", 1},
        {"Application.timerMethod", 0},
    };
    for (const auto& [key, value] : examples)
        EXPECT_EQ(find(key).intDefault, value) << key;
    EXPECT_STREQ(find("Application.skinName").textDefault, "default");
    EXPECT_FALSE(find("GL.antialiasedlines").hasFixedDefault);

    // The kind decides how a stored number reads as a switch: 2 is off for the first key and on
    // for the second.
    EXPECT_FALSE(switchIsOn(find("MainWindow.maximized").kind, 2));
    EXPECT_TRUE(switchIsOn(find("Palette.shown").kind, 2));
    EXPECT_FALSE(switchIsOn(find("VST.sortCompanyNames").kind, -1));
}

TEST(Prefs, RunTimeKeys)
{
    EXPECT_EQ(SettingsKeys::frameGeometryKey("Trunel Monitor", 'w'), "Trunel Monitor.w");
    EXPECT_EQ(SettingsKeys::midiSourceDefaultCCTypeKey("Knob 3"), "MIDICCSources.Knob 3.DefaultCCType");
    EXPECT_EQ(SettingsKeys::reWireDeviceKey("Mixer", SettingsKeys::AutoLaunch),
              "ReWireDevices.Mixer.AutoLaunch");
}

TEST(Prefs, SystemValueIsReadUntilTheUserWritesOne)
{
    test::TempSettings settings;
    settings.writeSystemFile("DSP.bufferSize=512\nApplication.skinName=Dark\n");

    int32_t size = 256;
    EXPECT_TRUE(Prefs::readInt(SettingsKeys::DSP_bufferSize, &size));
    EXPECT_EQ(size, 512);
    // Reading a system value must not create the user's file.
    EXPECT_FALSE(exists(settings.userFile()));

    EXPECT_TRUE(Prefs::writeInt(SettingsKeys::DSP_bufferSize, 1024));
    // Looked for before any flush or reopen, so the write itself has to reach the disk.
    ASSERT_TRUE(exists(settings.userFile()));
    std::ifstream user(settings.userFile());
    std::string userText((std::istreambuf_iterator<char>(user)), std::istreambuf_iterator<char>());
    EXPECT_NE(userText.find("DSP.bufferSize=1024"), std::string::npos);
    // Only the written key goes into the user's file. A copy of the system's skin name there would
    // hide later changes to the system file.
    EXPECT_EQ(userText.find("skinName"), std::string::npos);

    // After this the values come from the two files: 1024 from the user's, which wins over the
    // system's 512, and the skin name from the system's, its only place.
    settings.reopen();
    EXPECT_TRUE(Prefs::readInt(SettingsKeys::DSP_bufferSize, &size));
    EXPECT_EQ(size, 1024);
    std::string skin;
    EXPECT_TRUE(Prefs::readString(SettingsKeys::Application_skinName, &skin));
    EXPECT_EQ(skin, "Dark");
    std::ifstream system(settings.systemFile());
    std::string systemText((std::istreambuf_iterator<char>(system)), std::istreambuf_iterator<char>());
    EXPECT_EQ(systemText, "DSP.bufferSize=512\nApplication.skinName=Dark\n");
}

TEST(Prefs, IntegerReads)
{
    struct Case
    {
        const char* stored;
        bool present;
        int32_t expected;
    };
    // The whole text has to be a number, so "1.5" counts as absent. Larger numbers keep their low
    // 32 bits: 4294967297 is 2^32 + 1 and reads as 1, and 2147483648 is 2^31 and reads as the
    // lowest int32_t.
    const Case cases[] = {
        {"12", true, 12},
        {"-5", true, -5},
        {"abc", false, 7},
        {"1.5", false, 7},
        {"", false, 7},
        {"4294967297", true, 1},
        {"2147483648", true, INT32_MIN},
    };
    test::TempSettings settings;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // A key without a range: the stored number narrowed as it stands.
        settings.writeSystemFile(std::string("Palette.count=") + c.stored + "\n");
        // No case stores 7, so finding it afterwards means the variable was not written.
        int32_t value = 7;
        EXPECT_EQ(Prefs::readInt("Palette.count", &value), c.present);
        EXPECT_EQ(value, c.expected);
    }
}

// A key with a range reads as the nearest value in it, from the stored
// number before any narrowing; "GL.cableSteps" of 1e9 once took 2.4 GB.
TEST(Prefs, RangedIntegersAreClampedToTheirRange)
{
    struct Case
    {
        const char* key;
        const char* stored;
        int32_t expected;
    };
    // The order of clamping and narrowing shows in 4294967297: narrowed first it would be 1, which
    // is in range, but clamped first it is 1000.
    const Case cases[] = {
        {SettingsKeys::GL_cableSteps, "1000000000", 1000}, {SettingsKeys::GL_cableSteps, "0", 1},
        {SettingsKeys::GL_cableSteps, "-2147483648", 1},   {SettingsKeys::GL_cableSteps, "4294967297", 1000},
        {SettingsKeys::GL_cableSteps, "30", 30},           {SettingsKeys::OSC_serverPort, "70000", 65535},
        {SettingsKeys::DSP_bufferSize, "-1", 1},           {SettingsKeys::Log_rotateMegabytes, "0", 1},
    };
    test::TempSettings settings;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        settings.writeSystemFile(std::string(c.key) + "=" + c.stored + "\n");
        int32_t value = 7;
        // A number outside the range still counts as present; only its value is moved.
        EXPECT_TRUE(Prefs::readInt(c.key, &value));
        EXPECT_EQ(value, c.expected);
    }
    // Every range holds its key's default.
    for (const SettingRange& range : integerSettingRanges())
        for (const SettingKeyInfo& row : settingsKeyTable())
            if (std::string(row.key) == range.key && row.hasFixedDefault)
            {
                // With a default outside its range, a key would read differently once that same
                // default was stored.
                EXPECT_LE(range.lowest, row.intDefault) << row.key;
                EXPECT_GE(range.highest, row.intDefault) << row.key;
            }
}

// A settings file that is a FIFO is not read (that would wait for a
// writer) and not replaced; the settings of this run stay in memory.
TEST(Prefs, AFifoAsTheSettingsFileIsNeitherReadNorWritten)
{
    test::TempFolder folder;
    const std::string user = folder.path() + "/user";
    const std::string system = folder.path() + "/system";
    // mkfifo creates only the last part of its path, so the folder has to exist before it.
    std::filesystem::create_directories(user);
    std::filesystem::create_directories(system);
    const std::string fifo = user + "/" + kSettingsFileName;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Set up before the store is opened, so that no line logged from then on is missed.
    test::LogCapture log;
    Prefs::open({user, system});
    // Reports success although nothing goes to disk, unlike the write to a folder that cannot be
    // created, further below.
    EXPECT_TRUE(Prefs::writeInt("Application.lastTip", 3));
    int32_t value = 0;
    EXPECT_TRUE(Prefs::readInt("Application.lastTip", &value));
    EXPECT_EQ(value, 3);
    // Closed before the FIFO is examined, so a write made on closing would show as well.
    Prefs::close();
    EXPECT_TRUE(log.contains("Settings file not used: " + fifo + " is no regular file")) << log.text();
    struct stat status;
    ASSERT_EQ(::stat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// "=novalue" (a line with an empty key) fails one of the toolkit's checks
// while the file is read; that is a log line, never an assertion box (the
// tests' assertion handler fails the test).
TEST(Prefs, ALineWithAnEmptyKeyIsALogLine)
{
    test::TempSettings settings;
    // The bad line comes first, so reading 40 shows that the rest of the file is still used.
    settings.writeSystemFile("=novalue\nGL.maxFPS=40\n");
    int32_t value = 0;
    EXPECT_TRUE(Prefs::readInt(SettingsKeys::GL_maxFPS, &value));
    EXPECT_EQ(value, 40);
}

TEST(Prefs, TextsComeBackExactly)
{
    // Characters that a settings file could take as its own: variables, escapes, outer blanks,
    // comment signs, line ends and quotes, besides UTF-8 bytes.
    const std::string texts[] = {
        "$HOME/patches",
        "C:\\Program Files\\VST",
        "  padded  ",
        "a;b#c=d",
        "M\xc3\xa9lodie",
        "line\nbreak",
        "",
        "\"quoted\"",
    };
    test::TempSettings settings;
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        EXPECT_TRUE(Prefs::writeString(SettingsKeys::Catalog_URL, text));
        settings.reopen();
        // None of the texts, so a read that stores nothing fails the comparison.
        std::string read = "unchanged";
        EXPECT_TRUE(Prefs::readString(SettingsKeys::Catalog_URL, &read));
        EXPECT_EQ(read, text);
    }
}

TEST(Prefs, RunTimeKeysFromAnyNameRoundTrip)
{
    const std::string names[] = {"Trunel Monitor", "Audio/MIDI Setup", "a=b [c] #d;e",
                                 "Synth \xc3\xa9t\xc3\xa9", " padded "};
    test::TempSettings settings;
    // The names get 100 to 104 in order. If two of them ended up as the same key, the later number
    // would replace the earlier one and the second loop, counting again from 100, would find it.
    int32_t value = 100;
    for (const std::string& name : names)
        EXPECT_TRUE(Prefs::writeInt(SettingsKeys::frameGeometryKey(name, 'x'), value++)) << name;
    settings.reopen();
    value = 100;
    for (const std::string& name : names)
    {
        int32_t read = -1;
        EXPECT_TRUE(Prefs::readInt(SettingsKeys::frameGeometryKey(name, 'x'), &read)) << name;
        EXPECT_EQ(read, value++) << name;
    }
}

TEST(Prefs, UnwritableUserFolderReportsTheFailure)
{
    test::TempFolder folder;
    // A regular file stands where a parent folder is needed, so creating the user folder fails
    // even for root, whom permission bits would not stop.
    const std::string blocker = folder.write("not-a-folder", "x");
    Prefs::open(SettingsLocation{blocker + "/user", folder.path() + "/system"});
    EXPECT_FALSE(Prefs::writeInt(SettingsKeys::GL_maxFPS, 60));
    // The value still holds for this run.
    int32_t value = 30;
    EXPECT_TRUE(Prefs::readInt(SettingsKeys::GL_maxFPS, &value));
    EXPECT_EQ(value, 60);
    // The shared store is moved off the temporary folder before that goes out of scope.
    Prefs::open(SettingsLocation{});
}

TEST(Prefs, DefaultLocationFollowsXdgConfigHome)
{
    test::ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
    // Only the user folder follows the variable; the system folder stays under /etc/xdg.
    EXPECT_EQ(defaultSettingsLocation().userFolder, "/somewhere/config/ZentorTrunel");
    EXPECT_EQ(defaultSettingsLocation().systemFolder, "/etc/xdg/ZentorTrunel");
}

TEST(Prefs, RoundBehaviourFlagStartsOn)
{
    EXPECT_TRUE(parameterUsesRoundBehavior());
    setParameterUsesRoundBehavior(false);
    EXPECT_FALSE(parameterUsesRoundBehavior());
    // The flag is shared by the process, so it is switched on again for whatever runs next.
    setParameterUsesRoundBehavior(true);
}

} // namespace
} // namespace zentor
