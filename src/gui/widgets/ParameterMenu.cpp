/*
 * Drives the context menu of parameter controls from one table. bindParameterMenu puts two
 * handlers on a control: one opens the menu through showParameterMenu, the other turns the chosen
 * id back into an action in runCommand. Both need the same layout, as an id alone is ambiguous:
 * 4003 removes the links to the parameter in the knob layout, but the links from it in the list
 * layout. The listener supplies the control's parameter.
 */
#include "gui/widgets/ParameterMenu.h"

#include "foundation/Translation.h"
#include "gui/framework/ControlListener.h"
#include "gui/framework/ModalLoops.h"
#include "model/parameters/ParameterPool.h"

#include <wx/menu.h>
#include <wx/window.h>

namespace zentor
{

namespace
{

enum class Action
{
    SetValue,
    Reset,
    RemoveTo,
    RemoveFrom,
    Manage,
};

struct LayoutRow
{
    Action action;
    const char* text;
    // Ids must differ within a layout and lie between parameterMenuFirstId and
    // parameterMenuLastId, or the bound menu handler does not get them.
    int knobId;
    int listId; // -1: not in the list layout
};

// In menu order.
constexpr LayoutRow rows[] = {
    {Action::SetValue, "Set value", 4001, -1},
    {Action::Reset, "Reset to default value", 4000, 4000},
    {Action::RemoveTo, "Remove all parameter links (to)", 4003, 4002},
    {Action::RemoveFrom, "Remove all parameter links (from)", 4004, 4003},
    {Action::Manage, "Manage parameter links", 4002, 4001},
};

int idIn(ParameterMenuLayout layout, const LayoutRow& row)
{
    return layout == ParameterMenuLayout::KnobAndSlider ? row.knobId : row.listId;
}

bool isLinkAction(Action action)
{
    return action == Action::RemoveTo || action == Action::RemoveFrom || action == Action::Manage;
}

ParameterMenuPopup& installedPopup()
{
    // Made at first use and shared by all controls; empty until setParameterMenuPopup fills it.
    static ParameterMenuPopup popup;
    return popup;
}

} // namespace

int parameterMenuLastId(ParameterMenuLayout layout)
{
    // The highest id of each layout in rows; it has to follow changes to that table.
    return layout == ParameterMenuLayout::KnobAndSlider ? 4004 : 4003;
}

std::vector<ParameterMenuEntry> parameterMenuEntries(ParameterMenuLayout layout, bool hasLinks)
{
    std::vector<ParameterMenuEntry> entries;
    for (const LayoutRow& row : rows)
    {
        const int id = idIn(layout, row);
        // Drops "Set value" from the list layout, which has four entries against the knob's five.
        if (id < 0)
            continue;
        // Without links the link entries stay in the menu but are disabled, the manage entry
        // included.
        entries.push_back({id, translate(row.text), hasLinks || !isLinkAction(row.action)});
    }
    return entries;
}

namespace
{

bool hasLinks(Parameter* parameter)
{
    // No parameter counts as no links, so the menu still opens with its link entries disabled.
    if (!parameter)
        return false;
    ParameterLinkList links;
    ParameterPool::instance().getLinksOfParameter(parameter, links);
    return !links.empty();
}

bool runCommand(ParameterMenuLayout layout, int commandId, Parameter* parameter)
{
    for (const LayoutRow& row : rows)
    {
        // For 4002 the knob layout stops at Manage, the list layout at RemoveTo.
        if (idIn(layout, row) != commandId)
            continue;
        switch (row.action)
        {
        case Action::SetValue:
            ControlListener::editParameterValue(parameter);
            break;
        case Action::Reset:
            ControlListener::resetParameterToDefault(parameter);
            break;
        case Action::RemoveTo:
            ControlListener::removeLinksToParameter(parameter);
            break;
        case Action::RemoveFrom:
            ControlListener::removeLinksFromParameter(parameter);
            break;
        case Action::Manage:
            ControlListener::manageParameterLinks(parameter);
            break;
        }
        return true;
    }
    // The id is none of this layout's, such as 4004 with the list.
    return false;
}

} // namespace

bool parameterHasLinks(ControlListener& listener, int controlId)
{
    return hasLinks(listener.getControlParameter(controlId));
}

bool runParameterMenuCommand(ParameterMenuLayout layout, int commandId, ControlListener& listener,
                             int controlId)
{
    return runCommand(layout, commandId, listener.getControlParameter(controlId));
}

void bindParameterMenu(wxWindow& control, ControlListener* const& listener, ParameterMenuLayout layout)
{
    // Keeps the address of the caller's pointer, not its present value, so a listener set or
    // changed later is the one used. That pointer must outlive the control's handlers, so a
    // temporary will not do.
    ControlListener* const* bound = &listener;
    control.Bind(wxEVT_CONTEXT_MENU, [&control, bound, layout](wxContextMenuEvent& event)
                 { showParameterMenu(control, *bound, layout, event.GetPosition()); });
    control.Bind(
        wxEVT_MENU,
        [&control, bound, layout](wxCommandEvent& event)
        {
            // The parameter is looked up when the command arrives, not when the handler is bound.
            if (*bound)
                runCommand(layout, event.GetId(), (*bound)->getParameterOfControl(control));
        },
        parameterMenuFirstId, parameterMenuLastId(layout));
}

void showParameterMenu(wxWindow& control, ControlListener* listener, ParameterMenuLayout layout,
                       const wxPoint& screenPosition)
{
    if (!listener || !control.IsEnabled())
        return;
    wxMenu menu;
    for (const ParameterMenuEntry& entry :
         parameterMenuEntries(layout, hasLinks(listener->getParameterOfControl(control))))
    {
        menu.Append(entry.id, wxString::FromUTF8(entry.text));
        menu.Enable(entry.id, entry.enabled);
    }
    // The default position must not be converted: PopupMenu takes it to mean the mouse pointer,
    // while a converted one would be an arbitrary point.
    const wxPoint at =
        screenPosition == wxDefaultPosition ? wxDefaultPosition : control.ScreenToClient(screenPosition);
    // An installed popup takes the place of the toolkit's and gets the point in the control's
    // coordinates.
    if (installedPopup())
        installedPopup()(control, menu, at);
    else
    {
        // A named object, so that it lasts until PopupMenu returns, once the menu has closed.
        const ModalLoops::Scope seen(ModalLoops::popDown(menu));
        control.PopupMenu(&menu, at);
    }
}

void setParameterMenuPopup(ParameterMenuPopup popup)
{
    // An empty popup brings the toolkit's own menu back.
    installedPopup() = std::move(popup);
}

} // namespace zentor
