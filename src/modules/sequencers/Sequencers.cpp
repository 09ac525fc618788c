/*
 * Registers the sequencer modules with the binder, each under the string name it is looked up by,
 * with one Arguments list for every constructor signature spelled out.
 */
#include "modules/sequencers/Sequencers.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/sequencers/MIDIParticleArpegiator.h"
#include "modules/sequencers/MIDIStepSequencer.h"
#include "modules/sequencers/MatrixSequencer.h"
#include "modules/sequencers/TrunelArpeggiator.h"
#include "modules/sequencers/TrunelMIDIEcho.h"

namespace zentor
{

void bindSequencers(BuiltinModuleBinder& binder)
{
    using Args = BuiltinModuleBinder;
    binder.bind<TrunelArpeggiator, Args::Arguments<>, Args::Arguments<int>>("TrunelArpeggiator");
    binder.bind<TrunelMIDIEcho, Args::Arguments<>, Args::Arguments<bool>>("TrunelMIDIEcho");
    binder.bind<MIDIParticleArpegiator>("MIDIParticleArpegiator");
    binder.bind<MIDIStepSequencer>("MIDIStepSequencer");
    // Three signatures: no argument, two unsigned integers, or three of them.
    binder.bind<MatrixSequencer, Args::Arguments<>, Args::Arguments<unsigned int, unsigned int>,
                Args::Arguments<unsigned int, unsigned int, unsigned int>>("MatrixSequencer");
}

} // namespace zentor
