/*
 * Enters eight selector and switcher classes in the binder it receives, each under a string equal
 * to its class name. InputSelector, OutputSelector, AudioSwitcher2 and MIDISwitcher2 carry two
 * argument lists, the two MIDI selectors one, and AudioSwitcher and MIDISwitcher none. A class
 * bound here needs its header among the includes above.
 */
#include "modules/switchers/Switchers.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/switchers/AudioSwitchers.h"
#include "modules/switchers/MIDISelectors.h"
#include "modules/switchers/MIDISwitchers.h"
#include "modules/switchers/Selectors.h"

namespace zentor
{

void bindSwitchers(BuiltinModuleBinder& binder)
{
    using Binder = BuiltinModuleBinder;
    binder.bind<InputSelector, Binder::Arguments<>, Binder::Arguments<unsigned int, bool>>("InputSelector");
    binder.bind<OutputSelector, Binder::Arguments<>, Binder::Arguments<unsigned int, bool>>("OutputSelector");
    binder.bind<MIDIInputSelector, Binder::Arguments<unsigned int>>("MIDIInputSelector");
    binder.bind<MIDIOutputSelector, Binder::Arguments<unsigned int>>("MIDIOutputSelector");
    binder.bind<AudioSwitcher>("AudioSwitcher");
    binder.bind<AudioSwitcher2, Binder::Arguments<int>, Binder::Arguments<int, bool>>("AudioSwitcher2");
    binder.bind<MIDISwitcher>("MIDISwitcher");
    binder.bind<MIDISwitcher2, Binder::Arguments<>, Binder::Arguments<unsigned int>>("MIDISwitcher2");
}

} // namespace zentor
