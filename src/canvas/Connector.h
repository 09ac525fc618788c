#pragma once
// One pin: an input on top of a module's box or an output under it, one per
// channel, coloured by the channel kind; or a pin of the scene standing for
// an input or output of the group shown (a group pin). It knows the cables
// attached to it, by cable id, without owning them. GUI thread only.

#include "canvas/GLObject.h"

#include <map>

namespace zentor
{
class Trunel;
class TrunelGroup;
} // namespace zentor

namespace zentor::canvas
{

class Cable;

class Connector : public BoxObject
{
public:
    // A group pin of the scene for the group's channel.
    Connector(Scene* scene, TrunelGroup* group, double width, double height, int32_t direction, int32_t kind,
              int32_t index, int32_t kindIndex, const Vec3f& position);
    // A pin of a body (module: the body's), made by the body.
    Connector(GLObject* parent, double width, double height, int32_t direction, int32_t kind, int32_t index,
              int32_t kindIndex, const Vec3f& position);
    // Clears this end of every attached cable.
    ~Connector() override;

    void setSelected(bool selected) override;
    void setHover(bool hovered) override;
    void applySkin() override;
    void render(unsigned int mode) override;
    void renderScaled(unsigned int mode, double scale) override;
    bool rendersAtPosition() const override { return true; }
    // The pin's fill and outline into the batch.
    void gather(SceneBatch& batch);

    // 0 input, 1 output.
    int32_t getDirection() const { return direction; }
    int32_t getKind() const { return kind; }
    // The channel's position in its direction's list (what links name).
    int32_t getIndex() const { return index; }
    int32_t getKindIndex() const { return kindIndex; }
    Trunel* getTrunel() const { return module; }
    void getRect(int* x0, int* y0, int* x1, int* y1) const;
    void setSceneLevel(bool groupPin) { sceneLevel = groupPin; }
    bool isSceneLevel() const { return sceneLevel; }
    void setLineWidthScale(double scale) { lineWidthScale = scale; }

    void addCable(Cable* cable);
    void removeCable(int32_t cableId);
    // In id order.
    void collectCables(std::vector<Cable*>& list) const;
    // A selected cable lights its pins and holds them lit.
    void setHoverFromCable(bool hovered);
    bool isHoverHeld() const { return hoverHeldByCable; }

    // The hover text of the pin's channel.
    std::string channelText() const;

private:
    void grow(bool on);

    int32_t direction;
    int32_t kind;
    int32_t index;
    int32_t kindIndex;
    Trunel* module;
    std::map<int32_t, Cable*> cables;
    bool hoverHeldByCable = false;
    bool quiet = false;
    // Whether the hover growth is applied, so that it is undone exactly once.
    bool grown = false;
    double lineWidthScale = 1.0;
};

// The name of the channel of the pin's module (for a group pin, the group's
// channel it stands for); empty when there is none.
std::string channelName(const Connector& pin);

} // namespace zentor::canvas
