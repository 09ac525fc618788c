#pragma once
// The comment module's panel: one multi-line field bound to its text
// parameter 0. What the user types is stored in the parameter at once (and
// its update fired); web addresses show as links, and a left press on one
// opens it with the desktop's opener (http, https and mailto only, the
// address its one argument). A refresh replaces the text and keeps the
// caret where it was. The field is filled without a text event, so building
// the panel never rewrites the note. GUI thread only.

#include "gui/framework/ContainedGUI.h"

#include <wx/panel.h>
#include <wx/textctrl.h>

class TextBox;

namespace zentor
{

class Trunel;

class CommentGUI : public wxPanel, public ContainedGUI
{
public:
    CommentGUI(Trunel& module, wxWindow* window);
    ~CommentGUI() override;

    void refreshParameters(const std::set<int32_t>& parameterIds) override;

    TextBox* field() const { return text; }

private:
    void onText(wxCommandEvent& event);
    void onLink(wxTextUrlEvent& event);
    // The field holds the note with the default style over all of it.
    void showNote();

    Trunel& module;
    TextBox* text = nullptr;
    wxTextAttr noteStyle;
};

} // namespace zentor
