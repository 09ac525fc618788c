/*
 * Opens a path's exact bytes as the parser's input, with the path as system id too, and builds a
 * one-space memory input for entities left unread.
 */
#include "serialization/FileInputSource.h"

#include "serialization/SerializerBase.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/BinFileInputStream.hpp>

namespace zentor
{

FileInputSource::FileInputSource(const std::string& path) : path(path)
{
    setSystemId(toParserString(path).c_str());
}

xercesc::BinInputStream* FileInputSource::makeStream() const
{
    auto* stream = new xercesc::BinFileInputStream(path.c_str(), getMemoryManager());
    if (!stream->getIsOpen())
    {
        delete stream;
        return nullptr;
    }
    return stream;
}

xercesc::InputSource* makeEmptyInputSource(const XMLCh* systemId)
{
    // Static because the input points at this byte without copying it and outlives the call.
    static const XMLByte nothing = 0x20;
    const ParserString id = systemId != nullptr ? ParserString(systemId) : ParserString();
    return new xercesc::MemBufInputSource(&nothing, 1, id.c_str(), false);
}

} // namespace zentor
