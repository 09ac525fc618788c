#pragma once
// The keyboard family of the built-in registry: the key sender
// ("com.zentor.KeySender") and the key stroke ("com.zentor.KeyStroke").

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindKeys(BuiltinModuleBinder& binder);

} // namespace zentor
