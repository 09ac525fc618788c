#pragma once
// Small helpers for walking a parsed document's elements.

#include "serialization/SerializerBase.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <initializer_list>
#include <string>

namespace zentor
{

// The node as an element; null for any other kind of node.
inline const xercesc::DOMElement* asElement(const xercesc::DOMNode* node)
{
    if (node == nullptr || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        return nullptr;
    return static_cast<const xercesc::DOMElement*>(node);
}

// Whether the element exists and has exactly that name.
inline bool named(const xercesc::DOMElement* element, const ParserString& name)
{
    return element != nullptr && name == element->getNodeName();
}

// An attribute's text; empty when the element lacks it.
std::string attributeOf(const xercesc::DOMElement* element, const char* name);

// Whether the element has every one of the attributes; the first one
// missing is logged.
bool hasAttributes(const xercesc::DOMElement* element, std::initializer_list<const char*> names);

// An attribute's text; false, and logged, when the element lacks it.
bool readAttribute(const xercesc::DOMElement* element, const char* name, std::string& out);

} // namespace zentor
