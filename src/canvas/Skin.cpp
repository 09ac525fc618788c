/*
 * Finds the installed skins, reads the chosen skin file over the default one and turns the merged
 * values into colours, stipples, spacings, texts, button images and font paths. The constructor
 * fills in the services the environment lacks and scans the folders; load then merges both files
 * into one key table, which applyValues and findFonts write to the members. The mute and
 * passthrough textures come in a separate step, loadStateTextures, which needs the image names
 * load has stored. The getters read only members, so before the first load they answer with the
 * constructor's values.
 */
#include "canvas/Skin.h"

#include "canvas/CanvasServices.h"
#include "canvas/GLTextureUploader.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"

#include <wx/dir.h>
#include <wx/log.h>

#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace zentor
{

namespace
{

// A function-local static is built on the first call, so setEnvironment works even when it is
// called while other static objects are still being constructed.
SkinEnvironment& installedEnvironment()
{
    static SkinEnvironment environment;
    return environment;
}

// Used both in colourKeys and in readSkinFile, so the key looked up and the key skipped stay the
// same text.
constexpr char kTrunelBackgroundKey[] = "trunel.window.background.color";
constexpr char kApplicationBackgroundKey[] = "application.window.background.color";

// In the order of the stipple members: sample, MIDI, frequency, magnitude, discrete.
const std::array<const char*, 5> kStippleKeys = {"cable.sample.stipple", "cable.midi.stipple",
                                                 "cable.frequency.stipple", "cable.magnitude.stipple",
                                                 "cable.discrete.stipple"};

// Sixteen-bit on/off patterns, matched case-sensitively. 0x0101 has one bit set in eight, 0x00FF
// eight on and eight off, and 0x1C47 reads from the low bit as 3 on, 3 off, 1 on, 3 off, 3 on, 3
// off. Another word gives the solid line.
uint32_t parseStipple(const std::string& word)
{
    if (word == "DOTTED")
        return 0x0101;
    if (word == "DASHED")
        return 0x00FF;
    if (word == "DASH_DOT_DASH")
        return 0x1C47;
    return 0xFFFF;
}

// Reads the leading digits and stops at the first other character, so "8px" gives 8; text without
// a leading number gives 0 and no error.
uint32_t parseUnsigned(const std::string& text)
{
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

std::string folderOfPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The skin's name is the folder that holds its file: "/data/Skins/Blue/skin" gives "Blue". A path
// without a slash gives an empty name.
std::string lastFolderName(const std::string& filePath)
{
    const std::string folder = folderOfPath(filePath);
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? folder : folder.substr(slash + 1);
}

// The static's initialiser runs once, on the first call; the comma expression turns the void call
// into the bool it needs.
void ensureImageHandlers()
{
    // Adds only the handlers not there yet.
    static const bool added = (wxInitAllImageHandlers(), true);
    (void)added;
}

// The error_code overload reports a missing or unreadable path as false instead of throwing.
bool isFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool loadImage(const std::string& path, wxImage& image)
{
    ensureImageHandlers();
    // Silences wxWidgets' own log messages until the function returns; the caller decides what to
    // report.
    wxLogNull quiet;
    if (!isFile(path))
        return false;
    return image.LoadFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_ANY) && image.IsOk();
}

// Open for reading and a plain file (a folder opens, but holds no text).
bool openText(const std::string& path, std::ifstream& in)
{
    std::error_code error;
    // The empty path matters: defaultFile is empty when the program's folder has no default skin,
    // and load then fails here.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return false;
    in.open(path, std::ios::binary);
    return static_cast<bool>(in);
}

// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, but 48 & 47 is
// 32. Zero would pass that test too, hence the check for a positive value.
bool isPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

} // namespace

// The exact name is tried first, so the folder is listed only when that fails. With several names
// differing only in case, the first one the listing returns wins. The result may not exist, so
// callers test it.
std::string findFileIgnoringCase(const std::string& folder, const std::string& fileName)
{
    const std::string exact = folder + "/" + fileName;
    if (isFile(exact) || fileName.empty())
        return exact;
    wxLogNull quiet;
    wxDir dir(wxString::FromUTF8(folder.c_str()));
    if (!dir.IsOpened())
        return exact;
    wxString entry;
    for (bool more = dir.GetFirst(&entry); more; more = dir.GetNext(&entry))
    {
        const std::string name = entry.utf8_string();
        if (strcasecmp(name.c_str(), fileName.c_str()) == 0)
            return folder + "/" + name;
    }
    return exact;
}

// A key's position is its ColourIndex value, so the two lists must change together, along with
// kColourCount. An entry too few would leave a null pointer at the end, which applyValues would
// pass on as a string.
const std::array<const char*, Skin::kColourCount>& Skin::colourKeys()
{
    static const std::array<const char*, kColourCount> keys = {
        "cable.sample.color",
        "cable.midi.color",
        "cable.frequency.color",
        "cable.magnitude.color",
        "cable.sample.color.selected",
        "cable.midi.color.selected",
        "cable.frequency.color.selected",
        "cable.magnitude.color.selected",
        "cable.sample.color.hover",
        "cable.midi.color.hover",
        "cable.frequency.color.hover",
        "cable.magnitude.color.hover",
        "body.color.hover",
        "body.color.selected",
        "background.color",
        "defective.color",
        "body.font.color",
        "body.color.top",
        "body.color.bottom",
        "zbutton.color.up",
        "zbutton.color.down",
        "pbar.color",
        kTrunelBackgroundKey,
        kApplicationBackgroundKey,
        "connector.sample.color",
        "connector.midi.color",
        "connector.frequency.color",
        "connector.magnitude.color",
        "connector.sample.color.selected",
        "connector.midi.color.selected",
        "connector.frequency.color.selected",
        "connector.magnitude.color.selected",
        "connector.sample.color.hover",
        "connector.midi.color.hover",
        "connector.frequency.color.hover",
        "connector.magnitude.color.hover",
        "radar.font.color",
        "body.status.active.font.color",
        "body.status.inactive.font.color",
        "radar.box.color",
        "radar.content.color",
        "selectionbox.color",
        "outline.color",
        "connector.discrete.color",
        "connector.discrete.color.selected",
        "connector.discrete.color.hover",
        "cable.discrete.color",
        "cable.discrete.color.selected",
        "cable.discrete.color.hover",
    };
    return keys;
}

void Skin::setEnvironment(SkinEnvironment environment)
{
    installedEnvironment() = std::move(environment);
}

// Copies the installed environment, so a later setEnvironment does not reach a skin that already
// exists.
Skin::Skin() : Skin(installedEnvironment()) {}

// Services the caller left empty get their defaults first; tests or other hosts can pass their own
// and avoid the error box, the exit, fontconfig and OpenGL.
Skin::Skin(SkinEnvironment env) : environment(std::move(env))
{
    if (!environment.showError)
        environment.showError = [](const std::string& text) { canvas::showApplicationError(text); };
    if (!environment.terminate)
        environment.terminate = [](int status) { std::exit(status); };
    if (!environment.fonts)
        environment.fonts = std::make_shared<FontconfigLocator>();
    if (!environment.textures)
        environment.textures = std::make_shared<GLTextureUploader>();
    colours.fill(SkinColour{});
    stipples.fill(0xFFFF);
    findSkins();
    // Starting values for the discrete kind, which stay in force when neither skin file names
    // these keys.
    colours[ConnectorDiscrete] = {0.1f, 0.5f, 0.1f, 1.0f};
    colours[ConnectorDiscreteSelected] = {0.1f, 0.8f, 0.1f, 1.0f};
    colours[ConnectorDiscreteHover] = {0.1f, 0.6f, 0.1f, 1.0f};
    colours[CableDiscrete] = {0.1f, 0.5f, 0.1f, 1.0f};
    colours[CableDiscreteSelected] = {0.1f, 0.8f, 0.1f, 1.0f};
    colours[CableDiscreteHover] = {0.5f, 0.6f, 0.1f, 1.0f};
    // Done last, so the look is not handed out before the colours are filled.
    setSkinLook(this);
}

Skin::~Skin()
{
    // Another skin may have installed itself since; its registration must survive this one's end.
    if (&skinLook() == this)
        setSkinLook(nullptr);
    installedSkins.clear();
}

// A negative index means the program's folder, 0 to 2 a data folder. On false the output is left
// as it was, and load relies on that to keep the program's folder.
bool Skin::folderOf(int index, std::string* folder) const
{
    if (index < 0)
    {
        *folder = environment.baseFolder;
        return true;
    }
    if (index > 2 || environment.dataFolders[index].empty())
        return false;
    *folder = environment.dataFolders[index];
    return true;
}

void Skin::findSkins()
{
    // Later folders overwrite earlier ones in the map, so the order sets the priority. A skin
    // "Blue" found in folders 1 and 0 ends with 0, and one also in the program's folder ends with
    // -1.
    for (int index : {2, 1, 0, -1})
    {
        std::string folder;
        if (!folderOf(index, &folder))
            continue;
        std::set<std::string> files;
        findFilesRecursive(folder + "/Skins", "skin", files);
        for (const std::string& file : files)
        {
            const std::string skin = lastFolderName(file);
            installedSkins[skin] = index;
            // Only the program's own default skin becomes the fallback for values and images; one
            // in a data folder does not.
            if (index < 0 && skin == "default")
            {
                defaultFolder = folderOfPath(file);
                defaultFile = file;
            }
        }
    }
}

void Skin::getSkinNames(std::vector<std::string>& names) const
{
    for (const auto& entry : installedSkins)
        names.push_back(entry.first);
}

void Skin::setSkinLocation(const std::string& skin, int folderIndex)
{
    installedSkins[skin] = folderIndex;
}

// Adds to the table rather than clearing it, so a second file read into the same table overrides
// the first, and within a file the last line for a key wins. Lines without an equals sign are
// ignored.
void Skin::readSkinFile(std::istream& in, bool skipBackgrounds, ValueTable& values)
{
    std::string line;
    while (readLine(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        // Splits at the first equals sign, so a value may contain more of them: "a=b=c" gives key
        // "a" and value "b=c".
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = trim(line.substr(0, equals));
        if (skipBackgrounds && (key == kTrunelBackgroundKey || key == kApplicationBackgroundKey))
            continue;
        values[key] = trim(line.substr(equals + 1));
    }
}

// There are two fallbacks to the default skin: one when the name is not installed, and one when
// the name is known but its file has gone since the folders were scanned.
bool Skin::load(const std::string& requested)
{
    logInfo("Skin::load " + requested);
    std::string skin = requested;
    std::string folder = environment.baseFolder;
    auto installed = installedSkins.find(skin);
    if (installed == installedSkins.end())
        skin = "default";
    else
        folderOf(installed->second, &folder);
    std::string path = folder + "/Skins/" + skin + "/skin";
    logInfo("Skin::load skinPath " + path);
    if (!fileExists(path))
    {
        logError("Skin::load file doesn't exists, reverting to default");
        path = environment.baseFolder + "/Skins/default/skin";
        logInfo("Skin::load skinPath " + path);
    }
    std::ifstream chosen;
    if (!openText(path, chosen))
    {
        logError("Can't read Skin: " + path);
        return false;
    }
    logInfo("Reading Skin: " + path);
    // Must be set before applyValues, because assetPath and findFonts search this folder.
    skinFolder = folderOfPath(path);
    std::ifstream defaults;
    if (!openText(defaultFile, defaults))
    {
        logError("Can't read default Skin: " + defaultFile);
        return false;
    }
    logInfo("Reading default Skin: " + defaultFile);
    const bool chosenIsDefault = path == defaultFile;
    ValueTable values;
    // With another skin chosen, the default's two window backgrounds are left out. If the chosen
    // file lacks them too, applyValues finds no value and uses neutral white instead of the
    // default skin's colour.
    readSkinFile(defaults, !chosenIsDefault, values);
    if (!chosenIsDefault)
        readSkinFile(chosen, false, values);
    auto valueOf = [&values](const char* key)
    {
        auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    muteImageName = valueOf("mute.image");
    passthroughImageName = valueOf("passthrough.image");
    applyValues(values);
    return true;
}

void Skin::applyValues(const ValueTable& values)
{
    const auto& keys = colourKeys();
    for (int index = 0; index < kColourCount; ++index)
    {
        auto found = values.find(keys[index]);
        // A colour without a value is left as it is, except for the two window backgrounds, which
        // go back to neutral so that a previous skin's background does not linger.
        if (found != values.end())
            colours[index] = parseColour(found->second);
        else if (index == TrunelWindowBackground || index == ApplicationWindowBackground)
            colours[index] = neutral;
    }
    for (size_t kind = 0; kind < kStippleKeys.size(); ++kind)
    {
        auto found = values.find(kStippleKeys[kind]);
        if (found != values.end())
            stipples[kind] = parseStipple(found->second);
    }
    // Unlike colours and stipples, a spacing or text without a value returns to the fallback given
    // here on every load.
    auto text = [&values](const char* key, const char* otherwise)
    {
        auto found = values.find(key);
        return found == values.end() ? std::string(otherwise) : found->second;
    };
    inSpacing = parseUnsigned(text("connector.in.spacing", "8"));
    outSpacing = parseUnsigned(text("connector.out.spacing", "8"));
    hoverDelta = parseUnsigned(text("connector.hover.delta", "0"));
    skinName = text("name", "Unknown Skin");
    skinAuthor = text("author", "Unknown Skinner");
    skinAuthorUrl = text("author.url", "");
    skinDescription = text("description", "No description provided");
    for (auto [key, image] :
         {std::make_pair("zbutton.up", &buttonUp), std::make_pair("zbutton.down", &buttonDown)})
    {
        auto found = values.find(key);
        if (found == values.end())
            continue;
        // Loaded into a separate image, so a missing or broken file leaves the previous button
        // image in place.
        wxImage loaded;
        if (loadImage(assetPath(found->second), loaded))
            *image = loaded;
    }
    findFonts(values);
}

// For each font the skin's own choice is tried first, then the fixed candidates in order; the
// first one the locator finds is kept.
void Skin::findFonts(const ValueTable& values)
{
    const std::vector<std::string> plain = {"courbd.ttf", "tahoma.ttf", "arial.ttf", "Times.ttf"};
    const std::vector<std::string> italic = {"courbi.ttf", "tahomabd.ttf", "ariali.ttf", "timesi.ttf"};
    struct FontKey
    {
        const char* key;
        std::string* path;
        const std::vector<std::string>* candidates;
    };
    const FontKey fonts[] = {{"font.body.normal.windows", &bodyFont, &plain},
                             {"font.body.state.windows", &stateFont, &plain},
                             {"font.HUD.windows", &hudFont, &plain},
                             {"font.body.groups.windows", &groupFont, &italic}};
    bool missing = false;
    for (const FontKey& font : fonts)
    {
        std::vector<std::string> candidates;
        auto found = values.find(font.key);
        if (found != values.end())
            candidates.push_back(found->second);
        candidates.insert(candidates.end(), font.candidates->begin(), font.candidates->end());
        font.path->clear();
        for (const std::string& candidate : candidates)
        {
            *font.path = environment.fonts->locate(candidate, skinFolder);
            if (!font.path->empty())
                break;
        }
        // Collected over all four fonts, so the error box appears once however many are missing.
        missing = missing || font.path->empty();
    }
    // If the environment's terminate function returns, execution goes on: load still returns true
    // and the path of the missing font stays empty.
    if (missing)
    {
        environment.showError(
            translate("You sure don't like Windows default fonts! Trunel cannot run without some of them!"));
        // A missing font is a failure, not a normal end.
        environment.terminate(EXIT_FAILURE);
    }
}

// Looks in the chosen skin first and then in the default one, so a skin may leave out images it
// does not change. The path returned may still name nothing.
std::string Skin::assetPath(const std::string& fileName) const
{
    const std::string inSkin = findFileIgnoringCase(skinFolder, fileName);
    if (isFile(inSkin) || defaultFolder.empty())
        return inSkin;
    return findFileIgnoringCase(defaultFolder, fileName);
}

// Without a further comma the position stays put, so the last number is read again for the
// remaining components: "255,128" gives about 1, 0.502, 0.502 and 0.502, alpha included. An empty
// value gives four zeros. The factor is about 1/255.
SkinColour Skin::parseColour(const std::string& value)
{
    float components[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    size_t position = 0;
    for (float& component : components)
    {
        const size_t comma = value.find(',', position);
        std::string number;
        if (comma == std::string::npos)
            number = value.substr(position);
        else
        {
            number = value.substr(position, comma - position);
            position = comma + 1;
        }
        component = static_cast<float>(std::atoi(number.c_str())) * 0.003921569f;
    }
    return SkinColour{components[0], components[1], components[2], components[3]};
}

// An index outside the table gives neutral white, so callers need no range check.
const SkinColour& Skin::getColour(int index) const
{
    if (index < 0 || index >= kColourCount)
        return neutral;
    return colours[index];
}

wxColour Skin::getWxColour(int index) const
{
    const SkinColour& c = getColour(index);
    // The cast cuts off the fraction: a component of 0.5 gives 127.5 and becomes 127.
    return wxColour(static_cast<unsigned char>(c.red * 255), static_cast<unsigned char>(c.green * 255),
                    static_cast<unsigned char>(c.blue * 255), static_cast<unsigned char>(c.alpha * 255));
}

uint32_t Skin::getStipple(int kind) const
{
    switch (kind)
    {
    case 0:
        return stipples[0];
    case 1:
        return stipples[1];
    // Kinds 2 and 3 are crossed on purpose of the numbering: callers count magnitude before
    // frequency, while the array stores frequency at 2 and magnitude at 3.
    case 2:
        return stipples[3];
    case 3:
        return stipples[2];
    case 4:
        return stipples[4];
    default:
        return 0xFFFF;
    }
}

wxImage Skin::getButtonImage(int which) const
{
    if (which == 0)
        return buttonUp;
    if (which == 1)
        return buttonDown;
    return wxImage();
}

SkinColour Skin::colour(const std::string& key) const
{
    const auto& keys = colourKeys();
    for (int index = 0; index < kColourCount; ++index)
        if (key == keys[index])
            return colours[index];
    return neutral;
}

wxBitmap Skin::buttonImage(ButtonImage image) const
{
    const wxImage& source = image == ButtonUp ? buttonUp : buttonDown;
    // An image that was never loaded gives an empty bitmap, since a wxBitmap needs a valid image
    // to convert.
    return source.IsOk() ? wxBitmap(source) : wxBitmap();
}

void Skin::loadStateTextures()
{
    struct StateTexture
    {
        const std::string* name;
        unsigned int* texture;
        const char* missing;
    };
    for (const StateTexture& state :
         {StateTexture{&muteImageName, &muteTexture, "mutefile doesn't exist?: "},
          StateTexture{&passthroughImageName, &passthroughTexture, "ptfile doesn't exist?: "}})
    {
        // An unset image name yields a folder path ending in a slash, which is no file, so it is
        // logged here and then reported by loadTexture.
        const std::string path = assetPath(*state.name);
        if (!isFile(path))
            logError(state.missing + path);
        loadTexture(path, state.texture);
    }
    stateTexturesLoaded = true;
}

// The texture name is created before the image is checked, so the output is set even when the
// result is false.
bool Skin::loadTexture(const std::string& path, unsigned int* texture)
{
    *texture = environment.textures->createTexture();
    wxImage image;
    if (!loadImage(path, image))
    {
        environment.showError(translate("Unable to load: ") + path);
        return false;
    }
    // wxImage stores the top row first but upload takes the bottom row first, so the image is
    // flipped vertically. The size and data pointer are read afterwards, from the flipped image.
    image = image.Mirror(false);
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height))
    {
        environment.showError(translate("Image size not a power of 2: ") + path);
        return false;
    }
    const unsigned char* rgb = image.GetData();
    if (!image.HasMask() && !image.HasAlpha())
    {
        environment.textures->upload(*texture, width, height, TextureUploader::RGB, rgb);
        return true;
    }
    const unsigned char maskRed = image.GetMaskRed();
    const unsigned char maskGreen = image.GetMaskGreen();
    const unsigned char maskBlue = image.GetMaskBlue();
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4);
    // An alpha channel takes precedence over a mask. With a mask alone, pixels of exactly the mask
    // colour become fully transparent and the others opaque.
    for (size_t pixel = 0; pixel < static_cast<size_t>(width) * height; ++pixel)
    {
        const unsigned char* in = rgb + pixel * 3;
        unsigned char* out = rgba.data() + pixel * 4;
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        if (image.HasAlpha())
            out[3] = image.GetAlpha()[pixel];
        else
            out[3] = in[0] == maskRed && in[1] == maskGreen && in[2] == maskBlue ? 0 : 255;
    }
    environment.textures->upload(*texture, width, height, TextureUploader::RGBA, rgba.data());
    return true;
}

} // namespace zentor
