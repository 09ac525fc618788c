/*
 * Replaces data 2 of selected events by a curve lookup and copies the rest through. The shared
 * base declares point v as parameter v, mirrors it into the atomic curve and reads it in reshape;
 * a subclass supplies the test that picks its events. The template reshape is defined here, so its
 * callers must be in this file too.
 */
#include "modules/midi/remap/MIDIRemapCurves.h"

#include "foundation/MIDIEvent.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"

#include <cstdio>

namespace zentor
{

MIDICurveRemapper::MIDICurveRemapper(const char* pointName, bool zeroStoredAsOne) : zeroIsOne(zeroStoredAsOne)
{
    char name[48];
    for (int32_t v = 0; v < kPoints; ++v)
    {
        // Starts as the identity curve, so values pass unchanged until parameterUpdate stores
        // other points.
        curve[size_t(v)].store(uint8_t(v), std::memory_order_relaxed);
        std::snprintf(name, sizeof(name), "%s %3d", pointName, int(v));
        declareTableEntry(v, name, v, RemapLabels::Values);
    }
}

void MIDICurveRemapper::store(int32_t index, int32_t value)
{
    uint8_t point = uint8_t(value);
    // Tested after narrowing, on the byte that process will send: a 0 drawn for velocity 90 is
    // stored as 1.
    if (zeroIsOne && point == 0)
        point = 1;
    curve[size_t(index)].store(point, std::memory_order_relaxed);
}

void MIDICurveRemapper::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
    {
        for (int32_t v = 0; v < kPoints; ++v)
            store(v, integerOf(v));
    }
    else if (id >= 0 && id < kPoints)
        store(id, integerOf(parameter));
}

ContainedGUI* MIDICurveRemapper::createGUI(wxWindow* window)
{
    // A missing factory and a null panel both fall through to the generic GUI.
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("MIDIGraphGUI", *this, window, kPoints))
            return panel;
    return Trunel::createGUI(window);
}

template <typename Changes> void MIDICurveRemapper::reshape(Changes changes)
{
    MIDIEventBuffer& out = getMIDIOut(0);
    for (const MIDIEvent& event : readMIDIIn(0))
    {
        out.push_back(event);
        if (changes(event) && event.data2 < kPoints)
            out.back().data2 = curve[event.data2].load(std::memory_order_relaxed);
    }
}

MIDICCValueRemapper::MIDICCValueRemapper() : MIDICurveRemapper("Value", false)
{
    setTypeName("CC Value Remapper");
    setName("CC Value Remapper");
}

void MIDICCValueRemapper::process()
{
    reshape([](const MIDIEvent& event) { return statusKind(event) == MIDIStatus::ControlChange; });
}

// Any mode but 1 acts as mode 0, and the zero rule follows the same test.
MIDINoteVelocityRemapper::MIDINoteVelocityRemapper(int32_t remapMode)
    : MIDICurveRemapper("Velocity", remapMode != 1), mode(remapMode == 1 ? 1 : 0)
{
    const char* typeName = mode == 1 ? "Note Off Velocity Remapper" : "Note Velocity Remapper";
    setTypeName(typeName);
    setName(typeName);
}

void MIDINoteVelocityRemapper::process()
{
    // A note-on of velocity 0 is copied unchanged in both modes: its status is not NoteOff, and
    // mode 0 excludes it.
    if (mode == 1)
        reshape([](const MIDIEvent& event) { return statusKind(event) == MIDIStatus::NoteOff; });
    else
        reshape([](const MIDIEvent& event)
                { return statusKind(event) == MIDIStatus::NoteOn && event.data2 != 0; });
}

} // namespace zentor
