/*
 * Writes chosen characters of a text as percent escapes and reads them back, with both directions
 * given the same character set. The set must itself contain "%" for every text to survive the
 * round trip; otherwise a literal "%3B" would come back as ";" when ";" is in the set.
 */
#include "plugins/CacheFieldEscapes.h"

namespace zentor
{
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string escapeCacheCharacters(const std::string& text, std::string_view escaped)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        if (escaped.find(c) == std::string_view::npos)
        {
            out += c;
            continue;
        }
        out += '%';
        // High half first: ";" is 0x3B and becomes "%3B".
        out += digits[(static_cast<unsigned char>(c) >> 4) & 0xF];
        out += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

std::string unescapeCacheCharacters(const std::string& text, std::string_view escaped)
{
    if (text.find('%') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Both digits must lie inside the text, so a "%" among the last two characters is kept as
        // it is.
        if (text[i] == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
            hexDigitValue(text[i + 2]) >= 0)
        {
            const char decoded = char(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2]));
            // An escape of a character outside the set was not written by the escaping, so its "%"
            // is copied and the digits follow as plain text.
            if (escaped.find(decoded) != std::string_view::npos)
            {
                out += decoded;
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace zentor
