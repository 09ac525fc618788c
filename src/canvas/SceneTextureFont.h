#pragma once
// A texture font whose strings are laid out once and then drawn many to a
// vertex array. FTGL still decodes, kerns and advances; each glyph is
// rendered by FreeType into the font's own alpha atlas, so a laid-out string
// is a list of textured quads in font units, kept until the face size
// changes. Render on its own still draws at once, glyph by glyph. GUI
// thread, with the scene's GL context current.

#include <FTGL/ftgl.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace zentor::canvas
{

class SceneTextureFont : public FTTextureFont
{
public:
    // One glyph: its box in font units from the pen origin, its atlas
    // coordinates (v0 at the box's top) and texture.
    struct GlyphQuad
    {
        float x0, y0, x1, y1;
        float u0, v0, u1, v1;
        unsigned int texture;
    };
    // A laid-out string and the box around its glyphs (empty: x0 > x1).
    struct Layout
    {
        std::vector<GlyphQuad> quads;
        float x0 = 0.0f, y0 = 0.0f, x1 = -1.0f, y1 = -1.0f;
    };

    explicit SceneTextureFont(const char* path);
    ~SceneTextureFont() override;

    using FTTextureFont::FaceSize;
    // Drops the atlas and the layouts with the glyphs.
    bool FaceSize(const unsigned int size, const unsigned int resolution = 72) override;

    // The string's glyphs, laid out on the first call; valid until the next
    // trimLayouts or FaceSize.
    const Layout& layout(const std::string& text);
    // Forgets the layouts when there are many (names being typed); between
    // frames.
    void trimLayouts();

protected:
    FTGlyph* MakeGlyph(FT_GlyphSlot slot) override;

private:
    friend class AtlasGlyph;
    struct Place
    {
        unsigned int texture;
        int x, y, width, height;
    };
    // Copies a rendered glyph bitmap into the atlas.
    Place store(const FT_Bitmap& bitmap);
    void dropAtlas();

    std::vector<unsigned int> textures;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;
    std::unordered_map<std::string, Layout> layouts;
    // Where the glyphs of a string being laid out go; null while drawing.
    Layout* capture = nullptr;
};

} // namespace zentor::canvas
