/*
 * Checks the registry-style calls against the settings stores behind them, then the start of the
 * host program that depends on those settings. The current-user hive is compared with Prefs and
 * the local-machine hive with the system file. The launch tests put shell scripts under the host
 * program's names into temporary folders, store those folders in Prefs, and learn from a marker
 * file which script ran. A FolderPicker takes the place of the user whenever a folder is asked
 * for.
 */
#include "foundation/Registry.h"
#include "foundation/HostProgram.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "platform/dialogs/DialogHost.h"
#include "support/TempSettings.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>

namespace zentor
{
namespace
{

TEST(Registry, StringsReadTerminatedFromEitherHive)
{
    test::TempSettings settings;
    settings.writeSystemFile("Application.baseDir=/opt/machine\nApplication.baseDir_x64=/opt/machine64\n");
    Prefs::writeString(SettingsKeys::Application_baseDir, "/home/u/trunel");

    char buffer[kRegistryStringBytes];
    // Filled with a non-zero byte, so that a read which forgets the terminator shows up in the
    // comparison.
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_TRUE(
        readRegistryString(kRegistrySettingsKey, "Application.baseDir", buffer, kRegistryCurrentUser));
    EXPECT_STREQ(buffer, "/home/u/trunel");
    // The key is also accepted in this spelling, in lower case with a forward slash.
    EXPECT_TRUE(
        readRegistryString("software/zentortrunel", "Application.baseDir", buffer, kRegistryLocalMachine));
    EXPECT_STREQ(buffer, "/opt/machine");
    // The user's store falls back to the system file.
    EXPECT_TRUE(
        readRegistryString(kRegistrySettingsKey, "Application.baseDir_x64", buffer, kRegistryCurrentUser));
    EXPECT_STREQ(buffer, "/opt/machine64");

    struct Refusal
    {
        const char* key;
        const char* value;
    };
    // The buffer must hold the terminator too: a text of kRegistryStringBytes characters is
    // refused whole rather than cut, and one character less just fits.
    Prefs::writeString("Application.longDir", std::string(kRegistryStringBytes, 'a'));
    Prefs::writeString("Application.fitsDir", std::string(kRegistryStringBytes - 1, 'b'));
    const Refusal refusals[] = {
        {kRegistrySettingsKey, "Application.missing"},
        {"Software\\Other", "Application.baseDir"},
        {kRegistrySettingsKey, "Application.longDir"},
        {nullptr, "Application.baseDir"},
    };
    for (const Refusal& r : refusals)
    {
        // Refilled for each refusal, so the '\0' found afterwards comes from this call: a refused
        // read leaves an empty string, not the old contents.
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_FALSE(readRegistryString(r.key, r.value, buffer, kRegistryCurrentUser)) << r.value;
        EXPECT_EQ(buffer[0], '\0') << r.value;
    }
    EXPECT_TRUE(
        readRegistryString(kRegistrySettingsKey, "Application.fitsDir", buffer, kRegistryCurrentUser));
    EXPECT_EQ(std::strlen(buffer), kRegistryStringBytes - 1);
}

TEST(Registry, WritesGoToTheChosenHive)
{
    test::TempSettings settings;
    const char text[] = "/srv/trunel";
    // sizeof text is 12 here, 11 characters and the terminator, which is not stored as part of the
    // value.
    EXPECT_TRUE(writeRegistryString(kRegistrySettingsKey, "Application.baseDir", text, sizeof text,
                                    kRegistryCurrentUser));
    std::string read;
    EXPECT_TRUE(Prefs::readString(SettingsKeys::Application_baseDir, &read));
    EXPECT_EQ(read, "/srv/trunel");

    // The length counts the terminator; a shorter one cuts the text.
    EXPECT_TRUE(writeRegistryString(kRegistrySettingsKey, "Application.cut", text, 5, kRegistryCurrentUser));
    // The first five bytes hold no terminator, so all five are kept; the last one is not dropped
    // to make room for it.
    EXPECT_TRUE(Prefs::readString("Application.cut", &read));
    EXPECT_EQ(read, "/srv/");

    EXPECT_TRUE(writeRegistryString(kRegistrySettingsKey, "Application.machine", text, sizeof text,
                                    kRegistryLocalMachine));
    // Read from the system file itself: a read through the user's store may fall back to that file
    // and would not show which of the two was written.
    EXPECT_TRUE(SettingsFile::readString(settings.systemFile(), "Application.machine", &read));
    EXPECT_EQ(read, "/srv/trunel");
    EXPECT_FALSE(writeRegistryString("Software\\Other", "x", text, sizeof text, kRegistryCurrentUser));
}

TEST(Registry, Dwords)
{
    test::TempSettings settings;
    // 0xFFFFFFFF is the answer both for a missing value and for a foreign key, so callers have to
    // treat it as "not set".
    EXPECT_EQ(readRegistryDword(kRegistrySettingsKey, "DSP.sampleRate"), 0xFFFFFFFFu);
    Prefs::writeInt(SettingsKeys::DSP_sampleRate, 96000);
    EXPECT_EQ(readRegistryDword(kRegistrySettingsKey, "DSP.sampleRate"), 96000u);
    EXPECT_EQ(readRegistryDword("Software\\Other", "DSP.sampleRate"), 0xFFFFFFFFu);
}

// Plays the user at the folder dialog: an empty answer means cancel, anything else is the folder
// chosen.
class FolderPicker : public platform::DialogHost
{
public:
    void showMessage(void*, const std::string&, const std::string&) override {}
    bool chooseFolder(const std::string& title, std::string* folder) override
    {
        // Recorded before the answer is looked at, so cancelled prompts are counted as well.
        titles.push_back(title);
        if (answer.empty())
            return false;
        *folder = answer;
        return true;
    }
    std::string answer;
    std::vector<std::string> titles;
};

// Installs the picker for the length of one test. The dialog host is a plain pointer to a member
// of this fixture, so TearDown has to clear it before the picker is destroyed.
class LaunchHostProgram : public ::testing::Test
{
protected:
    void SetUp() override { platform::setDialogHost(&picker); }
    void TearDown() override { platform::setDialogHost(nullptr); }

