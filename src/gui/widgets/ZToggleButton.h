#pragma once
// A two-state ZButton with one label for the up state and one for the down
// state, sized for the wider of the two. Disabled, it keeps the label of its
// state on the disabled (down) look.

#include "gui/widgets/ZButton.h"

namespace zentor
{

class ZToggleButton : public ZButton
{
public:
    ZToggleButton(wxWindow* parent, wxWindowID id, const wxString& upLabel, const wxString& downLabel);

    // The look the button paints now.
    const wxBitmap& shownImage() const;

protected:
    void onPaint(wxPaintEvent& event) override;

private:
    wxString upLabel;
    wxString downLabel;
    // The down look bearing the up label.
    wxBitmap disabledUpLook;
};

} // namespace zentor
