#include "serialization/DocumentParser.h"

#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/RegularFile.h"
#include "foundation/SettingsKeys.h"
#include "serialization/DOMTreeErrorReporter.h"
#include "serialization/DTDFinder.h"
#include "serialization/DocumentScanner.h"
#include "serialization/FileInputSource.h"
#include "serialization/SerializerBase.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/impl/DOMDocumentImpl.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <vector>

namespace zentor
{

namespace
{

const char kHeapExhausted[] = "The document needs more memory than there is.";
constexpr size_t kStartLength = 63;
constexpr size_t kSmallestTestedFile = 65;

bool holdsDoctype(const char* start, size_t length)
{
    char text[kStartLength + 1] = {};
    std::memcpy(text, start, length < kStartLength ? length : kStartLength);
    return std::strstr(text, "!DOCTYPE") != nullptr;
}

std::string mebibytes(size_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

std::string lineText(const xercesc::XMLException& exception)
{
    char line[32];
    std::snprintf(line, sizeof line, "Line: %u", static_cast<unsigned>(exception.getSrcLine()));
    return line;
}

std::string lineColumnText(const xercesc::SAXParseException& exception)
{
    char line[48];
    std::snprintf(line, sizeof line, "Line: %d Col: %d", static_cast<int>(exception.getLineNumber()),
                  static_cast<int>(exception.getColumnNumber()));
    return line;
}

std::string joined(const std::string& message, const std::string& position)
{
    return position.empty() ? message : message + "\n" + position;
}

} // namespace

// Counts the parser's memory against a limit. Past the limit, and when the
// heap itself is exhausted, the library gets its own out-of-memory exception,
// which it is built to unwind from. Exceptions are made with the library's
// manager: they outlive the parser.
class DocumentParser::MemoryBudget : public xercesc::MemoryManager
{
public:
    xercesc::MemoryManager* getExceptionMemoryManager() override
    {
        return xercesc::XMLPlatformUtils::fgMemoryManager;
    }

    void* allocate(XMLSize_t size) override
    {
        if (size > limit || used > limit - size)
            throw xercesc::OutOfMemoryException();
        void* block = std::malloc(size + kHeader);
        if (block == nullptr)
        {
            heapExhausted = true;
            throw xercesc::OutOfMemoryException();
        }
        std::memcpy(block, &size, sizeof size);
        used += size;
        return static_cast<char*>(block) + kHeader;
    }

    void deallocate(void* pointer) override
    {
        if (pointer == nullptr)
            return;
        char* block = static_cast<char*>(pointer) - kHeader;
        size_t size = 0;
        std::memcpy(&size, block, sizeof size);
        used -= size;
        std::free(block);
    }

    // From now on at most `budget` bytes more than are in use now.
    void allowMore(size_t budget)
    {
        heapExhausted = false;
        limit = used > std::numeric_limits<size_t>::max() - budget ? std::numeric_limits<size_t>::max()
                                                                   : used + budget;
    }

    // Whether an allocation failed for want of heap rather than of budget.
    bool heapExhausted = false;

private:
    static constexpr size_t kHeader = alignof(std::max_align_t);
    size_t used = 0;
    size_t limit = std::numeric_limits<size_t>::max();
};

// The DOM parser that keeps the deepest nesting of the elements it built
// and leaves out the blanks between elements.
class DocumentParser::CountingParser : public xercesc::XercesDOMParser
{
public:
    explicit CountingParser(xercesc::MemoryManager* manager) : xercesc::XercesDOMParser(nullptr, manager) {}

    void resetDepth()
    {
        open = 0;
        deepest = 0;
        built = 0;
        starting = false;
        dropped = false;
        refusal.clear();
    }
    // Why the parse was ended from inside, or empty.
    const std::string& boundPassed() const { return refusal; }
    size_t deepestElement() const { return deepest; }
    void setWatcher(DocumentParser::ElementWatcher elementWatcher) { watcher = std::move(elementWatcher); }
    void setEndWatcher(DocumentParser::EndWatcher watcher) { endWatcher = std::move(watcher); }
    void setSeparator(DocumentParser::Separator elementSeparator) { separator = std::move(elementSeparator); }

    // The parent an element was built under: for an element built apart,
    // the element of the document that was current when it began.
    const xercesc::DOMNode* parentOf(const xercesc::DOMElement& element) const
    {
        if (separated != nullptr && &element == separated)
            return separatedParent;
        return element.getParentNode();
    }

