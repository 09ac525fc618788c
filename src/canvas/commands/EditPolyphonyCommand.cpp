/*
 * Sets a polyphonic module's voice settings from one of two saved sets, the new one for doStep and
 * the old one for undoStep. Both go through apply, which finds the module by id each time.
 */
#include "canvas/commands/EditPolyphonyCommand.h"

#include "model/polyphony/PolyphonicTrunel.h"

namespace zentor::canvas
{

EditPolyphonyCommand::EditPolyphonyCommand(PolyphonicTrunel& module, TrunelInstance& instance,
                                           uint64_t voiceCount, int32_t allocationMode, int32_t stealingMode,
                                           bool retrigger)
    : CommandBase("Polyphonic Adapter", instance),
      trunelId(module.getUID()), newSettings{voiceCount, allocationMode, stealingMode, retrigger},
      oldSettings{module.getVoiceCount(), module.getVoiceAllocationMode(), module.getVoiceStealingMode(),
                  module.getRetrigger()}
{
}

bool EditPolyphonyCommand::doStep()
{
    CommandBase::doStep();
    return apply(newSettings);
}

bool EditPolyphonyCommand::undoStep()
{
    CommandBase::undoStep();
    return apply(oldSettings);
}

bool EditPolyphonyCommand::apply(const Settings& settings)
{
    // Gives null when the module is gone or is not polyphonic, and the step then fails without
    // changing it.
    auto* module = dynamic_cast<PolyphonicTrunel*>(Trunel::findTrunelById(trunelId));
    if (!module)
        return false;
    // Compares the two saved sets and not the module, so do and undo decide alike: 8 to 8 voices
    // skips the rebuild both ways, 8 to 4 rebuilds both ways.
    const bool countChanges = newSettings.voiceCount != oldSettings.voiceCount;
    if (countChanges)
        module->setVoiceCount(static_cast<unsigned>(settings.voiceCount));
    module->setVoiceAllocationMode(settings.allocationMode);
    module->setVoiceStealingMode(settings.stealingMode);
    module->setRetrigger(settings.retrigger);
    if (countChanges)
        requestRefresh();
    return true;
}

} // namespace zentor::canvas
