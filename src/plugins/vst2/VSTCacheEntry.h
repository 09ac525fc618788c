#pragma once
// One module type found in a VST 2 library, as the probe reports it and the
// cache file keeps it (the fields in file order), and the exception a probe
// throws for a library that failed while it was queried.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zentor
{

struct VSTCacheEntry
{
    std::string libraryPath;
    // The library's file name without ".so".
    std::string fileName;
    std::string pluginName;
    std::string vendor;
    // The library's folder below the plug-in folder it was found in, with
    // "/" between levels; empty directly in that folder.
    std::string subFolder;
    // The unique ID as signed decimal; an I/O variant adds "_<ins>_<outs>".
    std::string identifier;
    // The unique ID as four characters, "_" for each byte not printable.
    std::string idCode;
    bool isSynth = false;
    // 1 for an entry of a chosen input and output configuration.
    uint32_t hasIOConfig = 0;
    // -1 for the plug-in's own configuration; 0 without one.
    int32_t numIns = 0;
    int32_t numOuts = 0;

    bool operator==(const VSTCacheEntry& other) const;
};

class VSTLoadingException : public std::exception
{
public:
    explicit VSTLoadingException(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

} // namespace zentor
