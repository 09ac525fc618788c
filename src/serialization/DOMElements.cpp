/*
 * Reads attributes of parsed elements as ordinary strings, converting names on the way in and
 * values on the way out.
 */
#include "serialization/DOMElements.h"

#include "foundation/Log.h"

namespace zentor
{

// The element must not be null. An empty answer does not tell a missing attribute from an empty
// one; hasAttributes does.
std::string attributeOf(const xercesc::DOMElement* element, const char* name)
{
    return fromParserString(element->getAttribute(toParserString(name).c_str()));
}

bool hasAttributes(const xercesc::DOMElement* element, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!element->hasAttribute(toParserString(name).c_str()))
        {
            logErrorLine() << fromParserString(element->getTagName()) << " element without the attribute "
                           << name;
            return false;
        }
    return true;
}

bool readAttribute(const xercesc::DOMElement* element, const char* name, std::string& out)
{
    // Checked first, so out keeps its old value when the attribute is missing.
    if (!hasAttributes(element, {name}))
        return false;
    out = attributeOf(element, name);
    return true;
}

} // namespace zentor
