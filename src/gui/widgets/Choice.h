#pragma once
// The drop-down lists of the editors. Choice steps its selection one item
// a wheel event (away from the user moves up the list; nothing selected
// selects the first; a list without items ignores the wheel), sending the
// toolkit's choice-selected event as a user selection does, and shows the
// parameter menu (list and check-box layout) on a right click.
// CachedChoice shares its measured best size, and the text length of its
// first items, among every control of one cache name for the whole run,
// for long lists built again and again. GUI thread only.

#include <wx/choice.h>

#include <string>

namespace zentor
{
class ControlListener;
}

class Choice : public wxChoice
{
public:
    Choice();
    Choice(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, int count,
           const wxString choices[]);
    Choice(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
           const wxArrayString& choices);

    // For a control made by the default constructor.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, int count,
                const wxString choices[]);

    void setControlListener(zentor::ControlListener* newListener) { listener = newListener; }

protected:
    void bindEvents();

private:
    void onMouseWheel(wxMouseEvent& event);

    zentor::ControlListener* listener = nullptr;

    wxDECLARE_DYNAMIC_CLASS(Choice);
};

class CachedChoice : public Choice
{
public:
    CachedChoice();
    CachedChoice(const std::string& cacheName, wxWindow* parent, wxWindowID id, const wxPoint& position,
                 const wxSize& size, int count, const wxString choices[]);
    CachedChoice(const std::string& cacheName, wxWindow* parent, wxWindowID id, const wxPoint& position,
                 const wxSize& size, const wxArrayString& choices);

    // False when the toolkit refuses the control.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, int count,
                const wxString choices[]);

    // The text length remembered for the name, -1 when none is.
    static int storageHint(const std::string& cacheName);

protected:
    wxSize DoGetBestSize() const override;

private:
    std::string cacheName;

    wxDECLARE_DYNAMIC_CLASS(CachedChoice);
};
