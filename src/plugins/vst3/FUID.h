#pragma once
// A VST 3 class or interface id: 16 bytes, in the order they travel on
// Linux. Its registry text, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", writes
// the bytes in that order as upper-case hexadecimal pairs, which gives a
// class the same text as on systems that keep the first three groups in
// the COM byte order. Any thread.

#include "plugins/vst3/Vst3Abi.h"

#include <cstdint>
#include <string>

namespace zentor::vst3
{

class FUID
{
public:
    // All zero: not valid.
    FUID() = default;
    // The id of the four 32-bit words.
    FUID(uint32_t word0, uint32_t word1, uint32_t word2, uint32_t word3);
    explicit FUID(const InterfaceId& id);
    // Copies the 16 bytes at tuid.
    static FUID fromTUID(const char* tuid);

    // Reads exactly 38 characters of registry text (hexadecimal digits in
    // either case). Anything else leaves the id all zero and answers false.
    bool fromRegistryString(const char* text);
    std::string toRegistryString() const;

    // False while all 16 bytes are zero.
    bool isValid() const;
    // The 16 bytes, as an interface call takes them.
    const char* toTUID() const { return bytes; }
    void toTUID(TUID out) const;

    bool operator==(const FUID& other) const { return sameId(bytes, other.bytes); }
    bool operator!=(const FUID& other) const { return !(*this == other); }
    bool operator<(const FUID& other) const;

private:
    char bytes[16] = {};
};

// The registry text of the 16 bytes at tuid.
std::string registryText(const char* tuid);
// The same into 38 characters and a zero, without allocating.
void writeRegistryText(const char* tuid, char out[39]);

} // namespace zentor::vst3
