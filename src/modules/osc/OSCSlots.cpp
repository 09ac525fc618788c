/*
 * Turns the type and text parameters of a conversion slot into a ready OSCSlot, beside small
 * helpers for type ids, value counts and texts set by message. readOSCSlot fetches the two
 * parameters and hands them to assignOSCSlot, whose result decides whether a refused format is
 * logged.
 */
#include "modules/osc/OSCSlots.h"

#include "foundation/Log.h"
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
    // The outer max raises 0 to 1; with maximum 128, a count of 200 becomes 128.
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
    // Compared before the slot is overwritten, so a refused format that is read again unchanged is
    // not reported twice.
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
    // Slot 0 fails the first test, before slot - 1 could wrap.
    return slot >= 1 && slot <= slots.size() && slots[slot - 1].formatTaken;
}

void readOSCSlot(const Trunel& module, int32_t firstTypeId, uint32_t slot, OSCSlot& target,
                 const OSCSlotTypes& types)
{
    // Slots count from 1: with firstTypeId 10, slot 3 has its type at 14 and its text at 15.
    const int32_t typeId = firstTypeId + int32_t(2 * (slot - 1));
    // These defaults stand when a parameter does not exist.
    int type = 0;
    std::string text;
    if (Parameter* parameter = module.getParameter(typeId))
        parameter->getValue(type);
    if (Parameter* parameter = module.getParameter(typeId + 1))
        parameter->getValue(text);
    if (assignOSCSlot(target, type, text, types))
        LogLine('E') << module.getName() << ": " << (types.use == NumberFormatUse::Print ? "print" : "scan")
                     << " format of value " << uint64_t(slot) << " refused: \"" << text << "\"";
}

} // namespace zentor
