/*
 * Keeps a module's box on the canvas in step with the module's geometry records and turns it into
 * drawing commands. createTrunelBodies prepares those records before a body exists, because the
 * constructor reads its place from them and decides by their count which pin rows to make. The
 * move methods let GLObject move the body and then write the record of bodyIndex. Drawing enters
 * through render or addToBatch; both call prepare to bring the width up to date and then gather,
 * which picks colours, measures texts, culls and fills a SceneBatch. Hover, selection and skin
 * calls draw nothing themselves: they set members that the next gather reads.
 */
#include "canvas/Body.h"

#include "canvas/Connector.h"
#include "canvas/Scene.h"
#include "canvas/SceneBatch.h"
#include "canvas/SceneTextureFont.h"
#include "canvas/Skin.h"
#include "engine_records/DSPInfo.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/PlaceholderModule.h"
#include "model/module/Trunel.h"
#include "model/polyphony/DSPAdapterModule.h"
#include "model/polyphony/PolyphonicModule.h"
#include "model/services/RecordingModule.h"
#include "model/sync/SyncSource.h"

#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace zentor::canvas
{

namespace
{

bool isDuplexType(const std::string& typeId)
{
    return typeId.find("SlaveDuplex") != std::string::npos || typeId.find("AudioDuplex") != std::string::npos;
}

// A placeholder counts too when the type it stands in for is a duplex one, so it is shown with the
// same two boxes.
bool isSplitModule(Trunel* module)
{
    const std::string& typeId = module->getTypeId();
    if (isDuplexType(typeId) || typeId.find("com.zentor.OSCMIDI") != std::string::npos)
        return true;
    auto* placeholder = dynamic_cast<PlaceholderModule*>(module);
    return placeholder && typeId.find("com.zentor.UnknownTrunel") != std::string::npos &&
           isDuplexType(placeholder->getOriginalTypeId());
}

SkinColour fromModuleColour(const Trunel::Colour& colour)
{
    return SkinColour{colour.r, colour.g, colour.b, colour.a};
}

} // namespace

// The records must be in place before the bodies are built: with two of them the constructor gives
// body 0 the inputs and body 1 the outputs, with fewer it would put both rows on each. Two or more
// stored records are left as they are.
Body* createTrunelBodies(Scene* scene, Trunel* module, double width, double height, const Vec3f& position)
{
    if (!isSplitModule(module))
        return new Body(scene, module, width, height, position, 0);
    Trunel::GeometryList& geometries = module->getGeometries();
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (geometries.empty())
    {
        // With nothing stored, the halves go 50 units to either side of the requested place: for y
        // = 200, body 0 gets 150 and body 1 gets 250.
        module->setGeometry(Geometry{position.x, position.y - 50.0f, w, h}, 0);
        module->setGeometry(Geometry{position.x, position.y + 50.0f, w, h}, 1);
    }
    else if (geometries.size() == 1)
    {
        // Copied by value, because setGeometry works on the list this element sits in. A lone
        // record at y = 200 becomes 150 for body 0, while body 1 takes the old place.
        Geometry first = geometries[0];
        Geometry moved = first;
        moved.y = first.y - 50.0f;
        module->setGeometry(moved, 0);
        module->setGeometry(first, 1);
    }
    Body* first = new Body(scene, module, width, height, position, 0);
    new Body(scene, module, width, height, position, 1);
    return first;
}

// The start position holds only when there is no record for this index. The order counts: the
// position is settled before the pins are placed from it, and the skin is applied before the
// custom colour, since applySkin puts the skin's own colours back.
Body::Body(Scene* scene, Trunel* module, double width, double height, const Vec3f& start, unsigned bodyIndex)
    : BoxObject(scene, start, width, height), module(module), bodyIndex(bodyIndex), scene(scene)
{
    lastName = module->getName();
    setContext(module->getContext());
    const size_t stored = module->getGeometries().size();
    if (stored > bodyIndex)
    {
        const Geometry& geometry = module->getGeometry(bodyIndex);
        position.x = geometry.x;
        position.y = geometry.y;
    }
    const Skin& skin = Skin::instance();
    const double pixelScale = scene ? scene->getPixelScale() : 1.0;
    const double inSize = std::trunc(skin.getInSpacing() * pixelScale);
    const double outSize = std::trunc(skin.getOutSpacing() * pixelScale);
    auto makePins = [&](int32_t direction, double size, float y)
    {
        const auto& channels = module->getChannelList(direction);
        for (size_t k = 0; k < channels.size(); ++k)
        {
            const ChannelEntry& channel = channels[k];
            // Pins stand two sizes apart, so with a size of 10 they start 0, 20 and 40 units from
            // the box's left edge.
            auto* pin =
                new Connector(this, size, size, direction, channel.kind, static_cast<int32_t>(k),
                              channel.index, Vec3f(static_cast<float>(position.x + 2.0 * size * k), y, 0.0f));
            pin->setLineWidthScale(pixelScale);
        }
    };
    if (stored < 2 || bodyIndex == 0)
        makePins(ChannelDirectionInput, inSize, static_cast<float>(position.y + height));
    if (stored < 2 || bodyIndex == 1)
        makePins(ChannelDirectionOutput, outSize, static_cast<float>(position.y - outSize));
    layoutNeeded = true;
    applySkin();
    // The casts are done once and kept. Each stays null when the module is not of that kind, which
    // is what gather and statusLabels test.
    group = dynamic_cast<TrunelGroup*>(module);
    polyphonic = dynamic_cast<PolyphonicModule*>(module);
    dspAdapter = dynamic_cast<DSPAdapterModule*>(module);
    recorder = dynamic_cast<RecordingModule*>(module);
    if (module->hasCustomColour())
        applyCustomColour(fromModuleColour(module->getCustomColour()));
}

// The widest of the two pin rows and the name decides, plus a margin of 5. At scale 1, three
// inputs at spacing 10 need 60 and a name 80 wide needs 85, so the width becomes 90. Both channel
// lists are counted whichever body this is, so the halves of a split module come out equally wide.
void Body::layout()
{
    const Skin& skin = Skin::instance();
    const double p = scene ? scene->getPixelScale() : 1.0;
    const double inputs = static_cast<double>(module->getChannelList(ChannelDirectionInput).size());
    const double outputs = static_cast<double>(module->getChannelList(ChannelDirectionOutput).size());
    const double advance = scene ? std::trunc(scene->measureText(module->getName())) : 0.0;
    const double inRow = std::trunc(2.0 * skin.getInSpacing() * inputs * p);
    const double outRow = std::trunc(2.0 * skin.getOutSpacing() * outputs * p);
    const double name = std::trunc(5.0 * p + advance);
    width = 5.0 * p + std::max({inRow, outRow, name});
}

// When the skin's top and bottom colours differ, the bottom becomes the colour multiplied by its
// own brightness. For (1, 0.5, 0) the luma is about 0.59, so the bottom is about (0.59, 0.30, 0);
// alpha is kept. With a flat skin both ends are the same.
void Body::applyCustomColour(const SkinColour& colour)
{
    const Skin& skin = Skin::instance();
    topColour = colour;
    if (skin.getColour(Skin::BodyTop) != skin.getColour(Skin::BodyBottom))
    {
        const float luma = 0.299f * colour.red + 0.587f * colour.green + 0.114f * colour.blue;
        bottomColour = SkinColour{colour.red * luma, colour.green * luma, colour.blue * luma, colour.alpha};
    }
    else
        bottomColour = colour;
    customColourInUse = true;
}

void Body::useSkinColour()
{
    const Skin& skin = Skin::instance();
    topColour = skin.getColour(Skin::BodyTop);
    bottomColour = skin.getColour(Skin::BodyBottom);
    customColourInUse = false;
}

// Acts only when the module's having a colour of its own and customColourInUse disagree. This also
// brings the custom colour back after applySkin has cleared that flag.
void Body::refreshCustomColour()
{
    if (!module)
        return;
    if (!customColourInUse && module->hasCustomColour())
        applyCustomColour(fromModuleColour(module->getCustomColour()));
    else if (customColourInUse && !module->hasCustomColour())
        useSkinColour();
}

void Body::applySkin()
{
    GLObject::applySkin();
    const Skin& skin = Skin::instance();
    labelColour = skin.getColour(Skin::BodyFont);
    hoverColour = skin.getColour(Skin::BodyHover);
    selectedColour = skin.getColour(Skin::BodySelected);
    useSkinColour();
    activeStatusColour = skin.getColour(Skin::BodyStatusActiveFont);
    inactiveStatusColour = skin.getColour(Skin::BodyStatusInactiveFont);
}

// Unless keepSize is set and a record exists, the width and height are stored as 0.
void Body::storeGeometry(float x, float y, bool keepSize)
{
    Geometry geometry{x, y, 0.0f, 0.0f};
    if (keepSize && module->getGeometries().size() > bodyIndex)
    {
        const Geometry& stored = module->getGeometry(bodyIndex);
        geometry.w = stored.w;
        geometry.h = stored.h;
    }
    module->setGeometry(geometry, bodyIndex);
}

// Shifts the stored record by the offset instead of copying the new position, so the record keeps
// its own size: x = 100 moved by 5 becomes 105. The old position is saved first because the base
// class changes it.
void Body::moveBy(double dx, double dy, double dz)
{
    const Vec3f before = position;
    GLObject::moveBy(dx, dy, dz);
    // From the stored record when there is one, else from where the body was.
    Geometry geometry{before.x, before.y, static_cast<float>(width), static_cast<float>(height)};
    if (module->getGeometries().size() > bodyIndex)
        geometry = module->getGeometry(bodyIndex);
    geometry.x += static_cast<float>(dx);
    geometry.y += static_cast<float>(dy);
    module->setGeometry(geometry, bodyIndex);
}

void Body::translate(const Vec3f& offset)
{
    GLObject::translate(offset);
    storeGeometry(position.x, position.y, false);
}

void Body::moveTo(const Vec3f& target)
{
    GLObject::moveTo(target);
    storeGeometry(target.x, target.y, false);
}

void Body::setPosition(double x, double y, double z)
{
    GLObject::setPosition(x, y, z);
    storeGeometry(static_cast<float>(x), static_cast<float>(y), false);
}

// Passed on to the children so that the pins follow their box.
void Body::setSelected(bool isSelected)
{
    selected = isSelected;
    changed = true;
    for (GLObject* child : children)
        child->setSelected(isSelected);
}

std::string Body::hoverText() const
{
    const std::string& name = module->getName();
    const std::string& type = module->getTypeName();
    if (name.find(type) != std::string::npos)
        return name;
    return name + " ( " + type + " )";
}

void Body::setHover(bool isHovered)
{
    hovered = isHovered;
    changed = true;
    if (!scene || !scene->hasStatusLine())
        return;
    scene->setStatusText(isHovered ? hoverText() : std::string());
}

// Must run before gather, which takes the width as it finds it. Name and mode are compared on each
// draw, so a renamed module gets its new width the next time it is drawn.
void Body::prepare()
{
    const int processingMode = module->getProcessingMode();
    if (layoutNeeded)
    {
        layout();
        layoutNeeded = false;
    }
    if (processingMode != lastMode || module->getName() != lastName)
        layout();
    lastMode = processingMode;
    lastName = module->getName();
}

// Draws at once through a batch of its own. GLObject::render has already handled the children, so
// gather is told to leave the pins out, or they would be drawn twice.
void Body::render(unsigned int mode)
{
    prepare();
    GLObject::render(mode);
    // The pins were drawn before the box.
    SceneBatch own;
    if (scene)
        own.begin(scene->getPan(), scene->getZoom(), 0, 0);
    gather(own, false);
    own.flush();
}

bool Body::addToBatch(SceneBatch& batch)
{
    prepare();
    changed = false;
    gather(batch, true);
    return true;
}

// Works in two spaces: box and pins are collected in scene units and converted once, then the
// texts are added directly in device pixels. Nothing goes into the batch until the whole extent is
// known, because the visibility test and the claimed area depend on it.
void Body::gather(SceneBatch& batch, bool withPins)
{
    const int processingMode = module->getProcessingMode();
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float x0 = position.x;
    const float y0 = position.y;
    // Hover wins over selection, and selection over the active gradient; an inactive module keeps
    // the flat inactive colour.
    const SkinColour* low = &inactiveColour;
    const SkinColour* high = &inactiveColour;
    if (hovered)
        low = high = &hoverColour;
    else if (selected)
        low = high = &selectedColour;
    else if (module->isActive())
    {
        low = &bottomColour;
        high = &topColour;
    }
    // Modes 1 and 2 show a mute or pass-through icon right of the box, so the area grows by the 20
    // units the icon reaches.
    const bool icon = processingMode == 1 || processingMode == 2;
    const float p = scene ? scene->getPixelScale() : 1.0f;

    // Everything the box draws, for culling and for the batch's overlap test.
    SceneBatch::Rect area{x0, y0, x0 + w, y0 + h};
    if (icon)
        area.x1 = x0 + (w + 20.0f);
    auto include = [](SceneBatch::Rect& into, const SceneBatch::Rect& more)
    {
        into.x0 = std::min(into.x0, more.x0);
        into.y0 = std::min(into.y0, more.y0);
        into.x1 = std::max(into.x1, more.x1);
        into.y1 = std::max(into.y1, more.y1);
    };
    // Pins lie outside the box's own rectangle; without them here, a body with just its pins in
    // view would be culled.
    if (withPins)
        for (GLObject* child : children)
            if (auto* pin = dynamic_cast<Connector*>(child))
            {
                const Vec3f& at = pin->getPosition();
                include(area, {at.x, at.y, at.x + static_cast<float>(pin->getWidth()),
                               at.y + static_cast<float>(pin->getHeight())});
            }
    SceneBatch::Rect device = batch.toDevice(area);

    // Texts in device pixels: the name, then the labels right-aligned left of the box.
    struct Text
    {
        FTFont* font;
        const SceneTextureFont::Layout* layout;
        const std::string* text;
        const SkinColour* colour;
        float x, y;
    };
    // The name and at most five labels.
    std::array<Text, 6> texts;
    size_t textCount = 0;
    bool immediateText = false;
    // Declared outside the block below because the texts keep pointers to its strings and colours
    // until they are drawn at the end.
    std::vector<StatusLabel> labels;
    if (scene)
    {
        const Scene::Fonts& fonts = scene->getFonts();
        const float zoom = scene->getZoom();
        const Vec3f& pan = scene->getPan();
        const float scale = zoom * 0.5f;
        auto addText = [&](FTFont* font, const std::string& text, const SkinColour& colour, float x, float y)
        {
            // Only a SceneTextureFont gives a layout that can be batched. One font of another kind
            // sends all of this body's texts down the immediate path. An empty layout, with x0
            // above x1, is kept out of the extent.
            auto* atlas = dynamic_cast<SceneTextureFont*>(font);
            const SceneTextureFont::Layout* layout = atlas ? &atlas->layout(text) : nullptr;
            if (!layout)
                immediateText = true;
            else if (layout->x0 <= layout->x1)
                include(device, {x + scale * layout->x0, y + scale * layout->y0, x + scale * layout->x1,
                                 y + scale * layout->y1});
            if (textCount < texts.size())
                texts[textCount++] = {font, layout, &text, &colour, x, y};
        };
        if (FTFont* font = group ? fonts.groupLarge : fonts.normalLarge)
            addText(font, module->getName(), labelColour, (pan.x + position.x) * zoom + 5.0f * p * zoom,
                    (pan.y + position.y) * zoom + 5.0f * p * zoom);
        if (fonts.state && fonts.stateLarge)
        {
            labels = statusLabels();
            for (const StatusLabel& label : labels)
            {
                // The label ends about 2 units left of the box: an advance of 14.6 starts it at
                // -16. yOffset already contains the zoom, so it is added without scaling.
                const float labelWidth = fonts.state->Advance(label.text.c_str());
                addText(fonts.stateLarge, label.text, label.colour,
                        (pan.x + position.x) * zoom + (-std::trunc(labelWidth) - 2.0f) * zoom,
                        (pan.y + position.y) * zoom + label.yOffset);
            }
        }
    }
    // Outlines and filtering reach a little further.
    device = {device.x0 - 2.0f, device.y0 - 2.0f, device.x1 + 2.0f, device.y1 + 2.0f};
    if (!batch.visible(device))
        return;

    batch.claimBoxArea(device);
    if (withPins)
        for (GLObject* child : children)
            if (auto* pin = dynamic_cast<Connector*>(child))
                pin->gather(batch);
    batch.addBox({x0, y0, x0 + w, y0 + h}, *low, *high, outlineColour, 0.7f * p);
    if (icon)
    {
        const Skin& skin = Skin::instance();
        batch.addIcon({x0 + (w + 1.0f), y0 + (h - 20.0f), x0 + (w + 20.0f), y0 + h},
                      processingMode == 1 ? skin.getMuteTexture() : skin.getPassthroughTexture());
    }
    if (!immediateText)
    {
        const float scale = scene ? scene->getZoom() * 0.5f : 0.5f;
        for (size_t i = 0; i < textCount; ++i)
            batch.addText(*texts[i].layout, texts[i].x, texts[i].y, scale, *texts[i].colour);
        return;
    }
    // Fonts made elsewhere draw on their own, after what is gathered.
    batch.flush();
    // immediateText is set only where a scene exists, so the scene is used here without a test.
    const float zoom = scene->getZoom();
    glEnable(GL_TEXTURE_2D);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    for (size_t i = 0; i < textCount; ++i)
    {
        const Text& text = texts[i];
        glColor3f(text.colour->red, text.colour->green, text.colour->blue);
        // The positions are already device pixels, so the current matrix is replaced for the text
        // and restored afterwards.
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(text.x, text.y, 0.0f);
        glScalef(zoom * 0.5f, zoom * 0.5f, 1.0f);
        text.font->Render(text.text->c_str());
        glPopMatrix();
    }
    glDisable(GL_TEXTURE_2D);
}

// The offsets are scaled by the zoom here: at pixel scale 1 and zoom 2 the three heights are 0, 20
// and 36. The voice, DSP and recording labels share the topmost one.
std::vector<Body::StatusLabel> Body::statusLabels() const
{
    std::vector<StatusLabel> labels;
    const float zoom = scene ? scene->getZoom() : 1.0f;
    const float p = scene ? scene->getPixelScale() : 1.0f;
    // At most 31 characters, as the labels always were.
    char label[32];
    if (module->hasFlags(1))
    {
        const auto* source = dynamic_cast<const SyncSource*>(module);
        std::snprintf(label, sizeof label, "m%d", source ? source->getNumber() : 0);
        labels.push_back({label, activeStatusColour, 0.0f});
    }
    if (module->hasFlags(2))
    {
        // A followed source numbered 3 gives "s3" in the active colour; without one, a bare "s"
        // appears in the inactive colour.
        if (const SyncSource* followed = module->getSource())
        {
            std::snprintf(label, sizeof label, "s%d", followed->getNumber());
            labels.push_back({label, activeStatusColour, 10.0f * p * zoom});
        }
        else
            labels.push_back({"s", inactiveStatusColour, 10.0f * p * zoom});
    }
    const float lowerOffset = (10.0f + 8.0f) * p * zoom;
    if (polyphonic)
    {
        std::snprintf(label, sizeof label, "p(%d)", static_cast<int>(polyphonic->getVoiceCount()));
        labels.push_back({label, activeStatusColour, lowerOffset});
    }
    if (dspAdapter)
    {
        if (dspAdapter->usesSampleRateFactor())
        {
            // A factor of 2 gives "dsp(2x)" and one of 0.5 gives "dsp(0.5000x)"; exactly 1 takes
            // the decimal form as well.
            const double factor = dspAdapter->getSampleRateFactor();
            if (factor > 1.0)
                std::snprintf(label, sizeof label, "dsp(%dx)", static_cast<int>(factor));
            else
                std::snprintf(label, sizeof label, "dsp(%.4fx)", factor);
        }
        else
            std::snprintf(label, sizeof label, "dsp(%d)",
                          static_cast<int>(dspAdapter->getInnerDSPInfo().blockSize));
        labels.push_back({label, activeStatusColour, lowerOffset});
    }
    if (recorder && recorder->isRecording())
        labels.push_back({"rec", SkinColour{1.0f, 0.0f, 0.0f, 1.0f}, lowerOffset});
    return labels;
}

} // namespace zentor::canvas
