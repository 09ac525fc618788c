#pragma once
// What the catalog and media pool windows share of their layout: their texts,
// the frame sized to its layout and the lookup of a button by id. GUI thread only.

#include "foundation/Translation.h"
#include <wx/sizer.h>
#include <wx/string.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

namespace zentor
{

inline wxString toolText(const std::string& utf8)
{
    return wxString::FromUTF8(utf8);
}

// The translated text of an English original.
inline wxString toolLabel(const char* original)
{
    return toolText(translate(original));
}

// Gives the frame its sizer: the frame keeps the size asked for, never
// smaller than the layout needs.
inline void fitFrameToLayout(wxTopLevelWindow* frame, wxSizer* frameSizer)
{
    wxSize wanted = frame->GetSize();
    frame->SetSizer(frameSizer);
    frameSizer->SetSizeHints(frame);
    wanted.IncTo(frame->GetMinSize());
    frame->SetSize(wanted);
}

// The button of the id, or null.
template <class Button> Button* buttonWithId(const std::vector<Button*>& buttons, int id)
{
    for (Button* button : buttons)
        if (button->GetId() == id)
            return button;
    return nullptr;
}

} // namespace zentor
