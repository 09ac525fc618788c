#pragma once
// One audio channel's meter column, as the monitor window and the level
// meter panel show it: name, value and level texts, the clip lamp and the
// bar, and one reading of the channel's PeakMeterState shown on it. Texts
// change only when what they show changed. GUI thread only.

#include <string>

class LED2;
class PeakMeter;
class wxBoxSizer;
class wxStaticText;
class wxWindow;

namespace zentor
{

class PeakMeterState;

// "%+3.1f" of the held peak in decibels, "-oo" at 0.000001 and below.
std::string meterLevelText(float heldPeak);
// The signed sample with the given decimals; the two float limits show as
// "-oo  " and "+oo  ".
std::string meterValueText(float value, int decimals);
// The translated word, a space and the number ("%s %u").
std::string numberedLabel(const std::string& word, unsigned number);

struct MeterRow
{
    LED2* clip = nullptr;
    PeakMeter* meter = nullptr;
    wxStaticText* level = nullptr;
    wxStaticText* name = nullptr;
    wxStaticText* value = nullptr;
    float lastValue = 0.0f;
    float lastLevel = 0.0f;
};

// Builds a column's controls under parent: name, value, level, clip lamp, meter.
MeterRow makeMeterRow(wxWindow* parent, const std::string& name, const std::string& toolTip);
// The row's controls from top to bottom, the meter stretching.
wxBoxSizer* meterColumn(const MeterRow& row);
// A red lamp of 12 by 12 pixels.
LED2* makeMeterLamp(wxWindow* parent);
// Shows one reading of state, when one is pending; decimals of the value text.
void showMeterReading(MeterRow& row, PeakMeterState& state, double elapsedMs, int decimals);

} // namespace zentor
