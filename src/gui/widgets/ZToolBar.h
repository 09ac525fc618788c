#pragma once
// A horizontal strip that lines up buttons, drop-downs, labels and spacers
// and fits itself to them.

#include <wx/panel.h>

class wxBoxSizer;
class wxControl;

namespace zentor
{

class ZButton;

class ZToolBar : public wxPanel
{
public:
    // With useSkinColour the background is the skin's "zbar.color".
    ZToolBar(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
             bool useSkinColour);

    // Each appends the window, 2 pixels of border all round, vertically
    // centred, and refits the bar.
    ZButton* addButton(ZButton* button);
    void addControl(wxControl* control);
    void addWindow(wxWindow* window);
    // An empty size x size square unless skip; the bar is not refitted.
    void addSpace(int size, bool skip);

    wxBoxSizer* getSizer() const { return sizer; }

private:
    wxBoxSizer* sizer;
};

} // namespace zentor
