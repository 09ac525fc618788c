#pragma once
// The entity resolver of every validating read.
//
// It answers for one schema file name: a request for exactly that name (byte
// for byte, case included) resolves to the file of that name in the folder
// "layouts" of the program's folder (the setting "Application.baseDir_x64").
// Every other request, whether an external DTD, an external entity or another
// schema location, resolves to an empty input: a document can make the
// parser open no local file and fetch no URL. Made per read; GUI thread.

#include <xercesc/sax/EntityResolver.hpp>

#include <string>

namespace zentor
{

class DTDFinder : public xercesc::EntityResolver
{
public:
    // An empty name answers for nothing.
    explicit DTDFinder(const std::string& schemaFileName);

    // A new input source, owned by the parser from then on; never null.
    xercesc::InputSource* resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) override;

    const std::string& getSchemaFileName() const { return schemaFileName; }
    // The program folder's "layouts" path of a schema name (the file need not exist).
    static std::string schemaPath(const std::string& schemaFileName);

private:
    std::string schemaFileName;
};

} // namespace zentor
