#include "modules/audiofile/AudioBuffers.h"

#include "factory/BuiltinModuleBinder.h"
#include "modules/audiofile/BasicAudioBuffer.h"

namespace zentor
{

void bindAudioBuffers(BuiltinModuleBinder& binder)
{
    binder.bind<BasicAudioBuffer>("BasicAudioBuffer");
}

} // namespace zentor
