#pragma once
// The patch window's drop target: files dragged from a file browser and
// module types dragged from the palette. A patch file (".trunel") is merged
// into the shown group, a group file (".tgrp") is added to it as one group
// module, any other file goes to the media pool, and a dropped text names a
// module type made at the drop point. The data arrives in a composite of a
// file list and a text (XDND on GTK); handleData reads whatever the
// composite holds, so tests fill it and call it directly. The canvas and
// its shown group are the instance's. GUI thread, inside the toolkit's drop
// handling.

#include <wx/dataobj.h>
#include <wx/dnd.h>

#include <functional>
#include <string>

namespace zentor
{
class TrunelInstance;
} // namespace zentor

namespace zentor::canvas
{

class PatchbayDropTarget : public wxDropTarget
{
public:
    using ErrorBox = std::function<void(const std::string&)>;
    // makeCurrent makes the window's GL context current (may be empty);
    // errorBox shows the application's error box (empty: the instance
    // services' box, else the log).
    PatchbayDropTarget(TrunelInstance* instance, std::function<void()> makeCurrent, ErrorBox errorBox);

    // The toolkit's data step: fetches the dropped data, then handleData.
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;
    // Handles what the composite holds and empties it; x, y in window pixels.
    wxDragResult handleData(int x, int y, wxDragResult suggested);
    // Loads a patch or group file and merges it (asModule false) or adds it
    // as one group module; a missing or unreadable file does nothing.
    void insertGroupFile(const std::string& path, bool asModule);
    // Makes a module of the type at the drop point; false when none was made.
    bool OnDropText(int x, int y, const std::string& text);

    wxFileDataObject& getFiles() { return *files; }
    wxTextDataObject& getText() { return *text; }

private:
    void resetData();

    TrunelInstance* instance;
    std::function<void()> makeCurrent;
    ErrorBox errorBox;
    // Owned by the composite the target owns.
    wxFileDataObject* files = nullptr;
    wxTextDataObject* text = nullptr;
};

} // namespace zentor::canvas
