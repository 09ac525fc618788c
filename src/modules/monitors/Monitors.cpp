/*
 * Connects each monitor class to its registry name, together with the constructor arguments its
 * rows may carry.
 */
#include "modules/monitors/Monitors.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/monitors/AudioLevelMeter.h"
#include "modules/monitors/AudioMonitor.h"
#include "modules/monitors/AudioStats.h"
#include "modules/monitors/AudioValueDisplay.h"
#include "modules/monitors/MIDIMonitor.h"
#include "modules/monitors/MIDIMonitor2.h"
#include "modules/monitors/MIDIValueDisplay.h"
#include "modules/monitors/WaveViewer.h"

namespace zentor
{

void bindMonitors(BuiltinModuleBinder& binder)
{
    using Binder = BuiltinModuleBinder;
    binder.bind<AudioMonitor>("AudioMonitor");
    binder.bind<AudioStats, Binder::Arguments<>, Binder::Arguments<bool>>("AudioStats");
    // The constructor has no default argument, so the row has to say which form it wants: 1 is the
    // terminal form.
    binder.bind<AudioValueDisplay, Binder::Arguments<int>>("AudioValueDisplay");
    binder.bind<AudioLevelMeter>("AudioLevelMeter");
    // The second argument selects the gated form with its two extra inputs.
    binder.bind<WaveViewer, Binder::Arguments<unsigned int>, Binder::Arguments<unsigned int, bool>>(
        "WaveViewer");
    // Both lists reach the same constructor, whose default of 1 gives the plain form.
    binder.bind<MIDIMonitor, Binder::Arguments<>, Binder::Arguments<int>>("MIDIMonitor");
    binder.bind<MIDIMonitor2, Binder::Arguments<>, Binder::Arguments<int>>("MIDIMonitor2");
    binder.bind<MIDIValueDisplay, Binder::Arguments<int>>("MIDIValueDisplay");
}

} // namespace zentor
