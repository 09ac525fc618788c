// A module plug-in library of five types whose second one fails to describe
// itself. Its first type has the identifier and menu path of the valid
// library's first (another display name), its third the identifier of the
// valid library's second under another menu path, its fourth an identifier
// that fills its whole field without an ending zero, its fifth writes nothing.

#include "factory/TrunelPluginInterface.h"

#include <cstring>

using zentor::TrunelInfo;

extern "C" uint32_t getNumTrunels()
{
    return 5;
}

extern "C" int32_t fillTrunelInfo(uint32_t index, TrunelInfo* info)
{
    switch (index)
    {
    case 0:
        std::strcpy(info->identifier, "com.test.plugin.Echo");
        std::strcpy(info->displayName, "Echo Again");
        std::strcpy(info->menuPath, "Plugins\tEcho");
        return 0;
    case 1:
        return -1;
    case 2:
        std::strcpy(info->identifier, "com.test.plugin.Tone");
        std::strcpy(info->displayName, "Tone Other");
        std::strcpy(info->menuPath, "Other\tTone");
        return 0;
    case 3:
        std::memset(info->identifier, 'x', sizeof(info->identifier));
        std::strcpy(info->displayName, "Long");
        std::strcpy(info->menuPath, "Long\t");
        return 0;
    default:
        return 0;
    }
}
