#pragma once
// "AudioLevelMeterGUI", the level meter module's panel: one meter column
// per input channel ("Channel 1", ...), each showing a reading of its
// channel on the editor window's idle call, the value with four decimals.
// GUI thread only.

#include "gui/framework/ContainedGUI.h"
#include "gui/widgets/MeterRow.h"

#include <wx/panel.h>

#include <string>
#include <vector>

namespace zentor
{

class LevelMeterSource;

class AudioLevelMeterGUI : public wxPanel, public ContainedGUI
{
public:
    // source must outlive the panel.
    AudioLevelMeterGUI(LevelMeterSource& source, wxWindow* parent);

    void idle(double elapsedMs) override;
    std::vector<MeterRow>& getRows() { return rows; }
    // The name and level texts of a channel's column.
    std::string nameText(size_t channel) const;
    std::string levelText(size_t channel) const;

private:
    LevelMeterSource& source;
    std::vector<MeterRow> rows;
};

} // namespace zentor
