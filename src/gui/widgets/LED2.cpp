/*
 * Keeps a mode and a countdown that setMode starts and advance runs down. A new mode shows only
 * once advance calls repaint, which queues a paint event for onPaint. A timed mode falls back to
 * Dark by itself, and setting it again restarts its time.
 */
#include "gui/widgets/LED2.h"

#include <wx/dcclient.h>

LED2::LED2(wxWindow* parent, wxWindowID id, const wxColour& colour, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxNO_BORDER), colour(colour)
{
    // Gives the corners round the circle, which onPaint clears, the parent's colour.
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_PAINT, &LED2::onPaint, this);
}

void LED2::setMode(int newMode)
{
    mode = newMode;
    dirty = true;
    if (mode == ShowFlag)
        remaining = 1000.0;
    else if (mode == Flash)
        remaining = 500.0;
    else if (mode == Blip)
        remaining = 50.0;
}

void LED2::advance(double elapsedMs)
{
    if (mode == ShowFlag)
    {
        remaining -= elapsedMs;
        if (remaining <= 0.0)
        {
            mode = Dark;
            // Flipped as the display ends, so the next ShowFlag shows the opposite: dark the first
            // time, then lit.
            flag = !flag;
            remaining = 1000.0;
            repaint();
            return;
        }
    }
    else if (mode == Flash || mode == Blip)
    {
        remaining -= elapsedMs;
        if (remaining <= 0.0)
        {
            mode = Dark;
            repaint();
            return;
        }
    }
    if (dirty)
        repaint();
}

bool LED2::isLit() const
{
    return mode == Lit || mode == Flash || mode == Blip || (mode == ShowFlag && flag);
}

void LED2::repaint()
{
    dirty = false;
    Refresh(true);
}

void LED2::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.Clear();
    if (isLit())
    {
        dc.SetPen(*wxRED_PEN);
        dc.SetBrush(*wxRED_BRUSH);
    }
    else
    {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
    }
    const wxSize size = GetClientSize();
    const int a = size.x / 2;
    const int b = size.y / 2;
    // Centred vertically, with the width setting the diameter: 12 x 12 gives a circle of 10 at (1,
    // 1).
    dc.DrawEllipse(1, b - a + 1, 2 * a - 2, 2 * a - 2);
}
