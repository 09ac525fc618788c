/*
 * Ties the MIDI remapper classes to their names in the built-in registry. It holds no state of its
 * own: one function makes a run of bind calls on the binder it is handed. The class is the
 * template argument and the string is the name it is bound under, so the two have to be kept in
 * step by hand.
 */
#include "modules/midi/MIDIRemapModules.h"

#include "factory/BuiltinModuleBinder.h"
#include "modules/midi/MIDIRemapCCType.h"
#include "modules/midi/MIDIRemapCurves.h"
#include "modules/midi/MIDIRemapMessage.h"
#include "modules/midi/MIDIRemapNoteOffOn.h"
#include "modules/midi/MIDIRemapSingle.h"
#include "modules/midi/MIDIRemapTables.h"
#include "modules/midi/MIDIRemapToPitchbend.h"

namespace zentor
{

void bindMIDIRemappers(BuiltinModuleBinder& binder)
{
    using Binder = BuiltinModuleBinder;
    binder.bind<MIDINoteRemapperMulti>("MIDINoteRemapperMulti");
    binder.bind<MIDICCRemapperMulti>("MIDICCRemapperMulti");
    binder.bind<MIDIPCRemapperMulti>("MIDIPCRemapperMulti");
    binder.bind<MIDIAftertouchRemapperMulti>("MIDIAftertouchRemapperMulti");
    binder.bind<MIDIChannelPressureRemapperMulti>("MIDIChannelPressureRemapperMulti");
    binder.bind<MIDIChannelRemapperMulti>("MIDIChannelRemapperMulti");
    binder.bind<MIDICCRemapper>("MIDICCRemapper");
    binder.bind<MIDINoteRemapper>("MIDINoteRemapper");
    binder.bind<MIDIChannelRemapper>("MIDIChannelRemapper");
    binder.bind<MIDIBasicChannelRemapper>("MIDIBasicChannelRemapper");
    binder.bind<MIDICCValueRemapper>("MIDICCValueRemapper");
    // This class and MIDINoteOffToNoteOn are bound with two argument lists, an empty one and a
    // single int; the other remappers name none.
    binder.bind<MIDINoteVelocityRemapper, Binder::Arguments<>, Binder::Arguments<int>>(
        "MIDINoteVelocityRemapper");
    binder.bind<MIDIMessageRemapper>("MIDIMessageRemapper");
    binder.bind<MIDIMessageRemapperToPitchbend>("MIDIMessageRemapperToPitchbend");
    binder.bind<MIDICCTypeRemapper>("MIDICCTypeRemapper");
    binder.bind<MIDINoteOffToNoteOn, Binder::Arguments<>, Binder::Arguments<int>>("MIDINoteOffToNoteOn");
}

} // namespace zentor
