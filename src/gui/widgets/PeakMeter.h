#pragma once
// An audio level bar composed from two pictures of the same size, a lit one
// and a dark one, by copying pixel rows: the lit part shows the level on a
// cube-root scale and a one-row line the held peak (vertical bars only).
// The rows live in image buffers; each paint composes the working picture
// and converts it for the screen. GUI thread only.

#include <wx/image.h>
#include <wx/panel.h>

#include <string>

class PeakMeter : public wxPanel
{
public:
    // Callers pass imagePath of "peakOn.gif" and "peakOff.gif", the GIF type,
    // id -1 and a vertical bar. Missing, unreadable or mismatched pictures
    // leave the meter blank at the toolkit's default size.
    PeakMeter(wxWindow* parent, wxWindowID id, const std::string& litPath, const std::string& darkPath,
              wxBitmapType type, bool horizontal);

    // Repaints when the level changed; an unchanged level ignores the call,
    // the new peak included.
    void setLevels(float level, float peak);

    bool isOk() const { return ok; }
    // The picture of the last paint.
    const wxImage& picture() const { return working; }

private:
    void onPaint(wxPaintEvent& event);
    void compose();

    wxImage working;
    wxImage lit;
    wxImage dark;
    float level = 0.0f;
    float peak = 0.0f;
    bool horizontal = false;
    bool ok = false;
};
