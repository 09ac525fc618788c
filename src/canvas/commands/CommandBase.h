#pragma once
// The base of every undoable edit of the patch canvas. A command names what
// it acts on by unique id and looks it up again on every doCommand and
// undoCommand; the patch canvas and its scene are reached through the
// instance on each call, never kept. doCommand marks the patch modified
// before its step, undoCommand puts back the flag the patch had when the
// command was made, before its step and again after it, since the group's
// own edits mark the patch modified. The colour commands leave the flag
// alone. The instance's history owns the command. GUI thread.

#include "engine/InstanceServices.h"

#include <string>

namespace zentor
{
class TrunelGroup;
class TrunelInstance;
} // namespace zentor

namespace zentor::canvas
{

class Scene;

class CommandBase : public UndoableCommand
{
public:
    // The name passes through the message catalog here.
    CommandBase(const std::string& displayName, TrunelInstance& instance, bool marksModified = true);

    // The flag, then doStep.
    bool doCommand() final;
    // The flag, undoStep, the flag again.
    bool undoCommand() final;
    std::string getName() const override { return name; }

    // The live group with that unique id, or null (gone, or no group).
    static TrunelGroup* findGroup(const std::string& id);
    // The canvas's scene when edits go into it: null without one, and while
    // it waits to be populated (that makes every object from the model).
    static Scene* editableScene(PatchCanvas* canvas);

protected:
    // The edit itself; the base's do nothing and return true.
    virtual bool doStep() { return true; }
    virtual bool undoStep() { return true; }

    TrunelInstance& getInstance() const { return instance; }
    // Null without a canvas.
    PatchCanvas* getCanvas() const;
    // Null without a canvas or scene, and while the scene waits to be
    // populated.
    Scene* getScene() const;
    void requestRefresh() const;

private:
    std::string name;
    TrunelInstance& instance;
    bool marksModified;
    bool modifiedAtConstruction;
};

} // namespace zentor::canvas
