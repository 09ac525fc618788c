// The module families built into the program, in binding order. A new family
// adds the call of its bind function here, and its test calls
// expectBuiltIntoTheProgram with the same function.

#include "devices/DummyDevices.h"
#include "devices/HIDToMIDI.h"
#include "factory_binder/BuiltinModuleFamilies.h"
#include "modules/audiofile/AudioBuffers.h"
#include "modules/audiofile/AudioFilePlayers.h"
#include "modules/audiofile/AudioFileRecorders.h"
#include "modules/control/Control.h"
#include "modules/delays/Delays.h"
#include "modules/envelopes/Envelopes.h"
#include "modules/filters/Filters.h"
#include "modules/formula/Formula.h"
#include "modules/keys/Keys.h"
#include "modules/matrix/Matrices.h"
#include "modules/midi/control/MIDIControlModules.h"
#include "modules/midi/convert/MIDIConvertModules.h"
#include "modules/midi/filter/MIDIFilterModules.h"
#include "modules/midi/remap/MIDIRemapModules.h"
#include "modules/midi/transform/MIDITransformModules.h"
#include "modules/midibuffers/MIDIBuffers.h"
#include "modules/midifiles/MIDIFiles.h"
#include "modules/mixers/Mixers.h"
#include "modules/monitors/Monitors.h"
#include "modules/osc/OSCModules.h"
#include "modules/oscillators/Oscillators.h"
#include "modules/samplers/Samplers.h"
#include "modules/sequencers/Sequencers.h"
#include "modules/spectral/Spectral.h"
#include "modules/spectral/SpectralCaptures.h"
#include "modules/spectral/SpectralGraphs.h"
#include "modules/switchers/Switchers.h"
#include "modules/sync/Sync.h"
#include "modules/triggers/Triggers.h"
#include "modules/values/Values.h"

namespace zentor
{

// Passes one binder by reference through the bind calls below, one after another, so the families
// collect in the same object in the order written. ModuleFamiliesHandOver.cpp gives this function
// itself to setBuiltinModuleFamilies during static initialization, so its name and signature must
// keep matching the declaration in BuiltinModuleFamilies.h. A family whose header is included but
// whose call is missing still compiles; its modules are just not bound here. An exception leaving
// one call would leave the families after it unbound.
void bindBuiltinModuleFamilies(BuiltinModuleBinder& binder)
{
    bindDummyDeviceModules(binder);
    bindOscillators(binder);
    bindMatrices(binder);
    bindSwitchers(binder);
    bindEnvelopes(binder);
    bindMixers(binder);
    bindDelays(binder);
    bindFilters(binder);
    bindFormulaModules(binder);
    bindTriggerModules(binder);
    bindKeys(binder);
    bindControlModules(binder);
    bindValueModules(binder);
    bindSamplers(binder);
    bindSyncModules(binder);
    bindMonitors(binder);
    bindMIDIConverters(binder);
    bindMIDIFilters(binder);
    bindMIDIControlModules(binder);
    bindMIDIRemappers(binder);
    bindMIDITransforms(binder);
    bindSequencers(binder);
    // The spectral families come from three headers and three calls: this one, bindSpectralGraphs
    // and bindSpectralCaptures. Moving them together would change the binding order.
    bindSpectral(binder);
    bindMIDIBuffers(binder);
    bindAudioBuffers(binder);
    bindAudioFilePlayers(binder);
    bindSpectralGraphs(binder);
    bindOSCModules(binder);
    bindMIDIFileModules(binder);
    bindSpectralCaptures(binder);
    // Stands apart from bindAudioBuffers and bindAudioFilePlayers for the same reason: its place
    // in the sequence counts, not its directory.
    bindAudioFileRecorders(binder);
    bindHIDModules(binder);
}

} // namespace zentor
