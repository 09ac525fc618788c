/*
 * Ties the MIDI transformer classes to their names in the built-in registry. The work is one run
 * of bind calls on the caller's binder, and nothing is kept here afterwards. A new transformer
 * needs its header included above and a line in the function below.
 */
#include "modules/midi/MIDITransformModules.h"

#include "factory/BuiltinModuleBinder.h"
#include "modules/midi/MIDITransformKeySwitch.h"
#include "modules/midi/MIDITransformLatches.h"
#include "modules/midi/MIDITransformScalers.h"
#include "modules/midi/MIDITransformSplitters.h"
#include "modules/midi/MIDITransformTransposers.h"

namespace zentor
{

void bindMIDITransforms(BuiltinModuleBinder& binder)
{
    // The string is separate from the class name as far as the language goes, so renaming a class
    // leaves its registry name unchanged until the string is edited too.
    binder.bind<MIDITranspose>("MIDITranspose");
    binder.bind<BasicMIDINoteTranspose>("BasicMIDINoteTranspose");
    binder.bind<MIDICCTransposer>("MIDICCTransposer");
    binder.bind<MIDIAftertouchTransposer>("MIDIAftertouchTransposer");
    binder.bind<MIDIPCTransposer>("MIDIPCTransposer");
    binder.bind<BasicMIDICCTransposer>("BasicMIDICCTransposer");
    binder.bind<BasicMIDIAftertouchTransposer>("BasicMIDIAftertouchTransposer");
    binder.bind<MIDIBasicPCTransposer>("MIDIBasicPCTransposer");
    binder.bind<MIDICCValueScaler>("MIDICCValueScaler");
    binder.bind<MIDIVelocityScaler>("MIDIVelocityScaler");
    binder.bind<MIDINoteShuffler>("MIDINoteShuffler");
    binder.bind<MIDINoteLatch>("MIDINoteLatch");
    binder.bind<MIDICCLatch>("MIDICCLatch");
    binder.bind<MIDICCSplitter>("MIDICCSplitter");
    binder.bind<MIDINoteSplitter>("MIDINoteSplitter");
    binder.bind<MIDISplitter>("MIDISplitter");
    binder.bind<MIDIKeySwitch>("MIDIKeySwitch");
}

} // namespace zentor
