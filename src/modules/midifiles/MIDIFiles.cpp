/*
 * Registers the player, the looper and the recorder with the binder under their text names; the
 * first two are bound with one int argument, the recorder with none.
 */
#include "modules/midifiles/MIDIFiles.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/midifiles/MIDIFileLooper.h"
#include "modules/midifiles/MIDIFilePlayer.h"
#include "modules/midifiles/MIDIFileRecorder.h"

namespace zentor
{

void bindMIDIFileModules(BuiltinModuleBinder& binder)
{
    using Args = BuiltinModuleBinder;
    binder.bind<MIDIFilePlayer, Args::Arguments<int>>("MIDIFilePlayer");
    binder.bind<MIDIFileLooper, Args::Arguments<int>>("MIDIFileLooper");
    binder.bind<MIDIFileRecorder>("MIDIFileRecorder");
}

} // namespace zentor
