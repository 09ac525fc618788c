#pragma once
// The selector and switcher family of the built-in registry: the audio and
// MIDI input and output selectors, the audio switchers and the MIDI switchers.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindSwitchers(BuiltinModuleBinder& binder);

} // namespace zentor
