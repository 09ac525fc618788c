#pragma once
// The right-click menu of the controls bound to a parameter (knob, slider,
// drop-down lists, check box): its two layouts, which entries are greyed,
// and which ControlListener action each command id runs. The layouts give
// one action different ids, so each control routes by its own layout. The
// menu is built afresh on every click, so its greying follows the links of
// that moment. GUI thread only.

#include <functional>
#include <string>
#include <vector>

class wxMenu;
class wxWindow;
class wxPoint;

namespace zentor
{

class ControlListener;

enum class ParameterMenuLayout
{
    // Knob and slider: five entries, "Set value" first (ids 4000 to 4004).
    KnobAndSlider,
    // Drop-down lists and check box: four entries (ids 4000 to 4003).
    ListAndCheckBox,
};

struct ParameterMenuEntry
{
    int id;
    std::string text; // through the message catalog
    bool enabled;

    bool operator==(const ParameterMenuEntry& other) const
    {
        return id == other.id && text == other.text && enabled == other.enabled;
    }
};

// The first and last command id of the layout.
constexpr int parameterMenuFirstId = 4000;
int parameterMenuLastId(ParameterMenuLayout layout);

// The entries in menu order; without links the three link entries are greyed.
std::vector<ParameterMenuEntry> parameterMenuEntries(ParameterMenuLayout layout, bool hasLinks);

// Whether the control's parameter has a link at either end; false when the
// listener has no parameter for the id.
bool parameterHasLinks(ControlListener& listener, int controlId);

// Runs the action the layout gives the command id for the control; false
// for an id outside the layout.
bool runParameterMenuCommand(ParameterMenuLayout layout, int commandId, ControlListener& listener,
                             int controlId);

// Builds the menu and pops it up over the control at the screen position
// (wxDefaultPosition: at the pointer); returns when it closes. Nothing
// without a listener or on a disabled control.
void showParameterMenu(wxWindow& control, ControlListener* listener, ParameterMenuLayout layout,
                       const wxPoint& screenPosition);

// Binds the control's right click and the menu's commands to the menu of
// the layout, for whatever listener `listener` points to at that moment
// (a member of the control, which outlives the bindings).
void bindParameterMenu(wxWindow& control, ControlListener* const& listener, ParameterMenuLayout layout);

// How the menu pops up: the toolkit's PopupMenu at the client position
// unless a test installs its own. An empty function goes back to it.
using ParameterMenuPopup =
    std::function<void(wxWindow& control, wxMenu& menu, const wxPoint& clientPosition)>;
void setParameterMenuPopup(ParameterMenuPopup popup);

} // namespace zentor
