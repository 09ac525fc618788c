#pragma once
// Steps shared by the commands that put one module in another's place in a
// group (replacing a module, making a group polyphonic, wrapping a group in
// a DSP adapter, and back): the links of a module, their cables, the boxes
// and the parameter registration. The canvas parts act only when the scene
// shows the group. GUI thread; link changes take the graph lock.

#include "canvas/Vec3f.h"
#include "model/groups/TrunelGroup.h"

#include <string>

namespace zentor
{
class DSPInfo;
class TrunelInstance;
} // namespace zentor

namespace zentor::canvas
{

class Scene;

// The scene when it shows the group and is populated, else null.
Scene* sceneShowing(Scene* scene, const TrunelGroup& group);

// The group's links with the module at either end, in link order.
TrunelGroup::LinkList linksOf(const TrunelGroup& group, const std::string& id);

// Removes each link under the graph lock and deletes its cable on the scene
// (may be null).
void unlinkWithCables(TrunelGroup& group, const TrunelGroup::LinkList& links, Scene* scene);
// Makes each link under the graph lock and a cable on the scene (may be
// null) for each one made; returns how many were made.
size_t linkWithCables(TrunelGroup& group, const TrunelGroup::LinkList& links, Scene* scene);
// Deletes the cables of the links on the scene (may be null).
void removeCables(Scene* scene, const TrunelGroup::LinkList& links);

// Where a module's boxes were: the position and size of the last one seen.
struct BoxPlace
{
    Vec3f position;
    double width = 100.0;
    double height = 20.0;
    bool found = false;
};

// Removes and deletes the module's boxes on the scene (may be null).
BoxPlace removeBoxes(Scene* scene, const Trunel& module);
// Makes the module's boxes at the place, width and height truncated to
// whole numbers (a module with stored geometry takes its own place).
void makeBoxes(Scene* scene, Trunel& module, const BoxPlace& place);

// The settings modules of the group run with: the group's, else the instance's.
DSPInfo* settingsFor(TrunelGroup& group, TrunelInstance& instance);
// Whether two settings records describe the same processing.
bool sameSettings(const DSPInfo& a, const DSPInfo& b);

} // namespace zentor::canvas
