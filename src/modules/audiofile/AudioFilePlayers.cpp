/*
 * Binds the audio file players, loopers and granulator to the built-in module binder by name.
 */
#include "modules/audiofile/AudioFilePlayers.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/audiofile/AudioFileGranulator.h"
#include "modules/audiofile/AudioFileLooper.h"
#include "modules/audiofile/AudioFileLooper2.h"
#include "modules/audiofile/AudioFilePlayer.h"

namespace zentor
{

void bindAudioFilePlayers(BuiltinModuleBinder& binder)
{
    // One argument list per way of calling the constructor; with none, variant 0 and 2 channels
    // apply.
    binder.bind<BasicAudioFilePlayer, BuiltinModuleBinder::Arguments<>, BuiltinModuleBinder::Arguments<int>,
                BuiltinModuleBinder::Arguments<int, unsigned int>>("BasicAudioFilePlayer");
    binder.bind<AudioFileLooper>("AudioFileLooper");
    binder.bind<AudioFileLooper2>("AudioFileLooper2");
    binder.bind<SEGranYouL8>("SEGranYouL8");
}

} // namespace zentor
