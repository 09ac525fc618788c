#pragma once
// The disk recorder and the streaming player of the built-in registry:
// "com.zentor.AudioFileOutput_1" to "_32" and "com.zentor.AudioFileInput_1"
// to "_32".

namespace zentor
{

class BuiltinModuleBinder;

// Binds the two classes to their registry rows. GUI thread.
void bindAudioFileRecorders(BuiltinModuleBinder& binder);

} // namespace zentor
