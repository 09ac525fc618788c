#pragma once
// The base of every XML serializer: the text services that the writers and
// readers of all documents share.
//
// Documents are ISO-8859-1. The program's 8-bit strings are written byte for
// byte, and what the parser hands back is mapped to bytes with an explicit
// ISO-8859-1 transcoding, never through the locale, so that every byte of a
// name or path survives a save and a load whatever LANG says.
//
// The text form of bytes that XML cannot hold as they are, shared by the
// writer (writeEscaped, escapeText) and the reader (transcodeToString):
// - tab, line feed and carriage return are written as "&#9;", "&#10;" and
//   "&#13;", which a parser returns unchanged in attribute values and
//   content alike (a raw one would come back as a blank or a line feed);
// - a byte that XML 1.0 cannot carry at all (0x00-0x08, 0x0B, 0x0C,
//   0x0E-0x1F) is written as a reference to the private-use character
//   U+E000 plus the byte ("&#xE001;" for 0x01), and only those characters
//   are read back as the byte. ISO-8859-1 cannot encode U+E000 and up, so
//   no other text of the program is ever written that way.
//
// A serializer keeps no data its services use; objects live on the stack for
// one operation. GUI thread.

#include <xercesc/util/XercesDefs.hpp>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace zentor
{

// The parser's UTF-16 strings as a value type.
using ParserString = std::basic_string<XMLCh>;

class SerializerBase
{
public:
    virtual ~SerializerBase() = default;

    // Replaces out with the ISO-8859-1 bytes of a zero-terminated parser
    // string; the private-use stand-ins above become their control bytes.
    // Any other character outside ISO-8859-1 (possible only through a
    // character reference) becomes one '?'. text is never null.
    static void transcodeToString(const XMLCh* text, std::string& out);

    // Writes text to the stream with the four XML special characters
    // escaped and the control bytes in their forms above; nothing else (no
    // quotes, no line end).
    static void writeEscaped(std::ostream& stream, const std::string& text);
    // Appends the escaped text to out (which is not cleared).
    static void escapeText(std::string& out, const std::string& text);
};

// A number as the writers put it into a document: the readers refuse a
// non-finite one, so NaN is written as 0 and an infinity as the largest
// finite number of its type and sign (a float stays finite as a float).
template <class Real> Real writableNumber(Real value)
{
    if (std::isnan(value))
        return Real(0);
    if (std::isinf(value))
        return value > 0 ? std::numeric_limits<Real>::max() : std::numeric_limits<Real>::lowest();
    return value;
}

// Each byte of an ISO-8859-1 text as one parser character.
ParserString toParserString(const std::string& text);
std::string fromParserString(const XMLCh* text);

} // namespace zentor
