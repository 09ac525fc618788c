#pragma once
// The root of one patch window's canvas objects: module bodies, cables and
// the pins of the group shown. It sets up OpenGL and its eight texture
// fonts, builds the objects of the group shown, sizes the view and draws a
// frame: the objects, the overview box in the lower right corner and the
// path line of the group. It finds pins and cables by the ids of their
// modules and carries what the objects read while laying out and drawing
// (pixel scale, pan, zoom, fonts) and where hover texts go. The patch
// window makes its GL context current before each GL call. GUI thread only.

#include "canvas/GLObject.h"
#include "canvas/InputEvents.h"
#include "canvas/SceneLayout.h"
#include "model/module/TrunelLink.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class FTFont;

namespace zentor
{
class Trunel;
class TrunelGroup;
class TrunelInstance;
class UndoableCommand;
} // namespace zentor

namespace zentor::canvas
{

class Body;
class Cable;
class Connector;
class SceneBatch;

// The 223 characters from U+0020 to U+00FE in UTF-8: every glyph the normal
// font preloads at set-up.
std::string preloadGlyphs();

class Scene : public GLObject
{
public:
    // The width of a text in the normal font, in scene units.
    using TextMeasure = std::function<float(const std::string&)>;
    using StatusLine = std::function<void(const std::string&)>;
    // Asks for a new name, starting from the current one; false when
    // cancelled.
    using RenamePrompt = std::function<bool(const std::string& current, std::string& entered)>;

    enum InteractionState : int32_t
    {
        Idle = 0,
        Moving = 1,
        Linking = 2,
        BoxSelecting = 3,
        Selected = 4,
        LinkDropping = 5,
        PullPending = 6
    };

    // The fonts the objects draw with; any may be null.
    struct Fonts
    {
        FTFont* normal = nullptr;
        FTFont* group = nullptr;
        FTFont* hud = nullptr;
        FTFont* state = nullptr;
        FTFont* normalLarge = nullptr;
        FTFont* groupLarge = nullptr;
        FTFont* stateLarge = nullptr;
        FTFont* hudLarge = nullptr;
    };

    struct Viewport
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    explicit Scene(TrunelGroup* group = nullptr);
    // instance: the running instance, not owned, may be null.
    Scene(TrunelInstance* instance, TrunelGroup* group);
    ~Scene() override;

    void applySkin() override;
    // Also forgets the removed object and everything below it wherever the
    // input state points at it (the pressed pin, the anchors, the insertion
    // cables), and un-hovers the hovered object, whatever is removed.
    GLObject* removeChild(GLObject* child) override;
    // Sets the emission material; the scene itself draws nothing.
    void render(unsigned int mode) override;

    // OpenGL state, fonts and textures, once; logs what it finds.
    void initGL();
    bool isGLInitPending() const { return glInitPending; }
    // Makes the eight fonts from the skin's font files and sizes them.
    void initFonts();
    // The fonts again, then the skin's colours.
    void reloadFonts();
    // Shows another group: every object and the hover go; pan, zoom and
    // fonts stay. Until populate the scene holds none of the group's
    // objects, and edits of the group leave it alone: populate makes them
    // all from the group as it is then.
    void reset(TrunelGroup* shown);
    // Bodies, group pins and cables of the group shown; a link whose pins
    // are missing gets no cable.
    void populate();
    bool isPopulatePending() const { return populatePending; }
    // The group's inputs as output pins along the top, its outputs as input
    // pins along the bottom, before they are laid out along the view.
    void addGroupPins();
    // Window pixels; nothing before initGL.
    void resize(int width, int height);
    // One frame: objects, overview box, path line; nothing before initGL or
    // without a group.
    void renderFrame();
    // The group's zoom plus delta, at least minimumZoom.
    void zoomBy(double delta);
    // The group pins along the top and bottom edges of the view.
    void layoutGroupPins();
    void setBlinkPhase(int n) { blinkPhase = n & 1; }
    int getBlinkPhase() const { return blinkPhase; }

    TrunelGroup* getGroup() const { return group; }
    void setGroup(TrunelGroup* shown) { group = shown; }
    TrunelInstance* getInstance() const { return instance; }
    void setInstance(TrunelInstance* running) { instance = running; }

