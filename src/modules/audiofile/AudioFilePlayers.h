#pragma once
// The media-pool players of the built-in registry: the audio file player in
// its choice and indexed variants ("com.zentor.BasicAudioFilePlayer[2][_4|_6|_8]"),
// the loopers ("com.zentor.AudioFileLooper", "com.zentor.AudioFileLooper2") and the granulator
// ("com.zentor.AudioFileGranulator").

namespace zentor
{

class BuiltinModuleBinder;

// Binds the family's classes to their registry rows. GUI thread.
void bindAudioFilePlayers(BuiltinModuleBinder& binder);

} // namespace zentor