    // A stand-in program that records its own name when it runs.
    void install(const test::TempFolder& folder, const char* name)
    {
        // The script writes under another name and then moves the file into place, so the marker
        // appears with its text complete and a waiting test cannot read it half written. echo adds
        // the newline that the tests expect.
        const std::string path =
            folder.write(name, "#!/bin/sh\necho " + std::string(name) + " > '" + marker() + ".tmp'; mv '" +
                                   marker() + ".tmp' '" + marker() + "'\n");
        chmod(path.c_str(), 0755);
    }
    std::string marker() const { return markers.path() + "/started"; }
    std::string started() const { return test::waitForFile(marker()) ? markers.read("started") : "nothing"; }

    test::TempSettings settings;
    test::TempFolder markers;
    FolderPicker picker;
};

TEST_F(LaunchHostProgram, NoFolderAndTheUserCancels)
{
    EXPECT_FALSE(launchHostProgram(true));
    EXPECT_EQ(picker.titles, std::vector<std::string>{"Select Trunel Directory"});
    // With no dialog host there is nobody to ask, and the start simply fails.
    platform::setDialogHost(nullptr);
    EXPECT_FALSE(launchHostProgram(false));
    struct stat st
    {
    };
    // stat fails because no marker exists, so no program was started.
    EXPECT_NE(stat(marker().c_str(), &st), 0);
}

TEST_F(LaunchHostProgram, SixtyFourBitStartFallsBackInTheOtherFolder)
{
    test::TempFolder folder32;
    // The one program installed is the 32-bit one, in the folder stored under the plain key. The
    // 64-bit start has to find it there without asking.
    install(folder32, kHostProgram32);
    Prefs::writeString(SettingsKeys::Application_baseDir_x64, "");
    Prefs::writeString(SettingsKeys::Application_baseDir, folder32.path());
    EXPECT_TRUE(launchHostProgram(true));
    EXPECT_EQ(started(), "ZentorTrunel\n");
    EXPECT_TRUE(picker.titles.empty());
}

TEST_F(LaunchHostProgram, PrefersTheSixtyFourBitProgram)
{
    test::TempFolder folder64;
    install(folder64, kHostProgram64);
    // Both programs share a folder, so the result depends on which name is tried first.
    install(folder64, kHostProgram32);
    Prefs::writeString(SettingsKeys::Application_baseDir_x64, folder64.path());
    EXPECT_TRUE(launchHostProgram(true));
    EXPECT_EQ(started(), "ZentorTrunel_x64\n");
}

TEST_F(LaunchHostProgram, ThirtyTwoBitStartReadsOnlyItsFolder)
{
    test::TempFolder folder64, folder32;
    // A usable program lies in the 64-bit folder, yet the 32-bit start must pass it over and ask.
    install(folder64, kHostProgram32);
    Prefs::writeString(SettingsKeys::Application_baseDir_x64, folder64.path());
    EXPECT_FALSE(launchHostProgram(false)); // asks, the user cancels
    EXPECT_EQ(picker.titles.size(), 1u);

    install(folder32, kHostProgram32);
    picker.answer = folder32.path();
    EXPECT_TRUE(launchHostProgram(false));
    EXPECT_EQ(started(), "ZentorTrunel\n");
    std::string saved;
    // The chosen folder serves this start and is not saved to the settings.
    EXPECT_FALSE(Prefs::readString(SettingsKeys::Application_baseDir, &saved));
}

} // namespace
} // namespace zentor