    // The first pin of the module id with that direction and index: a group
    // pin of the scene, or a pin of a body of that module. Bodies and group
    // pins are found through an index by module, so a look-up does not walk
    // the scene.
    Connector* findConnector(const std::string& moduleId, int32_t direction, int32_t index) const;
    Cable* findCableForLink(const TrunelLink& link) const;
    void collectBodiesOf(const Trunel* module, std::vector<Body*>& bodies) const;
    // The module's bodies out of the scene and deleted.
    void deleteBodiesOf(const Trunel* module);

    float getPixelScale() const { return pixelScale; }
    void setPixelScale(float scale) { pixelScale = scale; }
    const Vec3f& getPan() const { return pan; }
    void setPan(const Vec3f& offset) { pan = offset; }
    // The shown group's zoom; without a group the scene's own.
    float getZoom() const;
    void setZoom(float factor);
    const Fonts& getFonts() const { return fonts; }
    // Fonts made elsewhere, not owned; replaced by the next initFonts.
    void setFonts(const Fonts& made) { fonts = made; }

    GLObject* getHovered() const { return hoveredObject; }
    void setHovered(GLObject* object) { hoveredObject = object; }

    // The shown group's name, then each enclosing group's, nearest first.
    std::string hudText() const;
    const Viewport& getViewport() const { return viewport; }
    // Scene units, as the last frame drew them.
    const SceneRect& getRadarBox() const { return radarBox; }
    const SceneRect& getRadarContent() const { return radarContentRect; }

    // The measure, else the normal font's advance, else 0.
    float measureText(const std::string& text) const;
    void setTextMeasure(TextMeasure measure) { textMeasure = std::move(measure); }
    bool hasStatusLine() const { return static_cast<bool>(statusLine); }
    void setStatusText(const std::string& text) const;
    void setStatusLine(StatusLine line) { statusLine = std::move(line); }

    // --- Input (SceneInput.cpp). Patch edits go out as commands to the
    // running instance's command processor; selection, hover, the view and
    // positions change here. Nothing while GL init is pending, unless the
    // view was sized for input with setInputView.

    // Presses, releases and double clicks.
    void onMouse(const MouseEvent& event);
    // Motion with the left or middle button held; true to redraw.
    bool onDrag(const MouseEvent& event);
    // Motion without buttons; true to redraw.
    bool onHover(const MouseEvent& event);
    bool hoverPick(const MouseEvent& event);
    void pick(const ObjectList& hits, const MouseEvent& event);
    // True when handled.
    bool onKey(const KeyEvent& event);
    // Clears every selected object, group pins too.
    void unselectAll();
    // Selects every child: bodies with their pins, cables and group pins,
    // which refuse a plain setSelected.
    void selectAllObjects();
    int countSelected();
    int countSelectedBodies();
    Body* findHoveredBody() const;
    // Selects the bodies whose module name holds the text, and the groups
    // holding it.
    void selectMatching(const std::string& text);

    // Cable gestures of an Alt move and a Ctrl link drop.
    bool probeCableUnderPin(int x0, int y0, int x1, int y1, Connector* pin);
    bool highlightInsertCables(const ObjectList& hits);
    void planInsertIntoCable(Cable* cable, std::vector<TrunelLink>& unlinks, std::vector<TrunelLink>& links);
    // The unlinks, then the links, each as one undoable edit when there are
    // any; nothing without a group and an instance.
    void submitRelinks(const std::vector<TrunelLink>& unlinks, const std::vector<TrunelLink>& links);
    void pullOutSelectedTrunel();
    void linkAllChannels(int32_t sourceStart, int32_t destinationStart, const std::string& sourceId,
                         const std::string& destinationId);

    // Sizes the view in device pixels for input without a GL context.
    void setInputView(int width, int height);
    // Device point (y down) to scene units, and back; the one mapping pair
    // of every pointer position.
    Vec3f unprojectPoint(double x, double y) const;
    Vec3f projectPoint(const Vec3f& scenePoint) const;
    // Device point of a window position.
    void devicePoint(const MouseEvent& event, int& x, int& y) const;

