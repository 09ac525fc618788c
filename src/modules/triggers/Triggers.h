#pragma once
// The trigger, gate, clock, modulator, stack and signal-shaping family of
// the built-in registry: the trigger ("com.zentor.Trigger"), the gate and
// the gate and trigger clocks ("com.zentor.Gate", "com.zentor.TriggerToGate",
// "com.zentor.TriggerClock", "com.zentor.GateClock"), the trigger processors
// ("com.zentor.SampleAndHold", "com.zentor.GateTriggerDivider",
// "com.zentor.GateTriggerSequencer_32"), the six parameter modulators
// ("com.zentor.ParameterModulator..."), the clock display and the comment
// ("com.zentor.Clock", "com.zentor.Comment"), the two stacks
// ("com.zentor.SampleStack", "com.zentor.MIDIStack"), the signal shapers and
// the random source ("com.zentor.Clip", "com.zentor.WaveFolder",
// "com.zentor.Sanitizer", "com.zentor.Random") and the XY pad
// ("com.zentor.XY").
//
// Threads. The trigger ticks on the pre-block list, the modulators without
// output and the clock display on the post-block list (of a DSP adapter's
// own clock inside one: ClockRegistration.h). The trigger and the
// modulators set their parameters and fire the linked ones from the
// processing thread (an update walk allocates nothing up to 64 parameters).
// The clock display publishes the transport's position through a sequence
// counter that its slow idle call reads on the GUI thread. The stacks keep
// their items in rings of 65536 reserved at initialisation; a push into a
// full one is dropped.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindTriggerModules(BuiltinModuleBinder& binder);

} // namespace zentor
