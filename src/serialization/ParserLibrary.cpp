#include "serialization/ParserLibrary.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>

namespace zentor
{

void initializeParserLibrary()
{
    xercesc::XMLPlatformUtils::Initialize();
    // Entity resolution never reaches the network, but the library would
    // otherwise fetch any URL a resolver passes up.
    delete xercesc::XMLPlatformUtils::fgNetAccessor;
    xercesc::XMLPlatformUtils::fgNetAccessor = nullptr;
}

void terminateParserLibrary()
{
    xercesc::XMLPlatformUtils::Terminate();
}

} // namespace zentor