    int32_t getInteractionState() const { return interactionState; }
    const std::vector<Connector*>& getAnchors() const { return anchors; }
    const std::vector<Cable*>& getInsertionCables() const { return insertionCables; }
    Connector* getPressedPin() const { return pressedPin; }
    const SkinColour& getRubberColour() const { return rubberColour; }
    int getPressX() const { return pressX; }
    int getPressY() const { return pressY; }
    int getLastX() const { return lastX; }
    int getLastY() const { return lastY; }
    void setRenamePrompt(RenamePrompt prompt) { renamePrompt = std::move(prompt); }

private:
    bool inputPending() const { return glInitPending && !inputView; }
    // Zoom and viewport into the matrices, as a frame sets them.
    void updateViewMatrices();
    // With storing on; false without an instance or processor.
    bool submit(std::unique_ptr<UndoableCommand> command);
    TrunelGroup* shownGroup() const;
    void colourRubberLine(const Connector* pin);
    void dropLink(Connector* target, const MouseEvent& event);
    void moveSelection(const MouseEvent& event, int x, int y);
    void insertIntoCables();
    void doubleClick(GLObject* hit, const MouseEvent& event, bool& done);

    void drawObjects(unsigned int mode);
    void drawRadar();
    void drawHUD();
    void readViewport();
    Vec3f unproject(double x, double y) const;
    // The rubber line of a link being drawn and the dashed box of a box
    // selection, over the frame.
    void drawRubberLine();
    void drawSelectionBox();
    // Children not yet in the module index go in, in children order.
    void indexNewChildren() const;
    // The input state lets go of the object and everything below it.
    void forgetRemoved(GLObject* removed);
    void deleteFonts();

    bool glInitPending = true;
    bool populatePending = false;
    TrunelGroup* group;
    TrunelInstance* instance = nullptr;
    int blinkPhase = 0;
    SceneRect radarContentRect;
    GLObject* hoveredObject = nullptr;
    SkinColour hudColour{1.0f, 1.0f, 1.0f, 1.0f};
    SkinColour radarBoxColour{1.0f, 1.0f, 1.0f, 1.0f};
    SkinColour radarContentColour{1.0f, 1.0f, 1.0f, 1.0f};
    SkinColour selectionBoxColour{1.0f, 1.0f, 1.0f, 1.0f};
    SkinColour clearColour{0.0f, 0.0f, 0.0f, 1.0f};
    Viewport viewport;
    SceneRect radarBox;
    // In field order: normal, group, HUD, state, then the 2x fonts normal,
    // group, state, HUD.
    std::array<std::unique_ptr<FTFont>, 8> ownedFonts;
    Fonts fonts;
    bool zoomChanged = false;
    double previousZoom = 1.0;
    float pixelScale = 1.0f;
    Vec3f pan;
    float zoom = 1.0f;
    // The matrices of the last frame, for unprojection.
    std::array<double, 16> modelview{};
    std::array<double, 16> projection{};
    TextMeasure textMeasure;
    StatusLine statusLine;
    // Input state.
    bool inputView = false;
    int32_t interactionState = Idle;
    int pressX = 0, pressY = 0;
    int lastX = 0, lastY = 0;
    int dragX = 0, dragY = 0;
    Connector* pressedPin = nullptr;
    std::vector<Connector*> anchors;
    SkinColour rubberColour{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<Cable*> insertionCables;
    std::map<int32_t, Connector*> insertionMap;
    bool insertCandidate = false;
    bool pullOutCandidate = false;
    RenamePrompt renamePrompt;
    // The frame's vertex arrays, kept from frame to frame.
    std::unique_ptr<SceneBatch> batch;
    // The bodies and group pins among the children, by module, in children
    // order; the first indexedChildren children are in it. A child is
    // indexed when a look-up first meets it, since it is added to the
    // children before it is fully made.
    mutable std::unordered_map<const Trunel*, std::vector<GLObject*>> pinOwners;
    mutable size_t indexedChildren = 0;
};

} // namespace zentor::canvas
