#pragma once
// The OSC family of the built-in registry: the extractors
// ("com.zentor.OSCExtractor", "com.zentor.OSCExtractor2" and their sizes),
// the creators ("com.zentor.OSCCreator", "com.zentor.OSCCreator2" and their
// sizes) and MIDI over OSC ("com.zentor.OSCMIDI"). They reach the OSC server
// and client through model/OSCModuleServices.h.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindOSCModules(BuiltinModuleBinder& binder);

} // namespace zentor
