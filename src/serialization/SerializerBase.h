#pragma once
// The base of every XML serializer: the text services that the writers and
// readers of all documents share.
//
// Documents are ISO-8859-1. The program's 8-bit strings are written byte for
// byte, and what the parser hands back is mapped to bytes with an explicit
// ISO-8859-1 transcoding, never through the locale, so that every byte of a
// name or path survives a save and a load whatever LANG says.
//
// A serializer keeps no data its services use; objects live on the stack for
// one operation. GUI thread.

#include <xercesc/util/XercesDefs.hpp>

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
    // string. A character outside ISO-8859-1 (possible only through a
    // character reference) becomes one '?'. text is never null.
    static void transcodeToString(const XMLCh* text, std::string& out);

    // Writes text to the stream with the four XML special characters
    // escaped; nothing else (no quotes, no line end).
    static void writeEscaped(std::ostream& stream, const std::string& text);
    // Appends the escaped text to out (which is not cleared).
    static void escapeText(std::string& out, const std::string& text);
};

// Each byte of an ISO-8859-1 text as one parser character.
ParserString toParserString(const std::string& text);
std::string fromParserString(const XMLCh* text);

} // namespace zentor
