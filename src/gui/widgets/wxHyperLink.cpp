/*
 * Turns a static text into a link through four mouse handlers bound in the constructor. With an
 * empty address each handler skips its event and leaves the look alone. Otherwise entering and
 * leaving switch the cursor, and a click marks the link visited before the scheme check decides
 * whether the address goes to the desktop's opener.
 */
#include "gui/widgets/wxHyperLink.h"

#include "platform/shell/ShellOpen.h"

#include <algorithm>
#include <cctype>

wxIMPLEMENT_DYNAMIC_CLASS(wxHyperLink, wxGenericStaticText);

namespace zentor
{

bool isOpenableLinkAddress(const std::string& address)
{
    std::string lower(address.substr(0, 8));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* scheme : {"http://", "https://", "mailto:"})
    {
        const std::string prefix(scheme);
        if (lower.compare(0, prefix.size(), prefix) == 0 && address.size() > prefix.size())
            return true;
    }
    return false;
}

} // namespace zentor

wxHyperLink::wxHyperLink() = default;

wxHyperLink::wxHyperLink(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& address,
                         const wxPoint& position, const wxSize& size)
    : wxGenericStaticText(parent, id, label, position, size, 0, "HyperLink"), address(address)
{
    linkCursor = wxCursor(wxCURSOR_HAND);
    linkColour = wxColour("BLUE");
    visitedColour = wxColour("PURPLE");
    SetForegroundColour(linkColour);
    if (!address.empty())
    {
        wxFont font = GetFont();
        font.SetUnderlined(true);
        SetFont(font);
    }
    // Kept so that a click can set the same background again along with the visited colour.
    backgroundColour = GetBackgroundColour();
    bindEvents();
}

void wxHyperLink::bindEvents()
{
    Bind(wxEVT_ENTER_WINDOW, &wxHyperLink::onEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &wxHyperLink::onLeave, this);
    Bind(wxEVT_LEFT_DOWN, &wxHyperLink::onClick, this);
    Bind(wxEVT_LEFT_DCLICK, &wxHyperLink::onClick, this);
}

void wxHyperLink::onEnter(wxMouseEvent& event)
{
    if (address.empty())
    {
        event.Skip();
        return;
    }
    SetCursor(linkCursor);
    Refresh(true);
}

void wxHyperLink::onLeave(wxMouseEvent& event)
{
    if (address.empty())
    {
        event.Skip();
        return;
    }
    // The null cursor gives the window its default cursor back.
    SetCursor(wxNullCursor);
    Refresh(true);
}

void wxHyperLink::onClick(wxMouseEvent& event)
{
    if (address.empty())
    {
        event.Skip();
        return;
    }
    const long time = event.GetTimestamp();
    // Drops the repeat of a press already handled, which would open the address twice. A
    // double-click with another time counts as a press of its own.
    if (event.GetEventType() == wxEVT_LEFT_DCLICK && time == lastPressTime)
        return;
    lastPressTime = time;
    visited = true;
    SetForegroundColour(visitedColour);
    SetBackgroundColour(backgroundColour);
    Refresh(true);
    const std::string target(address.utf8_str());
    if (zentor::isOpenableLinkAddress(target))
        zentor::platform::xdgOpen(target);
}
