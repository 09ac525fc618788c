#pragma once
// The drawn form of one link: a cubic curve (or, with one segment, a
// straight line) from an output pin down to an input pin, coloured and
// stippled by the kind of its source pin. The cable is a child of the scene;
// its pins know it by id, and a pin that dies clears its end, after which the
// cable draws and hits nothing. GUI thread only.

#include "canvas/GLObject.h"
#include "model/module/TrunelLink.h"

#include <array>
#include <vector>

namespace zentor::canvas
{

class Body;
class Connector;

// Whether the segment from a to b and the segment from c to d meet, touching
// included (x and y only). Collinear segments always count as meeting.
bool segmentsIntersect(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d);

// The segment PQ meets an edge of the box (touching counts).
bool segmentCrossesBox(const Vec3f& p, const Vec3f& q, float x0, float y0, float x1, float y1);

class Cable : public GLObject, public zentor::Cable
{
public:
    Cable(Scene* scene, const TrunelLink& link);
    // Leaves both pins.
    ~Cable() override;

    void setSelected(bool selected) override;
    // Finds both pins again; false when either is gone.
    bool validate() override;
    void setHover(bool hovered) override;
    void applySkin() override;
    void render(unsigned int mode) override;
    bool addToBatch(SceneBatch& batch) override;
    void hit(float x, float y, ObjectList& hits) override;
    void hitBox(float x0, float y0, float x1, float y1, ObjectList& hits) override;

    Connector* getSource() const { return source; }
    Connector* getDestination() const { return destination; }
    const TrunelLink& getLink() override { return link; }
    uint32_t getStipple() const { return stipple; }

    // The four control points; false without both pins.
    bool controlPoints(std::array<Vec3f, 4>& points) const;
    std::string hoverText() const;

    // Each segment costs memory and drawing time in every cable.
    static constexpr int kMaxSegments = 1000;
    // Shared by every cable's drawing and hit tests; clamped to 1 .. kMaxSegments.
    static void setSegmentCount(int count);
    static int getSegmentCount() { return segmentCount; }

    // A pin being destroyed clears its end.
    void pinDestroyed(Connector* pin);

private:
    void findPins();
    // The curve into the batch in its colour, stipple and width.
    void gather(SceneBatch& batch, const std::array<Vec3f, 4>& points);
    void attach(Connector* newSource, Connector* newDestination);

    Connector* source = nullptr;
    Connector* destination = nullptr;
    Body* sourceBody = nullptr;
    Body* destinationBody = nullptr;
    TrunelLink link;
    uint32_t stipple = 0;
    double lineWidthScale = 1.0;
    // The curve's points (x, y pairs) for these control points and segment
    // count, made again when an end moves.
    std::array<Vec3f, 4> curveControls{};
    int curveSegments = 0;
    std::vector<float> curve;
    float curveBox[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    static int segmentCount;
    static float segmentStep;
};

} // namespace zentor::canvas
