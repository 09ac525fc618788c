#pragma once
// Changing the voice settings of a polyphonic module as an undoable step:
// the voice count (voices are rebuilt only when it changes), the voice
// allocation and stealing modes and the retrigger flag. GUI thread.

#include "canvas/commands/CommandBase.h"

#include <cstdint>

namespace zentor
{
class PolyphonicTrunel;
}

namespace zentor::canvas
{

class EditPolyphonyCommand : public CommandBase
{
public:
    // Reads the module's current settings as the ones to go back to.
    EditPolyphonyCommand(PolyphonicTrunel& module, TrunelInstance& instance, uint64_t voiceCount,
                         int32_t allocationMode, int32_t stealingMode, bool retrigger);

protected:
    bool doStep() override;
    bool undoStep() override;

private:
    struct Settings
    {
        uint64_t voiceCount;
        int32_t allocationMode;
        int32_t stealingMode;
        bool retrigger;
    };
    bool apply(const Settings& settings);

    std::string trunelId;
    Settings newSettings;
    Settings oldSettings;
};

} // namespace zentor::canvas
