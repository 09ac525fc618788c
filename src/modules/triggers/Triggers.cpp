/*
 * Registers the classes of this family with the binder, one bind call per class, pairing a type
 * with a string.
 */
#include "modules/triggers/Triggers.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/triggers/Clip.h"
#include "modules/triggers/Gate.h"
#include "modules/triggers/ParameterModulators.h"
#include "modules/triggers/PulseClocks.h"
#include "modules/triggers/Sanitizer.h"
#include "modules/triggers/Stacks.h"
#include "modules/triggers/Trigger.h"
#include "modules/triggers/TriggerProcessors.h"
#include "modules/triggers/TriggerToGate.h"
#include "modules/triggers/TrunelClock.h"
#include "modules/triggers/TrunelComment.h"
#include "modules/triggers/TrunelRandom.h"
#include "modules/triggers/WaveFolder.h"
#include "modules/triggers/XY.h"

namespace zentor
{

void bindTriggerModules(BuiltinModuleBinder& binder)
{
    binder.bind<Clip>("Clip");
    // The string is a key of its own and need not match the type name that a module sets for
    // itself: TrunelRandom, TrunelClock and TrunelComment are bound under their class names, while
    // their constructors call setTypeName with "Random", "Clock" and "Comment".
    binder.bind<WaveFolder>("WaveFolder");
    binder.bind<Sanitizer>("Sanitizer");
    binder.bind<TrunelRandom>("TrunelRandom");
    binder.bind<TriggerToGate>("TriggerToGate");
    binder.bind<TriggerClock>("TriggerClock");
    binder.bind<GateClock>("GateClock");
    binder.bind<Gate>("Gate");
    binder.bind<SampleAndHold>("SampleAndHold");
    binder.bind<GateTriggerDivider>("GateTriggerDivider");
    // Three bindings, here and at the two parameter modulators, also carry a list of argument
    // types; the rest name just the class.
    binder.bind<GateTriggerSequencer, BuiltinModuleBinder::Arguments<int>>("GateTriggerSequencer");
    binder.bind<XY>("XY");
    binder.bind<Trigger>("Trigger");
    binder.bind<ParameterModulator, BuiltinModuleBinder::Arguments<unsigned int, bool>>("ParameterModulator");
    binder.bind<ParameterModulatorRelative, BuiltinModuleBinder::Arguments<unsigned int, int>>(
        "ParameterModulatorRelative");
    binder.bind<TrunelClock>("TrunelClock");
    binder.bind<TrunelComment>("TrunelComment");
    binder.bind<SampleStack>("SampleStack");
    binder.bind<MIDIStack>("MIDIStack");
}

} // namespace zentor
