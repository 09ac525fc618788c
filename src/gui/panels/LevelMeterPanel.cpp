/*
 * Builds a row of equally wide meter columns and updates them from the source on each idle call.
 * The position in rows is also the channel number passed to the source.
 */
#include "gui/panels/LevelMeterPanel.h"

#include "foundation/PeakMeterState.h"
#include "gui/framework/TrunelGUI.h"
#include "model/editors/LevelMeterSource.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace zentor
{

AudioLevelMeterGUI::AudioLevelMeterGUI(LevelMeterSource& source, wxWindow* parent)
    : wxPanel(parent, wxID_ANY), source(source)
{
    applySkinBackground(this);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The count is read only here, so the number of columns stays fixed for the panel's life.
    const int32_t count = source.getMeterCount();
    for (int32_t i = 0; i < count; ++i)
    {
        rows.push_back(makeMeterRow(this, numberedLabel("Channel", unsigned(i + 1)), ""));
        row->Add(meterColumn(rows.back()), 1, wxEXPAND | wxLEFT, 20);
    }
    auto* whole = new wxBoxSizer(wxVERTICAL);
    whole->Add(row, 1, wxEXPAND | wxALL, 5);
    SetSizerAndFit(whole);
}

// A channel beyond the last column gives an empty string.
std::string AudioLevelMeterGUI::nameText(size_t channel) const
{
    return channel < rows.size() ? rows[channel].name->GetLabel().utf8_string() : std::string();
}

std::string AudioLevelMeterGUI::levelText(size_t channel) const
{
    return channel < rows.size() ? rows[channel].level->GetLabel().utf8_string() : std::string();
}

void AudioLevelMeterGUI::idle(double elapsedMs)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (PeakMeterState* state = source.getMeterState(int32_t(i)))
            showMeterReading(rows[i], *state, elapsedMs, 4);
}

} // namespace zentor
