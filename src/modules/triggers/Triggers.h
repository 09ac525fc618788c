#pragma once
// The trigger, gate, clock and signal-shaping family of the built-in
// registry. Bound so far: the signal shapers and the random source
// ("com.zentor.Clip", "com.zentor.WaveFolder", "com.zentor.Sanitizer",
// "com.zentor.Random"), the gate and the gate and trigger clocks
// ("com.zentor.Gate", "com.zentor.TriggerToGate", "com.zentor.TriggerClock",
// "com.zentor.GateClock") and the trigger processors
// ("com.zentor.SampleAndHold", "com.zentor.GateTriggerDivider",
// "com.zentor.GateTriggerSequencer_32"), and the XY pad ("com.zentor.XY").

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindTriggerModules(BuiltinModuleBinder& binder);

} // namespace zentor
