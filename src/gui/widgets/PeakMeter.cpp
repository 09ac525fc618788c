/*
 * Loads a lit and a dark picture once, then builds the visible bar from them at paint time.
 * setLevels only stores the two numbers and requests a repaint; onPaint calls compose, which turns
 * them into row or column counts through darkCount and overwrites the working image. The ok flag,
 * settled in the constructor, guards all of this: compose relies on three buffers of equal size.
 */
#include "gui/widgets/PeakMeter.h"

#include <wx/dcclient.h>
#include <wx/imaggif.h>
#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

void registerGifHandler()
{
    // Adding the handler only when none is found keeps a second meter from registering it again.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler());
}

// (1 - min(value, 1)^0.333333333333) x extent, cut to an integer, in single
// precision: the exponent as a float lies just above 1/3, so 0.125 gives
// exactly half the extent and 0.001 a tenth.
int darkCount(float value, int extent)
{
    const float clamped = std::min(value, 1.0f);
    // Zero and negative values skip the power and give scale 0, so the whole extent is dark; a
    // negative base with a fractional exponent would give NaN, which has no valid integer
    // conversion.
    const float scale = clamped > 0.0f ? std::pow(clamped, 0.333333333333f) : 0.0f;
    return static_cast<int>((1.0f - scale) * static_cast<float>(extent));
}

} // namespace

PeakMeter::PeakMeter(wxWindow* parent, wxWindowID id, const std::string& litPath, const std::string& darkPath,
                     wxBitmapType type, bool horizontal)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      horizontal(horizontal)
{
    registerGifHandler();
    ok = true;
    {
        // Silences the toolkit's log messages for a failed load while this scope lasts; the
        // failure is kept in ok instead.
        wxLogNull quiet;
        if (!lit.LoadFile(wxString::FromUTF8(litPath), type) || !lit.IsOk())
            ok = false;
        if (ok && (!dark.LoadFile(wxString::FromUTF8(darkPath), type) || !dark.IsOk()))
            ok = false;
    }
    if (ok && lit.GetSize() != dark.GetSize())
        ok = false;
    if (ok)
    {
        SetInitialSize(dark.GetSize());
        working = wxImage(dark.GetWidth(), dark.GetHeight());
    }
    else
    {
        lit = wxImage();
        dark = wxImage();
    }
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_PAINT, &PeakMeter::onPaint, this);
}

void PeakMeter::setLevels(float newLevel, float newPeak)
{
    if (newLevel == level)
        return;
    level = newLevel;
    peak = newPeak;
    Refresh(false);
}

void PeakMeter::compose()
{
    const int width = dark.GetWidth();
    const int height = dark.GetHeight();
    const size_t stride = static_cast<size_t>(width) * 3;
    unsigned char* target = working.GetData();
    const unsigned char* litRows = lit.GetData();
    const unsigned char* darkRows = dark.GetData();
    auto copyRow = [&](int row, const unsigned char* from)
    { std::memcpy(target + row * stride, from + row * stride, stride); };
    // Vertical bars fill from the bottom. With height 64 and level 0.125, rows 0 to 31 come from
    // the dark picture and rows 32 to 63 from the lit one.
    if (!horizontal)
    {
        const int darkRowCount = std::clamp(darkCount(level, height), 0, height);
        for (int row = 0; row < height; ++row)
            copyRow(row, row < darkRowCount ? darkRows : litRows);
        const int peakRow = darkCount(peak, height);
        // A peak of 0 gives a row equal to the height, which this test drops, so silence shows no
        // line and nothing is copied past the buffer.
        if (peakRow >= 0 && peakRow < height - 1)
            copyRow(peakRow, litRows);
        return;
    }
    for (int row = 0; row < height; ++row)
        copyRow(row, darkRows);
    const int darkColumns = darkCount(level, width);
    if (darkColumns < width - 1)
    {
        // Horizontal bars fill from the left, three bytes per pixel, over rows already copied
        // dark.
        const size_t litBytes = static_cast<size_t>(width - std::max(darkColumns, 0)) * 3;
        for (int row = 0; row < height; ++row)
            std::memcpy(target + row * stride, litRows + row * stride, litBytes);
    }
}

void PeakMeter::onPaint(wxPaintEvent&)
{
    // The paint context is created even when there is nothing to draw, because a paint handler has
    // to make one for the region to count as repainted.
    wxPaintDC dc(this);
    if (!ok)
        return;
    compose();
    dc.DrawBitmap(wxBitmap(working), 0, 0, false);
}
