#pragma once
// What the selection writer reads of the patch canvas's objects. The canvas
// derives its drawn objects from these: a selection is a list of GLObject,
// of which the writer looks only at bodies (the box of one module) and
// cables (one link of a group), found with dynamic_cast. GUI thread.

#include <vector>

namespace zentor
{

class Trunel;
struct TrunelLink;

class GLObject
{
public:
    virtual ~GLObject() = default;
};

class Body : public virtual GLObject
{
public:
    // The module the body draws; not owned.
    virtual Trunel* getTrunel() = 0;
};

class Cable : public virtual GLObject
{
public:
    // The group link record the cable draws.
    virtual const TrunelLink& getLink() = 0;
};

using GLObjectList = std::vector<GLObject*>;

} // namespace zentor
