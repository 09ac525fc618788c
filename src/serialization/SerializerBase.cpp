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

// First of the private-use characters that stand for the control bytes.
constexpr unsigned kControlStandIn = 0xE000;

// The control bytes that XML 1.0 cannot carry, not even as a reference.
bool isForbiddenControl(unsigned byte)
{
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

void appendStandIn(std::string& out, unsigned byte)
{
    static const char digits[] = "0123456789ABCDEF";
    const unsigned code = kControlStandIn + byte;
    out += "&#x";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(code >> shift) & 0xF];
    out += ';';
}

void appendEscaped(std::string& out, const std::string& text)
{
    for (const char byte : text)
    {
        const auto code = static_cast<unsigned char>(byte);
        if (isForbiddenControl(code))
        {
            appendStandIn(out, code);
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
        if (*c < 0x100)
        {
            out += static_cast<char>(static_cast<unsigned char>(*c));
            continue;
        }
        if (*c >= kControlStandIn && *c < kControlStandIn + 0x20 && isForbiddenControl(*c - kControlStandIn))
        {
            out += static_cast<char>(*c - kControlStandIn);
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
