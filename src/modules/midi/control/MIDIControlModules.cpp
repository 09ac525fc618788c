/*
 * Ties the MIDI-to-parameter modules to their names in the built-in registry. Every class goes
 * through one helper, so they are all bound with the same pair of argument lists. A module added
 * here therefore needs both constructor forms.
 */
#include "modules/midi/control/MIDIControlModules.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/midi/control/MIDIControlCCToParams.h"
#include "modules/midi/control/MIDIControlNotesAndPressure.h"
#include "modules/midi/control/MIDIControlParameterNumbers.h"
#include "modules/midi/control/MIDIControlValueList.h"

namespace zentor
{

namespace
{

// The empty list relies on the constructor's default of false, the form without outputs; the bool
// list lets the caller choose the passthrough form.
template <class M> void bindBridge(BuiltinModuleBinder& binder, const char* moduleClass)
{
    binder.bind<M, BuiltinModuleBinder::Arguments<>, BuiltinModuleBinder::Arguments<bool>>(moduleClass);
}

} // namespace

void bindMIDIControlModules(BuiltinModuleBinder& binder)
{
    bindBridge<MIDICCToParams>(binder, "MIDICCToParams");
    bindBridge<MIDIRPNToParams>(binder, "MIDIRPNToParams");
    bindBridge<MIDINRPNToParams>(binder, "MIDINRPNToParams");
    bindBridge<MIDIAftertouchToParams>(binder, "MIDIAftertouchToParams");
    bindBridge<MIDINoteVelocityToParams>(binder, "MIDINoteVelocityToParams");
    bindBridge<MIDICPToParam>(binder, "MIDICPToParam");
    bindBridge<MIDIPCToParam>(binder, "MIDIPCToParam");
    bindBridge<MIDINoteNumberToParam>(binder, "MIDINoteNumberToParam");
    bindBridge<MIDINoteOnToValueList>(binder, "MIDINoteOnToValueList");
}

} // namespace zentor
