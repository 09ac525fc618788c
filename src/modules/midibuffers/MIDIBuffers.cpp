/*
 * Registers the MIDI buffer, delay and quantizer classes with the binder, each under its own class
 * name.
 */
#include "modules/midibuffers/MIDIBuffers.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/midibuffers/MIDIDelays.h"
#include "modules/midibuffers/MIDILoopBuffers.h"
#include "modules/midibuffers/MIDIQuantizer.h"

namespace zentor
{

void bindMIDIBuffers(BuiltinModuleBinder& binder)
{
    using Args = BuiltinModuleBinder;
    binder.bind<MIDIBuffer>("MIDIBuffer");
    binder.bind<MIDISyncedBuffer>("MIDISyncedBuffer");
    binder.bind<MIDIDelay>("MIDIDelay");
    binder.bind<MIDIBasicDelay>("MIDIBasicDelay");
    binder.bind<MIDISyncedDelay>("MIDISyncedDelay");
    // The quantizer alone lists its constructor arguments: one form with none, one with a bool.
    binder.bind<MIDIQuantizer, Args::Arguments<>, Args::Arguments<bool>>("MIDIQuantizer");
}

} // namespace zentor