    // After a failed parse: the document being built apart is freed and the
    // parse's own document is current again, so the parser frees that.
    void endSeparation()
    {
        if (apart == nullptr)
            return;
        fDocument = mainDocument;
        fCurrentParent = separatedParent;
        fCurrentNode = separatedParent;
        fWithinElement = true;
        apart->release();
        apart = nullptr;
        separated = nullptr;
        separatedParent = nullptr;
        mainDocument = nullptr;
    }

    void startElement(const xercesc::XMLElementDecl& declaration, const unsigned int urlId,
                      const XMLCh* const prefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                      const XMLSize_t count, const bool isEmpty, const bool isRoot) override
    {
        // An empty element has no end event of its own; one the base class
        // sends itself is not counted.
        dropped = false;
        const bool separating =
            apart == nullptr && separator && fCurrentParent != nullptr &&
            fCurrentParent->getNodeType() == xercesc::DOMNode::ELEMENT_NODE &&
            separator(*static_cast<const xercesc::DOMElement*>(fCurrentParent), declaration.getFullName());
        if (separating)
            beginApart();
        starting = true;
        xercesc::XercesDOMParser::startElement(declaration, urlId, prefix, attributes, count, isEmpty,
                                               isRoot);
        starting = false;
        if (separating)
            separated = currentElement();
        deepest = std::max(deepest, open + 1);
        if (!isEmpty)
            ++open;
        // What entities add is counted here; the library unwinds from its own
        // out-of-memory exception.
        if (++built > kMaxElements)
            endParse("The document has more than " + std::to_string(kMaxElements) +
                     " elements, the most the reader accepts.");
        if (deepest > kMaxElementDepth)
            endParse("The document nests elements deeper than " + std::to_string(kMaxElementDepth) +
                     " levels.");
        // The element just built stays the current node, empty or not.
        if (watcher && currentElement() != nullptr)
            guarded([&] { watcher(*currentElement()); });
        if (isEmpty)
            elementEnded();
    }

    void endElement(const xercesc::XMLElementDecl& declaration, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const prefix) override
    {
        xercesc::XercesDOMParser::endElement(declaration, urlId, isRoot, prefix);
        if (starting)
            return;
        if (open > 0)
            --open;
        elementEnded();
    }

    // Blanks right after an element's end are left out of the document: the
    // readers take elements and the first child's text only.
    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override
    {
        if (!cdataSection && (dropped || followsElement()) && onlyBlanks(chars, length))
            return;
        dropped = false;
        xercesc::XercesDOMParser::docCharacters(chars, length, cdataSection);
    }

    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length,
                             const bool cdataSection) override
    {
        if (!cdataSection && (dropped || followsElement()) && onlyBlanks(chars, length))
            return;
        dropped = false;
        xercesc::XercesDOMParser::ignorableWhitespace(chars, length, cdataSection);
    }

private:
    [[noreturn]] void endParse(const std::string& reason)
    {
        refusal = reason.empty() ? std::string("The document could not be read.") : reason;
        throw xercesc::OutOfMemoryException();
    }

    xercesc::DOMElement* currentElement() const
    {
        return fCurrentNode != nullptr && fCurrentNode->getNodeType() == xercesc::DOMNode::ELEMENT_NODE
                   ? static_cast<xercesc::DOMElement*>(fCurrentNode)
                   : nullptr;
    }

    // A watcher's failure ends the parse with its reason.
    template <typename Call> void guarded(const Call& call)
    {
        try
        {
            call();
        }
        catch (const std::bad_alloc&)
        {
            endParse(kHeapExhausted);
        }
        catch (const std::exception& failure)
        {
            endParse(failure.what());
        }
    }

    // The element that has just ended is the current node, its parent the
    // current parent; the end watcher may have it taken out and freed, after
    // which the parent is the current node again and the blanks that follow
    // are left out as after any element.
    // An element for which the separator holds is built in a document of
    // its own, its parent that document, while the parse's document stays
    // as it was; the element is handed to the end watcher and then freed
    // with its document, or, when the watcher does not take it, copied
    // into the parse's document where it would have been.
    void beginApart()
    {
        auto* document = static_cast<xercesc::DOMDocumentImpl*>(
            xercesc::DOMImplementation::getImplementation()->createDocument(fMemoryManager));
        document->setErrorChecking(false);
        mainDocument = fDocument;
        separatedParent = fCurrentParent;
        apart = document;
        fDocument = document;
        fCurrentParent = document;
    }

