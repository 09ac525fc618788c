#pragma once
// The base of every XML serializer: the text services that the writers and
// readers of all documents share.
//
// Documents are ISO-8859-1; the program's strings are UTF-8. A writer puts
// each character the document's encoding holds as its one byte and any
// other as a numeric character reference, so that any XML reader reads the
// same text; a reader turns what the parser hands back into UTF-8, never
// through the locale.
//
// The text form of what XML cannot hold as it is, shared by the writer
// (writeEscaped, escapeText) and the reader (transcodeToString):
// - tab, line feed and carriage return are written as "&#9;", "&#10;" and
//   "&#13;", which a parser returns unchanged in attribute values and
//   content alike (a raw one would come back as a blank or a line feed);
// - a byte that XML 1.0 cannot carry at all (0x00-0x08, 0x0B, 0x0C,
//   0x0E-0x1F), and a high byte that is no part of a UTF-8 character (a
//   file name in another encoding), is written as a reference to the
//   private-use character U+E000 plus the byte ("&#xE001;" for 0x01,
//   "&#xE0E9;" for a lone 0xE9), and only those characters are read back as
//   the byte. A character of U+E000..U+E0FF itself travels as the stand-ins
//   of its UTF-8 bytes, so every string survives a save and a load.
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

    // Replaces out with the UTF-8 text of a zero-terminated parser string;
    // the private-use stand-ins above become their bytes, and a lone
    // surrogate becomes one '?'. text is never null.
    static void transcodeToString(const XMLCh* text, std::string& out);

    // Writes text to the stream with the four XML special characters
    // escaped and every other character in its form above; nothing else (no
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

// A UTF-8 text as parser characters (a stray high byte as its stand-in),
// and back.
ParserString toParserString(const std::string& text);
std::string fromParserString(const XMLCh* text);

} // namespace zentor
