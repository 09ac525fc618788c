/*
 * Turns the parser's error callbacks into a log text and an exception, so the first error stops
 * the parse. DocumentParser::parseWithin catches the copy thrown here and makes a DocumentRefused
 * of it, with line and column.
 */
#include "serialization/DOMTreeErrorReporter.h"

#include "foundation/Log.h"
#include "serialization/SerializerBase.h"

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace zentor
{

namespace
{

constexpr size_t kMaxPieceLength = 255;

std::string narrowPiece(const XMLCh* text)
{
    std::string piece = fromParserString(text);
    // Cut after the conversion, so the limit counts bytes of the converted text: id and message
    // together add at most 510 bytes to a description.
    if (piece.size() > kMaxPieceLength)
        piece.resize(kMaxPieceLength);
    return piece;
}

// A copy made with the library's own memory: the parser's memory, which the
// original may use, is gone by the time the reader catches it.
[[noreturn]] void rethrow(const xercesc::SAXParseException& exception)
{
    throw xercesc::SAXParseException(exception.getMessage(), exception.getPublicId(), exception.getSystemId(),
                                     exception.getLineNumber(), exception.getColumnNumber(),
                                     xercesc::XMLPlatformUtils::fgMemoryManager);
}

} // namespace

std::string DOMTreeErrorReporter::describe(const xercesc::SAXParseException& exception)
{
    return "Error at file \"" + narrowPiece(exception.getSystemId()) + "\", line " +
           std::to_string(exception.getLineNumber()) + ", column " +
           std::to_string(exception.getColumnNumber()) + "\n Message: " + narrowPiece(exception.getMessage());
}

void DOMTreeErrorReporter::warning(const xercesc::SAXParseException&) {}

void DOMTreeErrorReporter::error(const xercesc::SAXParseException& exception)
{
    // Logged before rethrow, which does not return.
    logError(describe(exception));
    rethrow(exception);
}

void DOMTreeErrorReporter::fatalError(const xercesc::SAXParseException& exception)
{
    logError(describe(exception));
    rethrow(exception);
}

// No error is counted or kept here, so there is nothing to reset between parses.
void DOMTreeErrorReporter::resetErrors() {}

} // namespace zentor
