// The skin's fonts (through fontconfig, or the fatal end without them) and
// its textures (power-of-two sizes, masks, rows bottom first).

#include "SkinFixture.h"

#include "foundation/FileUtilities.h"

#include <wx/image.h>

namespace zentor::test
{
namespace
{

using SkinFonts = SkinFixture;
using SkinTextures = SkinFixture;

// Needs the Liberation and DejaVu fonts on the machine. The expected parts end in a dot, so
// "DejaVuSans." cannot match the bold file, while the extension stays open.
TEST_F(SkinFonts, TheUsualFontNamesMapToInstalledFonts)
{
    struct Case
    {
        const char* candidate;
        const char* fileNamePart;
    };
    const Case cases[] = {
        {"courbd.ttf", "LiberationMono-Bold."},
        {"courbi.ttf", "LiberationMono-BoldItalic."},
        {"arial.ttf", "LiberationSans-Regular."},
        {"ariali.ttf", "LiberationSans-Italic."},
        {"Times.ttf", "LiberationSerif-Regular."},
        {"timesi.ttf", "LiberationSerif-Italic."},
        {"tahoma.ttf", "DejaVuSans."},
        {"tahomabd.ttf", "DejaVuSans-Bold."},
    };
    const FontconfigLocator locator;
    for (const Case& c : cases)
    {
        const std::string path = locator.locate(c.candidate, "");
        EXPECT_TRUE(fileExists(path)) << c.candidate;
        EXPECT_NE(path.find(c.fileNamePart), std::string::npos) << c.candidate << " -> " << path;
    }
    // A name without a mapping gives an empty path rather than some substitute font.
    EXPECT_EQ(locator.locate("wingdings.ttf", ""), "");
}

TEST_F(SkinFonts, APathOrAFileOfTheSkinFolderIsTakenAsItIs)
{
    const std::string own = folder.write("skinfolder/Own.ttf", "font");
    // With an empty name map, only existing files can be found: a full path as given, or a plain
    // name inside the folder passed second. The usual names then find nothing, as the last check
    // shows.
    const FontconfigLocator locator(FontNameMap{});
    EXPECT_EQ(locator.locate(own, ""), own);
    EXPECT_EQ(locator.locate("Own.ttf", folder.path() + "/skinfolder"), own);
    EXPECT_EQ(locator.locate(folder.path() + "/missing.ttf", ""), "");
    EXPECT_EQ(locator.locate("courbd.ttf", ""), "");
}

TEST_F(SkinFonts, TheSkinsOwnFontComesFirstAndTheGroupFontHasItsOwnCandidates)
{
    class FirstOfEach : public FontLocator
    {
    public:
        // Knows just three names and returns them unchanged, so each path shows which candidate
        // was taken.
        std::string locate(const std::string& candidate, const std::string&) const override
        {
            return candidate == "mine.ttf" || candidate == "courbi.ttf" || candidate == "tahoma.ttf"
                       ? candidate
                       : "";
        }
    };
    writeSkin(base, "fonts", "font.body.normal.windows = mine.ttf\n");
    // The skin is a single shared instance; it is destroyed first so that the next instance() is
    // made with the new environment.
    Skin::destroy();
    Skin::setEnvironment(environment(std::make_shared<FirstOfEach>()));
    Skin& skin = Skin::instance();
    ASSERT_TRUE(skin.load("fonts"));
    // The skin's own font wins over the usual candidates. The group font is "courbi.ttf" although
    // "tahoma.ttf" could be found too, so it works from a list of its own.
    EXPECT_EQ(skin.getBodyFontPath(), "mine.ttf");
    EXPECT_EQ(skin.getStateFontPath(), "tahoma.ttf");
    EXPECT_EQ(skin.getHUDFontPath(), "tahoma.ttf");
    EXPECT_EQ(skin.getGroupFontPath(), "courbi.ttf");
    EXPECT_TRUE(endStatuses.empty());
}

TEST_F(SkinFonts, WithoutFontsTheErrorBoxShowsAndTheProgramEndsWithAFailure)
{
    Skin::destroy();
    // No name can be resolved with an empty map, so loading reports one error and asks for the
    // program's end. The environment records that request, which lets the test go on and check the
    // status.
    Skin::setEnvironment(environment(std::make_shared<FontconfigLocator>(FontNameMap{})));
    Skin::instance().load("default");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "You sure don't like Windows default fonts! Trunel cannot run without some of them!");
    ASSERT_EQ(endStatuses.size(), 1u);
    EXPECT_NE(endStatuses[0], 0);
}

// A 2 x 2 image: top row red and the mask colour, bottom row green and blue.
const char* const kMaskedXpm = "/* XPM */\n"
                               "static const char* masked[] = {\n"
                               "\"2 2 4 1\",\n"
                               "\"r c #FF0000\",\n"
                               "\"n c None\",\n"
                               "\"g c #00FF00\",\n"
                               "\"b c #0000FF\",\n"
                               "\"rn\",\n"
                               "\"gb\"};\n";

// Every row has its own number as its red value, so the first byte of an uploaded row tells which
// row of the file it was.
std::string writeImage(const TempFolder& folder, const std::string& name, int width, int height)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        image.SetRGB(wxRect(0, y, width, 1), static_cast<unsigned char>(y), 10, 20);
    const std::string path = folder.path() + "/" + name;
    // wxImage takes ownership of the handler, so it is not deleted here.
    wxImage::AddHandler(new wxPNGHandler);
    EXPECT_TRUE(image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG));
    return path;
}

