#pragma once
// A round indicator lamp, steady or timed, advanced by its panel's GUI idle
// tick. Modes: 0 lit, 1 dark, 2 shows the flip flag for 1000 ms and then
// inverts it, 3 lit for 500 ms, 4 lit for 50 ms. GUI thread only.

#include <wx/panel.h>

class LED2 : public wxPanel
{
public:
    enum Mode
    {
        Lit = 0,
        Dark = 1,
        ShowFlag = 2,
        Flash = 3,
        Blip = 4,
    };

    // Callers make 12 x 12 lamps with the stock red; the lamp draws in fixed
    // red and black.
    LED2(wxWindow* parent, wxWindowID id, const wxColour& colour, const wxSize& size);

    void setMode(int mode);
    // The panel's GUI idle tick with the milliseconds since the previous one.
    void advance(double elapsedMs);

    int getMode() const { return mode; }
    bool getFlag() const { return flag; }
    bool isLit() const;

private:
    void onPaint(wxPaintEvent& event);
    void repaint();

    int mode = Dark;
    bool flag = false;
    double remaining = 0.0;
    bool dirty = true;
    wxColour colour;
};
