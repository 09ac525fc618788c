/*
 * Ties each mixing class to its registry name, together with the argument types its constructor
 * takes.
 */
#include "modules/mixers/Mixers.h"

#include "factory_binder/BuiltinModuleBinder.h"
#include "modules/mixers/CrossFaders.h"
#include "modules/mixers/GainModules.h"
#include "modules/mixers/MatrixMixer.h"
#include "modules/mixers/StripMixers.h"

namespace zentor
{

void bindMixers(BuiltinModuleBinder& binder)
{
    using Args = BuiltinModuleBinder;
    // The type list mirrors the constructor: strip count and channels per strip here, the strip
    // count alone for MixerStraightOut, size and stereo flag for the matrix.
    binder.bind<MixerStereoOut, Args::Arguments<unsigned short, unsigned short>>("MixerStereoOut");
    binder.bind<MixerITUOut, Args::Arguments<unsigned short, unsigned short>>("MixerITUOut");
    binder.bind<MixerStraightOut, Args::Arguments<unsigned short>>("MixerStraightOut");
    binder.bind<MatrixMixer, Args::Arguments<unsigned int, bool>>("MatrixMixer");
    binder.bind<CrossFader>("CrossFader");
    binder.bind<FrossCader>("FrossCader");
    binder.bind<BasicCrossFader>("BasicCrossFader");
    binder.bind<Gain>("Gain");
    binder.bind<Pan>("Pan");
    binder.bind<DIV5>("DIV5");
    binder.bind<StereoSqueezer>("StereoSqueezer");
}

} // namespace zentor
