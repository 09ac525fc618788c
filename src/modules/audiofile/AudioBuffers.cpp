/*
 * Binds the three buffer module classes in one call, each under a string equal to its class name;
 * only the second also passes lists of Arguments types.
 */
#include "modules/audiofile/AudioBuffers.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/audiofile/AudioBuffer.h"
#include "modules/audiofile/BasicAudioBuffer.h"
#include "modules/audiofile/BasicAudioBuffer2.h"

namespace zentor
{

void bindAudioBuffers(BuiltinModuleBinder& binder)
{
    binder.bind<BasicAudioBuffer>("BasicAudioBuffer");
    binder.bind<BasicAudioBuffer2, BuiltinModuleBinder::Arguments<unsigned int>,
                BuiltinModuleBinder::Arguments<unsigned int, bool>>("BasicAudioBuffer2");
    binder.bind<AudioBuffer>("AudioBuffer");
}

} // namespace zentor
