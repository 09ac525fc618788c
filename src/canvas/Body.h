#pragma once
// The box of one module on the canvas: it sizes itself from the module's
// name and pin rows, makes its pins, keeps the module's stored geometry in
// step with its moves, and draws the name and the small status labels (sync,
// voices, DSP settings, recording) beside the box. A module of a duplex type
// is shown as two bodies, the inputs on body 0 and the outputs on body 1.
// GUI thread only.

#include "canvas/GLObject.h"

#include <string>
#include <vector>

namespace zentor
{
class DSPAdapterModule;
class PolyphonicModule;
class RecordingModule;
class Trunel;
class TrunelGroup;
} // namespace zentor

namespace zentor::canvas
{

class Body : public BoxObject, public zentor::Body
{
public:
    Body(Scene* scene, Trunel* module, double width, double height, const Vec3f& position,
         unsigned bodyIndex);

    void setSelected(bool selected) override;
    void setHover(bool hovered) override;
    void applySkin() override;
    void translate(const Vec3f& offset) override;
    void moveBy(double dx, double dy, double dz) override;
    void moveTo(const Vec3f& position) override;
    void setPosition(double x, double y, double z) override;
    void render(unsigned int mode) override;
    bool rendersAtPosition() const override { return true; }
    bool addToBatch(SceneBatch& batch) override;
    void refreshCustomColour() override;

    Trunel* getTrunel() override { return module; }
    unsigned getBodyIndex() const { return bodyIndex; }
    void layout();
    void applyCustomColour(const SkinColour& colour);
    void useSkinColour();
    bool usesCustomColour() const { return customColourInUse; }
    const SkinColour& getTopColour() const { return topColour; }
    const SkinColour& getBottomColour() const { return bottomColour; }

    // The module's name, with " ( type )" when the name lacks the type name.
    std::string hoverText() const;

    // A label beside the box, at a height above the box's bottom.
    struct StatusLabel
    {
        std::string text;
        SkinColour colour;
        float yOffset;
    };
    // Sync source, followed source, voices, DSP settings, recording.
    std::vector<StatusLabel> statusLabels() const;

private:
    void storeGeometry(float x, float y, bool keepSize);
    // The layout again when it is due or the name or mode changed.
    void prepare();
    // Box, icon, outline, name and labels (and the pins when asked) into the
    // batch; nothing when none of it can be seen.
    void gather(SceneBatch& batch, bool withPins);

    Trunel* module;
    SkinColour labelColour;
    SkinColour topColour;
    SkinColour bottomColour;
    SkinColour activeStatusColour;
    SkinColour inactiveStatusColour;
    unsigned bodyIndex;
    int lastMode = 0;
    std::string lastName;
    Scene* scene;
    bool layoutNeeded = true;
    TrunelGroup* group = nullptr;
    PolyphonicModule* polyphonic = nullptr;
    DSPAdapterModule* dspAdapter = nullptr;
    RecordingModule* recorder = nullptr;
    bool customColourInUse = false;
};

// The module's bodies (two for a duplex type, else one); returns body 0.
Body* createTrunelBodies(Scene* scene, Trunel* module, double width, double height, const Vec3f& position);

} // namespace zentor::canvas
