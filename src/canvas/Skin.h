#pragma once
// The look of the patch canvas and of the windows: colours, cable stipples,
// pin sizes, the four canvas fonts, the button images and the mute and
// passthrough textures, with the skin's name and author.
//
// A skin is a folder holding a text file "skin" of key=value lines and the
// images it names. Skins are found in the "Skins" folders of the data
// folders and of the program's folder (that one wins for a name in both);
// every load reads the program's "default" skin first and the chosen one
// over it. Keys neither file sets keep what the last load gave them, except
// the two window backgrounds, which only the chosen file (or the default
// skin itself, when chosen) sets. Installs itself as the windows' look.
// GUI thread only.

#include "canvas/FontLocator.h"
#include "foundation/Singleton.h"
#include "gui/framework/SkinLook.h"

#include <wx/image.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

// Where the skin's OpenGL textures go; the GL one is the default.
class TextureUploader
{
public:
    enum Format
    {
        RGB,
        RGBA
    };
    virtual ~TextureUploader() = default;
    // A new texture name, bound and set up (repeat, linear, modulate).
    virtual unsigned int createTexture() = 0;
    // Rows bottom row first.
    virtual void upload(unsigned int texture, int width, int height, Format format,
                        const unsigned char* bytes) = 0;
};

// What the skin needs of the program; start-up fills it before the first use.
struct SkinEnvironment
{
    // Holds "Skins".
    std::string baseFolder;
    // 0 per-user, 1 all-users, 2 unused (empty entries are skipped).
    std::array<std::string, 3> dataFolders;
    // The error box; by default the application's.
    std::function<void(const std::string&)> showError;
    // Ends the program; by default std::exit.
    std::function<void(int)> terminate;
    // By default fontconfig with the usual names.
    std::shared_ptr<const FontLocator> fonts;
    // By default OpenGL.
    std::shared_ptr<TextureUploader> textures;
};

class Skin : public SkinLook, public Singleton<Skin>
{
public:
    static constexpr int kColourCount = 49;
    enum ColourIndex
    {
        CableSample = 0,
        CableMIDI,
        CableFrequency,
        CableMagnitude,
        CableSampleSelected,
        CableMIDISelected,
        CableFrequencySelected,
        CableMagnitudeSelected,
        CableSampleHover,
        CableMIDIHover,
        CableFrequencyHover,
        CableMagnitudeHover,
        BodyHover,
        BodySelected,
        Background,
        Defective,
        BodyFont,
        BodyTop,
        BodyBottom,
        ButtonUpColour,
        ButtonDownColour,
        ProgressBar,
        TrunelWindowBackground,
        ApplicationWindowBackground,
        ConnectorSample,
        ConnectorMIDI,
        ConnectorFrequency,
        ConnectorMagnitude,
        ConnectorSampleSelected,
        ConnectorMIDISelected,
        ConnectorFrequencySelected,
        ConnectorMagnitudeSelected,
        ConnectorSampleHover,
        ConnectorMIDIHover,
        ConnectorFrequencyHover,
        ConnectorMagnitudeHover,
        RadarFont,
        BodyStatusActiveFont,
        BodyStatusInactiveFont,
        RadarBox,
        RadarContent,
        SelectionBox,
        Outline,
        ConnectorDiscrete,
        ConnectorDiscreteSelected,
        ConnectorDiscreteHover,
        CableDiscrete,
        CableDiscreteSelected,
        CableDiscreteHover,
    };
    // The skin file's key of each colour index.
    static const std::array<const char*, kColourCount>& colourKeys();

    // The singleton's skin reads the environment installed last.
    static void setEnvironment(SkinEnvironment environment);

    Skin();
    explicit Skin(SkinEnvironment environment);
    ~Skin() override;
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // Reads the default skin, then the named one over it (the default when
    // the name is not installed). False, with nothing changed, when either
    // file cannot be read. Missing fonts show the error box and end the program.
    bool load(const std::string& name);
    // The mute and passthrough textures, from the images the last load named.
    void loadStateTextures();
    // False (after the error box) when the image is missing or not a power of 2.
    bool loadTexture(const std::string& path, unsigned int* texture);

    const SkinColour& getColour(int index) const;
    wxColour getWxColour(int index) const;
    const SkinColour& getDefaultColour() const { return neutral; }
    // 0 sample, 1 MIDI, 2 magnitude, 3 frequency, 4 discrete; 0xFFFF otherwise.
    uint32_t getStipple(int kind) const;
    uint32_t getInSpacing() const { return inSpacing; }
    uint32_t getOutSpacing() const { return outSpacing; }
    uint32_t getHoverDelta() const { return hoverDelta; }
    const std::string& getBodyFontPath() const { return bodyFont; }
    const std::string& getGroupFontPath() const { return groupFont; }
    const std::string& getStateFontPath() const { return stateFont; }
    const std::string& getHUDFontPath() const { return hudFont; }
    // 0 up, 1 down; an empty image for another value.
    wxImage getButtonImage(int which) const;
    const std::string& name() const { return skinName; }
    const std::string& author() const { return skinAuthor; }
    const std::string& authorUrl() const { return skinAuthorUrl; }
    const std::string& description() const { return skinDescription; }
    // Appends the installed skins' names in name order.
    void getSkinNames(std::vector<std::string>& names) const;
    // Folder index: 0..2 a data folder, -1 the program's folder.
    void setSkinLocation(const std::string& skinName, int folderIndex);
    const std::string& getSkinFolder() const { return skinFolder; }
    const std::string& getDefaultSkinFolder() const { return defaultFolder; }
    unsigned int getMuteTexture() const { return muteTexture; }
    unsigned int getPassthroughTexture() const { return passthroughTexture; }
    bool texturesLoaded() const { return stateTexturesLoaded; }

    // The colour a skin value gives: up to four 0..255 numbers split by
    // commas; a missing one repeats the last.
    static SkinColour parseColour(const std::string& value);

    // SkinLook.
    SkinColour colour(const std::string& key) const override;
    SkinColour unsetColour() const override { return neutral; }
    wxBitmap buttonImage(ButtonImage image) const override;

private:
    using ValueTable = std::map<std::string, std::string>;

    void findSkins();
    bool folderOf(int index, std::string* folder) const;
    static void readSkinFile(std::istream& in, bool skipBackgrounds, ValueTable& values);
    void applyValues(const ValueTable& values);
    void findFonts(const ValueTable& values);
    std::string assetPath(const std::string& fileName) const;

    SkinEnvironment environment;
    std::string skinFolder;
    std::string passthroughImageName;
    std::string muteImageName;
    std::string defaultFolder;
    std::string defaultFile;
    std::string bodyFont;
    std::string groupFont;
    std::string hudFont;
    std::string stateFont;
    wxImage buttonUp;
    wxImage buttonDown;
    std::array<SkinColour, kColourCount> colours;
    SkinColour neutral{1.0f, 1.0f, 1.0f, 1.0f};
    std::string skinName;
    std::string skinAuthor;
    std::string skinAuthorUrl;
    std::string skinDescription;
    // Sample, MIDI, frequency, magnitude, discrete.
    std::array<uint32_t, 5> stipples;
    uint32_t hoverDelta = 0;
    uint32_t inSpacing = 0;
    uint32_t outSpacing = 0;
    std::map<std::string, int> installedSkins;
    bool stateTexturesLoaded = false;
    unsigned int muteTexture = 0;
    unsigned int passthroughTexture = 0;
};

// The file in the folder with that name, or else the one whose name matches
// it ignoring case; the exact path when there is neither.
std::string findFileIgnoringCase(const std::string& folder, const std::string& fileName);

} // namespace zentor
