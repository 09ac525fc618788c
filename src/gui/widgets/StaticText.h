#pragma once
// The labels of the editors. StaticText is a label with a window of its
// own (GTK's native label has none, so it would never see a click).
// ChangeableStaticText is renamed by a double-click: the rename dialog with
// its text preselected; OK sets the entered text, empty or unchanged too,
// and tells the listener (window id, new text). GUI thread only.

// The native label first: the generic one's header keeps it out when it
// comes first, for every later file of the same compile.
#include <wx/stattext.h>

#include <wx/generic/stattextg.h>

#include <string>

class StaticText : public wxGenericStaticText
{
public:
    StaticText();
    StaticText(wxWindow* parent, wxWindowID id, const wxString& text,
               const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

private:
    wxDECLARE_DYNAMIC_CLASS(StaticText);
};

class ChangeableStaticTextListener
{
public:
    virtual ~ChangeableStaticTextListener() = default;
    virtual void textChanged(int windowId, const std::string& text) = 0;
};

class ChangeableStaticText : public StaticText
{
public:
    ChangeableStaticText();
    // The listener is not owned and may be null.
    ChangeableStaticText(wxWindow* parent, wxWindowID id, const wxString& text,
                         ChangeableStaticTextListener* listener, const wxPoint& position = wxDefaultPosition,
                         const wxSize& size = wxDefaultSize);

private:
    void onDoubleClick(wxMouseEvent& event);

    ChangeableStaticTextListener* listener = nullptr;

    wxDECLARE_DYNAMIC_CLASS(ChangeableStaticText);
};
