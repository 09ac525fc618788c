/*
 * Draws a link between two pins as a cubic curve and tests the mouse against it. The pins come
 * from the scene: findPins looks them up, and attach registers the cable with them and notes their
 * parent bodies. Drawing and hit testing both start from controlPoints, which fails unless both
 * pins are present; gather caches the sampled curve, while hit and hitBox work from the control
 * points afresh. A pin that goes away must be reported through pinDestroyed, since the destructor
 * still calls removeCable on the pins it holds. The segment count is shared by all cables.
 */
#include "canvas/Cable.h"

#include "canvas/Body.h"
#include "canvas/Connector.h"
#include "canvas/Scene.h"
#include "canvas/SceneBatch.h"
#include "canvas/Skin.h"
#include "foundation/Log.h"
#include "foundation/Translation.h"
#include "model/module/Trunel.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace zentor::canvas
{

int Cable::segmentCount = 30;
float Cable::segmentStep = 1.0f / 30.0f;

namespace
{

// Positive when c lies left of the line from a to b, negative when it lies right, zero when it is
// on it.
float cross(const Vec3f& a, const Vec3f& b, const Vec3f& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

} // namespace

// Each segment must have the other's ends on opposite sides of its line. For (0,0)-(2,2) and
// (0,2)-(2,0) both products are -16, so they meet. A product of 0, from an end lying on the line,
// does not rule a meeting out.
bool segmentsIntersect(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d)
{
    if (cross(a, b, c) * cross(a, b, d) > 0.0f)
        return false;
    return cross(c, d, a) * cross(c, d, b) <= 0.0f;
}

namespace
{

struct Weights
{
    float w[4];
};

// The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
Weights bernstein(float t)
{
    const float u = 1.0f - t;
    return {{u * u * u, 3.0f * t * u * u, 3.0f * t * t * u, t * t * t}};
}

float curveY(const std::array<Vec3f, 4>& p, float t)
{
    const Weights b = bernstein(t);
    return b.w[0] * p[0].y + b.w[1] * p[1].y + b.w[2] * p[2].y + b.w[3] * p[3].y;
}

// Takes each control's x to be that of its end, as controlPoints makes it. The x therefore runs
// steadily from one end to the other, which the search in hit depends on.
float curveX(const std::array<Vec3f, 4>& p, float t)
{
    const Weights b = bernstein(t);
    return (b.w[0] + b.w[1]) * p[0].x + (b.w[2] + b.w[3]) * p[3].x;
}

Vec3f curvePoint(const std::array<Vec3f, 4>& p, float t)
{
    const Weights b = bernstein(t);
    return Vec3f(b.w[0] * p[0].x + b.w[1] * p[1].x + b.w[2] * p[2].x + b.w[3] * p[3].x, curveY(p, t), 0.0f);
}

struct Extent
{
    float xa, xb, ylo, yhi;
};

// The ends suffice for x because the controls share it, but the controls can reach above or below
// the ends, so y covers all four points.
Extent extentOf(const std::array<Vec3f, 4>& p)
{
    Extent e{std::min(p[0].x, p[3].x), std::max(p[0].x, p[3].x), p[0].y, p[0].y};
    for (const Vec3f& point : p)
    {
        e.ylo = std::min(e.ylo, point.y);
        e.yhi = std::max(e.yhi, point.y);
    }
    return e;
}

} // namespace

// Tests the four edges only, so a segment lying wholly inside gives false; hitBox covers that case
// itself.
bool segmentCrossesBox(const Vec3f& p, const Vec3f& q, float x0, float y0, float x1, float y1)
{
    const Vec3f bottomLeft(x0, y0, 0.0f), bottomRight(x1, y0, 0.0f), topLeft(x0, y1, 0.0f),
        topRight(x1, y1, 0.0f);
    return segmentsIntersect(p, q, bottomLeft, bottomRight) || segmentsIntersect(p, q, bottomLeft, topLeft) ||
           segmentsIntersect(p, q, topLeft, topRight) || segmentsIntersect(p, q, bottomRight, topRight);
}

// Clamping to at least 1 keeps the division defined: a count of 0 is taken as 1 and gives a step
// of 1. Count and step must change together, or the samples would not end at t = 1.
void Cable::setSegmentCount(int count)
{
    segmentCount = std::clamp(count, 1, kMaxSegments);
    segmentStep = 1.0f / static_cast<float>(segmentCount);
}

// findPins comes first because applySkin takes the colours from the source pin's kind. The context
// is that of the destination module or, failing that, of the source's.
Cable::Cable(Scene* scene, const TrunelLink& link) : GLObject(scene, Vec3f()), link(link)
{
    normalColour = SkinColour{0.3f, 0.3f, 1.0f, 1.0f};
    findPins();
    if (!source || !destination)
    {
        valid = false;
        logError("Cable ctor src or dst is 0");
        return;
    }
    Trunel* contextModule = Trunel::findTrunelById(link.destinationId);
    if (!contextModule)
        contextModule = source->getTrunel();
    if (contextModule)
        setContext(contextModule->getContext());
    applySkin();
    if (scene)
        lineWidthScale = scene->getPixelScale();
}

Cable::~Cable()
{
    attach(nullptr, nullptr);
}

// A pin whose parent is not a Body leaves the matching body pointer null, which gather allows for.
void Cable::attach(Connector* newSource, Connector* newDestination)
{
    // Registered with exactly the pins it holds, so none keeps a stale entry.
    if (source != newSource)
    {
        if (source)
            source->removeCable(id);
        if (newSource)
            newSource->addCable(this);
    }
    if (destination != newDestination)
    {
        if (destination)
            destination->removeCable(id);
        if (newDestination)
            newDestination->addCable(this);
    }
    source = newSource;
    destination = newDestination;
    sourceBody = source ? dynamic_cast<Body*>(source->getParent()) : nullptr;
    destinationBody = destination ? dynamic_cast<Body*>(destination->getParent()) : nullptr;
}

void Cable::findPins()
{
    Scene* scene = getScene();
    if (!scene)
    {
        attach(nullptr, nullptr);
        return;
    }
    attach(
        scene->findConnector(link.sourceId, ChannelDirectionOutput, static_cast<int32_t>(link.sourceChannel)),
        scene->findConnector(link.destinationId, ChannelDirectionInput,
                             static_cast<int32_t>(link.destinationChannel)));
}

// Lets go of the pin without calling removeCable on it. valid stays as it was until validate()
// runs.
void Cable::pinDestroyed(Connector* pin)
{
    if (pin == source)
    {
        source = nullptr;
        sourceBody = nullptr;
    }
    if (pin == destination)
    {
        destination = nullptr;
        destinationBody = nullptr;
    }
}

bool Cable::validate()
{
    findPins();
    valid = source && destination;
    return valid;
}

void Cable::setSelected(bool isSelected)
{
    selected = isSelected;
    if (!valid)
        return;
    for (GLObject* child : children)
        child->setSelected(isSelected);
    // Each pin is tested although valid is set, because pinDestroyed clears them without touching
    // valid.
    for (Connector* pin : {source, destination})
        if (pin && !pin->isSceneLevel())
            pin->setHoverFromCable(isSelected);
}

std::string Cable::hoverText() const
{
    std::string text;
    auto end = [&text](const Connector* pin)
    {
        if (!pin || !pin->getTrunel())
            return;
        text += pin->getTrunel()->getName();
        const std::string channel = channelName(*pin);
        if (!channel.empty())
            text += " - " + channel;
    };
    end(source);
    text += zentor::translate(" to ");
    end(destination);
    return text;
}

void Cable::setHover(bool isHovered)
{
    hovered = isHovered;
    changed = true;
    Scene* scene = getScene();
    if (scene && scene->hasStatusLine())
        scene->setStatusText(isHovered ? hoverText() : std::string());
}

void Cable::applySkin()
{
    GLObject::applySkin();
    if (!source)
        return;
    // Skin indices of the normal, selected and hover colours by kind.
    static const int colourIndices[4][3] = {
        {Skin::CableSample, Skin::CableSampleSelected, Skin::CableSampleHover},
        {Skin::CableMIDI, Skin::CableMIDISelected, Skin::CableMIDIHover},
        {Skin::CableMagnitude, Skin::CableMagnitudeSelected, Skin::CableMagnitudeHover},
        {Skin::CableFrequency, Skin::CableFrequencySelected, Skin::CableFrequencyHover}};
    const int kind = source->getKind();
    // Another kind would index outside the table, so the colours stay as they are.
    if (kind < 0 || kind > 3)
        return;
    const Skin& skin = Skin::instance();
    normalColour = skin.getColour(colourIndices[kind][0]);
    selectedColour = skin.getColour(colourIndices[kind][1]);
    hoverColour = skin.getColour(colourIndices[kind][2]);
    stipple = skin.getStipple(kind);
}

// The curve leaves an output pin at its lower edge heading down and meets an input pin at its
// upper edge. The controls lie straight below or above the ends, at the pins' vertical distance
// cut to a whole number and capped at 120. For an output at y = 300 and an input 10 high at y =
// 100, the distance of 200 becomes 120, and the points' y are 300, 180, 230 and 110.
bool Cable::controlPoints(std::array<Vec3f, 4>& points) const
{
    if (!source || !destination)
        return false;
    const Vec3f& s = source->getPosition();
    const Vec3f& d = destination->getPosition();
    const float handle = static_cast<float>(std::min(std::abs(static_cast<int>(std::trunc(s.y - d.y))), 120));
    auto anchor = [handle](const Connector& pin, const Vec3f& at, Vec3f& end, Vec3f& control)
    {
        const bool output = pin.getDirection() == ChannelDirectionOutput;
        end = Vec3f(at.x + static_cast<float>(pin.getWidth() * 0.5),
                    at.y + (output ? 0.0f : static_cast<float>(pin.getHeight())), 0.0f);
        control = Vec3f(end.x, end.y + (output ? -handle : handle), 0.0f);
    };
    anchor(*source, s, points[0], points[1]);
    anchor(*destination, d, points[3], points[2]);
    return true;
}

void Cable::render(unsigned int mode)
{
    std::array<Vec3f, 4> points;
    if (!controlPoints(points))
    {
        logError("Cable::render has no src or dst!!!");
        return;
    }
    GLObject::render(mode);
    SceneBatch own;
    gather(own, points);
    own.flush();
}

bool Cable::addToBatch(SceneBatch& batch)
{
    std::array<Vec3f, 4> points;
    if (!controlPoints(points))
    {
        logError("Cable::render has no src or dst!!!");
        return true;
    }
    changed = false;
    gather(batch, points);
    return true;
}

void Cable::gather(SceneBatch& batch, const std::array<Vec3f, 4>& points)
{
    // The curve is sampled again only when a control point or the segment count has changed. 30
    // segments give 31 points, held as 62 floats in x, y pairs.
    const bool moved = curveSegments != segmentCount || points != curveControls;
    if (moved)
    {
        curveControls = points;
        curveSegments = segmentCount;
        curve.resize(2 * static_cast<size_t>(segmentCount + 1));
        for (int i = 0; i <= segmentCount; ++i)
        {
            const Vec3f point = curvePoint(points, static_cast<float>(i) * segmentStep);
            curve[2 * static_cast<size_t>(i)] = point.x;
            curve[2 * static_cast<size_t>(i) + 1] = point.y;
        }
        // The curve stays inside its control points' hull.
        curveBox[0] = curveBox[2] = points[0].x;
        curveBox[1] = curveBox[3] = points[0].y;
        for (const Vec3f& point : points)
        {
            curveBox[0] = std::min(curveBox[0], point.x);
            curveBox[1] = std::min(curveBox[1], point.y);
            curveBox[2] = std::max(curveBox[2], point.x);
            curveBox[3] = std::max(curveBox[3], point.y);
        }
    }
    // One inactive end is enough, and it wins over selection and hover, unlike in Body::gather,
    // where hover comes first.
    const bool inactive = (sourceBody && !sourceBody->getTrunel()->isActive()) ||
                          (destinationBody && !destinationBody->getTrunel()->isActive());
    const SkinColour& colour = inactive   ? inactiveColour
                               : selected ? selectedColour
                               : hovered  ? hoverColour
                                          : normalColour;
    const float lineWidth = static_cast<float>(lineWidthScale * (selected ? 2.5 : 2.0));
    // Added after the conversion, so the margin is in device pixels whatever the zoom.
    const float margin = lineWidth / 2.0f + 1.0f;
    const SceneBatch::Rect box = batch.toDevice({curveBox[0], curveBox[1], curveBox[2], curveBox[3]});
    batch.addCable(curve, {box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin}, colour,
                   stipple, lineWidth);
}

void Cable::hit(float x, float y, ObjectList& hits)
{
    GLObject::hit(x, y, hits);
    std::array<Vec3f, 4> p;
    if (!controlPoints(p))
    {
        logError("Cable::hit has no src or dst!!!");
        return;
    }
    bool isHit = false;
    // A single segment is a straight line, tested against a square of 8 units around the mouse.
    if (segmentCount == 1)
        isHit = segmentCrossesBox(p[0], p[3], x - 4.0f, y - 4.0f, x + 4.0f, y + 4.0f);
    else
    {
        Extent e = extentOf(p);
        // A nearly vertical cable would otherwise leave almost no width to hit: 100 to 101 becomes
        // 98 to 103.
        if (e.xb - e.xa < 4.0f)
        {
            e.xa -= 2.0f;
            e.xb += 2.0f;
        }
        if (x < e.xa || x > e.xb || y < e.ylo || y > e.yhi)
            return;
        float low = 0.0f;
        float high = 1.0f;
        // With the ends at most 3 apart, x says next to nothing about t, so the search goes by y.
        // A sample above the mouse sends it to later t, which suits a curve falling from source to
        // destination.
        if (std::abs(p[0].x - p[3].x) <= 3.0f)
        {
            for (int step = 0; step < 9 && !isHit; ++step)
            {
                const float t = (low + high) * 0.5f;
                const float cy = curveY(p, t);
                if (std::abs(cy - y) <= 4.0f)
                    isHit = true;
                else if (cy >= y)
                    low = t;
                else
                    high = t;
            }
        }
        else
        {
            // Here x decides which half to keep, and a leftward cable turns the comparison round.
            // With ends at 0 and 100 and the mouse at x = 15, t = 0.5 gives 50 and t = 0.25 gives
            // about 15.6, within the tolerance of 2; the height there must then be within 4.
            const bool rightward = p[3].x > p[0].x;
            for (int step = 0; step < 9; ++step)
            {
                const float t = (low + high) * 0.5f;
                const float cx = curveX(p, t);
                if (std::abs(cx - x) <= 2.0f)
                {
                    isHit = std::abs(curveY(p, t) - y) <= 4.0f;
                    break;
                }
                if ((x <= cx) == rightward)
                    high = t;
                else
                    low = t;
            }
        }
    }
    if (isHit)
        hits.push_back(this);
}

void Cable::hitBox(float x0, float y0, float x1, float y1, ObjectList& hits)
{
    GLObject::hitBox(x0, y0, x1, y1, hits);
    std::array<Vec3f, 4> p;
    if (!controlPoints(p))
    {
        logError("Cable::hitBox has no src or dst!!!");
        return;
    }
    const Extent e = extentOf(p);
    bool isHit = false;
    if (segmentCount > 1)
    {
        // The ranges overlap when one starts inside the other. This spares a cable far from the
        // box the sampling below, where one sample point inside the box is enough for a hit.
        const bool xOverlaps = (x0 < e.xa && e.xa < x1) || (e.xa < x0 && x0 < e.xb);
        const bool yOverlaps = (y0 < e.ylo && e.ylo < y1) || (e.ylo < y0 && y0 < e.yhi);
        if (!xOverlaps || !yOverlaps)
            return;
        for (int i = 0; i <= segmentCount && !isHit; ++i)
        {
            const Vec3f point = curvePoint(p, static_cast<float>(i) * segmentStep);
            isHit = x0 <= point.x && point.x <= x1 && y0 <= point.y && point.y <= y1;
        }
    }
    else
        isHit = segmentCrossesBox(p[0], p[3], x0, y0, x1, y1) ||
                (x0 <= e.xa && e.xb <= x1 && y0 <= e.ylo && e.yhi <= y1);
    if (isHit)
        hits.push_back(this);
}

} // namespace zentor::canvas
