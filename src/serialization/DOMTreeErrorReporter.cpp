#include "serialization/DOMTreeErrorReporter.h"

#include "foundation/Log.h"
#include "serialization/SerializerBase.h"

#include <xercesc/sax/SAXParseException.hpp>

namespace zentor
{

namespace
{

constexpr size_t kMaxPieceLength = 255;

std::string narrowPiece(const XMLCh* text)
{
    std::string piece = fromParserString(text);
    if (piece.size() > kMaxPieceLength)
        piece.resize(kMaxPieceLength);
    return piece;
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
    logError(describe(exception));
    throw xercesc::SAXParseException(exception);
}

void DOMTreeErrorReporter::fatalError(const xercesc::SAXParseException& exception)
{
    logError(describe(exception));
    throw xercesc::SAXParseException(exception);
}

void DOMTreeErrorReporter::resetErrors() {}

} // namespace zentor
