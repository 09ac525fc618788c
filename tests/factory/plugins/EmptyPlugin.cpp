// A module plug-in library without types; describing one is an error.

#include "factory/TrunelPluginInterface.h"

#include <cstdlib>

extern "C" uint32_t getNumTrunels()
{
    return 0;
}

extern "C" int32_t fillTrunelInfo(uint32_t, zentor::TrunelInfo*)
{
    std::abort();
}
