#pragma once
// One VST 3 plug-in class the scanner accepted, as the probe reports it and
// the record cache keeps it; one probed library's size and time texts; and
// the exception a probe throws for a library that failed while loaded.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zentor
{

struct VST3ClassRecord
{
    std::string libraryPath;
    std::string className;
    // The vendor of the library's factory (the same for all its classes).
    std::string vendor;
    // The class id in registry form: the module type identifier.
    std::string classId;
    int32_t isInstrument = 0;
    // 1 when the record carries input and output counts for the palette.
    uint32_t hasBusConfig = 0;
    // -1 for the plug-in's own count.
    int32_t inputCount = 0;
    int32_t outputCount = 0;
    int32_t simpleMode = 0;

    bool operator==(const VST3ClassRecord& other) const
    {
        return libraryPath == other.libraryPath && className == other.className && vendor == other.vendor &&
               classId == other.classId && isInstrument == other.isInstrument &&
               hasBusConfig == other.hasBusConfig && inputCount == other.inputCount &&
               outputCount == other.outputCount && simpleMode == other.simpleMode;
    }
};

struct VST3FileStamp
{
    std::string sizeText;
    std::string timeText;
};

class VST3LoadingException : public std::exception
{
public:
    explicit VST3LoadingException(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

} // namespace zentor
