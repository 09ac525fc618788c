#include "modules/osc/OSCSlots.h"

#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"

#include <algorithm>

namespace zentor
{

std::string oscVariantTypeId(const char* base, unsigned int count)
{
    std::string identifier = base;
    if (count != 8)
        identifier += "_" + std::to_string(count);
    return identifier;
}

uint32_t clampValueCount(unsigned int count, uint32_t maximum)
{
    return std::max(1u, std::min<uint32_t>(count, maximum));
}

void setTextFromArguments(Trunel& module, int32_t id, const OSCArgumentList& arguments)
{
    if (arguments.empty() || arguments[0].kind != OSCArgument::String)
        return;
    Parameter* parameter = module.getParameter(id);
    if (!parameter)
        return;
    module.setParameterText(parameter, arguments[0].text);
    module.fireParameterUpdate(parameter, true);
}

bool assignOSCSlot(OSCSlot& slot, int32_t type, const std::string& text, const OSCSlotTypes& types)
{
    const bool changed = type != slot.type || text != slot.text;
    slot.type = type;
    slot.text = text;
    slot.list.clear();
    slot.formatTaken = false;
    if (type == types.list)
        buildStringList(text, slot.list);
    if (type != types.floatFormat && type != types.integerFormat)
        return false;
    const NumberFormatKind kind =
        type == types.floatFormat ? NumberFormatKind::Float : NumberFormatKind::Integer;
    slot.formatTaken = isSafeNumberFormat(text, kind, types.use);
    return !slot.formatTaken && changed;
}

bool slotFormatTaken(const std::vector<OSCSlot>& slots, uint32_t slot)
{
    return slot >= 1 && slot <= slots.size() && slots[slot - 1].formatTaken;
}

} // namespace zentor