    void endApart(xercesc::DOMElement* element)
    {
        xercesc::DOMDocumentImpl* document = apart;
        xercesc::DOMNode* parent = separatedParent;
        fDocument = mainDocument;
        fCurrentParent = parent;
        fCurrentNode = parent;
        fWithinElement = true;
        bool take = false;
        try
        {
            guarded([&] { take = !endWatcher || endWatcher(*element); });
        }
        catch (...)
        {
            separated = nullptr;
            apart = nullptr;
            document->release();
            throw;
        }
        separated = nullptr;
        apart = nullptr;
        if (take)
            dropped = true;
        else
        {
            xercesc::DOMNode* copy = fDocument->importNode(element, true);
            parent->appendChild(copy);
            fCurrentNode = copy;
        }
        document->release();
    }

    void elementEnded()
    {
        xercesc::DOMElement* element = currentElement();
        if (element != nullptr && element == separated)
        {
            endApart(element);
            return;
        }
        if (!endWatcher || element == nullptr || element == fCurrentParent)
            return;
        bool take = false;
        guarded([&] { take = endWatcher(*element); });
        xercesc::DOMNode* parent = element->getParentNode();
        if (!take || parent == nullptr || parent != fCurrentParent)
            return;
        parent->removeChild(element);
        element->release();
        fCurrentNode = fCurrentParent;
        dropped = true;
    }

    // The node last built is an element that has ended, inside the current one.
    bool followsElement() const
    {
        return fCurrentNode != nullptr && fCurrentNode != fCurrentParent &&
               fCurrentNode->getNodeType() == xercesc::DOMNode::ELEMENT_NODE;
    }

    static bool onlyBlanks(const XMLCh* chars, XMLSize_t length)
    {
        for (XMLSize_t i = 0; i < length; ++i)
            if (chars[i] != 0x20 && chars[i] != 0x09 && chars[i] != 0x0A && chars[i] != 0x0D)
                return false;
        return true;
    }

