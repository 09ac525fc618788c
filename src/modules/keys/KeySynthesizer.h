#pragma once
// The key synthesizer the key senders of the process send through: the X
// backend, made at first use, whose notices go to the log; or one installed
// in its place.

#include "platform/keys/KeySynth.h"

namespace zentor
{

// GUI thread.
platform::KeySynth& keySynthesizer();
// Installs a synthesizer in place of the X backend; null goes back to it.
// The caller keeps ownership. GUI thread, while no key sender sends.
void setKeySynthesizer(platform::KeySynth* synth);

} // namespace zentor
