#pragma once
// A label that acts as a web link: underlined in blue, a hand cursor over
// it, and a click that opens its address and turns it purple. A label with
// an empty address is plain text (still blue). Only http, https and mailto
// addresses are opened, with the desktop's opener and the address as its
// one argument. GUI thread only.

#include <wx/generic/stattextg.h>

#include <string>

class wxHyperLink : public wxGenericStaticText
{
public:
    wxHyperLink();
    wxHyperLink(wxWindow* parent, wxWindowID id, const wxString& label, const wxString& address,
                const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    const wxString& getAddress() const { return address; }
    bool isVisited() const { return visited; }

private:
    void onEnter(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onClick(wxMouseEvent& event);
    void bindEvents();

    wxString address;
    bool visited = false;
    wxCursor linkCursor;
    wxColour linkColour;
    wxColour visitedColour;
    wxColour backgroundColour;
    // The time of the last press handled: GTK reports the second press of a
    // double-click twice, as a press and as a double-click of the same time.
    long lastPressTime = -1;

    wxDECLARE_DYNAMIC_CLASS(wxHyperLink);
};

namespace zentor
{

// Whether a link address may be opened: http://, https:// or mailto:, in
// any case. Skin files are outside input.
bool isOpenableLinkAddress(const std::string& address);

} // namespace zentor
