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

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindTriggerModules(BuiltinModuleBinder& binder);

} // namespace zentor
