// A library that counts its types but cannot describe them.

#include <cstdint>

extern "C" uint32_t getNumTrunels()
{
    return 1;
}
