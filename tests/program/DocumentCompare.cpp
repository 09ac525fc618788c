/*
 * Parses two XML files with Xerces and walks both trees in step, returning the first difference
 * that no allowance covers as a path with both values. Every pair of nodes is first flattened into
 * plain strings and child pointers. Those pointers lead into the parsed documents, so the object
 * holding both parsers has to outlive the walk. The ids of the nearest identified element and of
 * the enclosing module travel down the recursion, because allowances are matched against them. A
 * failed parse comes back through the same string, so an empty result means that both files parsed
 * and agree.
 */
#include "DocumentCompare.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLString.hpp>

#include <map>
#include <memory>
#include <vector>

namespace zentor::test
{
namespace
{

using namespace xercesc;

std::string text(const XMLCh* value)
{
    if (!value)
        return std::string();
    // Xerces allocates this buffer and the caller owns it, so it is copied and then given back
    // through XMLString::release.
    char* bytes = XMLString::transcode(value);
    std::string out(bytes);
    XMLString::release(&bytes);
    return out;
}

std::string trimmed(const std::string& value)
{
    const size_t first = value.find_first_not_of(" \t\r\n");
    // Text of blanks alone becomes empty, which makes indentation between elements equal to no
    // text. Past this check a last non-blank character surely exists.
    if (first == std::string::npos)
        return std::string();
    const size_t last = value.find_last_not_of(" \t\r\n");
    return value.substr(first, last - first + 1);
}

// The sorted map makes attribute order in the file irrelevant. The children are borrowed from the
// document and must not be deleted here.
struct Element
{
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string content;
    std::vector<const DOMElement*> children;
};

Element read(const DOMElement& element)
{
    Element out;
    out.name = text(element.getTagName());
    const DOMNamedNodeMap* attributes = element.getAttributes();
    for (XMLSize_t i = 0; attributes && i < attributes->getLength(); ++i)
    {
        const DOMNode* attribute = attributes->item(i);
        out.attributes[text(attribute->getNodeName())] = text(attribute->getNodeValue());
    }
    // Comments and processing instructions are skipped. Text around child elements is joined
    // before it is trimmed, and CDATA counts as plain text, so blanks inside the joined text still
    // matter.
    for (const DOMNode* child = element.getFirstChild(); child; child = child->getNextSibling())
    {
        if (child->getNodeType() == DOMNode::ELEMENT_NODE)
            out.children.push_back(static_cast<const DOMElement*>(child));
        else if (child->getNodeType() == DOMNode::TEXT_NODE ||
                 child->getNodeType() == DOMNode::CDATA_SECTION_NODE)
            out.content += text(child->getNodeValue());
    }
    out.content = trimmed(out.content);
    return out;
}

// owner: the id of the element, or of the nearest element around it that
// has one; module: the id of the module element it lies in.
bool allows(const std::vector<AllowedDifference>& allowed, const std::string& names, const std::string& owner,
            const std::string& module, const std::string& what)
{
    // One entry has to match on every count by itself; an empty id or module matches any. The
    // reason is for the reader and plays no part.
    for (const AllowedDifference& each : allowed)
        if (each.namePath == names && (each.what == what || each.what == "*") &&
            (each.id.empty() || each.id == owner) && (each.module.empty() || each.module == module))
            return true;
    return false;
}

// The path carries child positions for the message, while names leaves them out to match
// allowances. The index stands after the parent: the third child of the root's first child reads
// /BoardLayout[0]/TrunelGroup[2]/Trunel.
std::string compare(const DOMElement& expected, const DOMElement& actual, const std::string& path,
                    const std::string& names, const std::vector<AllowedDifference>& allowed,
                    const std::string& ownerId = std::string(), const std::string& moduleId = std::string())
{
    const Element a = read(expected);
    const Element b = read(actual);
    const auto id = a.attributes.find("id");
    // Ids come from the expected document, so an allowance still applies where the id itself is
    // what differs. An element without an id inherits the one around it.
    const std::string owner = id != a.attributes.end() ? id->second : ownerId;
    const std::string module = a.name == "Trunel" && id != a.attributes.end() ? id->second : moduleId;
    const std::string here = path + "/" + a.name;
    const std::string namesHere = names + "/" + a.name;
    if (a.name != b.name)
        return here + ": element " + a.name + " / " + b.name;
    for (const auto& [name, value] : a.attributes)
    {
        const auto found = b.attributes.find(name);
        // Asked before the attribute is looked at, so an allowance covers a missing attribute as
        // well as a changed value.
        if (allows(allowed, namesHere, owner, module, name))
            continue;
        if (found == b.attributes.end())
            return here + ": attribute " + name + " missing (" + value + ")";
        if (found->second != value)
            return here + ": attribute " + name + ": " + value + " / " + found->second;
    }
    // Values were compared above; this pass finds names that the expected element lacks.
    for (const auto& [name, value] : b.attributes)
        if (a.attributes.count(name) == 0 && !allows(allowed, namesHere, owner, module, name))
            return here + ": attribute " + name + " added (" + value + ")";
    if (a.content != b.content && !allows(allowed, namesHere, owner, module, "#text"))
        return here + ": text \"" + a.content + "\" / \"" + b.content + "\"";
    // The common children go first, so a difference inside them is reported ahead of the count.
    // With 3 against 4 children, the first three pairs are compared and the count is reported if
    // they agree. No allowance covers the count.
    for (size_t i = 0; i < a.children.size() && i < b.children.size(); ++i)
    {
        std::string difference = compare(*a.children[i], *b.children[i], here + "[" + std::to_string(i) + "]",
                                         namesHere, allowed, owner, module);
        if (!difference.empty())
            return difference;
    }
    if (a.children.size() != b.children.size())
        return here + ": " + std::to_string(a.children.size()) + " children / " +
               std::to_string(b.children.size());
    return std::string();
}

// Both documents parsed, or why not.
struct Parsed
{
    XercesDOMParser expected;
    XercesDOMParser actual;
    std::string failure;
    const DOMElement* expectedRoot = nullptr;
    const DOMElement* actualRoot = nullptr;

    Parsed(const std::string& expectedPath, const std::string& actualPath)
    {
        for (XercesDOMParser* parser : {&expected, &actual})
        {
            parser->setValidationScheme(XercesDOMParser::Val_Never);
            // Without namespace processing a prefixed name is compared as it is written.
            parser->setDoNamespaces(false);
            parser->setLoadExternalDTD(false);
        }
        try
        {
            expected.parse(expectedPath.c_str());
            actual.parse(actualPath.c_str());
        }
        catch (...)
        {
            failure = "a document did not parse";
            return;
        }
        if (!expected.getDocument() || !actual.getDocument() ||
            !expected.getDocument()->getDocumentElement() || !actual.getDocument()->getDocumentElement())
        {
            failure = "a document is empty";
            return;
        }
        if (expected.getErrorCount() != 0 || actual.getErrorCount() != 0)
        {
            failure = "a document has errors";
            return;
        }
        // Set last, so the roots are non-null exactly when failure is empty.
        expectedRoot = expected.getDocument()->getDocumentElement();
        actualRoot = actual.getDocument()->getDocumentElement();
    }
};

} // namespace

// Xerces must have been initialized by the time this is called, as the parsers are constructed
// here.
std::string documentDifference(const std::string& expectedPath, const std::string& actualPath,
                               const std::vector<AllowedDifference>& allowed)
{
    Parsed documents(expectedPath, actualPath);
    if (!documents.failure.empty())
        return documents.failure;
    return compare(*documents.expectedRoot, *documents.actualRoot, "", "", allowed);
}

} // namespace zentor::test
