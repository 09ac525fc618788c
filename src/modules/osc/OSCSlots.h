#pragma once
// What the OSC creators and extractors share: the type id and value count
// of a variant, the handling of "address_set" and the conversion slots of
// their second forms. Any thread.

#include "model/module/Trunel.h"
#include "model/services/OSCCallback.h"
#include "modules/osc/OSCFormats.h"
#include "modules/osc/PublishedCopy.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

// base, with "_<count>" after it unless count is 8.
std::string oscVariantTypeId(const char* base, unsigned int count);

// count kept within 1 and maximum.
uint32_t clampValueCount(unsigned int count, uint32_t maximum);

// "address_set": a text first argument becomes the text of the module's
// parameter id, and the update is fired; anything else is ignored.
void setTextFromArguments(Trunel& module, int32_t id, const OSCArgumentList& arguments);

// The conversion of one value: its type, its text and what the text gives.
struct OSCSlot
{
    int32_t type = 0;
    std::string text;
    // The text is a format the type's conversion may use.
    bool formatTaken = false;
    std::vector<std::string> list;
};

// The slot types of a module form that take a list or a format, and what
// the formats are used for.
struct OSCSlotTypes
{
    int32_t list;
    int32_t floatFormat;
    int32_t integerFormat;
    NumberFormatUse use;
};

// Takes type and text into slot: the list of a list type, whether the text
// of a format type is a format it may use. True when that format is refused
// and the type or the text changed.
bool assignOSCSlot(OSCSlot& slot, int32_t type, const std::string& text, const OSCSlotTypes& types);

// Whether slot (from 1) of slots has a format its conversion uses.
bool slotFormatTaken(const std::vector<OSCSlot>& slots, uint32_t slot);

// The slot parameters of a second form: slot n (from 1) has its type at
// firstTypeId + 2 (n - 1) and its text after it.
// Reads slot n's type and text into target; a refused format is logged.
void readOSCSlot(const Trunel& module, int32_t firstTypeId, uint32_t slot, OSCSlot& target,
                 const OSCSlotTypes& types);

// A parameter update of such a form: once the channels are made every slot
// is read into the settings' slots, after a change of a slot parameter that
// slot alone.
template <class Settings>
void updateOSCSlots(const Trunel& module, PublishedCopy<Settings>& settings, int32_t id, int32_t firstTypeId,
                    uint32_t count, const OSCSlotTypes& types)
{
    if (id == BuiltinParameter::ChannelsCreated)
    {
        settings.change(
            [&](Settings& s)
            {
                for (uint32_t slot = 1; slot <= count; ++slot)
                    readOSCSlot(module, firstTypeId, slot, s.slots[slot - 1], types);
            });
        return;
    }
    if (id < firstTypeId || id >= firstTypeId + int32_t(2 * count))
        return;
    const uint32_t slot = uint32_t((id - firstTypeId) / 2 + 1);
    settings.change([&](Settings& s) { readOSCSlot(module, firstTypeId, slot, s.slots[slot - 1], types); });
}

} // namespace zentor
