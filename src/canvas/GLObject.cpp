/*
 * Gives the canvas tree its default behaviour: recursive walks that draw, hit-test, move, recolour
 * and collect objects, plus the rectangle test of box-shaped ones. Selection, hover and placement
 * raise a changed flag, the base render clears it, and isChanged searches a subtree for it. Hit
 * tests append to the caller's list and never clear it, so one list can gather the results of a
 * whole walk.
 */
#include "canvas/GLObject.h"

#include "canvas/Scene.h"
#include "canvas/Skin.h"

#include <GL/gl.h>

namespace zentor::canvas
{

namespace
{

// Ids count up from 0 and are not reused when an object is deleted. The counter has no lock, so
// objects must be made on one thread.
int32_t nextObjectId()
{
    static int32_t counter = 0;
    return counter++;
}

} // namespace

GLObject::GLObject(GLObject* parent, const Vec3f& position)
    : id(nextObjectId()), position(position), parent(parent),
      inactiveColour(Skin::instance().getColour(Skin::Defective))
{
    // The parent will delete this object, so one with a parent must come from new.
    if (parent)
        parent->addChild(this);
    changed = true;
}

// A child deleted from elsewhere must first leave through removeChild, or this loop would delete
// it a second time.
GLObject::~GLObject()
{
    // The list is emptied before the first delete, so a child's destructor that looks at its
    // parent finds no half-deleted siblings.
    ObjectList doomed;
    doomed.swap(children);
    for (GLObject* child : doomed)
        delete child;
}

void GLObject::setSelected(bool isSelected)
{
    selected = isSelected;
    changed = true;
}

bool GLObject::validate()
{
    return valid;
}

void GLObject::setHover(bool isHovered)
{
    hovered = isHovered;
    changed = true;
}

void GLObject::applySkin()
{
    const Skin& skin = Skin::instance();
    outlineColour = skin.getColour(Skin::Outline);
    inactiveColour = skin.getColour(Skin::Defective);
    for (GLObject* child : children)
        child->applySkin();
}

// Ownership passes to the caller along with the returned pointer. The loop returns right after
// erase, since erase invalidates the iterator.
GLObject* GLObject::removeChild(GLObject* child)
{
    for (auto it = children.begin(); it != children.end(); ++it)
        if (*it == child)
        {
            children.erase(it);
            changed = true;
            return child;
        }
    return nullptr;
}

void GLObject::translate(const Vec3f& offset)
{
    position = position + offset;
    for (GLObject* child : children)
        child->translate(offset);
}

void GLObject::moveBy(double dx, double dy, double dz)
{
    position.x += static_cast<float>(dx);
    position.y += static_cast<float>(dy);
    position.z += static_cast<float>(dz);
}

// The offset has to be taken before position is overwritten. Moving from (10, 10) to (15, 12)
// gives (5, 2), so a child at (12, 11) ends at (17, 13).
void GLObject::moveTo(const Vec3f& target)
{
    const Vec3f offset = target - position;
    position = target;
    for (GLObject* child : children)
        child->translate(offset);
}

void GLObject::setPosition(double x, double y, double z)
{
    position = Vec3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}

void GLObject::render(unsigned int)
{
    static const GLfloat plain[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const GLfloat lit[4] = {hoverColour.red, hoverColour.green, hoverColour.blue, hoverColour.alpha};
    // Material state persists in GL, so the unlit value is set too; otherwise the glow of a
    // hovered object would carry over to the next one.
    glMaterialfv(GL_FRONT, GL_EMISSION, hovered ? lit : plain);
    changed = false;
}

bool GLObject::addToBatch(SceneBatch&)
{
    return false;
}

void GLObject::renderScaled(unsigned int mode, double)
{
    render(mode);
}

void GLObject::hit(float x, float y, ObjectList& hits)
{
    for (GLObject* child : children)
        child->hit(x, y, hits);
}

void GLObject::hitBox(float x0, float y0, float x1, float y1, ObjectList& hits)
{
    for (GLObject* child : children)
        child->hitBox(x0, y0, x1, y1, hits);
}

void GLObject::refreshCustomColour()
{
    for (GLObject* child : children)
        child->refreshCustomColour();
}

void GLObject::draw(unsigned int mode, double scale)
{
    for (GLObject* child : children)
        child->draw(mode, scale);
    // The colour is chosen after the children have drawn, because they leave their own colour set.
    // Selection wins over hover.
    const SkinColour& colour = selected ? selectedColour : hovered ? hoverColour : normalColour;
    glColor3f(colour.red, colour.green, colour.blue);
    const bool scaled = sceneLevel && scale != 1.0;
    if (scaled)
    {
        const float inverse = static_cast<float>(1.0 / scale);
        position = Vec3f(position.x * inverse, position.y * inverse, position.z * inverse);
    }
    const bool moves =
        !rendersAtPosition() && (position.x != 0.0f || position.y != 0.0f || position.z != 0.0f);
    if (moves)
        glTranslatef(position.x, position.y, position.z);
    if (scaled)
        renderScaled(mode, scale);
    else
        render(mode);
    // Undoes the move by the opposite translation instead of a matrix stack, so render must leave
    // position unchanged or later objects would be drawn shifted.
    if (moves)
        glTranslatef(-position.x, -position.y, -position.z);
}

void GLObject::collectSelected(ObjectList& list)
{
    for (GLObject* child : children)
        child->collectSelected(list);
    if (selected)
        list.push_back(this);
}

bool GLObject::isChanged() const
{
    if (changed)
        return true;
    for (const GLObject* child : children)
        if (child->isChanged())
            return true;
    return false;
}

void GLObject::setChangedAll(bool isChanged)
{
    changed = isChanged;
    for (GLObject* child : children)
        child->setChangedAll(isChanged);
}

void GLObject::placeAt(const Vec3f& target)
{
    position = target;
    changed = true;
}

// Climbs to the root on each call; an object whose root is not a Scene gets null, and showStatus
// then does nothing.
Scene* GLObject::getScene() const
{
    const GLObject* object = this;
    while (object->parent)
        object = object->parent;
    return dynamic_cast<Scene*>(const_cast<GLObject*>(object));
}

void GLObject::showStatus(const std::string& text) const
{
    if (Scene* scene = getScene())
        scene->setStatusText(text);
}

void BoxObject::hit(float x, float y, ObjectList& hits)
{
    GLObject::hit(x, y, hits);
    // A box at (10, 20) of 30 by 10 is hit by the point (40, 30), its far corner.
    if (position.x <= x && x <= position.x + width && position.y <= y && y <= position.y + height)
        hits.push_back(this);
}

void BoxObject::hitBox(float x0, float y0, float x1, float y1, ObjectList& hits)
{
    GLObject::hitBox(x0, y0, x1, y1, hits);
    const bool xOverlaps =
        (x0 < position.x && position.x < x1) || (position.x < x0 && x0 < position.x + width);
    const bool yOverlaps =
        (y0 < position.y && position.y < y1) || (position.y < y0 && y0 < position.y + height);
    if (xOverlaps && yOverlaps)
        hits.push_back(this);
}

} // namespace zentor::canvas
