#pragma once
// What the running instance needs of the application, the patch canvas and
// the other subsystems above the engine, as small interfaces. The GUI and
// application code implement them; tests install recording fakes.
//
// - UndoHistory: the undo history of patch edits, owned by the instance
//   (CommandHistory is the plain implementation the instance makes).
// - InstanceDocument: the patch document that holds the root group.
// - InstanceMainWindow and PatchCanvas: the main window and its patch
//   canvas, handed to the instance when they are built.
// - InstanceServices: the process-wide application side: making the
//   document and the canvas's undoable commands, the crash message and
//   error boxes, the media pool, plug-in rebuilds and the ReWire link.
// - IdleScheduler: the GUI timer whose idle lists drive the instance's event
//   dispatch and its non-GUI idle pass.
//
// Every operation runs on the GUI thread. Without an installed
// InstanceServices the instance has no document, makes no commands and
// reports errors in the log only; without an IdleScheduler nobody drives
// its idle passes but the caller.

#include "foundation/IdleListeners.h"
#include "model/module/Geometry.h"

#include <memory>
#include <string>

class wxWindow;

namespace zentor
{

class Trunel;
class TrunelGroup;
class TrunelInstance;

namespace canvas
{
class Scene;
} // namespace canvas

// One undoable patch edit.
class UndoableCommand
{
public:
    virtual ~UndoableCommand() = default;
    // True when the edit was carried out.
    virtual bool doCommand() = 0;
    virtual bool undoCommand() = 0;
    // The text the Edit menu shows after "Undo" and "Redo"; empty for none.
    virtual std::string getName() const { return std::string(); }
};

class UndoHistory
{
public:
    virtual ~UndoHistory() = default;
    // Carries the command out; when it succeeded and storeForUndo is set the
    // history keeps it (dropping what could be redone), otherwise it is
    // deleted. Returns whether it was done.
    virtual bool submit(std::unique_ptr<UndoableCommand> command, bool storeForUndo) = 0;
    virtual bool undo() = 0;
    virtual bool redo() = 0;
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    // The commands kept, undoable and redoable.
    virtual size_t size() const = 0;
    virtual void clear() = 0;
};

// The patch document: keeps the root group, reads and writes patch files.
class InstanceDocument
{
public:
    virtual ~InstanceDocument() = default;
    // Null when no patch is open.
    virtual TrunelGroup* getRootGroup() = 0;
    virtual std::string filePath() const = 0;
    // Reads the patch file into a new root group initialised with the
    // instance's context and DSP settings, and sets the document's path to
    // name (the path itself when name is empty). Around it sets the
    // instance's loading state. False when nothing was read.
    virtual bool openDocument(const std::string& path, const std::string& name) = 0;
    // Opens the default patch when one is found, else an untitled document.
    virtual void openDefaultDocument() = 0;
    // Writes the patch to the path; true on success. windowRect (may be
    // null) is the main window's rectangle, saved with the patch. takeName
    // makes the path the document's name on success and empties the name on
    // failure; clearModified clears the instance's modified flag on success.
    virtual bool saveDocument(const std::string& path, const Geometry* windowRect, bool takeName,
                              bool clearModified) = 0;
};

class InstanceMainWindow
{
public:
    virtual ~InstanceMainWindow() = default;
    // The parent of module editors.
    virtual wxWindow* getWindow() = 0;
    // Requests play when the instance is stopped and stop when it plays,
    // and updates the window's play controls.
    virtual void togglePlay() = 0;
    // Sends the window a close event.
    virtual void close() = 0;
    // The frame's outer rectangle in screen pixels; false when unknown.
    virtual bool getWindowRect(Geometry& rect) = 0;
    // A notice in the status line, kept until the next one.
    virtual void showStatus(const std::string& text) = 0;
};

class PatchCanvas
{
public:
    virtual ~PatchCanvas() = default;
    // The group whose contents the canvas shows.
    virtual TrunelGroup* currentGroup() = 0;
    // The module's channel set changed: rebuild its box and the links that fit.
    virtual void rebuildTrunelConnections(Trunel* module) = 0;
    virtual void setGroup(TrunelGroup* group) = 0;
    virtual void requestRefresh() = 0;
    // The drawn objects of the shown group; null while there are none.
    virtual canvas::Scene* getScene() const = 0;
};

class InstanceServices
{
public:
    virtual ~InstanceServices() = default;

    // The instance owns the document.
    virtual std::unique_ptr<InstanceDocument> createDocument(TrunelInstance& instance) = 0;
    // The command that replaces the module by a new module of the type,
    // keeping the links that fit; while done, the replaced module stays in
    // the instance's busy list.
    virtual std::unique_ptr<UndoableCommand> createReplaceTrunelCommand(TrunelGroup* parent, Trunel* module,
                                                                        const std::string& typeId,
                                                                        TrunelInstance& instance) = 0;
    // The command that switches the group shown on the canvas.
    virtual std::unique_ptr<UndoableCommand> createChangeGroupCommand(TrunelGroup* shown, TrunelGroup* target,
                                                                      TrunelInstance& instance) = 0;

    // A modal message box with an OK button and an error icon; returns when
    // the user has closed it.
    virtual void showCrashMessage(const std::string& caption, const std::string& text) = 0;
    // The program's error box: with kind 0 it first writes the text as an
    // error line to the log; returns when the box is closed.
    virtual void showError(const std::string& text, int kind, int style) = 0;

    // Loads an audio, MIDI or phase-vocoder file into the media pool.
    virtual void loadMediaFile(const std::string& path) = 0;
    // For a plug-in host module whose plug-in changed its inputs or outputs:
    // rebuild its channels and relink its cables. False when the module is
    // not a plug-in host.
    virtual bool applyIOChange(Trunel* module) = 0;
    // The ReWire mixer side's sample rate and block size.
    virtual void setReWireAudioInfo(int sampleRate, int blockSize) = 0;
};

class IdleScheduler
{
public:
    virtual ~IdleScheduler() = default;
    virtual void addGuiIdleListener(GuiIdleListener* listener) = 0;
    virtual bool removeGuiIdleListener(GuiIdleListener* listener) = 0;
    virtual void addNonGuiIdleListener(NonGuiIdleListener* listener) = 0;
    virtual bool removeNonGuiIdleListener(NonGuiIdleListener* listener) = 0;
};

// The installed services, null when none. Install at start-up before the
// instance is made; remove after it is deleted.
void setInstanceServices(InstanceServices* services);
InstanceServices* getInstanceServices();
void setIdleScheduler(IdleScheduler* scheduler);
IdleScheduler* getIdleScheduler();

} // namespace zentor
