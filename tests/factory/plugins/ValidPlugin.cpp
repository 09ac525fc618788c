// A module plug-in library with two types.

#include "factory/TrunelPluginInterface.h"

#include <cstring>

using zentor::TrunelInfo;

extern "C" uint32_t getNumTrunels()
{
    return 2;
}

// The indexes 0 and 1 match the count of two returned above. A return of 0 goes with a filled
// info; a larger index gets 1 and leaves the info as it was.
extern "C" int32_t fillTrunelInfo(uint32_t index, TrunelInfo* info)
{
    switch (index)
    {
    case 0:
        std::strcpy(info->identifier, "com.test.plugin.Echo");
        std::strcpy(info->displayName, "Echo");
        std::strcpy(info->menuPath, "Plugins\tEcho");
        return 0;
    case 1:
        std::strcpy(info->identifier, "com.test.plugin.Tone");
        std::strcpy(info->displayName, "Tone");
        std::strcpy(info->menuPath, "Plugins\tSynth\tTone");
        return 0;
    default:
        return 1;
    }
}
