#pragma once
// The patch document of the running instance: it owns the root group of the
// patch being played and edited, knows the name under which the patch is
// shown and saved, opens patch files into the running graph and saves the
// graph back (through savePatchFile, so the previous file is never lost).
//
// The undo history is the instance's; the modified state is the instance's
// flag, cleared by a successful open and by a save that asks for it.
//
// A failed open always leaves an empty, initialised root group, so the
// instance has a graph to run. A failed open of an existing file names the
// document "Untitled", so that a later Save cannot write the empty patch
// over that file; a missing file keeps the name it was opened under. An open
// while a processing cycle is stuck in a module (the graph lock stays held,
// TrunelInstance::graphFreeWithin) keeps the open patch, with an error box.
//
// GUI thread only. Callers stop processing before an open; the old graph is
// destroyed under the graph lock all the same.

#include "app/documents/PatchFileSave.h"
#include "engine/InstanceServices.h"
#include "model/groups/TrunelGroup.h"

#include <functional>
#include <string>
#include <vector>

namespace zentor
{

struct ApplicationState;
class DocumentWindow;
class Trunel;
class TrunelInstance;

inline constexpr char kDefaultLayoutName[] = "default.trunel";
inline constexpr char kDefaultReWireLayoutName[] = "defaultReWire.trunel";

class TrunelDocument : public InstanceDocument
{
public:
    // Both must outlive the document.
    TrunelDocument(TrunelInstance& instance, const ApplicationState& application);
    ~TrunelDocument() override;
    TrunelDocument(const TrunelDocument&) = delete;
    TrunelDocument& operator=(const TrunelDocument&) = delete;

    TrunelGroup* getRootGroup() override { return root; }
    // Null while no patch is held.
    GroupHandle* getGroupHandle() { return handle.get() ? &handle : nullptr; }
    std::string filePath() const override { return name; }
    void setFilePath(const std::string& path) { name = path; }

    // Reads the file as a patch (name empty: the path names the document).
    // A group file, or a patch whose top group has channels, is refused with
    // an error box. False when nothing was read.
    bool openDocument(const std::string& path, const std::string& name) override;
    // Opens the default layout as "Untitled".
    void openDefaultDocument() override;
    bool saveDocument(const std::string& path, const Geometry* windowRect, bool takeName,
                      bool clearModified) override;

    // The default layout file: the "DefaultLayout" start-up option, then
    // default.trunel (defaultReWire.trunel in slave mode) in the per-user
    // folder unless it is the program folder, then the same name in the
    // program folder's "layouts" (taken unchecked). With mustExist a
    // candidate that does not exist is passed over.
    std::string defaultLayoutPath(bool mustExist) const;

    // Destroys the patch, empties the reopen list and the name, clears the
    // undo history.
    void clear();
    // Opens the editors of the modules saved with their editor open.
    void openSavedTrunelUIs();
    // Lists the modules whose editor is open (their rectangles stored), for
    // the next save.
    void recordOpenEditors();
    const std::vector<Trunel*>& getReopenList() const { return reopenList; }

    // Not owned; null when the main window is gone.
    void setWindow(DocumentWindow* shown) { window = shown; }
    // For tests: asked between the steps of every save; false stops it.
    void setSaveStepCheck(std::function<bool(SaveStep)> check) { saveStepCheck = std::move(check); }

private:
    // The program's error box (also logged).
    void showErrorBox(const std::string& text);
    // An empty root group, initialised for the instance.
    void makeEmptyRoot();

    TrunelInstance& instance;
    const ApplicationState& application;
    GroupHandle handle;
    TrunelGroup* root = nullptr;
    std::string name;
    std::vector<Trunel*> reopenList;
    DocumentWindow* window = nullptr;
    std::function<bool(SaveStep)> saveStepCheck;
};

} // namespace zentor