    DocumentParser::ElementWatcher watcher;
    DocumentParser::EndWatcher endWatcher;
    DocumentParser::Separator separator;
    // While an element is built apart: its document, the element, the
    // node it would have had as parent, and the parse's own document.
    xercesc::DOMDocumentImpl* apart = nullptr;
    xercesc::DOMElement* separated = nullptr;
    xercesc::DOMNode* separatedParent = nullptr;
    xercesc::DOMDocumentImpl* mainDocument = nullptr;
    // The element that ended last was taken out.
    bool dropped = false;
    size_t open = 0;
    size_t deepest = 0;
    size_t built = 0;
    bool starting = false;
    std::string refusal;
};

DocumentRefused::DocumentRefused(const std::string& reason, Cause cause, const std::string& position)
    : std::runtime_error(joined(reason, position)), reason(cause), text(reason), where(position)
{
}

size_t maxDocumentSize()
{
    int32_t mebibytesAllowed = SettingsDefaults::Serializer_maxDocumentSize;
    Prefs::readInt(SettingsKeys::Serializer_maxDocumentSize, &mebibytesAllowed);
    if (mebibytesAllowed < 1)
        mebibytesAllowed = SettingsDefaults::Serializer_maxDocumentSize;
    return static_cast<size_t>(mebibytesAllowed) << 20;
}

bool startsAsOldFile(const char* data, size_t size)
{
    return holdsDoctype(data, size);
}

bool fileStartsAsOldFile(const std::string& path)
{
    std::ifstream file;
    if (!openRegularInput(file, path))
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
    : memory(std::make_unique<MemoryBudget>()), parser(std::make_unique<CountingParser>(memory.get())),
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
    : memory(std::make_unique<MemoryBudget>()), parser(std::make_unique<CountingParser>(memory.get())),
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

void DocumentParser::checkSize(size_t size)
{
    const size_t largest = maxDocumentSize();
    if (size > largest)
        throw DocumentRefused("The document is larger than " + mebibytes(largest) +
                              ", the most the reader accepts (setting " +
                              SettingsKeys::Serializer_maxDocumentSize + ").");
}

void DocumentParser::parseWithin(xercesc::InputSource& source, size_t size)
{
    const size_t perByte =
        size > (std::numeric_limits<size_t>::max() - kParseMemoryBase) / kParseMemoryPerByte
            ? std::numeric_limits<size_t>::max() - kParseMemoryBase
            : size * kParseMemoryPerByte;
    const size_t budget = kParseMemoryBase + perByte;
    memory->allowMore(budget);
    parser->resetDepth();
    try
    {
        try
        {
            parser->parse(source);
        }
        catch (...)
        {
            parser->endSeparation();
            throw;
        }
    }
    catch (const DocumentRefused&)
    {
        throw;
    }
    catch (const xercesc::OutOfMemoryException&)
    {
        if (!parser->boundPassed().empty())
            throw DocumentRefused(parser->boundPassed());
        if (memory->heapExhausted)
            throw DocumentRefused(kHeapExhausted, DocumentRefused::Cause::Memory);
        throw DocumentRefused("The document needs more memory than its read may use (" + mebibytes(budget) +
                              ").");
    }
    catch (const std::bad_alloc&)
    {
        throw DocumentRefused(kHeapExhausted, DocumentRefused::Cause::Memory);
    }
    catch (const xercesc::SAXParseException& exception)
    {
        throw DocumentRefused(fromParserString(exception.getMessage()), DocumentRefused::Cause::Syntax,
                              lineColumnText(exception));
    }
    catch (const xercesc::XMLException& exception)
    {
        throw DocumentRefused(fromParserString(exception.getMessage()), DocumentRefused::Cause::Input,
                              lineText(exception));
    }
    catch (const xercesc::DOMException& exception)
    {
        const std::string message =
            exception.getMessage() != nullptr ? fromParserString(exception.getMessage()) : std::string();
        throw DocumentRefused(message.empty() ? "The document could not be read (DOM error " +
                                                    std::to_string(exception.code) + ")."
                                              : message,
                              DocumentRefused::Cause::Input);
    }
    catch (const std::exception& failure)
    {
        throw DocumentRefused(failure.what());
    }
    catch (...)
    {
        throw DocumentRefused("The document could not be read.");
    }
}

void DocumentParser::scanFile(const std::string& path)
{
    // A file that cannot be opened goes to the parser, which reports it.
    const int descriptor = openRegularFile(path);
    std::FILE* file = descriptor < 0 ? nullptr : ::fdopen(descriptor, "rb");
    if (file == nullptr)
    {
        if (descriptor >= 0)
            ::close(descriptor);
        return;
    }
    DocumentScanner scanner;
    std::vector<char> piece(size_t(1) << 16);
    try
    {
        size_t count = 0;
        while ((count = std::fread(piece.data(), 1, piece.size(), file)) > 0)
            scanner.feed(piece.data(), count);
    }
    catch (...)
    {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
}

void DocumentParser::watchElements(ElementWatcher watcher)
{
    parser->setWatcher(std::move(watcher));
}

void DocumentParser::watchEnds(EndWatcher watcher)
{
    parser->setEndWatcher(std::move(watcher));
}

void DocumentParser::separateElements(Separator separator)
{
    parser->setSeparator(std::move(separator));
}

const xercesc::DOMNode* DocumentParser::parentOf(const xercesc::DOMElement& element) const
{
    return parser->parentOf(element);
}

void DocumentParser::parseFile(const std::string& path)
{
    // A path that cannot be examined goes to the parser, which reports it.
    size_t size = 0;
    struct stat status = {};
    if (::stat(path.c_str(), &status) == 0)
    {
        if (!S_ISREG(status.st_mode))
            throw DocumentRefused("It is not a regular file.");
        size = static_cast<size_t>(status.st_size);
        checkSize(size);
    }
    scanFile(path);
    if (validating && fileStartsAsOldFile(path))
        applyOldFileRule();
    FileInputSource source(path);
    parseWithin(source, size);
}

void DocumentParser::parseBuffer(const char* data, size_t size, const std::string& bufferId)
{
    checkSize(size);
    DocumentScanner().feed(data, size);
    if (validating && startsAsOldFile(data, size))
        applyOldFileRule();
    const ParserString id = toParserString(bufferId);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(data), size, id.c_str(), false);
    parseWithin(source, size);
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

std::string loadFailureReport(const std::string& path, const std::string& reason)
{
    const std::string text = "Unable to load " + path + "\n" + reason;
    logError("Unable to load file " + text);
    return text;
}

} // namespace zentor
