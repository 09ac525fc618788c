#include "plugins/vst3/FUID.h"

#include "plugins/CacheFieldEscapes.h"

#include <cstring>

namespace zentor::vst3
{
namespace
{

// Where each byte's two digits start in the registry text.
constexpr int kDigitStart[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};
constexpr int kHyphens[4] = {9, 14, 19, 24};

} // namespace

FUID::FUID(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3)
    : FUID(makeInterfaceId(word0, word1, word2, word3))
{
}

FUID::FUID(const InterfaceId& id)
{
    std::memcpy(bytes, id.bytes, sizeof bytes);
}

FUID FUID::fromTUID(const char* tuid)
{
    FUID id;
    if (tuid)
        std::memcpy(id.bytes, tuid, sizeof id.bytes);
    return id;
}

bool FUID::fromRegistryString(const char* text)
{
    std::memset(bytes, 0, sizeof bytes);
    if (!text || std::strlen(text) != 38 || text[0] != '{' || text[37] != '}')
        return false;
    for (int hyphen : kHyphens)
        if (text[hyphen] != '-')
            return false;
    char read[16];
    for (int i = 0; i < 16; ++i)
    {
        const int high = hexDigitValue(text[kDigitStart[i]]);
        const int low = hexDigitValue(text[kDigitStart[i] + 1]);
        if (high < 0 || low < 0)
            return false;
        read[i] = static_cast<char>(high * 16 + low);
    }
    std::memcpy(bytes, read, sizeof bytes);
    return true;
}

std::string FUID::toRegistryString() const
{
    return registryText(bytes);
}

bool FUID::isValid() const
{
    for (char byte : bytes)
        if (byte != 0)
            return true;
    return false;
}

void FUID::toTUID(TUID out) const
{
    std::memcpy(out, bytes, sizeof bytes);
}

bool FUID::operator<(const FUID& other) const
{
    return std::memcmp(bytes, other.bytes, sizeof bytes) < 0;
}

void writeRegistryText(const char* tuid, char out[39])
{
    static const char digits[] = "0123456789ABCDEF";
    std::memset(out, '-', 38);
    out[0] = '{';
    out[37] = '}';
    out[38] = 0;
    for (int i = 0; i < 16; ++i)
    {
        const auto byte = static_cast<unsigned char>(tuid[i]);
        out[kDigitStart[i]] = digits[byte >> 4];
        out[kDigitStart[i] + 1] = digits[byte & 0x0F];
    }
}

std::string registryText(const char* tuid)
{
    char text[39];
    writeRegistryText(tuid, text);
    return text;
}

} // namespace zentor::vst3
