// Rectangles, glyph quads and line strips are collected in growing vertex arrays, grouped by the
// GL state they need, and flush sends them to GL group by group. begin sets the scene-to-device
// mapping and lays a grid of cells over the view; claimBoxArea and addCable use that grid to
// decide whether what is pending must be drawn first. A cell's mark counts while its number equals
// batchNumber, so the increment in flush empties the grid without touching it. A box's area has to
// be claimed before its parts are added, and a frame has to end with flush, since begin neither
// draws nor clears pending objects.
#define GL_GLEXT_PROTOTYPES 1
#include "canvas/SceneBatch.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace zentor::canvas
{

namespace
{

// Side of a grid cell in device pixels. Two objects that share a cell count as meeting even when a
// few pixels lie between them, which costs an extra flush but leaves the picture right.
constexpr float kCellSize = 8.0f;

void push(std::vector<float>& list, float a, float b)
{
    list.push_back(a);
    list.push_back(b);
}

// A rectangle's corners, counter-clockwise from the bottom left.
void pushCorners(std::vector<float>& list, const SceneBatch::Rect& r)
{
    push(list, r.x0, r.y0);
    push(list, r.x1, r.y0);
    push(list, r.x1, r.y1);
    push(list, r.x0, r.y1);
}

// Colours go in once per vertex, so times has to match the vertices just added. Three floats each,
// without alpha, as glColorPointer is told in the draw methods.
void pushColour(std::vector<float>& list, const SkinColour& colour, int times)
{
    for (int i = 0; i < times; ++i)
    {
        list.push_back(colour.red);
        list.push_back(colour.green);
        list.push_back(colour.blue);
    }
}

// The first of the used entries whose key has the value, else the next
// entry (made when the list has none left) taking it.
template <typename Entry, typename Key>
Entry& reusedEntry(std::vector<Entry>& list, size_t& used, Key Entry::*key, Key value)
{
    // Entries from used onwards are leftovers of earlier batches and are not searched, though
    // their keys may still match.
    for (size_t i = 0; i < used; ++i)
        if (list[i].*key == value)
            return list[i];
    if (used == list.size())
        list.emplace_back();
    // flush has already emptied a leftover entry's arrays, so setting the key is enough. The
    // reference holds until the next emplace_back on the same list, which may move its entries.
    Entry& made = list[used++];
    made.*key = value;
    return made;
}

} // namespace

void SceneBatch::begin(const Vec3f& offset, float factor, int viewWidth, int viewHeight)
{
    pan = offset;
    zoom = factor;
    kind = Kind::None;
    // A view of unchanged size keeps its grid along with old marks; these lapse as soon as flush
    // moves batchNumber on.
    if (viewWidth == width && viewHeight == height)
        return;
    width = std::max(0, viewWidth);
    height = std::max(0, viewHeight);
    // The extra column takes points exactly on the far edge: a width of 96 gives 12 + 1 = 13
    // columns, and a point at 96 falls in cell 12, the last one.
    columns = static_cast<int>(std::ceil(width / kCellSize)) + 1;
    rows = static_cast<int>(std::ceil(height / kCellSize)) + 1;
    // batchNumber starts at 1, so a cell holding 0 reads as unmarked.
    cellBatch.assign(static_cast<size_t>(columns) * rows, 0);
    cellRank.assign(cellBatch.size(), 0);
}

// The pan is in scene units and is added before scaling: with pan.x 10 and zoom 2, x0 = 5 lands at
// 30.
SceneBatch::Rect SceneBatch::toDevice(const Rect& scene) const
{
    return {(scene.x0 + pan.x) * zoom, (scene.y0 + pan.y) * zoom, (scene.x1 + pan.x) * zoom,
            (scene.y1 + pan.y) * zoom};
}

bool SceneBatch::visible(const Rect& device) const
{
    if (width == 0 || height == 0)
        return true;
    // Device coordinates have their origin at the view's centre, hence the halves. Two pixels are
    // added so that a line's thickness can still show: a width of 100 gives 52, so a rectangle
    // starting at 51 is kept and one at 53 is left out.
    const float halfWidth = width / 2.0f + 2.0f;
    const float halfHeight = height / 2.0f + 2.0f;
    return device.x1 >= -halfWidth && device.x0 <= halfWidth && device.y1 >= -halfHeight &&
           device.y0 <= halfHeight;
}

bool SceneBatch::cellsOf(const Rect& device, int& cx0, int& cy0, int& cx1, int& cy1) const
{
    // Without a view there is no grid to index, so this gives false although visible gives true.
    if (width == 0 || height == 0 || !visible(device))
        return false;
    // Adding half moves the origin to the grid's edge: in a width of 100, x = 0 becomes 50 and
    // falls in cell 6. Clamping keeps a rectangle that is partly outside from indexing beyond the
    // grid.
    auto cell = [](float at, float half, int count)
    { return std::clamp(static_cast<int>(std::floor((at + half) / kCellSize)), 0, count - 1); };
    cx0 = cell(device.x0, width / 2.0f, columns);
    cx1 = cell(device.x1, width / 2.0f, columns);
    cy0 = cell(device.y0, height / 2.0f, rows);
    cy1 = cell(device.y1, height / 2.0f, rows);
    return true;
}

// Boxes and cables are kept out of each other's batch, because flush draws the cables after all
// box layers whatever order they were added in. flush resets kind to None, so the new kind is
// stored after it.
void SceneBatch::switchTo(Kind next)
{
    if (kind != next && kind != Kind::None)
        flush();
    kind = next;
}

void SceneBatch::claimBoxArea(const Rect& device)
{
    switchTo(Kind::Boxes);
    int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    if (!cellsOf(device, cx0, cy0, cx1, cy1))
        return;
    // An overlap with an earlier box matters because layers are shared: this box's fill would be
    // drawn before the earlier box's outline and texts, which would then show through it.
    bool covered = false;
    for (int y = cy0; y <= cy1 && !covered; ++y)
        for (int x = cx0; x <= cx1 && !covered; ++x)
            covered = cellBatch[static_cast<size_t>(y) * columns + x] == batchNumber;
    if (covered)
    {
        // flush advances batchNumber, so the marks found above no longer count, and it resets
        // kind, which has to be set again for the box about to be added.
        flush();
        kind = Kind::Boxes;
    }
    // This runs after a possible flush, so the cells carry the number of the batch the box will
    // really belong to.
    for (int y = cy0; y <= cy1; ++y)
        for (int x = cx0; x <= cx1; ++x)
            cellBatch[static_cast<size_t>(y) * columns + x] = batchNumber;
}

// Widths are compared exactly, as one glLineWidth call serves a whole group; the slightest
// difference starts another.
SceneBatch::Loops& SceneBatch::loopsOf(std::vector<Loops>& list, size_t& used, float lineWidth)
{
    return reusedEntry(list, used, &Loops::lineWidth, lineWidth);
}

SceneBatch::Quads& SceneBatch::quadsOf(std::vector<Quads>& list, size_t& used, unsigned int texture)
{
    return reusedEntry(list, used, &Quads::texture, texture);
}

void SceneBatch::addOutline(Loops& loops, const Rect& r, const SkinColour& colour)
{
    // The start index counts vertices, not floats, and has to be taken before the corners go in:
    // with two outlines present there are 16 floats, so the third starts at vertex 8.
    loops.firsts.push_back(static_cast<int>(loops.vertices.size() / 2));
    loops.counts.push_back(4);
    pushCorners(loops.vertices, r);
    pushColour(loops.colours, colour, 4);
}

void SceneBatch::addPin(const Rect& r, const SkinColour& fill, const SkinColour& outline, float lineWidth)
{
    std::vector<float>& v = pinFills.vertices;
    pushCorners(v, r);
    pushColour(pinFills.colours, fill, 4);
    addOutline(loopsOf(pinOutlines, pinOutlinesUsed, lineWidth), r, outline);
}

void SceneBatch::addBox(const Rect& r, const SkinColour& bottom, const SkinColour& top,
                        const SkinColour& outline, float lineWidth)
{
    std::vector<float>& v = boxFills.vertices;
    pushCorners(v, r);
    // pushCorners gives the two y0 corners first and then the two y1 corners, so the colours have
    // to follow in that order for GL to shade between them.
    pushColour(boxFills.colours, bottom, 2);
    pushColour(boxFills.colours, top, 2);
    addOutline(loopsOf(boxOutlines, boxOutlinesUsed, lineWidth), r, outline);
}

void SceneBatch::addIcon(const Rect& r, unsigned int texture)
{
    // No colours are stored for icons; flush draws them with one current colour instead of a
    // colour array.
    Quads& quads = quadsOf(icons, iconsUsed, texture);
    push(quads.vertices, r.x0, r.y0);
    push(quads.vertices, r.x1, r.y0);
    push(quads.vertices, r.x1, r.y1);
    push(quads.vertices, r.x0, r.y1);
    push(quads.coordinates, 0.0f, 0.0f);
    push(quads.coordinates, 1.0f, 0.0f);
    push(quads.coordinates, 1.0f, 1.0f);
    push(quads.coordinates, 0.0f, 1.0f);
}

void SceneBatch::addText(const SceneTextureFont::Layout& text, float x, float y, float scale,
                         const SkinColour& colour)
{
    Quads* quads = nullptr;
    for (const SceneTextureFont::GlyphQuad& glyph : text.quads)
    {
        // The group is looked up again only when the texture changes. quadsOf may grow texts and
        // move its entries, so a pointer from before such a call is replaced, not used again.
        if (!quads || quads->texture != glyph.texture)
            quads = &quadsOf(texts, textsUsed, glyph.texture);
        const float x0 = x + scale * glyph.x0;
        const float x1 = x + scale * glyph.x1;
        const float y0 = y + scale * glyph.y0;
        const float y1 = y + scale * glyph.y1;
        // Vertices and coordinates are matched by position: y1 goes with v0 and y0 with v1, so
        // changing the order of one list means changing the other.
        push(quads->vertices, x0, y1);
        push(quads->vertices, x0, y0);
        push(quads->vertices, x1, y0);
        push(quads->vertices, x1, y1);
        push(quads->coordinates, glyph.u0, glyph.v0);
        push(quads->coordinates, glyph.u0, glyph.v1);
        push(quads->coordinates, glyph.u1, glyph.v1);
        push(quads->coordinates, glyph.u1, glyph.v0);
        pushColour(quads->colours, colour, 4);
    }
}

// Each segment is treated as its bounding rectangle, so a diagonal one also takes in cells it does
// not cross. That may cause a needless flush but misses no meeting.
template <typename Visit>
bool SceneBatch::visitStripCells(const std::vector<float>& points, float margin, Visit visit) const
{
    // Neighbouring segments share a point, so the step is one point: six floats, or three points,
    // give segments at i = 0 and i = 2. Fewer than four floats give none.
    for (size_t i = 0; i + 3 < points.size(); i += 2)
    {
        // The ends may come in either order, while visible and cellsOf rely on x0 <= x1 and y0 <=
        // y1.
        const Rect device =
            toDevice({std::min(points[i], points[i + 2]), std::min(points[i + 1], points[i + 3]),
                      std::max(points[i], points[i + 2]), std::max(points[i + 1], points[i + 3])});
        int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        // The margin is in device pixels, so it is added after toDevice and does not grow with the
        // zoom.
        if (!cellsOf({device.x0 - margin, device.y0 - margin, device.x1 + margin, device.y1 + margin}, cx0,
                     cy0, cx1, cy1))
            continue;
        for (int y = cy0; y <= cy1; ++y)
            for (int x = cx0; x <= cx1; ++x)
                if (visit(static_cast<size_t>(y) * columns + x))
                    return true;
    }
    return false;
}

// Cells store rank + 1. A cell marked by rank 2 holds 3: a cable of rank 0 finds 3 > 1 and is
// covered, another of rank 2 finds 3 > 3 false and may join its group.
bool SceneBatch::stripCovers(const std::vector<float>& points, float margin, uint32_t rank) const
{
    return visitStripCells(points, margin,
                           [this, rank](size_t cell)
                           { return cellBatch[cell] == batchNumber && cellRank[cell] > rank + 1; });
}

void SceneBatch::markStrip(const std::vector<float>& points, float margin, uint32_t rank)
{
    visitStripCells(points, margin,
                    [this, rank](size_t cell)
                    {
                        // A rank left by an earlier batch would win the max below and report a
                        // cable that is already drawn, so it is reset on the cell's first use in
                        // this batch.
                        if (cellBatch[cell] != batchNumber)
                        {
                            cellBatch[cell] = batchNumber;
                            cellRank[cell] = 0;
                        }
                        cellRank[cell] = std::max(cellRank[cell], rank + 1);
                        // False keeps the visit going, so that each cell under the strip is
                        // marked.
                        return false;
                    });
}

void SceneBatch::addCable(const std::vector<float>& points, const Rect& device, const SkinColour& colour,
                          uint32_t stipple, float lineWidth)
{
    switchTo(Kind::Cables);
    // A strip of fewer than two points has no segment to draw.
    if (!visible(device) || points.size() < 4)
        return;
    auto find = [&]() -> size_t
    {
        for (size_t i = 0; i < cablesUsed; ++i)
        {
            const Strips& strips = cables[i];
            if (strips.red == colour.red && strips.green == colour.green && strips.blue == colour.blue &&
                strips.stipple == stipple && strips.lineWidth == lineWidth)
                return i;
        }
        // A look not seen in this batch gets the rank of the group about to be made. It is then
        // the last one drawn, so no overlap test is needed.
        return cablesUsed;
    };
    size_t rank = find();
    const float margin = lineWidth / 2.0f + 1.0f;
    // Gathered with cables of its look, it would be drawn under those of
    // later looks gathered since: draw them first where they meet.
    if (rank + 1 < cablesUsed && width > 0 && stripCovers(points, margin, static_cast<uint32_t>(rank)))
    {
        flush();
        kind = Kind::Cables;
        // flush has emptied the groups, so rank 0 equals cablesUsed and the look's group is made
        // anew below.
        rank = 0;
    }
    if (rank == cablesUsed)
    {
        if (cablesUsed == cables.size())
            cables.emplace_back();
        Strips& made = cables[cablesUsed++];
        made.red = colour.red;
        made.green = colour.green;
        made.blue = colour.blue;
        made.stipple = stipple;
        made.lineWidth = lineWidth;
    }
    Strips& strips = cables[rank];
    // Taken before the points are inserted, since it is the vertex at which this strip starts.
    strips.firsts.push_back(static_cast<int>(strips.vertices.size() / 2));
    strips.counts.push_back(static_cast<int>(points.size() / 2));
    strips.vertices.insert(strips.vertices.end(), points.begin(), points.end());
    // The first look's cables are drawn first: none need marking.
    if (rank > 0 && width > 0)
        markStrip(points, margin, static_cast<uint32_t>(rank));
}

void SceneBatch::drawQuads(const Quads& quads, bool textured, bool coloured)
{
    if (quads.vertices.empty())
        return;
    // GL reads straight from the vectors during the draw call below, so they must not change
    // before it returns. flush has already enabled the vertex array.
    glVertexPointer(2, GL_FLOAT, 0, quads.vertices.data());
    if (coloured)
    {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, quads.colours.data());
    }
    if (textured)
    {
        glBindTexture(GL_TEXTURE_2D, quads.texture);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, quads.coordinates.data());
    }
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(quads.vertices.size() / 2));
    // An array left enabled would make the next draw call read this group's pointer.
    if (textured)
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    if (coloured)
        glDisableClientState(GL_COLOR_ARRAY);
}

