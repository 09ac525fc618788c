/*
 * Ties the filter classes to the names under which the built-in registry lists them, in one
 * function that makes one bind call per class. It includes the headers of the whole family because
 * each class must be complete where the template is instantiated.
 */
#include "modules/midi/filter/MIDIFilterModules.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/midi/filter/MIDIFilterDynamic.h"
#include "modules/midi/filter/MIDIFilterMessageKinds.h"
#include "modules/midi/filter/MIDIFilterRanges.h"
#include "modules/midi/filter/MIDIFilterSignals.h"
#include "modules/midi/filter/MIDIFilterSwitchTables.h"

namespace zentor
{

void bindMIDIFilters(BuiltinModuleBinder& binder)
{
    // The compiler does not check the string against the class in the angle brackets, so two
    // swapped names would still build. Take care with near twins such as MIDIChannelPressureFilter
    // and MIDIChannelPressurePressureFilter.
    binder.bind<MIDICCFilter>("MIDICCFilter");
    binder.bind<MIDIAftertouchFilter>("MIDIAftertouchFilter");
    binder.bind<MIDIPCFilter>("MIDIPCFilter");
    binder.bind<MIDINoteFilter>("MIDINoteFilter");
    binder.bind<MIDIChannelFilter>("MIDIChannelFilter");
    binder.bind<MIDIChannelPressureFilter>("MIDIChannelPressureFilter");
    binder.bind<MIDICCValueFilter>("MIDICCValueFilter");
    binder.bind<MIDIAftertouchPressureFilter>("MIDIAftertouchPressureFilter");
    binder.bind<MIDIChannelPressurePressureFilter>("MIDIChannelPressurePressureFilter");
    binder.bind<MIDINoteVelocityFilter>("MIDINoteVelocityFilter");
    binder.bind<MIDIPitchbendValueFilter>("MIDIPitchbendValueFilter");
    binder.bind<MIDINoteFilterRange>("MIDINoteFilterRange");
    binder.bind<MIDIMessageFilter>("MIDIMessageFilter");
    binder.bind<MIDIMiscSysexFilter>("MIDIMiscSysexFilter");
    binder.bind<MIDIGate>("MIDIGate");
    binder.bind<MIDIComparisonFilter>("MIDIComparisonFilter");
    binder.bind<MIDINoteDynamicFilter>("MIDINoteDynamicFilter");
}

} // namespace zentor
