/*
 * Builds the objects of one group as children of a root node, draws them through OpenGL, and keeps
 * look-ups and input pointers valid as objects come and go. populate fills the children, and
 * resize and renderFrame do nothing until initGL has run. Each frame stores the matrices it drew
 * with, and unproject uses them to turn device positions into places for the overview box, the
 * path line and the gesture marks. The module index, the hover, the pressed pin and the insertion
 * lists hold raw pointers to objects in the tree, so a child has to leave through removeChild or
 * reset, not by a bare delete.
 */
#include "canvas/Scene.h"

#include "canvas/Body.h"
#include "canvas/Cable.h"
#include "canvas/Connector.h"
#include "canvas/SceneBatch.h"
#include "canvas/SceneTextureFont.h"
#include "canvas/Skin.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "platform/memory/MemoryInfo.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

namespace zentor::canvas
{

namespace
{

void logGLString(const char* label, GLenum name)
{
    // glGetString returns null when it fails, for instance without a current context, and a null
    // pointer must not reach the string concatenation below.
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    logInfo(std::string(label) + (text ? text : ""));
}

void setColour(const SkinColour& colour)
{
    glColor4f(colour.red, colour.green, colour.blue, colour.alpha);
}

// The module a child is indexed under: a body's, or a group pin's group.
const Trunel* pinOwnerOf(GLObject* child)
{
    // The casts succeed only on a finished object. While a base class constructor is still
    // running, the child is not yet a Body or a Connector and would give null here, which is why
    // indexing waits for a look-up.
    if (auto* body = dynamic_cast<Body*>(child))
        return body->getTrunel();
    if (auto* pin = dynamic_cast<Connector*>(child))
        return pin->getTrunel();
    return nullptr;
}

// Climbs the parent links from object and counts the root itself as within. The comparison comes
// before the step to the parent, so it still works for a root that has already been detached. A
// null object is within nothing.
bool isWithin(const GLObject* object, const GLObject* root)
{
    for (; object; object = object->getParent())
        if (object == root)
            return true;
    return false;
}

// The rectangle's corners as one primitive of the shape.
void drawRectAs(GLenum shape, const SceneRect& r)
{
    // The corners run round the edge instead of zigzagging, so the same four vertices serve both
    // as a line loop and as a filled quad.
    glBegin(shape);
    glVertex2d(r.x0, r.y0);
    glVertex2d(r.x1, r.y0);
    glVertex2d(r.x1, r.y1);
    glVertex2d(r.x0, r.y1);
    glEnd();
}

} // namespace

std::string preloadGlyphs()
{
    std::string text;
    for (unsigned code = 32; code <= 254; ++code)
    {
        // Codes below 0x80 are one byte; the rest fit in two, the top bits in the lead byte and
        // the low six in the next. U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9. The
        // whole string is 96 single bytes and 127 pairs, 350 bytes.
        if (code < 0x80)
            text += static_cast<char>(code);
        else
        {
            text += static_cast<char>(0xC0 | (code >> 6));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

Scene::Scene(TrunelGroup* group) : Scene(nullptr, group) {}

Scene::Scene(TrunelInstance* instance, TrunelGroup* group)
    : GLObject(nullptr, Vec3f()), group(group), instance(instance), batch(std::make_unique<SceneBatch>())
{
    logInfo("Scene ctor");
    changed = true;
    // Set-up is still pending here, so this only reads colours and makes no GL call; a scene can
    // be constructed without a context.
    applySkin();
}

Scene::~Scene()
{
    logInfo("Scene dtor in");
    deleteFonts();
    logInfo("Scene dtor out");
}

// Destroys the owned fonts and clears the plain pointers that objects read through getFonts, so
// none is left dangling. Fonts handed in through setFonts are only forgotten, not deleted. Texture
// fonts release GL textures when destroyed, so the context they were made in has to be current.
void Scene::deleteFonts()
{
    for (auto& font : ownedFonts)
        font.reset();
    fonts = Fonts();
}

void Scene::applySkin()
{
    const Skin& skin = Skin::instance();
    clearColour = skin.getColour(Skin::Background);
    // The skin's alpha is overridden, so the stored background is opaque whatever the skin says.
    clearColour.alpha = 1.0f;
    hudColour = skin.getColour(Skin::RadarFont);
    radarBoxColour = skin.getColour(Skin::RadarBox);
    radarContentColour = skin.getColour(Skin::RadarContent);
    selectionBoxColour = skin.getColour(Skin::SelectionBox);
    // Before initGL there may be no context to set the clear colour in; initGL reads the
    // background again and sets it itself.
    if (!glInitPending)
        glClearColor(clearColour.red, clearColour.green, clearColour.blue, 1.0f);
    GLObject::applySkin();
}

void Scene::render(unsigned int)
{
    const GLfloat emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);
    changed = false;
}

// While a group is shown its own zoom is used and the member zoom stays untouched, so zooming one
// group does not alter the value used when there is none.
float Scene::getZoom() const
{
    return group ? static_cast<float>(group->getZoom()) : zoom;
}

void Scene::setZoom(float factor)
{
    if (group)
        group->setZoom(factor);
    else
        zoom = factor;
}

// Runs once, with the context current. The pending flag falls only at the very end, so until then
// resize and renderFrame return early and applySkin leaves GL alone.
void Scene::initGL()
{
    if (!glInitPending)
        return;
    logInfo("Entering OpenGL scene init");
    logInfo("Free Memory:" + std::to_string(platform::readMemoryFigures().availablePhysical) + " bytes");
    const Skin& skin = Skin::instance();
    clearColour = skin.getColour(Skin::Background);
    glClearColor(clearColour.red, clearColour.green, clearColour.blue, 1.0f);
    hudColour = skin.getColour(Skin::RadarFont);
    // Without a depth test, what is drawn later covers what was drawn earlier, so the order of the
    // children decides what lies on top.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    readViewport();
    logGLString("OpenGL Version: ", GL_VERSION);
    logGLString("OpenGL Vendor: ", GL_VENDOR);
    logGLString("OpenGL Renderer: ", GL_RENDERER);
    logGLString("OpenGL Extensions: ", GL_EXTENSIONS);
    const int accelerated = Prefs::readIntOr("GL.accelerated", 0);
    int32_t smoothing = 0;
    // An absent preference is passed on as no value, distinct from a stored 0, so antialiasedLines
    // can tell an unset choice from an explicit one.
    const bool smooth = antialiasedLines(accelerated, Prefs::readInt("GL.antialiasedlines", &smoothing)
                                                          ? std::optional<int>(smoothing)
                                                          : std::nullopt);
    if (smooth)
    {
        glEnable(GL_LINE_SMOOTH);
        logInfo("Using OpenGL Antialiased Lines");
    }
    else
        logInfo("Not using OpenGL Antialiased Lines");
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    initFonts();
    // Drawing the string once makes the font build these glyphs now instead of during the first
    // frames that need them. The pointer is null if the font could not be loaded or sized.
    if (fonts.normal)
        fonts.normal->Render(preloadGlyphs().c_str());
    logInfo("Loading Textures...");
    Skin::instance().loadStateTextures();
    logInfo("Exiting OpenGL scene init");
    glInitPending = false;
}

// Fills ownedFonts and the matching pointers in fonts from one table, in two passes: construct
// all, then size all. A font that fails either step has its pointer in fonts set back to null
// while the object stays owned, so users of fonts need only test for null. Failures are logged and
// never leave this method as standard exceptions.
void Scene::initFonts()
{
    logInfo("Scene initFonts in");
    deleteFonts();
    // Sizes scale with the pixel ratio and are cut to whole points. At a scale of 1.25 the state
    // font gets 10 * 1.25 = 12.5, cut to 12, while its 2x font gets exactly 25, so the large size
    // is not always twice the small one.
    const double p = pixelScale;
    const int fontSize = Prefs::readIntOr("GL.fontSize", 12);
    const int italicSize = Prefs::readIntOr("GL.italicSize", 12);
    const int hudSize = Prefs::readIntOr("GL.hudSize", 12);
    const Skin& skin = Skin::instance();
    struct FontMade
    {
        const std::string& path;
        FTFont** slot;
        const char* loadError;
        unsigned size;
        const char* sizeError;
    };
    // In field order; sized in the order below.
    const FontMade made[] = {
        {skin.getBodyFontPath(), &fonts.normal, "Unable to load font: ", static_cast<unsigned>(fontSize * p),
         "Unable to set font size"},
        {skin.getGroupFontPath(), &fonts.group, "Unable to load italic font: ",
         static_cast<unsigned>(italicSize * p), "Unable to set italic font size"},
        {skin.getHUDFontPath(), &fonts.hud, "Unable to load hud font: ", static_cast<unsigned>(hudSize * p),
         "Unable to set hud font size"},
        {skin.getStateFontPath(), &fonts.state, "Unable to load state font: ", static_cast<unsigned>(10 * p),
         "Unable to set state font size"},
        {skin.getBodyFontPath(), &fonts.normalLarge,
         "Unable to load font2x: ", static_cast<unsigned>(2 * fontSize * p), "Unable to set font2x size"},
        {skin.getGroupFontPath(), &fonts.groupLarge, "Unable to load italic font2x: ",
         static_cast<unsigned>(2 * italicSize * p), "Unable to set italic font2x size"},
        {skin.getStateFontPath(), &fonts.stateLarge,
         "Unable to load state font2x: ", static_cast<unsigned>(20 * p), "Unable to set state font2x size"},
        {skin.getHUDFontPath(), &fonts.hudLarge, "Unable to load hud font2x: ",
         static_cast<unsigned>(2 * hudSize * p), "Unable to set hud font size"},
    };
    try
    {
        for (size_t i = 0; i < ownedFonts.size(); ++i)
        {
            // The 2x fonts of boxes and labels are drawn from their atlases in batches.
            const bool batched = i >= 4 && i <= 6;
            // Indices 4 to 6 are the 2x normal, group and state fonts. drawObjects finds them by
            // casting to SceneTextureFont and trims their layouts every frame; the 2x HUD font at
            // index 7 is drawn directly by drawHUD.
            if (batched)
                ownedFonts[i] = std::make_unique<SceneTextureFont>(made[i].path.c_str());
            else
                ownedFonts[i] = std::make_unique<FTTextureFont>(made[i].path.c_str());
            *made[i].slot = ownedFonts[i].get();
        }
        logInfo("Loading Fonts...");
        // Normal, HUD, group, state, then the 2x fonts in field order.
        for (size_t i : {0, 2, 1, 3, 4, 5, 6, 7})
            if (ownedFonts[i]->Error() != 0)
                logError(made[i].loadError + made[i].path);
    }
    catch (const std::exception&)
    {
        logError("Major problem when loading fonts");
    }
    logInfo("Setting Fonts sizes...");
    try
    {
        // A font that did not load cannot be sized (the library would read
        // its missing face) and draws nothing.
        for (size_t i : {1, 0, 2, 3, 4, 5, 6, 7})
        {
            // An exception in the first pass leaves the remaining entries empty, and they are
            // passed over here.
            if (!ownedFonts[i])
                continue;
            if (ownedFonts[i]->Error() != 0 || !ownedFonts[i]->FaceSize(made[i].size, 72))
            {
                logError(made[i].sizeError);
                *made[i].slot = nullptr;
            }
        }
    }
    catch (const std::exception&)
    {
        logError("Major problem when setting font size");
    }
    logInfo("Scene initFonts out");
}

void Scene::reloadFonts()
{
    initFonts();
    applySkin();
}

// Clears everything that points at the old objects before deleting them: hover, pressed pin,
// anchors, insertion lists and module index. Nothing is rebuilt here; populatePending stays set
// until populate runs.
void Scene::reset(TrunelGroup* shown)
{
    logInfo("Scene::reset in");
    group = shown;
    hoveredObject = nullptr;
    // The state stays; the objects it pointed at go.
    pressedPin = nullptr;
    anchors.clear();
    insertionCables.clear();
    insertionMap.clear();
    pinOwners.clear();
    indexedChildren = 0;
    populatePending = true;
    ObjectList doomed;
    // The children list is emptied before the first delete, so at no moment does it hold a pointer
    // to a deleted object.
    doomed.swap(children);
    for (GLObject* child : doomed)
        delete child;
    logInfo("Scene::reset out");
}

// Bodies and group pins come before the cables because a cable is checked against pins that must
// already exist. Without a group the pending flag is still cleared and the scene stays empty.
void Scene::populate()
{
    populatePending = false;
    if (!group)
        return;
    std::vector<std::string> ids;
    group->getTrunelIds(ids);
    for (const std::string& id : ids)
        if (Trunel* module = group->findTrunel(id))
            createTrunelBodies(this, module, 100.0, 20.0 * pixelScale, Vec3f());

    addGroupPins();

    for (const TrunelLink& link : group->getLinks())
    {
        // The new cable is already among the children when validate runs, so a rejected one has to
        // be taken out before it is deleted.
        auto* cable = new Cable(this, link);
        if (!cable->validate())
            delete removeChild(cable);
    }
    layoutGroupPins();
}

// Directions are swapped: seen from inside the group, a group input delivers data and so becomes
// an output pin. Pins are added in channel order, which layoutGroupPins relies on when it numbers
// them.
void Scene::addGroupPins()
{
    if (!group)
        return;
    const Skin& skin = Skin::instance();
    auto makePins = [&](int32_t groupDirection, uint32_t spacing, int32_t pinDirection, float y)
    {
        const uint32_t s = static_cast<uint32_t>(spacing * pixelScale);
        const auto& channels = group->getChannelList(groupDirection);
        for (size_t k = 0; k < channels.size(); ++k)
        {
            // Pins start two spacings apart from -50. With a spacing of 10 at scale 1 the first
            // three stand at -50, -30 and -10. layoutGroupPins later replaces these positions.
            const uint32_t x = 2u * s * static_cast<uint32_t>(k);
            auto* pin =
                new Connector(this, group, s, s, pinDirection, channels[k].kind, static_cast<int32_t>(k),
                              channels[k].index, Vec3f(static_cast<float>(x) - 50.0f, y, 0.0f));
            // This mark is what layoutGroupPins tests to tell group pins from any other connector.
            pin->setSceneLevel(true);
            pin->setLineWidthScale(pixelScale);
        }
    };
    makePins(ChannelDirectionInput, skin.getOutSpacing(), ChannelDirectionOutput, 200.0f);
    makePins(ChannelDirectionOutput, skin.getInSpacing(), ChannelDirectionInput, -200.0f);
}

void Scene::resize(int width, int height)
{
    if (glInitPending)
        return;
    const int w = static_cast<int>(width * pixelScale);
    const int h = static_cast<int>(height * pixelScale);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Puts the origin in the middle of the view with one unit per device pixel at zoom 1. A window
    // 800 wide at scale 1.5 becomes 1200 device pixels, spanning -600 to 600.
    gluOrtho2D(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0);
    // Has to be stored before the pins are laid out, since their edge positions come from the
    // viewport height.
    viewport = {0, 0, w, h};
    layoutGroupPins();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// Numbers the pins of each side separately in children order and spreads them by that number and
// the side's channel count. The result depends on zoom and view height, so resize, zoomBy and
// populate each call it after changing what it reads.
void Scene::layoutGroupPins()
{
    const double z = getZoom();
    const int inputs = group ? static_cast<int>(group->getChannelList(ChannelDirectionInput).size()) : 0;
    const int outputs = group ? static_cast<int>(group->getChannelList(ChannelDirectionOutput).size()) : 0;
    int k[2] = {0, 0};
    for (GLObject* child : children)
    {
        auto* pin = dynamic_cast<Connector*>(child);
        if (!pin || !pin->isSceneLevel())
            continue;
        // Undoes the swap made in addGroupPins: a pin with output direction stands for a group
        // input.
        const bool groupInput = pin->getDirection() == ChannelDirectionOutput;
        int& n = k[groupInput ? 1 : 0];
        pin->placeAt(groupPinPosition(groupInput, n, groupInput ? inputs : outputs, z, viewport.height));
        ++n;
    }
}

void Scene::zoomBy(double delta)
{
    // The old zoom is kept before it is replaced, because the next frame passes new over old to
    // the objects it draws one by one.
    previousZoom = getZoom();
    zoomChanged = true;
    setZoom(static_cast<float>(zoomAfter(previousZoom, delta)));
    layoutGroupPins();
}

void Scene::drawObjects(unsigned int mode)
{
    glTranslatef(pan.x, pan.y, 0.0f);
    // Stays 1 unless zoomBy ran since the last frame. Going from zoom 1.0 to 1.25 gives 1.25 for
    // one frame, after which the flag is cleared.
    double factor = 1.0;
    if (zoomChanged)
    {
        factor = getZoom() / previousZoom;
        zoomChanged = false;
    }
    // Children in order, boxes and cables gathered; anything else (the
    // group pins) drawn on its own after what is gathered.
    for (FTFont* font : {fonts.normalLarge, fonts.groupLarge, fonts.stateLarge})
        if (auto* atlas = dynamic_cast<SceneTextureFont*>(font))
            atlas->trimLayouts();
    batch->begin(pan, getZoom(), viewport.width, viewport.height);
    for (GLObject* child : children)
        if (!child->addToBatch(*batch))
        {
            // What has been gathered so far must be drawn before this child, otherwise earlier
            // boxes and cables would end up on top of it.
            batch->flush();
            child->draw(mode, factor);
        }
    batch->flush();
    glColor3f(normalColour.red, normalColour.green, normalColour.blue);
    render(mode);
    glDisable(GL_LINE_STIPPLE);
    // Takes the pan back, so the modelview matrix renderFrame stores next holds the zoom alone.
    glTranslatef(-pan.x, -pan.y, 0.0f);
}

void Scene::readViewport()
{
    GLint values[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, values);
    viewport = {values[0], values[1], values[2], values[3]};
}

// Takes device pixels with y pointing up, so callers holding pointer positions pass height minus
// y. The result is in zoomed units without the pan. In an 800 by 600 view at zoom 2, the point
// (800, 600) is (400, 300) from the centre and comes out as (200, 150).
Vec3f Scene::unproject(double x, double y) const
{
    const GLint view[4] = {viewport.x, viewport.y, viewport.width, viewport.height};
    GLdouble sx = 0.0, sy = 0.0, sz = 0.0;
    gluUnProject(x, y, 0.0, modelview.data(), projection.data(), view, &sx, &sy, &sz);
    return {static_cast<float>(sx), static_cast<float>(sy), static_cast<float>(sz)};
}

void Scene::renderFrame()
{
    if (glInitPending || !group)
        return;
    glClear(GL_COLOR_BUFFER_BIT);
    // The objects turn texturing on where they draw text.
    glDisable(GL_TEXTURE_2D);
    const double w = viewport.width;
    const double h = viewport.height;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(-w / 2.0, w / 2.0, -h / 2.0, h / 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const double z = getZoom();
    glScaled(z, z, z);
    drawObjects(GL_RENDER);
    // Read after the objects and before the overlays, because the overview box, path line, rubber
    // line and selection box all call unproject, which works from these copies.
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());
    drawRadar();
    drawHUD();
    if (interactionState == Linking)
        drawRubberLine();
    else if (interactionState == BoxSelecting)
        drawSelectionBox();
    // Done last, once everything has been drawn, to mark the whole tree as up to date.
    setChangedAll(false);
}

void Scene::drawRubberLine()
{
    const double h = viewport.height;
    const Vec3f from = unproject(lastX, h - lastY);
    const Vec3f to = unproject(pressX, h - pressY);
    // The width the overview box left.
    setColour(rubberColour);
    glBegin(GL_LINES);
    glVertex2f(from.x, from.y);
    glVertex2f(to.x, to.y);
    glEnd();
}

void Scene::drawSelectionBox()
{
    const double h = viewport.height;
    glEnable(GL_LINE_STIPPLE);
    // The two patterns are complements, so switching the blink phase swaps dashes and gaps. The
    // factor 5 stretches each bit over five pixels.
    glLineStipple(5, blinkPhase == 0 ? 0xAAAA : 0x5555);
    glLineWidth(pixelScale);
    setColour(selectionBoxColour);
    // Pointer y runs down and device y runs up. In a view 600 high, a press at y 100 gives y0 =
    // 500, and a drag of 50 down puts the far edge at 450.
    const double x0 = pressX, y0 = h - pressY;
    const Vec3f corners[4] = {unproject(x0, y0), unproject(x0 + dragX, y0), unproject(x0 + dragX, y0 - dragY),
                              unproject(x0, y0 - dragY)};
    glBegin(GL_LINE_LOOP);
    for (const Vec3f& corner : corners)
        glVertex2f(corner.x, corner.y);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
}

// Works out the extent of all child positions and the visible area in scene units, then draws the
// frame of the overview and the rectangle radarContent derives from them. Corners are unprojected
// from device pixels, so the box keeps its size on screen at every zoom.
void Scene::drawRadar()
{
    std::vector<Vec3f> positions;
    positions.reserve(children.size());
    for (const GLObject* child : children)
        positions.push_back(child->getPosition());
    const SceneRect extent = objectsExtent(positions);
    const Vec3f low = unproject(0.0, 0.0);
    const Vec3f high = unproject(viewport.width, viewport.height);
    readViewport();
    const double p = pixelScale;
    const double w = viewport.width;
    // The box is 40 scaled pixels square and 10 from the right and bottom edges. With a view 800
    // wide at scale 2 it runs from 700 to 780.
    const Vec3f boxLow = unproject(w - 50.0 * p, 10.0 * p);
    const Vec3f boxHigh = unproject(w - 10.0 * p, 50.0 * p);
    radarBox = {boxLow.x, boxHigh.x, boxLow.y, boxHigh.y};

    glLineWidth(static_cast<float>(1.3 * p));
    setColour(radarBoxColour);
    drawRectAs(GL_LINE_LOOP, radarBox);

    radarContentRect =
        radarContent(extent, {low.x, high.x, low.y, high.y}, pan, getZoom(), p, radarBox.x0, radarBox.y0);
    setColour(radarContentColour);
    // Outline first, then fill. A quad with no width or height fills no pixels, but its outline
    // still shows.
    for (GLenum shape : {GL_LINE_LOOP, GL_QUADS})
        drawRectAs(shape, radarContentRect);
}

std::string Scene::hudText() const
{
    std::vector<std::string> names;
    for (const Trunel* shown = group; shown; shown = shown->getParentGroup())
        names.push_back(shown->getName());
    return pathLine(names);
}

// Draws at half scale with the 2x font and with the zoom taken out of the matrix, so the text has
// the same size on screen at every zoom.
void Scene::drawHUD()
{
    if (!fonts.hudLarge)
        return;
    const Vec3f anchor = unproject(viewport.x + 10.0, 10.0);
    const float z = getZoom();
    setColour(hudColour);
    glEnable(GL_TEXTURE_2D);
    // Modulating multiplies the glyph texture by the current colour, which is how the HUD colour
    // reaches the text.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTranslatef(anchor.x, anchor.y, 0.0f);
    glPushMatrix();
    glLoadIdentity();
    // With the identity loaded the zoom must be applied to the anchor by hand. In a view 800 wide
    // at zoom 2, device x 10 unprojects to -195, and -195 * 2 = -390 is again 10 pixels from the
    // left edge.
    glTranslatef(anchor.x * z, anchor.y * z, 0.0f);
    glScalef(0.5f, 0.5f, 1.0f);
    fonts.hudLarge->Render(hudText().c_str());
    glPopMatrix();
    glTranslatef(-anchor.x, -anchor.y, 0.0f);
    glDisable(GL_TEXTURE_2D);
}

Connector* Scene::findConnector(const std::string& moduleId, int32_t direction, int32_t index) const
{
    // Children added since the last look-up are not in the index yet, so it is brought up to date
    // first.
    indexNewChildren();
    // An unknown id yields no entry: null owners are never put in the index, so a null module
    // cannot match.
    const auto owners = pinOwners.find(Trunel::findTrunelById(moduleId));
    if (owners == pinOwners.end())
        return nullptr;
    for (GLObject* owner : owners->second)
    {
        // A group pin is itself the candidate, while for a body the pins are one level down among
        // its children.
        if (auto* pin = dynamic_cast<Connector*>(owner))
        {
            if (pin->getDirection() == direction && pin->getIndex() == index)
                return pin;
            continue;
        }
        for (GLObject* grandchild : owner->getChildren())
        {
            auto* pin = dynamic_cast<Connector*>(grandchild);
            if (pin && pin->getDirection() == direction && pin->getIndex() == index)
                return pin;
        }
    }
    return nullptr;
}

void Scene::indexNewChildren() const
{
    // Each child is examined once. Cables and other children without an owner get no entry but
    // still count as indexed, so the counter keeps matching positions in the children list.
    for (; indexedChildren < children.size(); ++indexedChildren)
        if (const Trunel* owner = pinOwnerOf(children[indexedChildren]))
            pinOwners[owner].push_back(children[indexedChildren]);
}

// Returns the child, which the caller then owns and may delete, or null if it is not a direct
// child. The index is updated while the child is still alive and in the list, since its owner is
// asked for and its position compared.
GLObject* Scene::removeChild(GLObject* child)
{
    const auto at = std::find(children.begin(), children.end(), child);
    if (at == children.end())
        return nullptr;
    // With five indexed children, removing the one at position 2 leaves four, so the count drops
    // by one. A child beyond the count was never indexed and needs no clean-up there.
    if (static_cast<size_t>(at - children.begin()) < indexedChildren)
    {
        --indexedChildren;
        if (const Trunel* owner = pinOwnerOf(child))
        {
            const auto owners = pinOwners.find(owner);
            if (owners != pinOwners.end())
            {
                std::vector<GLObject*>& list = owners->second;
                list.erase(std::remove(list.begin(), list.end(), child), list.end());
                if (list.empty())
                    pinOwners.erase(owners);
            }
        }
    }
    GLObject::removeChild(child);
    forgetRemoved(child);
    return child;
}

void Scene::forgetRemoved(GLObject* removed)
{
    // The hover goes in every case; an object that stays is drawn plain again.
    if (hoveredObject && !isWithin(hoveredObject, removed))
        hoveredObject->setHover(false);
    hoveredObject = nullptr;
    if (pressedPin && isWithin(pressedPin, removed))
        pressedPin = nullptr;
    anchors.erase(std::remove_if(anchors.begin(), anchors.end(),
                                 [removed](Connector* pin) { return isWithin(pin, removed); }),
                  anchors.end());
    insertionCables.erase(std::remove_if(insertionCables.begin(), insertionCables.end(),
                                         [removed](Cable* cable) { return isWithin(cable, removed); }),
                          insertionCables.end());
    for (auto entry = insertionMap.begin(); entry != insertionMap.end();)
        if (isWithin(entry->second, removed) || entry->first == removed->getId())
            entry = insertionMap.erase(entry);
        else
            ++entry;
}

Cable* Scene::findCableForLink(const TrunelLink& link) const
{
    for (GLObject* child : children)
        if (auto* cable = dynamic_cast<Cable*>(child); cable && cable->getLink() == link)
            return cable;
    return nullptr;
}

void Scene::collectBodiesOf(const Trunel* module, std::vector<Body*>& bodies) const
{
    for (GLObject* child : children)
        if (auto* body = dynamic_cast<Body*>(child); body && body->getTrunel() == module)
            bodies.push_back(body);
}

// The bodies are collected first because removeChild changes the children list, which must not
// happen while it is being walked.
void Scene::deleteBodiesOf(const Trunel* module)
{
    std::vector<Body*> bodies;
    collectBodiesOf(module, bodies);
    for (Body* body : bodies)
    {
        removeChild(body);
        delete body;
    }
}

// A measure that has been set wins, so no font is touched then and text can be laid out before the
// fonts exist.
float Scene::measureText(const std::string& text) const
{
    if (textMeasure)
        return textMeasure(text);
    return fonts.normal ? fonts.normal->Advance(text.c_str()) : 0.0f;
}

void Scene::setStatusText(const std::string& text) const
{
    if (statusLine)
        statusLine(text);
}

} // namespace zentor::canvas
