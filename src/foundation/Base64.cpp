/*
 * Turns byte blocks into base64 text and back, with the same signed byte sum worked out on both
 * sides so a caller can compare them. Encoding sizes the whole text once, fills it in a local
 * string and swaps it into the output at the end. Decoding looks characters up in a table built
 * from the same alphabet on first use, and passes each byte through one bounds-checked step into
 * the caller's buffer.
 */
#include "foundation/Base64.h"

#include "foundation/Constants.h"
#include "foundation/Log.h"

#include <array>
#include <new>
#include <stdexcept>

namespace zentor
{

namespace
{

// Bytes from 128 up wrap to negative, so 200 counts as -56, whether or not plain char is signed on
// the platform.
int signedByte(unsigned char byte)
{
    return byte < 128 ? byte : byte - 256;
}

// Character to value; characters outside the alphabet give 0.
const std::array<unsigned char, 256>& decodeTable()
{
    static const std::array<unsigned char, 256> table = []
    {
        std::array<unsigned char, 256> values{};
        for (unsigned char i = 0; i < 64; ++i)
            values[static_cast<unsigned char>(kBase64Alphabet[i])] = i;
        return values;
    }();
    return table;
}

int64_t byteSum(const unsigned char* bytes, size_t length)
{
    int64_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += signedByte(bytes[i]);
    return sum;
}

} // namespace

int64_t encodeBase64(const unsigned char* bytes, size_t length, std::string& output)
{
    if (length == 0 || !bytes)
    {
        output.clear();
        return 0;
    }
    std::string text;
    try
    {
        // Checked before the size is multiplied, so it cannot wrap; the throw shares the handler
        // of a failed allocation.
        if (length / 3 >= text.max_size() / 4 - 1)
            throw std::length_error("base64");
        // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters, padding
        // included.
        text.resize((length + 2) / 3 * 4);
    }
    catch (const std::exception&)
    {
        logRaw("base64.encode running out of memory!\n");
        return 0;
    }

    const char* alphabet = kBase64Alphabet;
    char* out = text.data();
    size_t i = 0;
    for (; i + 3 <= length; i += 3)
    {
        // Three bytes make 24 bits, cut into four 6-bit indexes: 77, 97, 110 give 19, 22, 5, 46,
        // which is "TWFu".
        const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 63];
        *out++ = alphabet[(group >> 6) & 63];
        *out++ = alphabet[group & 63];
    }
    if (const size_t rest = length - i; rest > 0)
    {
        // Absent bytes count as zero bits: a single 77 gives indexes 19 and 16, so "TQ==".
        const uint32_t group = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        *out++ = alphabet[group >> 18];
        *out++ = alphabet[(group >> 12) & 63];
        *out++ = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        *out++ = '=';
    }
    output.swap(text);
    return byteSum(bytes, length);
}

void decodeBase64(std::string_view text, size_t* count, int64_t* sum, unsigned char* output, size_t capacity)
{
    size_t written = 0;
    int64_t total = 0;
    const auto& table = decodeTable();
    auto put = [&](unsigned value)
    {
        // A full buffer returns false, which ends the decoding loop at once.
        if (written >= capacity)
            return false;
        const auto byte = static_cast<unsigned char>(value);
        output[written++] = byte;
        total += signedByte(byte);
        return true;
    };
    auto value = [&](size_t i) -> unsigned { return table[static_cast<unsigned char>(text[i])]; };

    // A lone last character holds only 6 bits and yields no byte. With a null output nothing is
    // decoded, and count and sum become 0.
    for (size_t i = 0; i + 1 < text.size() && output; i += 4)
    {
        const size_t left = text.size() - i;
        const unsigned a = value(i), b = value(i + 1);
        if (!put(a << 2 | b >> 4))
            break;
        if (left < 3 || text[i + 2] == '=')
            break;
        const unsigned c = value(i + 2);
        if (!put((b & 15) << 4 | c >> 2))
            break;
        if (left < 4 || text[i + 3] == '=')
            break;
        if (!put((c & 3) << 6 | value(i + 3)))
            break;
    }
    if (count)
        *count = written;
    if (sum)
        *sum = total;
}

// Each shift rounds down by itself: 100000 gives 100000 + 24 + 6 + 11 = 100041.
uint64_t compressedSizeBound(uint64_t n)
{
    return n + (n >> 12) + (n >> 14) + 11;
}

} // namespace zentor
