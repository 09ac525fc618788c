#include "modules/midi/remap/MIDIRemapModules.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/midi/remap/MIDIRemapCCType.h"
#include "modules/midi/remap/MIDIRemapCurves.h"
#include "modules/midi/remap/MIDIRemapMessage.h"
#include "modules/midi/remap/MIDIRemapNoteOffOn.h"
#include "modules/midi/remap/MIDIRemapSingle.h"
#include "modules/midi/remap/MIDIRemapTables.h"
#include "modules/midi/remap/MIDIRemapToPitchbend.h"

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
    binder.bind<MIDINoteVelocityRemapper, Binder::Arguments<>, Binder::Arguments<int>>(
        "MIDINoteVelocityRemapper");
    binder.bind<MIDIMessageRemapper>("MIDIMessageRemapper");
    binder.bind<MIDIMessageRemapperToPitchbend>("MIDIMessageRemapperToPitchbend");
    binder.bind<MIDICCTypeRemapper>("MIDICCTypeRemapper");
    binder.bind<MIDINoteOffToNoteOn, Binder::Arguments<>, Binder::Arguments<int>>("MIDINoteOffToNoteOn");
}

} // namespace zentor
