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
#include "canvas/SceneLayout.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

class FTFont;

namespace zentor
{
class Trunel;
class TrunelGroup;
class TrunelInstance;
struct TrunelLink;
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
    // fonts stay.
    void reset(TrunelGroup* shown);
    // Bodies, group pins and cables of the group shown; a link whose pins
    // are missing gets no cable.
    void populate();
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

    // The first pin of the module id with that direction and index: a group
    // pin of the scene, or a pin of a body of that module.
    Connector* findConnector(const std::string& moduleId, int32_t direction, int32_t index) const;
    Cable* findCableForLink(const TrunelLink& link) const;
    void collectBodiesOf(const Trunel* module, std::vector<Body*>& bodies) const;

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

private:
    void drawObjects(unsigned int mode);
    void drawRadar();
    void drawHUD();
    void readViewport();
    Vec3f unproject(double x, double y) const;
    void deleteFonts();

    bool glInitPending = true;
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
    // The frame's vertex arrays, kept from frame to frame.
    std::unique_ptr<SceneBatch> batch;
};

} // namespace zentor::canvas
