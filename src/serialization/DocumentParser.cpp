#include "serialization/DocumentParser.h"

#include "foundation/Log.h"
#include "serialization/DOMTreeErrorReporter.h"
#include "serialization/DTDFinder.h"
#include "serialization/FileInputSource.h"
#include "serialization/SerializerBase.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace zentor
{

namespace
{

constexpr size_t kStartLength = 63;
constexpr size_t kSmallestTestedFile = 65;

bool holdsDoctype(const char* start, size_t length)
{
    char text[kStartLength + 1] = {};
    std::memcpy(text, start, length < kStartLength ? length : kStartLength);
    return std::strstr(text, "!DOCTYPE") != nullptr;
}

} // namespace

bool startsAsOldFile(const char* data, size_t size)
{
    return holdsDoctype(data, size);
}

bool fileStartsAsOldFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < static_cast<std::streamoff>(kSmallestTestedFile))
        return false;
    file.seekg(0);
    char start[kStartLength] = {};
    file.read(start, kStartLength);
    return holdsDoctype(start, static_cast<size_t>(file.gcount()));
}

DocumentParser::DocumentParser(const std::string& schemaFileName)
    : parser(std::make_unique<xercesc::XercesDOMParser>()),
      errorReporter(std::make_unique<DOMTreeErrorReporter>()),
      finder(std::make_unique<DTDFinder>(schemaFileName)),
      securityManager(std::make_unique<xercesc::SecurityManager>()), validating(true)
{
    parser->setValidationScheme(xercesc::XercesDOMParser::Val_Always);
    parser->setErrorHandler(errorReporter.get());
    parser->setEntityResolver(finder.get());
    parser->setDoNamespaces(true);
    parser->setDoSchema(true);
    parser->setDisableDefaultEntityResolution(true);
    parser->setCreateEntityReferenceNodes(false);
    securityManager->setEntityExpansionLimit(kEntityExpansionLimit);
    parser->setSecurityManager(securityManager.get());
}

DocumentParser::DocumentParser(WithoutValidation)
    : parser(std::make_unique<xercesc::XercesDOMParser>()),
      errorReporter(std::make_unique<DOMTreeErrorReporter>()),
      finder(std::make_unique<DTDFinder>(std::string())),
      securityManager(std::make_unique<xercesc::SecurityManager>()), validating(false)
{
    parser->setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser->setErrorHandler(errorReporter.get());
    // No schema is looked for, but an external entity still resolves to nothing.
    parser->setEntityResolver(finder.get());
    parser->setLoadExternalDTD(false);
    parser->setDisableDefaultEntityResolution(true);
    parser->setCreateEntityReferenceNodes(false);
    securityManager->setEntityExpansionLimit(kEntityExpansionLimit);
    parser->setSecurityManager(securityManager.get());
}

DocumentParser::~DocumentParser()
{
    // The parser frees the DOM document; the handler and resolver go after it.
    parser.reset();
}

void DocumentParser::applyOldFileRule()
{
    oldFile = true;
    parser->setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser->setDoNamespaces(false);
    parser->setDoSchema(false);
    parser->setLoadExternalDTD(false);
}

void DocumentParser::parseFile(const std::string& path)
{
    if (validating && fileStartsAsOldFile(path))
        applyOldFileRule();
    FileInputSource source(path);
    parser->parse(source);
}

void DocumentParser::parseBuffer(const char* data, size_t size, const std::string& bufferId)
{
    if (validating && startsAsOldFile(data, size))
        applyOldFileRule();
    const ParserString id = toParserString(bufferId);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(data), size, id.c_str(), false);
    parser->parse(source);
}

xercesc::DOMElement* DocumentParser::getDocumentElement() const
{
    xercesc::DOMDocument* document = parser->getDocument();
    return document != nullptr ? document->getDocumentElement() : nullptr;
}

xercesc::DOMElement* DocumentParser::getDocumentElement(const std::string& name) const
{
    xercesc::DOMElement* element = getDocumentElement();
    if (element == nullptr || element->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return nullptr;
    return fromParserString(element->getNodeName()) == name ? element : nullptr;
}

std::string loadFailureReport(const std::string& path, const xercesc::XMLException& exception)
{
    char line[32];
    std::snprintf(line, sizeof line, "Line: %u", static_cast<unsigned>(exception.getSrcLine()));
    const std::string text =
        "Unable to load " + path + "\n" + fromParserString(exception.getMessage()) + "\n" + line;
    logError("Unable to load file " + text);
    return text;
}

std::string loadFailureReport(const std::string& path, const xercesc::SAXParseException& exception)
{
    char line[48];
    std::snprintf(line, sizeof line, "Line: %d Col: %d", static_cast<int>(exception.getLineNumber()),
                  static_cast<int>(exception.getColumnNumber()));
    const std::string text =
        "Unable to load " + path + "\n" + fromParserString(exception.getMessage()) + "\n" + line;
    logError("Unable to load file " + text);
    return text;
}

} // namespace zentor
