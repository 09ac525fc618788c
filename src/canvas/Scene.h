#pragma once
// The root of one patch window's canvas objects: module bodies, cables and
// the pins of the group shown. Here it finds pins and cables by the ids of
// their modules and carries what the objects read while laying out and
// drawing (pixel scale, pan, zoom, fonts) and where hover texts go. The
// patch window sets it up and drives it. GUI thread only.

#include "canvas/GLObject.h"

#include <functional>
#include <string>

class FTFont;

namespace zentor
{
class Trunel;
class TrunelGroup;
struct TrunelLink;
} // namespace zentor

namespace zentor::canvas
{

class Body;
class Cable;
class Connector;

class Scene : public GLObject
{
public:
    // The width of a text in the normal font, in scene units.
    using TextMeasure = std::function<float(const std::string&)>;
    using StatusLine = std::function<void(const std::string&)>;

    // The fonts the owner made from the skin; any may be null.
    struct Fonts
    {
        FTFont* normal = nullptr;
        FTFont* group = nullptr;
        FTFont* state = nullptr;
        FTFont* normalLarge = nullptr;
        FTFont* groupLarge = nullptr;
        FTFont* stateLarge = nullptr;
    };

    explicit Scene(TrunelGroup* group = nullptr);

    TrunelGroup* getGroup() const { return group; }
    void setGroup(TrunelGroup* shown) { group = shown; }

    // The first pin of the module id with that direction and index: a group
    // pin of the scene, or a pin of a body of that module.
    Connector* findConnector(const std::string& moduleId, int32_t direction, int32_t index) const;
    Cable* findCableForLink(const TrunelLink& link) const;
    void collectBodiesOf(const Trunel* module, std::vector<Body*>& bodies) const;

    float getPixelScale() const { return pixelScale; }
    void setPixelScale(float scale) { pixelScale = scale; }
    const Vec3f& getPan() const { return pan; }
    void setPan(const Vec3f& offset) { pan = offset; }
    float getZoom() const { return zoom; }
    void setZoom(float factor) { zoom = factor; }
    const Fonts& getFonts() const { return fonts; }
    void setFonts(const Fonts& made) { fonts = made; }

    // The measure, else the normal font's advance, else 0.
    float measureText(const std::string& text) const;
    void setTextMeasure(TextMeasure measure) { textMeasure = std::move(measure); }
    bool hasStatusLine() const { return static_cast<bool>(statusLine); }
    void setStatusText(const std::string& text) const;
    void setStatusLine(StatusLine line) { statusLine = std::move(line); }

private:
    TrunelGroup* group;
    float pixelScale = 1.0f;
    Vec3f pan;
    float zoom = 1.0f;
    Fonts fonts;
    TextMeasure textMeasure;
    StatusLine statusLine;
};

} // namespace zentor::canvas