void SceneBatch::drawLoops(const Loops& loops)
{
    if (loops.firsts.empty())
        return;
    glLineWidth(loops.lineWidth);
    glVertexPointer(2, GL_FLOAT, 0, loops.vertices.data());
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, 0, loops.colours.data());
    glMultiDrawArrays(GL_LINE_LOOP, loops.firsts.data(), loops.counts.data(),
                      static_cast<GLsizei>(loops.firsts.size()));
    glDisableClientState(GL_COLOR_ARRAY);
}

void SceneBatch::flush()
{
    // Fills are tested by their vertices, the other lists by their used counts, as leftover
    // entries stay in the lists between batches.
    const bool gathered = !pinFills.vertices.empty() || !boxFills.vertices.empty() || pinOutlinesUsed > 0 ||
                          boxOutlinesUsed > 0 || iconsUsed > 0 || textsUsed > 0 || cablesUsed > 0;
    if (gathered)
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glDisable(GL_LINE_STIPPLE);
        // Every colour here is opaque and blends to itself, so blending is
        // left off but for textures and smoothed lines: less work per pixel.
        const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
        // Smoothed lines carry their edge coverage in alpha, which has no effect without blending.
        const bool smoothLines = blending && glIsEnabled(GL_LINE_SMOOTH) == GL_TRUE;
        auto blend = [](bool on)
        {
            if (on)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
        };
        blend(false);
        drawQuads(pinFills, false, true);
        blend(smoothLines);
        for (size_t i = 0; i < pinOutlinesUsed; ++i)
            drawLoops(pinOutlines[i]);
        blend(false);
        drawQuads(boxFills, false, true);
        if (iconsUsed > 0)
        {
            glEnable(GL_TEXTURE_2D);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            // White leaves a modulated texture's colours as they are. It has to be set here,
            // because drawing with a colour array leaves the current colour undefined.
            glColor3f(1.0f, 1.0f, 1.0f);
            for (size_t i = 0; i < iconsUsed; ++i)
                drawQuads(icons[i], true, false);
            glDisable(GL_TEXTURE_2D);
        }
        blend(smoothLines);
        for (size_t i = 0; i < boxOutlinesUsed; ++i)
            drawLoops(boxOutlines[i]);
        if (textsUsed > 0)
        {
            // Texts are placed in device pixels.
            glPushMatrix();
            // Text vertices are already scaled and placed by addText, so the scene's zoom and pan
            // must not be applied again.
            glLoadIdentity();
            glEnable(GL_TEXTURE_2D);
            glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            for (size_t i = 0; i < textsUsed; ++i)
                drawQuads(texts[i], true, true);
            glDisable(GL_TEXTURE_2D);
            glPopMatrix();
        }
        blend(smoothLines);
        if (cablesUsed > 0)
        {
            // Groups are drawn in the order they were made, which is the order that the ranks in
            // cellRank stand for.
            for (size_t i = 0; i < cablesUsed; ++i)
            {
                const Strips& strips = cables[i];
                glColor3f(strips.red, strips.green, strips.blue);
                // A solid pattern draws as no stippling, which is cheaper.
                const bool stippled = static_cast<GLushort>(strips.stipple) != 0xFFFF;
                if (stippled)
                {
                    glEnable(GL_LINE_STIPPLE);
                    glLineStipple(1, static_cast<GLushort>(strips.stipple));
                }
                else
                    glDisable(GL_LINE_STIPPLE);
                glLineWidth(strips.lineWidth);
                glVertexPointer(2, GL_FLOAT, 0, strips.vertices.data());
                glMultiDrawArrays(GL_LINE_STRIP, strips.firsts.data(), strips.counts.data(),
                                  static_cast<GLsizei>(strips.firsts.size()));
            }
            glDisable(GL_LINE_STIPPLE);
        }
        // The caller's blend switch is put back; line width, blend function, bound texture and
        // current colour stay as last set here.
        blend(blending);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    // Clearing keeps the vectors' memory, so frames of similar content soon stop allocating.
    auto clearQuads = [](Quads& quads)
    {
        quads.vertices.clear();
        quads.coordinates.clear();
        quads.colours.clear();
    };
    auto clearLoops = [](Loops& loops)
    {
        loops.vertices.clear();
        loops.colours.clear();
        loops.firsts.clear();
        loops.counts.clear();
    };
    clearQuads(pinFills);
    clearQuads(boxFills);
    for (size_t i = 0; i < pinOutlinesUsed; ++i)
        clearLoops(pinOutlines[i]);
    for (size_t i = 0; i < boxOutlinesUsed; ++i)
        clearLoops(boxOutlines[i]);
    for (size_t i = 0; i < iconsUsed; ++i)
        clearQuads(icons[i]);
    for (size_t i = 0; i < textsUsed; ++i)
        clearQuads(texts[i]);
    for (size_t i = 0; i < cablesUsed; ++i)
    {
        cables[i].vertices.clear();
        cables[i].firsts.clear();
        cables[i].counts.clear();
    }
    pinOutlinesUsed = boxOutlinesUsed = iconsUsed = textsUsed = cablesUsed = 0;
    // All grid marks lapse at once here, even when nothing was gathered.
    ++batchNumber;
    kind = Kind::None;
}

} // namespace zentor::canvas