TEST_F(SkinTextures, ImagesUploadBottomRowFirstWithTheMaskAsAlpha)
{
    Skin& skin = makeSkin();
    const std::string plain = writeImage(folder, "plain.png", 4, 2);
    unsigned int texture = 0;
    ASSERT_TRUE(skin.loadTexture(plain, &texture));
    ASSERT_EQ(uploader->uploads.size(), 1u);
    const RecordingUploader::Upload& rgb = uploader->uploads[0];
    EXPECT_EQ(rgb.texture, texture);
    EXPECT_EQ(rgb.format, TextureUploader::RGB);
    EXPECT_EQ(rgb.width, 4);
    // Row 1 of the file (red 1) comes first.
    EXPECT_EQ(rgb.bytes[0], 1);
    // A row takes 4 x 3 = 12 bytes, so byte 12 starts the second uploaded row, which is row 0 of
    // the file.
    EXPECT_EQ(rgb.bytes[4 * 3], 0);

    const std::string masked = folder.write("masked.xpm", kMaskedXpm);
    ASSERT_TRUE(skin.loadTexture(masked, &texture));
    ASSERT_EQ(uploader->uploads.size(), 2u);
    const RecordingUploader::Upload& rgba = uploader->uploads[1];
    EXPECT_EQ(rgba.format, TextureUploader::RGBA);
    // The bottom row, green and blue, comes first and then red, all with alpha 255. The comparison
    // stops after 12 bytes because the fourth pixel is masked: only its alpha, byte 15, has to be
    // 0.
    const std::vector<unsigned char> expected = {0, 255, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255};
    EXPECT_EQ(std::vector<unsigned char>(rgba.bytes.begin(), rgba.bytes.begin() + 12), expected);
    EXPECT_EQ(rgba.bytes[15], 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(SkinTextures, MissingAndOddSizedImagesShowTheirErrorAndUploadNothing)
{
    Skin& skin = makeSkin();
    // The height of 64 is a power of two and the width of 100 is not; one wrong side is enough to
    // refuse the image.
    const std::string odd = writeImage(folder, "odd.png", 100, 64);
    unsigned int texture = 0;
    EXPECT_FALSE(skin.loadTexture(odd, &texture));
    EXPECT_FALSE(skin.loadTexture(folder.path() + "/none.png", &texture));
    EXPECT_EQ(errors, (std::vector<std::string>{"Image size not a power of 2: " + odd,
                                                "Unable to load: " + folder.path() + "/none.png"}));
    EXPECT_TRUE(uploader->uploads.empty());
}

TEST_F(SkinTextures, StateTexturesComeFromTheSkinOrElseTheDefaultFolder)
{
    writeImage(folder, "program/Skins/default/pass.png", 8, 8);
    // The names differ from the files in case, "mute.png" for Mute.png and "PASS.png" for
    // pass.png, and must be found all the same. The first is in the skin's folder, the second only
    // in the default one.
    writeSkin(base, "icons", "mute.image = mute.png\npassthrough.image = PASS.png\n");
    writeImage(folder, "program/Skins/icons/Mute.png", 16, 16);
    Skin& skin = makeSkin("icons");
    LogCapture log;
    skin.loadStateTextures();
    ASSERT_EQ(uploader->uploads.size(), 2u);
    // The sizes 16 and 8 tell the two images apart and show that mute is uploaded first.
    EXPECT_EQ(uploader->uploads[0].width, 16);
    EXPECT_EQ(uploader->uploads[1].width, 8);
    EXPECT_EQ(uploader->uploads[0].texture, skin.getMuteTexture());
    EXPECT_EQ(uploader->uploads[1].texture, skin.getPassthroughTexture());
    EXPECT_FALSE(log.contains("doesn't exist"));

    writeSkin(base, "bare", "name = bare\n");
    Skin& bare = makeSkin("bare");
    LogCapture missing;
    bare.loadStateTextures();
    // Without a file name in the skin, the message ends with the bare default folder. The textures
    // still count as loaded afterwards.
    EXPECT_TRUE(missing.contains("mutefile doesn't exist?: " + base + "/Skins/default/"));
    EXPECT_TRUE(missing.contains("ptfile doesn't exist?: " + base + "/Skins/default/"));
    EXPECT_TRUE(bare.texturesLoaded());
}

} // namespace
} // namespace zentor::test
