/*
 * Builds one channel's controls and refreshes them from a PeakMeterState. makeMeterRow creates the
 * windows as children of parent, which deletes them, and meterColumn only arranges them. The row
 * holds plain pointers and the last numbers shown, with which showMeterReading compares each new
 * reading before it rewrites a label.
 */
#include "gui/widgets/MeterRow.h"

#include "foundation/PeakMeterState.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/LED2.h"
#include "gui/widgets/PeakMeter.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstdio>

namespace zentor
{
namespace
{

constexpr float kSilentPeak = 0.000001f;
constexpr float kSmallestNormal = 1.1754944e-38f;
constexpr float kLargestFloat = 3.4028235e38f;
constexpr int kLedSize = 12;

} // namespace

std::string numberedLabel(const std::string& word, unsigned number)
{
    char text[128];
    // A very long translated word is cut to fit, at 127 bytes in all.
    std::snprintf(text, sizeof(text), "%s %u", translate(word).c_str(), number);
    return text;
}

LED2* makeMeterLamp(wxWindow* parent)
{
    return new LED2(parent, wxID_ANY, *wxRED, wxSize(kLedSize, kLedSize));
}

wxBoxSizer* meterColumn(const MeterRow& row)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row.name, 0, wxALIGN_CENTER_HORIZONTAL);
    column->Add(row.value, 0, wxALIGN_CENTER_HORIZONTAL);
    column->Add(row.level, 0, wxALIGN_CENTER_HORIZONTAL);
    column->Add(row.clip, 0, wxALIGN_CENTER_HORIZONTAL);
    column->Add(row.meter, 1, wxALIGN_CENTER_HORIZONTAL);
    return column;
}

std::string meterLevelText(float heldPeak)
{
    // Negated so that a NaN also shows as "-oo" and the logarithm gets only positive numbers.
    if (!(heldPeak > kSilentPeak))
        return "-oo";
    char text[128];
    // 1.0 gives "+0.0" and 0.5 gives "-6.0".
    std::snprintf(text, sizeof(text), "%+3.1f", 20.0 * std::log10(double(heldPeak)));
    return text;
}

std::string meterValueText(float value, int decimals)
{
    // Compared exactly: only these two floats are replaced by words, so 0.0 still prints as a
    // number.
    if (value == kSmallestNormal)
        return "-oo  ";
    if (value == kLargestFloat)
        return "+oo  ";
    char text[128];
    std::snprintf(text, sizeof(text), "%.*f", decimals, double(value));
    return text;
}

MeterRow makeMeterRow(wxWindow* parent, const std::string& name, const std::string& toolTip)
{
    MeterRow row;
    row.clip = makeMeterLamp(parent);
    std::string lit, dark;
    imagePath("peakOn.gif", lit);
    imagePath("peakOff.gif", dark);
    row.meter = new PeakMeter(parent, wxID_ANY, lit, dark, wxBITMAP_TYPE_GIF, false);
    row.level = new wxStaticText(parent, wxID_ANY, "-oo");
    row.name = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(name));
    // Matches the row's initial lastValue of 0: the "-" stays until a sample other than 0 arrives.
    row.value = new wxStaticText(parent, wxID_ANY, "-");
    // The value text is the one control that gets no tool tip.
    if (!toolTip.empty())
        for (wxWindow* control : {static_cast<wxWindow*>(row.clip), static_cast<wxWindow*>(row.meter),
                                  static_cast<wxWindow*>(row.level), static_cast<wxWindow*>(row.name)})
            control->SetToolTip(wxString::FromUTF8(toolTip));
    return row;
}

void showMeterReading(MeterRow& row, PeakMeterState& state, double elapsedMs, int decimals)
{
    bool clipped = false;
    float displayMaximum = 0.0f, heldPeak = 0.0f, sample = 0.0f;
    // Without a pending reading the row stays as it is, and the lamp's countdown does not run
    // either.
    if (!state.takeReading(&clipped, &displayMaximum, &heldPeak, &sample))
        return;
    // Set before advance, so that this same call repaints the lamp; with 20 ms elapsed, 480
    // remain. Further clips restart the 500 ms and keep it lit.
    if (clipped)
        row.clip->setMode(LED2::Flash);
    row.clip->advance(elapsedMs);
    row.meter->setLevels(displayMaximum, heldPeak);
    if (heldPeak != row.lastLevel)
    {
        row.level->SetLabel(meterLevelText(heldPeak));
        row.lastLevel = heldPeak;
    }
    if (sample != row.lastValue)
    {
        row.value->SetLabel(meterValueText(sample, decimals));
        row.lastValue = sample;
    }
}

} // namespace zentor
