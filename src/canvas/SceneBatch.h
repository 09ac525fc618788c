#pragma once
// One frame's boxes, pins, texts and cables gathered into vertex arrays and
// drawn a layer at a time (pin fills, pin outlines, box fills, icons, box
// outlines, texts; cables by colour, stipple and width), so that a frame
// costs a few draw calls instead of several per object. Objects are added
// in drawing order; whenever an object would cover one already gathered
// that the layers would then draw over it, what is gathered is drawn first,
// so the picture is the one object-by-object drawing gives. Objects that
// cannot be seen are left out. GUI thread, with the GL context current.

#include "canvas/SceneTextureFont.h"
#include "canvas/Vec3f.h"
#include "gui/framework/SkinLook.h"

#include <cstdint>
#include <vector>

namespace zentor::canvas
{

class SceneBatch
{
public:
    // A rectangle; in scene units or device pixels from the view's centre.
    struct Rect
    {
        float x0, y0, x1, y1;
    };

    // A frame drawn under the scene's matrix: scene point s lands at
    // (s + pan) * zoom device pixels from the centre of a width x height
    // view. Without a view (0 x 0) nothing is left out.
    void begin(const Vec3f& pan, float zoom, int width, int height);
    // Draws what is gathered.
    void flush();

    Rect toDevice(const Rect& scene) const;
    // Whether any of the device rectangle lies in the view.
    bool visible(const Rect& device) const;

    // The device area of the next box with its pins and texts; draws what is
    // gathered first when the area overlaps any of it.
    void claimBoxArea(const Rect& device);
    void addPin(const Rect& scene, const SkinColour& fill, const SkinColour& outline, float lineWidth);
    // Bottom colour at y0, top colour at y1.
    void addBox(const Rect& scene, const SkinColour& bottom, const SkinColour& top, const SkinColour& outline,
                float lineWidth);
    void addIcon(const Rect& scene, unsigned int texture);
    // The layout scaled by scale and moved to (x, y) device pixels.
    void addText(const SceneTextureFont::Layout& text, float x, float y, float scale,
                 const SkinColour& colour);

    // A line strip of points (x, y pairs, scene units); device is the box
    // around it.
    void addCable(const std::vector<float>& points, const Rect& device, const SkinColour& colour,
                  uint32_t stipple, float lineWidth);

private:
    enum class Kind
    {
        None,
        Boxes,
        Cables
    };
    struct Loops
    {
        float lineWidth = 0.0f;
        std::vector<float> vertices;
        std::vector<float> colours;
        std::vector<int> firsts;
        std::vector<int> counts;
    };
    struct Quads
    {
        unsigned int texture = 0;
        std::vector<float> vertices;
        std::vector<float> coordinates;
        std::vector<float> colours;
    };
    struct Strips
    {
        float red = 0.0f, green = 0.0f, blue = 0.0f;
        uint32_t stipple = 0;
        float lineWidth = 0.0f;
        std::vector<float> vertices;
        std::vector<int> firsts;
        std::vector<int> counts;
    };

    void switchTo(Kind kind);
    Loops& loopsOf(std::vector<Loops>& list, size_t& used, float lineWidth);
    // One closed outline of the rectangle in the colour.
    static void addOutline(Loops& loops, const Rect& r, const SkinColour& colour);
    Quads& quadsOf(std::vector<Quads>& list, size_t& used, unsigned int texture);
    // The grid cells under a device rectangle: false when none is in the view.
    bool cellsOf(const Rect& device, int& cx0, int& cy0, int& cx1, int& cy1) const;
    // Each grid cell under a segment of the strip widened by margin, given
    // by its index, until visit returns true; true when it did.
    template <typename Visit>
    bool visitStripCells(const std::vector<float>& points, float margin, Visit visit) const;
    // Whether a cell under the strip holds a cable drawn after rank's.
    bool stripCovers(const std::vector<float>& points, float margin, uint32_t rank) const;
    void markStrip(const std::vector<float>& points, float margin, uint32_t rank);

    static void drawLoops(const Loops& loops);
    static void drawQuads(const Quads& quads, bool textured, bool coloured);

    Vec3f pan;
    float zoom = 1.0f;
    int width = 0, height = 0;
    Kind kind = Kind::None;

    Quads pinFills, boxFills;
    std::vector<Loops> pinOutlines, boxOutlines;
    size_t pinOutlinesUsed = 0, boxOutlinesUsed = 0;
    std::vector<Quads> icons, texts;
    size_t iconsUsed = 0, textsUsed = 0;
    std::vector<Strips> cables;
    size_t cablesUsed = 0;

    // Device cells of the view: which batch marked them last and, for
    // cables, one more than the highest rank of cable under them.
    int columns = 0, rows = 0;
    std::vector<uint32_t> cellBatch;
    std::vector<uint32_t> cellRank;
    uint32_t batchNumber = 1;
};

} // namespace zentor::canvas
