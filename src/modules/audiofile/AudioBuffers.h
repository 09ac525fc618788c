#pragma once
// The RAM buffer family: the basic buffer, the buffer with takes and the
// capture ring.

namespace zentor
{

class BuiltinModuleBinder;

void bindAudioBuffers(BuiltinModuleBinder& binder);

} // namespace zentor
