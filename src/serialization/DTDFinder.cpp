/*
 * Decides which file the parser gets for a name found in a document, by comparing it with the one
 * schema name given at construction.
 */
#include "serialization/DTDFinder.h"

#include "foundation/Prefs.h"
#include "serialization/FileInputSource.h"
#include "serialization/SerializerBase.h"

namespace zentor
{

DTDFinder::DTDFinder(const std::string& schemaFileName) : schemaFileName(schemaFileName) {}

std::string DTDFinder::schemaPath(const std::string& schemaFileName)
{
    std::string baseFolder;
    Prefs::readString("Application.baseDir_x64", &baseFolder);
    return baseFolder + "/layouts/" + schemaFileName;
}

xercesc::InputSource* DTDFinder::resolveEntity(const XMLCh* const, const XMLCh* const systemId)
{
    // A null id matches nothing and gets the empty input too.
    if (systemId != nullptr)
    {
        std::string requested;
        SerializerBase::transcodeToString(systemId, requested);
        // Without the test for an empty name, an empty request would match it and resolve to the
        // folder itself.
        if (!schemaFileName.empty() && requested == schemaFileName)
            return new FileInputSource(schemaPath(schemaFileName));
    }
    return makeEmptyInputSource(systemId);
}

} // namespace zentor
