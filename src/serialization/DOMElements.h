#pragma once
// Small helpers for walking a parsed document's elements.

#include "serialization/SerializerBase.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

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

} // namespace zentor
