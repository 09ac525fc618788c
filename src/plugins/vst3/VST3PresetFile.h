#pragma once
// The ".vstpreset" file layout: a 48-byte header ("VST3", version 1, the
// class id as 32 hexadecimal characters, the offset of the chunk list as a
// little-endian 64-bit number), the data chunks, then the chunk list
// ("List", a 32-bit count, per chunk its four-character id and its 64-bit
// offset and size). The component's state is the chunk "Comp", the
// controller's "Cont". GUI thread.

#include "plugins/vst3/Vst3Abi.h"

#include <string>
#include <vector>

namespace zentor
{

struct VST3PresetChunks
{
    bool hasComponent = false;
    bool hasController = false;
    std::vector<unsigned char> component;
    std::vector<unsigned char> controller;
};

namespace vst3preset
{

// The 32 characters of the class id from its registry text; empty when the
// text is not one.
std::string classIdText(const std::string& registryText);

// The whole file of the chunks that are there.
std::vector<unsigned char> write(const std::string& classIdText, const VST3PresetChunks& chunks);

// Reads the file from the stream; false (a reason in error) when it is not
// a preset of that class id or its chunks lie outside it.
bool read(vst3::IBStream& stream, const std::string& classIdText, VST3PresetChunks& chunks,
          std::string& error);

} // namespace vst3preset
} // namespace zentor
