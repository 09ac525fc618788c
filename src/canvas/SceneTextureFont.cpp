/*
 * Draws text from glyph bitmaps packed into shared alpha textures, and can record a string's quads
 * instead of drawing them. When FTGL asks for a glyph, the glyph renders its bitmap, has the font
 * place it in the atlas and keeps the texture name and coordinates. Rendering then either emits a
 * quad at once or, while the font's capture pointer is set, appends it to that layout. Cached
 * layouts and glyphs both refer to atlas textures, so changing the face size discards them
 * together. Uploading, drawing and deleting need a current OpenGL context.
 */
#include "canvas/SceneTextureFont.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace zentor::canvas
{

namespace
{

constexpr int kAtlasSize = 512;
// Empty texels around every glyph, so that filtering at its edges reads none
// of its neighbours.
constexpr int kPadding = 3;
// Layouts kept before the cache starts again (names being typed).
constexpr size_t kMaximumLayouts = 4096;

} // namespace

// A glyph of the atlas: drawn at once, or handed to the layout being made.
class AtlasGlyph : public FTGlyph
{
public:
    // FreeType gives the advance in 64ths of a pixel, so 640 becomes 10. It is set before any
    // early return, so a blank or failed glyph draws nothing but still moves the pen.
    AtlasGlyph(SceneTextureFont& font, FT_GlyphSlot slot)
        : FTGlyph(slot), font(font), advance(slot->advance.x / 64.0f, slot->advance.y / 64.0f)
    {
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->format != FT_GLYPH_FORMAT_BITMAP)
            return;
        width = static_cast<int>(slot->bitmap.width);
        height = static_cast<int>(slot->bitmap.rows);
        left = static_cast<float>(slot->bitmap_left);
        top = static_cast<float>(slot->bitmap_top);
        if (width == 0 || height == 0)
            return;
        const SceneTextureFont::Place place = font.store(slot->bitmap);
        texture = place.texture;
        // Texture 0 means the bitmap didn't fit the atlas; zeroing the size makes Render skip the
        // quad.
        if (texture == 0)
        {
            width = height = 0;
            return;
        }
        const float size = static_cast<float>(kAtlasSize);
        u0 = static_cast<float>(place.x) / size;
        v0 = static_cast<float>(place.y) / size;
        u1 = static_cast<float>(place.x + width) / size;
        v1 = static_cast<float>(place.y + height) / size;
    }

    const FTPoint& Render(const FTPoint& pen, int) override
    {
        if (width == 0 || height == 0)
            return advance;
        // Snapping to whole pixels keeps texels aligned with the screen when the text is drawn at
        // one unit per pixel; 10.4 + 1 becomes 11.
        const float x = std::floor(static_cast<float>(pen.X()) + left);
        const float y = std::floor(static_cast<float>(pen.Y()) + top);
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        if (SceneTextureFont::Layout* layout = font.capture)
        {
            layout->quads.push_back({x, y - h, x + w, y, u0, v0, u1, v1, texture});
            // Bounds with x0 > x1 count as not yet set: the first visible quad replaces them, and
            // later ones only widen them.
            if (layout->x0 > layout->x1)
            {
                layout->x0 = x;
                layout->x1 = x + w;
                layout->y0 = y - h;
                layout->y1 = y;
            }
            layout->x0 = std::min(layout->x0, x);
            layout->x1 = std::max(layout->x1, x + w);
            layout->y0 = std::min(layout->y0, y - h);
            layout->y1 = std::max(layout->y1, y);
            return advance;
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        // The bitmap's first row is its top, so v0 goes with the upper edge y and v1 with y - h.
        glTexCoord2f(u0, v0);
        glVertex2f(x, y);
        glTexCoord2f(u0, v1);
        glVertex2f(x, y - h);
        glTexCoord2f(u1, v1);
        glVertex2f(x + w, y - h);
        glTexCoord2f(u1, v0);
        glVertex2f(x + w, y);
        glEnd();
        return advance;
    }

private:
    SceneTextureFont& font;
    FTPoint advance;
    int width = 0, height = 0;
    float left = 0.0f, top = 0.0f;
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
    unsigned int texture = 0;
};

SceneTextureFont::SceneTextureFont(const char* path) : FTTextureFont(path) {}

SceneTextureFont::~SceneTextureFont()
{
    // Glyphs hold only texture names and free none, so the font deletes the textures itself.
    dropAtlas();
}

bool SceneTextureFont::FaceSize(const unsigned int size, const unsigned int resolution)
{
    const bool sized = FTTextureFont::FaceSize(size, resolution);
    // Cached quads name textures that are about to be deleted and were measured at the old size,
    // so they must go too.
    layouts.clear();
    dropAtlas();
    return sized;
}

void SceneTextureFont::dropAtlas()
{
    if (!textures.empty())
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    textures.clear();
    // With no textures left, the next store starts a new page and sets the shelf position afresh.
    shelfX = shelfY = shelfHeight = 0;
}

FTGlyph* SceneTextureFont::MakeGlyph(FT_GlyphSlot slot)
{
    return slot ? new AtlasGlyph(*this, slot) : nullptr;
}

// Fills the newest page from left to right in shelves, each as tall as its tallest glyph. Earlier
// pages stay alive for the glyphs already on them, but get no new ones.
SceneTextureFont::Place SceneTextureFont::store(const FT_Bitmap& bitmap)
{
    const int width = static_cast<int>(bitmap.width);
    const int height = static_cast<int>(bitmap.rows);
    // Padding is needed on both sides, so the largest side that fits is 506.
    if (width + 2 * kPadding > kAtlasSize || height + 2 * kPadding > kAtlasSize)
        return {0, 0, 0, 0, 0};
    // At shelfX 490 a glyph 20 wide would need 513, so it opens the next shelf.
    if (!textures.empty() && shelfX + width + kPadding > kAtlasSize)
    {
        shelfX = kPadding;
        shelfY += shelfHeight + kPadding;
        shelfHeight = 0;
    }
    if (textures.empty() || shelfY + height + kPadding > kAtlasSize)
    {
        GLuint made = 0;
        glGenTextures(1, &made);
        glBindTexture(GL_TEXTURE_2D, made);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Uploads cover only the glyphs' own texels, so the padding keeps the zero alpha set here.
        const std::vector<unsigned char> empty(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kAtlasSize, kAtlasSize, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                     empty.data());
        textures.push_back(made);
        shelfX = shelfY = kPadding;
        shelfHeight = 0;
    }
    const Place place{textures.back(), shelfX, shelfY, width, height};
    // The unpack settings are restored afterwards, so other texture uploads aren't affected. Row
    // length counts pixels, which equals the pitch in bytes at one byte per pixel.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, std::abs(bitmap.pitch));
    glBindTexture(GL_TEXTURE_2D, place.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, place.x, place.y, width, height, GL_ALPHA, GL_UNSIGNED_BYTE,
                    bitmap.buffer);
    glPopClientAttrib();
    shelfX += width + kPadding;
    shelfHeight = std::max(shelfHeight, height);
    return place;
}

void SceneTextureFont::trimLayouts()
{
    // Clearing ends every reference handed out by layout, so call this only when none is in use.
    if (layouts.size() > kMaximumLayouts)
        layouts.clear();
}

const SceneTextureFont::Layout& SceneTextureFont::layout(const std::string& text)
{
    auto found = layouts.find(text);
    if (found != layouts.end())
        return found->second;
    // The entry is filled in place: Render runs with capture set, so glyphs add their quads here
    // instead of drawing. Glyphs seen for the first time are still uploaded to the atlas.
    Layout& made = layouts[text];
    capture = &made;
    Render(text.c_str());
    // Without this reset, later direct rendering would go on adding to this layout and draw
    // nothing.
    capture = nullptr;
    return made;
}

} // namespace zentor::canvas
