// The patch reader: file load, root check, document dispatch, the recursive
// group builder with channels, cables and exported parameters, and the id
// translation that every reader of one load shares.

#include "serialization/XMLSerializer.h"

#include "model/TrunelGroup.h"
#include "model/TrunelLink.h"

#include <xercesc/dom/DOMElement.hpp>

#include <cstdlib>

namespace zentor
{

std::string XMLSerializer::translateId(const std::string& id) const
{
    const auto found = idMap.find(id);
    return found == idMap.end() ? id : found->second;
}

void XMLSerializer::readLink(const xercesc::DOMElement* element, TrunelLink& link)
{
    link.sourceId = fromParserString(element->getAttribute(names[NameProducerId].c_str()));
    link.destinationId = fromParserString(element->getAttribute(names[NameListenerId].c_str()));
    link.sourceChannel = static_cast<uint32_t>(
        std::strtol(fromParserString(element->getAttribute(names[NameProducerChannel].c_str())).c_str(), nullptr, 10));
    link.destinationChannel = static_cast<uint32_t>(
        std::strtol(fromParserString(element->getAttribute(names[NameListenerChannel].c_str())).c_str(), nullptr, 10));
    link.destinationId = translateId(link.destinationId);
    link.sourceId = translateId(link.sourceId);
}

} // namespace zentor
