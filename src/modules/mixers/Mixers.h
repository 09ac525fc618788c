#pragma once
// The mixing family of the built-in registry: strip mixers (stereo, ITU
// surround and multi-gain), the matrix mixer, the crossfaders, and the
// gain, pan, surround panner and stereo squeezer modules.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindMixers(BuiltinModuleBinder& binder);

} // namespace zentor
