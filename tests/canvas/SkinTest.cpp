// The skin file: its lines, its values, the order in which the default and
// the chosen skin apply, where skins are found and what a failed load keeps.

#include "SkinFixture.h"

#include "canvas/Cable.h"
#include "canvas/SkinStartup.h"
#include "foundation/FileUtilities.h"
#include "foundation/Prefs.h"
#include "support/BuildPaths.h"
#include "support/TempSettings.h"

#include <sys/stat.h>

#include <cmath>

namespace zentor::test
{
namespace
{

using SkinFile = SkinFixture;

SkinColour scaled(float r, float g, float b, float a)
{
    // Colours are compared for exact equality, so the expected values use this product; a division
    // by 255 could differ in the last bit.
    const float unit = 0.003921569f;
    return {r * unit, g * unit, b * unit, a * unit};
}

TEST_F(SkinFile, OnlyKeyValueLinesApplyWithTheBlanksAroundKeyAndValueDropped)
{
    const std::string longDescription(20000, 'd');
    // The text mixes all three line ends, CR LF, LF and CR alone, and its last line has none. The
    // commented name and the line without an equals sign must not set anything.
    writeSkin(base, "lines",
              "# name = Commented\r\n"
              "\r\n"
              "name without equals\n"
              "   name   =   Spaced Name   \r"
              "author=A=B\n"
              "description = " +
                  longDescription + "\n" + "\tcable.midi.color\t=\t1,2,3,4");
    Skin& skin = makeSkin("lines");
    EXPECT_EQ(skin.name(), "Spaced Name");
    // Only the first equals sign splits the line; later ones belong to the value.
    EXPECT_EQ(skin.author(), "A=B");
    // All 20000 characters must arrive, so the reader may not cut or split a long line.
    EXPECT_EQ(skin.description(), longDescription);
    // Tabs count as blanks around key and value, and the file's last line applies without a line
    // end.
    EXPECT_EQ(skin.getColour(Skin::CableMIDI), scaled(1, 2, 3, 4));
}

TEST_F(SkinFile, ColourValuesRepeatTheirLastNumberAndReadAnEmptyOneAsZero)
{
    struct Case
    {
        const char* value;
        SkinColour expected;
    };
    // A missing part repeats the one before it, so "255,128,64" has alpha 64, while the trailing
    // comma in "255,128,64," makes an empty fourth part that reads as 0. Text without leading
    // digits is 0, "12abc" is 12, and a negative number is not clamped.
    const Case cases[] = {
        {"255,128,0,255", scaled(255, 128, 0, 255)},
        {"255,128,64", scaled(255, 128, 64, 64)},
        {"255,128,64,", scaled(255, 128, 64, 0)},
        {"7", scaled(7, 7, 7, 7)},
        {"", scaled(0, 0, 0, 0)},
        {"x,-255,12abc,3", scaled(0, -255, 12, 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Skin::parseColour(c.value), c.expected) << c.value;
    const SkinColour orange = Skin::parseColour("255,128,0,255");
    // The factor is only close to 1/255, so these two allow a small difference; zero stays exact.
    EXPECT_NEAR(orange.red, 1.0f, 1e-6);
    EXPECT_NEAR(orange.green, 0.502f, 1e-3);
    EXPECT_EQ(orange.blue, 0.0f);
}

TEST_F(SkinFile, StipplesAreExactUpperCaseWordsAndSurviveASkinThatSetsNone)
{
    // The lower-case word is not recognised, so the sample cable keeps the solid pattern 0xFFFF.
    writeSkin(base, "a",
              "cable.sample.stipple = dotted\n"
              "cable.midi.stipple = DOTTED\n"
              "cable.magnitude.stipple = DASHED\n"
              "cable.frequency.stipple = DASH_DOT_DASH\n"
              "cable.discrete.stipple = DASHED\n");
    writeSkin(base, "b", "name = B\n");
    Skin& skin = makeSkin("a");
    // Kinds 0 sample, 1 MIDI, 2 magnitude, 3 frequency, 4 discrete.
    const uint32_t expected[] = {0xFFFF, 0x0101, 0x00FF, 0x1C47, 0x00FF};
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ(skin.getStipple(kind), expected[kind]) << kind;
    // A kind beyond the last one is answered with the solid pattern.
    EXPECT_EQ(skin.getStipple(5), 0xFFFFu);
    ASSERT_TRUE(skin.load("b"));
    // Neither this skin nor the default sets a stipple, and a load does not reset them, so the
    // value from the skin before is still there.
    EXPECT_EQ(skin.getStipple(1), 0x0101u);
}

TEST_F(SkinFile, AChosenSkinShowsTheDefaultColoursAndOnlyItsOwnWindowBackgrounds)
{
    writeSkin(base, "named", "name = Only a name\n");
    writeSkin(base, "backed", "trunel.window.background.color = 1,1,1,1\n");
    Skin& skin = makeSkin("named");
    // The skin file holds only a name, so this colour comes from the default skin.
    EXPECT_EQ(skin.getColour(Skin::BodyTop), scaled(200, 0, 0, 255));
    // Window backgrounds are the exception: the default skin sets both, but a chosen skin that
    // leaves them out gets the default colour, not 10,20,30 or 40,50,60.
    EXPECT_EQ(skin.getColour(Skin::TrunelWindowBackground), skin.getDefaultColour());
    EXPECT_EQ(skin.getColour(Skin::ApplicationWindowBackground), skin.getDefaultColour());
    // A lookup by key returns a marker for an unset colour, which isUnset recognises, where
    // getColour returns the default colour.
    EXPECT_TRUE(skin.isUnset(skin.colour("application.window.background.color")));

    ASSERT_TRUE(skin.load("backed"));
    EXPECT_EQ(skin.getColour(Skin::TrunelWindowBackground), scaled(1, 1, 1, 1));
    // Each of the two backgrounds is decided by itself: setting one does not bring in the other.
    EXPECT_EQ(skin.getColour(Skin::ApplicationWindowBackground), skin.getDefaultColour());

    // When the default skin is itself the chosen one, its own backgrounds do apply.
    ASSERT_TRUE(skin.load("default"));
    EXPECT_EQ(skin.getColour(Skin::TrunelWindowBackground), scaled(10, 20, 30, 255));
    EXPECT_EQ(skin.colour("application.window.background.color"), scaled(40, 50, 60, 255));
    EXPECT_EQ(&skinLook(), &skin);
}

TEST_F(SkinFile, BuiltInValuesAndTheTextsOfASkinThatSetsNone)
{
    Skin::setEnvironment(environment());
    Skin::destroy();
    // No load has happened yet, so these are the values a new skin is built with.
    Skin& fresh = Skin::instance();
    EXPECT_EQ(fresh.getColour(Skin::BodyTop), (SkinColour{0, 0, 0, 0}));
    EXPECT_EQ(fresh.getColour(Skin::CableDiscreteHover), (SkinColour{0.5f, 0.6f, 0.1f, 1.0f}));
    // A negative index is answered with the default colour.
    EXPECT_EQ(fresh.getColour(-1), fresh.getDefaultColour());
    EXPECT_EQ(fresh.getColour(49), (SkinColour{1, 1, 1, 1}));
    EXPECT_EQ(fresh.getInSpacing(), 0u);

    // Reading stops at the first character that is not a digit, so this gives 3 and replaces the
    // default skin's 2. The spacings are left out and come from the default skin.
    writeSkin(base, "plain", "connector.hover.delta = 3 units\n");
    Skin& skin = makeSkin("plain");
    EXPECT_EQ(skin.name(), "Unknown Skin");
    EXPECT_EQ(skin.author(), "Unknown Skinner");
    EXPECT_EQ(skin.authorUrl(), "");
    EXPECT_EQ(skin.description(), "No description provided");
    EXPECT_EQ(skin.getHoverDelta(), 3u);
    EXPECT_EQ(skin.getInSpacing(), 8u);
    EXPECT_EQ(skin.getOutSpacing(), 5u);
}

TEST_F(SkinFile, TheProgramFolderBeatsTheDataFoldersAndTheUserFolderBeatsAllUsers)
{
    writeSkin(user, "shared", "name = user\n");
    writeSkin(base, "shared", "name = program\n");
    writeSkin(allUsers, "people", "name = all users\n");
    writeSkin(user, "people", "name = user\n");
    // The skin lies one folder deeper, and its name is that of the last folder alone.
    writeSkin(allUsers, "nested/deeper", "name = deeper\n");
    Skin& skin = makeSkin("shared");
    EXPECT_EQ(skin.name(), "program");
    EXPECT_EQ(skin.getSkinFolder(), base + "/Skins/shared");
    ASSERT_TRUE(skin.load("people"));
    EXPECT_EQ(skin.name(), "user");
    std::vector<std::string> names;
    skin.getSkinNames(names);
    // The names are sorted, and one that exists in two places is listed once.
    EXPECT_EQ(names, (std::vector<std::string>{"deeper", "default", "people", "shared"}));
}

TEST_F(SkinFile, ANameNotInstalledOrAMissingFileFallsBackToTheDefaultSkin)
{
    Skin& skin = makeSkin();
    skin.load("default");
    {
        LogCapture log;
        // A name found in none of the folders is swapped for the default before any file is looked
        // for, so the load succeeds and the missing-file message does not appear.
        ASSERT_TRUE(skin.load("nowhere"));
        EXPECT_EQ(skin.getSkinFolder(), base + "/Skins/default");
        EXPECT_TRUE(log.contains("Skin::load nowhere"));
        EXPECT_FALSE(log.contains("Skin::load file doesn't exists, reverting to default"));
    }
    LogCapture log;
    // Registers a place for a skin that has no file there. The name now counts as known, so the
    // load gets as far as the missing file and falls back from there.
    skin.setSkinLocation("ghost", 0);
    ASSERT_TRUE(skin.load("ghost"));
    EXPECT_TRUE(log.contains("Skin::load file doesn't exists, reverting to default"));
    EXPECT_TRUE(log.contains("Skin::load skinPath " + base + "/Skins/default/skin"));
    EXPECT_EQ(skin.getSkinFolder(), base + "/Skins/default");
}

TEST_F(SkinFile, AnUnreadableFileChangesNothing)
{
    writeSkin(base, "good", "name = Good\nbody.color.top = 1,2,3,4\n");
    Skin& skin = makeSkin("good");
    // A folder where the file should be: it exists but holds no text.
    folder.write("user/Skins/broken/readme", "");
    // mkdir makes just the last level, so the readme has to be written first to create the folder
    // above. A directory also fails to read for a user whom file permissions would not stop.
    ASSERT_EQ(mkdir((user + "/Skins/broken/skin").c_str(), 0755), 0);
    skin.setSkinLocation("broken", 0);
    LogCapture log;
    EXPECT_FALSE(skin.load("broken"));
    EXPECT_TRUE(log.contains("Can't read Skin: " + user + "/Skins/broken/skin"));
    // The name, a colour and the folder all keep the earlier skin's values, so a load may change
    // nothing until the file has been read.
    EXPECT_EQ(skin.name(), "Good");
    EXPECT_EQ(skin.getColour(Skin::BodyTop), scaled(1, 2, 3, 4));
    EXPECT_EQ(skin.getSkinFolder(), base + "/Skins/good");
}

TEST_F(SkinFile, WithoutTheDefaultSkinALoadFails)
{
    writeSkin(user, "lonely", "name = Lonely\n");
    // The fixture writes this file for every test, so it has to be removed again here.
    deleteFile(base + "/Skins/default/skin");
    // makeSkin cannot be used, because it expects its load to succeed.
    Skin::setEnvironment(environment());
    Skin::destroy();
    LogCapture log;
    // The chosen skin's own file is there, but every skin is laid over the default, so without
    // that the load fails and the name stays empty.
    EXPECT_FALSE(Skin::instance().load("lonely"));
    EXPECT_TRUE(log.contains("Can't read default Skin: "));
    EXPECT_EQ(Skin::instance().name(), "");
}

TEST_F(SkinFile, AssetsAreFoundIgnoringCaseInTheSkinThenTheDefaultFolder)
{
    const std::string mute = folder.write("program/Skins/default/Mute.PNG", "x");
    // The result carries the case found on disk, not the one asked for, so the path can be opened
    // on a file system that tells them apart.
    EXPECT_EQ(findFileIgnoringCase(base + "/Skins/default", "mute.png"), mute);
    EXPECT_EQ(findFileIgnoringCase(base + "/Skins/default", "MUTE.png"), mute);
    // With no match the path comes back as asked, so a result does not prove that the file exists.
    EXPECT_EQ(findFileIgnoringCase(base + "/Skins/default", "other.png"), base + "/Skins/default/other.png");
}

TEST_F(SkinFile, TheShippedDefaultSkinSetsEveryColourAndFindsItsFontsAndImages)
{
    const std::string shipped = std::string(TRUNEL_SOURCE_DIR) + "/Skins/default";
    const std::string text = readFile(shipped + "/skin");
    // The line break before the key and the equals sign after it keep a commented key, or a longer
    // key with the same ending, from counting.
    for (const char* key : Skin::colourKeys())
        EXPECT_NE(text.find(std::string("\n") + key + " = "), std::string::npos) << key;

    // The fixture's usual locator invents paths under /fonts, so finding fonts that exist needs
    // the real one.
    SkinEnvironment env = environment(std::make_shared<FontconfigLocator>());
    env.baseFolder = std::string(TRUNEL_SOURCE_DIR);
    Skin::destroy();
    Skin::setEnvironment(env);
    Skin& skin = Skin::instance();
    ASSERT_TRUE(skin.load("default"));
    // Loading must not have asked for the program's end; the fake only records such a request.
    EXPECT_TRUE(endStatuses.empty());
    for (const std::string& font :
         {skin.getBodyFontPath(), skin.getGroupFontPath(), skin.getStateFontPath(), skin.getHUDFontPath()})
        EXPECT_TRUE(fileExists(font)) << font;
    EXPECT_TRUE(skin.getButtonImage(0).IsOk());
    EXPECT_EQ(skin.getButtonImage(1).GetWidth(), 40);
    // There are two button images, and an index past them gives an invalid image, not a crash.
    EXPECT_FALSE(skin.getButtonImage(2).IsOk());
    skin.loadStateTextures();
    // GoogleTest builds the message only on failure, so front is not called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(uploader->uploads.size(), 2u);
    // The icons' transparent corners stay transparent.
    for (const RecordingUploader::Upload& icon : uploader->uploads)
    {
        EXPECT_EQ(icon.format, TextureUploader::RGBA);
        // RGBA has four bytes a pixel, so index 3 is the alpha of the first pixel.
        EXPECT_EQ(icon.bytes[3], 0);
    }
    EXPECT_TRUE(skin.texturesLoaded());
}

TEST_F(SkinFile, StartUpLoadsTheSkinOfTheSettingsAndSetsTheCableSegments)
{
    writeSkin(user, "chosen", "name = Chosen\n");
    // Keeps the test away from the user's own settings; while it is fresh, start-up uses the
    // default skin and 30 cable segments.
    TempSettings settings;
    const std::array<std::string, 3> dataFolders = {user, allUsers, ""};
    EXPECT_TRUE(loadStartupSkin(base, dataFolders));
    // The fixture's default skin sets no name.
    EXPECT_EQ(Skin::instance().name(), "Unknown Skin");
    EXPECT_EQ(canvas::Cable::getSegmentCount(), 30);

    Prefs::writeString("Application.skinName", "chosen");
    Prefs::writeInt("GL.cableSteps", 1);
    // The settings are read anew on each call, so the new skin and segment count take effect
    // within the same process.
    EXPECT_TRUE(loadStartupSkin(base, dataFolders));
    EXPECT_EQ(Skin::instance().name(), "Chosen");
    EXPECT_EQ(canvas::Cable::getSegmentCount(), 1);
    // The count is shared by all cables and outlives the test, so it goes back to 30 for the tests
    // that follow.
    canvas::Cable::setSegmentCount(30);
}

} // namespace
} // namespace zentor::test
