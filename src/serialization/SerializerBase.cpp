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

void appendEscaped(std::string& out, const std::string& text)
{
    for (const char byte : text)
    {
        switch (byte)
        {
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
        if (*c < 0x100)
        {
            out += static_cast<char>(static_cast<unsigned char>(*c));
            continue;
        }
        out += '?';
        if (isHighSurrogate(c[0]) && isLowSurrogate(c[1]))
            ++c;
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
    for (const char byte : text)
        result += static_cast<XMLCh>(static_cast<unsigned char>(byte));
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
