#pragma once
// Parser inputs that the serializers hand to the parser.

#include <xercesc/sax/InputSource.hpp>

#include <string>

namespace zentor
{

// A file named by the program's own bytes. The library's own file sources
// convert a path through the locale's code page, which loses bytes under
// LANG=C; this one opens exactly the bytes given. makeStream gives null when
// the file cannot be opened, and the parser then reports it.
class FileInputSource : public xercesc::InputSource
{
public:
    explicit FileInputSource(const std::string& path);
    xercesc::BinInputStream* makeStream() const override;

private:
    std::string path;
};

// An input with no bytes: what every refused entity resolves to.
xercesc::InputSource* makeEmptyInputSource(const XMLCh* systemId);

} // namespace zentor
