#include "serialization/SerializerBase.h"

namespace zentor
{

namespace
{

// Room for 5 % growth, so that texts with few special characters are escaped
// without a second allocation.
size_t escapedCapacity(size_t length)
{
    return length + length / 20;
}

// First of the private-use characters that stand for single bytes.
constexpr unsigned kByteStandIn = 0xE000;

// The control bytes that XML 1.0 cannot carry, not even as a reference.
bool isForbiddenControl(unsigned byte)
{
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// The bytes written as stand-ins: the forbidden controls, and high bytes
// that are not part of a UTF-8 sequence.
bool hasStandIn(unsigned byte)
{
    return isForbiddenControl(byte) || byte >= 0x80;
}

void appendReference(std::string& out, unsigned code)
{
    static const char digits[] = "0123456789ABCDEF";
    out += "&#x";
    int shift = 12;
    while (shift > 0 && (code >> (shift + 4)) != 0)
        shift += 4;
    for (; shift >= 0; shift -= 4)
        out += digits[(code >> shift) & 0xF];
    out += ';';
}

void appendUtf8(std::string& out, unsigned code)
{
    if (code < 0x80)
    {
        out += static_cast<char>(code);
    }
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The character of the well-formed UTF-8 sequence at text[at], with its
// length; 0 when the bytes there are no such sequence (a stray byte, an
// overlong form, a surrogate, beyond U+10FFFF). A character of the stand-in
// range counts as no sequence, so that its bytes travel as stand-ins and
// come back as the same bytes.
size_t utf8Sequence(const std::string& text, size_t at, unsigned& code)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    unsigned minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    }
    else
    {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    if (code >= kByteStandIn && code < kByteStandIn + 0x100)
        return 0;
    return length;
}

void appendEscaped(std::string& out, const std::string& text)
{
    for (size_t at = 0; at < text.size(); ++at)
    {
        const char byte = text[at];
        const auto value = static_cast<unsigned char>(byte);
        if (value >= 0x80)
        {
            // A character of the program's UTF-8 text: itself when the
            // document's ISO-8859-1 holds it, a reference otherwise.
            unsigned code = 0;
            const size_t length = utf8Sequence(text, at, code);
            if (length == 0)
                appendReference(out, kByteStandIn + value);
            else if (code < 0x100)
                out += static_cast<char>(code);
            else
                appendReference(out, code);
            if (length > 0)
                at += length - 1;
            continue;
        }
        if (isForbiddenControl(value))
        {
            appendReference(out, kByteStandIn + value);
            continue;
        }
        switch (byte)
        {
        case '\t':
            out += "&#9;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += byte;
            break;
        }
    }
}

bool isHighSurrogate(XMLCh c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(XMLCh c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

void SerializerBase::transcodeToString(const XMLCh* text, std::string& out)
{
    out.clear();
    for (const XMLCh* c = text; *c != 0; ++c)
    {
        if (*c >= kByteStandIn && *c < kByteStandIn + 0x100 && hasStandIn(*c - kByteStandIn))
        {
            out += static_cast<char>(*c - kByteStandIn);
            continue;
        }
        if (isHighSurrogate(c[0]) && isLowSurrogate(c[1]))
        {
            appendUtf8(out, 0x10000 + ((unsigned(c[0]) - 0xD800) << 10) + (unsigned(c[1]) - 0xDC00));
            ++c;
            continue;
        }
        if (isHighSurrogate(*c) || isLowSurrogate(*c))
        {
            out += '?';
            continue;
        }
        appendUtf8(out, *c);
    }
}

void SerializerBase::writeEscaped(std::ostream& stream, const std::string& text)
{
    std::string escaped;
    escaped.reserve(escapedCapacity(text.size()));
    appendEscaped(escaped, text);
    stream.write(escaped.data(), static_cast<std::streamsize>(escaped.size()));
}

void SerializerBase::escapeText(std::string& out, const std::string& text)
{
    out.reserve(out.size() + escapedCapacity(text.size()));
    appendEscaped(out, text);
}

ParserString toParserString(const std::string& text)
{
    ParserString result;
    result.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at)
    {
        const auto value = static_cast<unsigned char>(text[at]);
        unsigned code = value;
        size_t length = 1;
        if (value >= 0x80)
        {
            length = utf8Sequence(text, at, code);
            if (length == 0)
            {
                code = kByteStandIn + value;
                length = 1;
            }
        }
        if (code >= 0x10000)
        {
            result += static_cast<XMLCh>(0xD800 + ((code - 0x10000) >> 10));
            result += static_cast<XMLCh>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        else
        {
            result += static_cast<XMLCh>(code);
        }
        at += length - 1;
    }
    return result;
}

std::string fromParserString(const XMLCh* text)
{
    std::string result;
    if (text != nullptr)
        SerializerBase::transcodeToString(text, result);
    return result;
}

} // namespace zentor
