/*
 * Holds the filters that give each number its own on/off switch. The shared base declares the
 * toggles, keeps their states in a table of atomics through mirrorSwitches, and builds the panel.
 * Each subclass supplies a switch count, a starting state and a naming function, and its process
 * hands route a function that returns a switch number, kPass or kReject. mirrorSwitches also
 * serves the message-kind filters, so a change to it reaches them too.
 */
#include "modules/midi/filter/MIDIFilterSwitchTables.h"

#include "foundation/LookupTables.h"
#include "foundation/MIDIEvent.h"
#include "foundation/Translation.h"
#include "model/editors/EditorHost.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/parameters/Parameter.h"
#include "modules/midi/MIDILabels.h"

#include <cstdio>
#include <memory>

namespace zentor
{

// The caller's table must have room for count entries, and parameter ids must equal table
// positions. The range check on id keeps other parameters from writing outside the table.
void mirrorSwitches(Trunel& module, int32_t id, Parameter* parameter, std::atomic<uint8_t>* table,
                    int32_t count)
{
    auto read = [&](int32_t k, const Parameter* switchParameter)
    {
        // A switch whose parameter is not found is stored as off.
        bool on = false;
        if (switchParameter)
            switchParameter->getValue(on);
        table[k].store(on ? 1 : 0, std::memory_order_relaxed);
    };
    // When all channels have just been created, the parameter argument is ignored and every switch
    // is looked up by id. For a single id the given parameter is used, and a null one falls back
    // to the lookup.
    if (id == BuiltinParameter::ChannelsCreated)
        for (int32_t k = 0; k < count; ++k)
            read(k, module.getParameter(k));
    else if (id >= 0 && id < count)
        read(id, parameter ? parameter : module.getParameter(id));
}

MIDISwitchTableFilter::MIDISwitchTableFilter(const char* typeName, int32_t switches, bool initiallyOn,
                                             std::string (*nameOf)(int32_t k))
    : MIDISplitFilter(typeName, typeName), count(switches)
{
    buildStartupTables();
    // The initial state goes only to the toggles' defaults below. The table itself starts all off
    // and follows them once parameterUpdate runs.
    for (std::atomic<uint8_t>& entry : table)
        entry.store(0, std::memory_order_relaxed);
    // The names arrive finished, since channelName and pressureName translate their own word;
    // untranslated keeps the whole text from being looked up again.
    for (int32_t k = 0; k < switches; ++k)
        addToggle(k, nameOf(k)).untranslated().defaultValue(initiallyOn);
}

void MIDISwitchTableFilter::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    mirrorSwitches(*this, id, parameter, table, count);
}

ContainedGUI* MIDISwitchTableFilter::createGUI(wxWindow* window)
{
    // Without a factory, or when the factory returns no panel, control falls through to the base
    // class GUI.
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("MIDIFilterGUI", *this, window, count))
            return panel;
    return Trunel::createGUI(window);
}

namespace
{

// The format must take a string and then an int, in that order. Text beyond 95 characters is cut
// off, not overrun.
std::string formatted(const char* format, const char* text, int number)
{
    char name[96];
    std::snprintf(name, sizeof name, format, text, number);
    return name;
}

std::string controllerName(int32_t k)
{
    return midilabels::controllerLabel(int(k));
}

std::string aftertouchName(int32_t k)
{
    // The number is padded to three places, so 5 appears as two spaces and a 5.
    return formatted("%s Aftertouch:%3d", noteName(k), k);
}

std::string programName(int32_t k)
{
    char name[32];
    std::snprintf(name, sizeof name, "Program Change #%3d", int(k));
    return name;
}

std::string noteSwitchName(int32_t k)
{
    return midilabels::noteLabel(int(k));
}

std::string channelName(int32_t k)
{
    // The translated string is a temporary that lives until formatted has returned, by which time
    // its text is copied. Switch 0 is shown as channel 1.
    return formatted("%s %d", translate("Channel").c_str(), k + 1);
}

std::string pressureName(int32_t k)
{
    return formatted("%s %d", translate("Channel Pressure").c_str(), k + 1);
}

} // namespace

MIDICCFilter::MIDICCFilter() : MIDISwitchTableFilter("CC Filter", 128, false, controllerName) {}

void MIDICCFilter::process()
{
    // Data 1 is the controller number, so each of the 128 switches governs one controller,
    // whatever its value.
    route([](const MIDIEvent& e)
          { return statusKind(e) == MIDIStatus::ControlChange ? e.data1 & 0x7F : kPass; });
}

MIDIAftertouchFilter::MIDIAftertouchFilter()
    : MIDISwitchTableFilter("Aftertouch Filter", 128, false, aftertouchName)
{
}

void MIDIAftertouchFilter::process()
{
    route([](const MIDIEvent& e)
          { return statusKind(e) == MIDIStatus::PolyPressure ? e.data1 & 0x7F : kPass; });
}

MIDIPCFilter::MIDIPCFilter() : MIDISwitchTableFilter("PC Filter", 128, false, programName) {}

void MIDIPCFilter::process()
{
    route(
        [](const MIDIEvent& e)
        {
            if (statusKind(e) != MIDIStatus::ProgramChange)
                return kPass;
            // The program number is checked rather than masked: 200 is rejected, where a mask
            // would turn it into 72 and use that program's switch.
            return e.data1 > 127 ? kReject : int(e.data1);
        });
}

MIDINoteFilter::MIDINoteFilter() : MIDISwitchTableFilter("Note Filter", 128, false, noteSwitchName) {}

void MIDINoteFilter::process()
{
    route(
        [](const MIDIEvent& e)
        {
            // Note ons and note offs use the same switch, so both ends of a note go the same way
            // as long as the switch is not changed between them.
            return statusKind(e) == MIDIStatus::NoteOff || statusKind(e) == MIDIStatus::NoteOn
                       ? e.data1 & 0x7F
                       : kPass;
        });
}

MIDIChannelFilter::MIDIChannelFilter() : MIDISwitchTableFilter("Channel Filter", 16, true, channelName) {}

void MIDIChannelFilter::process()
{
    // Status 0x92 gives switch 2, which is labelled as channel 3.
    route([](const MIDIEvent& e) { return e.status & 0x0F; });
}

MIDIChannelPressureFilter::MIDIChannelPressureFilter()
    : MIDISwitchTableFilter("Channel Pressure Filter", 16, true, pressureName)
{
}

void MIDIChannelPressureFilter::process()
{
    route(
        [](const MIDIEvent& e)
        {
            if (statusKind(e) != MIDIStatus::ChannelPressure)
                return kPass;
            const int amount = e.data1 & 0x7F;
            return amount < 16 ? amount : kReject;
        });
}

} // namespace zentor
