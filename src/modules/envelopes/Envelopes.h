#pragma once
// The envelope family of the built-in registry: ADSR and AHDSR envelopes
// (with parameters and with time inputs), the graphical envelope in its
// triggered, synced and four-head forms, the envelope follower and the
// smoothers, the exponential envelopes and the attack-release envelope.

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindEnvelopes(BuiltinModuleBinder& binder);

} // namespace zentor
