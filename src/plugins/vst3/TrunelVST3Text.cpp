/*
 * Turns a UTF-16 buffer into UTF-8 by joining surrogate pairs into single code points and writing
 * each code point as one to four bytes. Two range tests sort a unit into first half, second half
 * or plain character, and since an unpaired half is replaced, the result is valid UTF-8.
 */
#include "plugins/vst3/TrunelVST3Text.h"

namespace zentor
{
namespace
{

void appendCodePoint(std::string& out, char32_t code)
{
    if (code < 0x80)
        out.push_back(char(code));
    else if (code < 0x800)
    {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
    else if (code < 0x10000)
    {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
    else
    {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

bool isLeading(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isTrailing(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::string utf8FromUTF16(const vst3::char16* text, size_t room)
{
    std::string out;
    if (!text)
        return out;
    size_t length = 0;
    // The bound is tested before the unit, so a full buffer without a zero is not read past its
    // end.
    while (length < room && text[length] != 0)
        ++length;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        const char16_t unit = text[i];
        if (isLeading(unit) && i + 1 < length && isTrailing(text[i + 1]))
        {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            const char32_t code =
                0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            appendCodePoint(out, code);
            ++i;
        }
        else if (isLeading(unit) || isTrailing(unit))
            appendCodePoint(out, 0xFFFD);
        else
            appendCodePoint(out, unit);
    }
    return out;
}

} // namespace zentor
