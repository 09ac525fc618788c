/*
 * Registers the disk recorder and the streaming player with the binder, each constructed from a
 * single int, its number of channels.
 */
#include "modules/audiofile/AudioFileRecorders.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/audiofile/AudioFileRecorder.h"
#include "modules/audiofile/AudioFileStreamer.h"

namespace zentor
{

void bindAudioFileRecorders(BuiltinModuleBinder& binder)
{
    using Args = BuiltinModuleBinder;
    binder.bind<AudioFileOutput, Args::Arguments<int>>("AudioFileOutput");
    binder.bind<AudioFileStreamer, Args::Arguments<int>>("AudioFileStreamer");
}

} // namespace zentor
