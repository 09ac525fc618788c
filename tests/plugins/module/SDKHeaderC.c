/* The plug-in interface header compiled as plain C: its static assertions
 * run in C too, and the sizes seen from C are handed to the C++ test. */

#include "plugins/module/TrunelPluginSDK.h"

void trunelSdkSizesFromC(size_t sizes[8])
{
    sizes[0] = sizeof(TrunelInfo);
    sizes[1] = sizeof(TrunelPluginHost);
    sizes[2] = sizeof(TrunelDSP);
    sizes[3] = sizeof(TrunelParameterDescriptor);
    sizes[4] = sizeof(TrunelMIDIBlock);
    sizes[5] = sizeof(TrunelMIDIEvent);
    sizes[6] = sizeof(TrunelTime);
    sizes[7] = sizeof(TrunelMedia);
}
