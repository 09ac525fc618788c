#pragma once
// One read of an XML document under the program's fixed parser set-up.
//
// A validating read validates always, with namespaces and schemas on, the
// DOMTreeErrorReporter as error handler and a DTDFinder for the document's
// schema name as entity resolver. Old files, whose first bytes hold
// "!DOCTYPE", are read without validation, namespaces, schemas or external
// DTDs (the old-file rule). The reduced set-up of clipboard selections never
// validates and resolves no entity of its own.
//
// For safety every read also refuses the parser's default entity resolution
// and limits entity expansion; a document can name external entities but they
// resolve to nothing.
//
// Every read is bounded (the table in ReadLimits.h): a document larger than
// maxDocumentSize is refused before it is parsed; a quick pass over its bytes
// (DocumentScanner) refuses too many elements, too deep a nesting or too many
// attributes of one element before the parser builds anything; the parser's
// memory is counted against a budget of kParseMemoryBase plus
// kParseMemoryPerByte for each byte of the document (which also bounds what
// entities expand to); and the parser counts elements and depth again as it
// builds, so what entities add is bounded too and the recursive readers never
// see a document too deep. Every exception of the parse, the library's, the
// watcher's or a bound's, leaves as DocumentRefused.
//
// Blank text right after the end of an element is left out of the document
// (the readers take elements and an element's first child as its text).
//
// A watcher, when set, sees each element as soon as the parse has built it
// with its attributes, while that part of the document is in the caches. An
// end watcher sees each element once its subtree is complete and may have the
// parse take that subtree out of the document and free it; elements the
// separator names are built apart, each in a document of its own that is
// freed once the end watcher used it, so what a reader has used up never
// accumulates.
//
// The parser, its handler, its resolver and the DOM document live as long as
// the DocumentParser; the DOM is never kept beyond the read. Errors end the
// parse (after the handler's log line) with DocumentRefused of cause Syntax;
// an input that cannot be opened with cause Input. GUI thread.

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "serialization/ReadLimits.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

XERCES_CPP_NAMESPACE_BEGIN
class InputSource;
class XercesDOMParser;
class SecurityManager;
XERCES_CPP_NAMESPACE_END

namespace zentor
{

class DTDFinder;
class DOMTreeErrorReporter;

// A document that a read refuses, for whatever reason: a bound of
// ReadLimits.h, no regular file, an input that cannot be opened, a syntax or
// validation error, out of memory, or a failure of the element watcher.
// Every exception of a parse leaves DocumentParser as this one type.
// what() is the reason for the user: the message, and after a line break
// the position the parser gave when it gave one.
class DocumentRefused : public std::runtime_error
{
public:
    enum class Cause
    {
        Bound,  // a bound, a file that is no regular file, a watcher's failure
        Syntax, // the parser's error handler: the position is "Line: l Col: c"
        Input,  // the parser's own exception: the position is "Line: n"
        Memory, // out of memory inside the parser
    };
    explicit DocumentRefused(const std::string& reason, Cause cause = Cause::Bound,
                             const std::string& position = std::string());

    Cause cause() const { return reason; }
    // The message without the position.
    const std::string& message() const { return text; }
    // "Line: l Col: c", "Line: n", or empty.
    const std::string& position() const { return where; }

private:
    Cause reason;
    std::string text;
    std::string where;
};

// The largest document, in bytes, that a read accepts: the setting
// "Serializer.maxDocumentSize" in MiB (64 when unset or below 1).
size_t maxDocumentSize();

// The old-file rule on the start of a document: the first 63 bytes (fewer when
// the data is shorter), read as a zero-terminated text, contain "!DOCTYPE".
bool startsAsOldFile(const char* data, size_t size);
// The same for a file: only a file longer than 64 bytes is tested; a file that
// cannot be read is not old.
bool fileStartsAsOldFile(const std::string& path);

class DocumentParser
{
public:
    // The validating set-up for documents that carry this schema name.
    explicit DocumentParser(const std::string& schemaFileName);
    struct WithoutValidation
    {
    };
    // The reduced set-up of clipboard selections.
    explicit DocumentParser(WithoutValidation);
    ~DocumentParser();
    DocumentParser(const DocumentParser&) = delete;
    DocumentParser& operator=(const DocumentParser&) = delete;

    // Parses a file by its path (its bytes used as they are), after the
    // old-file test on the file when validating. A path that names no
    // regular file (a device, a FIFO, a folder) is refused.
    void parseFile(const std::string& path);
    // Parses a buffer that stays the caller's; bufferId names the source in
    // error lines. Validating reads test the buffer's start for an old file.
    void parseBuffer(const char* data, size_t size, const std::string& bufferId);

    // Called with each element right after its start tag, its attributes
    // built; empty for none. The DOM must stay as it is.
    using ElementWatcher = std::function<void(const xercesc::DOMElement&)>;
    void watchElements(ElementWatcher watcher);
    // Called with each element right after its end tag (an empty element
    // right after the start watcher), its subtree complete; true takes the
    // element and its subtree out of the document and frees them. The
    // watcher must not change the DOM itself; empty for none.
    using EndWatcher = std::function<bool(const xercesc::DOMElement&)>;
    void watchEnds(EndWatcher watcher);
    // Asked with the current element and the (qualified) name of each
    // element about to begin inside it: true builds that element and its
    // subtree apart from the document, hands it to the end watcher once
    // complete and frees it, unless the watcher does not take it, when it
    // joins the document where it would have been. Its parent in the
    // meantime is a document of its own (parentOf gives the element it
    // began in). One such element at a time; empty for none.
    using Separator = std::function<bool(const xercesc::DOMElement& parent, const XMLCh* name)>;
    void separateElements(Separator separator);
    // The node an element of the running parse began in.
    const xercesc::DOMNode* parentOf(const xercesc::DOMElement& element) const;

    // Whether the old-file rule switched validation off for this read.
    bool readsOldFile() const { return oldFile; }
    // The document element, or null before a parse or for an empty document.
    xercesc::DOMElement* getDocumentElement() const;
    // The document element when it is an element of exactly that name, else null.
    xercesc::DOMElement* getDocumentElement(const std::string& name) const;

    class MemoryBudget;
    class CountingParser;

private:
    void applyOldFileRule();
    // Refuses a document above the size bound.
    static void checkSize(size_t size);
    // Parses under the memory budget of a document of that size; every
    // exception leaves as DocumentRefused.
    void parseWithin(xercesc::InputSource& source, size_t size);
    // The scanner's pass over a file, piece by piece.
    static void scanFile(const std::string& path);

    // Declared first: the parser gives its memory back on destruction.
    std::unique_ptr<MemoryBudget> memory;
    std::unique_ptr<CountingParser> parser;
    std::unique_ptr<DOMTreeErrorReporter> errorReporter;
    std::unique_ptr<DTDFinder> finder;
    std::unique_ptr<xercesc::SecurityManager> securityManager;
    bool validating;
    bool oldFile = false;
};

// The text of a failed load, and its log line "Unable to load file " + text:
//   "Unable to load <path>\n<message>\nLine: <line the exception carries>"
//   "Unable to load <path>\n<message>\nLine: <line> Col: <column>"
// Readers that serve a user's request also show the text (showError).
std::string loadFailureReport(const std::string& path, const xercesc::XMLException& exception);
std::string loadFailureReport(const std::string& path, const xercesc::SAXParseException& exception);
// The same for a refusal: "Unable to load <path>\n<reason>".
std::string loadFailureReport(const std::string& path, const std::string& reason);

} // namespace zentor
