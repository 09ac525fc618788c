/*
 * Ties each transformer class of this family to its registry name, through one bind call per class
 * on the binder it is given. It keeps no state of its own.
 */
#include "modules/midi/transform/MIDITransformModules.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/midi/transform/MIDITransformKeySwitch.h"
#include "modules/midi/transform/MIDITransformLatches.h"
#include "modules/midi/transform/MIDITransformScalers.h"
#include "modules/midi/transform/MIDITransformSplitters.h"
#include "modules/midi/transform/MIDITransformTransposers.h"

namespace zentor
{

void bindMIDITransforms(BuiltinModuleBinder& binder)
{
    // In every call the string repeats the class name letter for letter, including
    // MIDIBasicPCTransposer, whose word order differs from BasicMIDICCTransposer. A new
    // transformer needs its header included above and a line here, and renaming a class does not
    // change its string.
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
