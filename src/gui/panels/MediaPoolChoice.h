#pragma once
// The drop-down of a parameter that names a file of the media pool: a choice
// parameter (control kind 3) with one or more of the attributes
// "isMediaPoolAudio", "isMediaPoolMIDI" and "isMediaPoolPVOC". It lists the
// parameter's choices, follows the pool while it is open (a file of its
// types loaded appends its pool name, one unloaded removes it; the selection
// and the parameter stay), sets the parameter when the user chooses an item
// and takes files dropped on the window that holds it (below).
//
// installMediaPoolDropTarget gives a window that holds such drop-downs (the
// generic panel's scrolled window) a file drop target that serves every
// media-pool drop-down inside it: the dropped files, sorted and each once,
// are loaded into the pool, and each drop-down takes the pool name of the
// first newly loaded file of its type. A window without such a drop-down
// gets no drop target.
//
// GUI thread only; the media pool tells its users on the GUI thread.

#include "gui/panels/DropDownSync.h"
#include "gui/widgets/Choice.h"
#include "media/MediaPool.h"

#include <wx/dnd.h>

#include <cstdint>
#include <string>
#include <vector>

class wxSizer;

namespace zentor
{

class ContainedGUI;
class ControlListener;
class MediaPoolChoice;
class Parameter;
class Trunel;
class ZButton;

// The media types a parameter's attributes name, in the order audio, MIDI,
// phase vocoder; empty for a parameter that names none. Read for control
// kind 3 only.
std::vector<int32_t> mediaPoolTypesOf(const Parameter& parameter);
// A kind-3 parameter with at least one media-pool attribute.
bool isMediaPoolParameter(const Parameter& parameter);

// The generic panel's maker for a media-pool parameter (isMediaPoolParameter):
// a drop-down child of parent with the control id, 150 pixels wide for a
// text parameter, holding the parameter's choices with its value selected.
// A user's choice sets the parameter (the text for a text parameter, else
// the index) and is reported through panel.reportParameterChange (the
// choice event goes no further than the control); the context menu asks
// listener. The toolkit's window tree owns the control; module, parameter
// and panel must outlive it. Null for a parameter that is no media-pool
// parameter.
wxWindow* createMediaPoolControl(wxWindow* parent, wxWindowID id, Trunel& module, Parameter& parameter,
                                 ContainedGUI& panel, ControlListener* listener);

// An editor's file controls, added to the sizer in a row: the parameter's
// name, its media-pool drop-down (createMediaPoolControl, a spacer when
// there is none) and the "Select file(s)" button of selectId, whose menu
// command the editor binds.
struct MediaFileRow
{
    MediaPoolChoice* file = nullptr;
    ZButton* select = nullptr;
};
MediaFileRow addMediaFileRow(wxWindow* parent, wxSizer* sizer, wxWindowID fileId, wxWindowID selectId,
                             Trunel& module, Parameter* parameter, ContainedGUI& panel,
                             ControlListener* listener);

// After the window's controls are made: when a media-pool drop-down lies
// anywhere inside the window and the window has no drop target yet, it
// gets a MediaPoolDropTarget. True when the window then takes drops.
bool installMediaPoolDropTarget(wxWindow* window);

// Brings any drop-down's items in line with its parameter's choices and
// selects the parameter's value (the refresh of a kind-3 control).
void refreshChoiceFromParameter(wxChoice& choice, const Parameter& parameter);

class MediaPoolChoice : public Choice, public MediaPoolUser
{
public:
    // Use createMediaPoolControl.
    MediaPoolChoice(wxWindow* parent, wxWindowID id, Trunel& module, Parameter& parameter,
                    ContainedGUI& panel);
    // Leaves the pool's users.
    ~MediaPoolChoice() override;

    Parameter& parameter() const { return bound; }
    Trunel& module() const { return owner; }
    const std::vector<int32_t>& mediaTypes() const { return types; }

    // The items follow the parameter's choices and the selection its value.
    void refreshFromParameter();

    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;

private:
    void onSelected(wxCommandEvent& event);

    Trunel& owner;
    Parameter& bound;
    ContainedGUI& panel;
    std::vector<int32_t> types;
};

// The drop target of a window that holds media-pool drop-downs (at any
// depth, taken in window-tree order). The window owns it.
class MediaPoolDropTarget : public wxFileDropTarget
{
public:
    // The files load in the order (the generic panel's: sorted).
    explicit MediaPoolDropTarget(wxWindow* served, DropOrder order = DropOrder::Sorted);
    // Accepts any drop: loads the files and sets the drop-downs.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;

private:
    wxWindow* served;
    DropOrder order;
};

} // namespace zentor
