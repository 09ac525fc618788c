#pragma once
// The drawn objects of the patch canvas form a tree: the scene at the root,
// module bodies and cables below it, pins below their bodies. Every object
// owns its children; a child's position is absolute in scene units (y up).
// Drawing, hit tests and selection walk the children first, in list order,
// so the last object hit is the topmost drawn. GUI thread only.

#include "canvas/Vec3f.h"
#include "gui/framework/SkinLook.h"
#include "model/module/Contextual.h"
#include "serialization/CanvasObjects.h"

#include <cstdint>
#include <vector>

namespace zentor::canvas
{

class GLObject;
class Scene;
class SceneBatch;
using ObjectList = std::vector<GLObject*>;

class GLObject : public virtual zentor::GLObject, public Contextual
{
public:
    // Appends itself to the parent's children when there is a parent.
    GLObject(GLObject* parent, const Vec3f& position);
    // Deletes the children; does not leave the parent.
    ~GLObject() override;
    GLObject(const GLObject&) = delete;
    GLObject& operator=(const GLObject&) = delete;

    virtual void setSelected(bool selected);
    virtual bool validate();
    virtual void setHover(bool hovered);
    virtual void applySkin();
    // Not deleted; null when it is not a child.
    virtual GLObject* removeChild(GLObject* child);
    // Self and children.
    virtual void translate(const Vec3f& offset);
    // Self only.
    virtual void moveBy(double dx, double dy, double dz);
    // Self to the position, children by the difference.
    virtual void moveTo(const Vec3f& position);
    // Self only.
    virtual void setPosition(double x, double y, double z);
    virtual void render(unsigned int mode);
    virtual void renderScaled(unsigned int mode, double scale);
    // Appends what the point hits (bounds inclusive).
    virtual void hit(float x, float y, ObjectList& hits);
    // Appends what the box (x0 < x1, y0 < y1) overlaps.
    virtual void hitBox(float x0, float y0, float x1, float y1, ObjectList& hits);
    virtual void refreshCustomColour();
    // True when render draws at the object's position itself, so that draw
    // need not move the modelview matrix (each move ends a batch of the
    // driver's vertices).
    virtual bool rendersAtPosition() const { return false; }
    // Adds what render would draw (children included) to the frame's
    // batch; false when the object must be drawn on its own.
    virtual bool addToBatch(SceneBatch& batch);

    // Children first, then self in its colour at its position.
    void draw(unsigned int mode, double scale);
    // Children before the object itself.
    void collectSelected(ObjectList& selected);
    bool isChanged() const;
    void setChangedAll(bool changed);
    void placeAt(const Vec3f& position);
    const Vec3f& getPosition() const { return position; }
    int32_t getId() const { return id; }
    bool isSelected() const { return selected; }
    bool isHovered() const { return hovered; }
    bool isValid() const { return valid; }
    bool isSceneLevelObject() const { return sceneLevel; }
    const ObjectList& getChildren() const { return children; }
    GLObject* getParent() const { return parent; }
    void addChild(GLObject* child) { children.push_back(child); }
    // The root's scene, or null.
    Scene* getScene() const;

    const SkinColour& getNormalColour() const { return normalColour; }
    const SkinColour& getSelectedColour() const { return selectedColour; }
    const SkinColour& getHoverColour() const { return hoverColour; }
    const SkinColour& getOutlineColour() const { return outlineColour; }
    const SkinColour& getInactiveColour() const { return inactiveColour; }

protected:
    // Writes the status line when the scene has one.
    void showStatus(const std::string& text) const;

    int32_t id;
    bool selected = false;
    bool hovered = false;
    bool valid = true;
    bool sceneLevel = false;
    bool changed = false;
    Vec3f position;
    SkinColour normalColour{0.0f, 0.0f, 0.0f, 0.0f};
    SkinColour selectedColour{1.0f, 1.0f, 0.6f, 1.0f};
    SkinColour hoverColour{0.8f, 0.8f, 0.8f, 1.0f};
    SkinColour outlineColour{0.2f, 0.2f, 0.2f, 1.0f};
    ObjectList children;
    GLObject* parent;
    SkinColour inactiveColour;
};

// An object that occupies the rectangle of its size from its position: the
// hit tests take it after its children when the point lies in the rectangle
// (bounds inclusive) or the box overlaps it.
class BoxObject : public GLObject
{
public:
    BoxObject(GLObject* parent, const Vec3f& position, double width, double height)
        : GLObject(parent, position), width(width), height(height)
    {
    }

    void hit(float x, float y, ObjectList& hits) override;
    void hitBox(float x0, float y0, float x1, float y1, ObjectList& hits) override;
    double getWidth() const { return width; }
    double getHeight() const { return height; }

protected:
    double width;
    double height;
};

} // namespace zentor::canvas
