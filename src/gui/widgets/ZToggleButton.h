#pragma once
// A two-state ZButton with one label for the up state and one for the down
// state, sized for the wider of the two.

#include "gui/widgets/ZButton.h"

namespace zentor
{

class ZToggleButton : public ZButton
{
public:
    ZToggleButton(wxWindow* parent, wxWindowID id, const wxString& upLabel, const wxString& downLabel);

protected:
    void onPaint(wxPaintEvent& event) override;

private:
    wxString upLabel;
    wxString downLabel;
};

} // namespace zentor
