#pragma once
// Start and end of the XML parser library.
//
// Start-up initialises the library once before the first document is read and
// terminates it at exit; uses nest, so a test or a tool may hold its own.
// Initialising also removes the library's network access: no document read by
// this program ever makes the parser fetch a URL.

namespace zentor
{

void initializeParserLibrary();
void terminateParserLibrary();

// Holds the library initialised for its lifetime.
class ParserLibrary
{
public:
    ParserLibrary() { initializeParserLibrary(); }
    ~ParserLibrary() { terminateParserLibrary(); }
    ParserLibrary(const ParserLibrary&) = delete;
    ParserLibrary& operator=(const ParserLibrary&) = delete;
};

} // namespace zentor
