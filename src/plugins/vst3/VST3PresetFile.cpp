/*
 * Turns preset chunks into file bytes and back. write appends header, chunks and list in one pass,
 * then patches the list's offset into the header; read goes the other way, from header to list to
 * chunk data, and checks each offset and size against the stream's length before it seeks or
 * allocates by them. Both take the class id in the bare form classIdText makes, and read compares
 * it byte for byte, letter case included.
 */
#include "plugins/vst3/VST3PresetFile.h"

#include "plugins/vst3/FUID.h"

#include <cstring>
#include <new>

namespace zentor::vst3preset
{
namespace
{

// 4 bytes of mark, 4 of version, 32 of class id and 8 of list offset.
constexpr size_t kHeaderSize = 48;
// 4 bytes of chunk id, 8 of offset and 8 of size.
constexpr size_t kEntrySize = 20;
// Chunks no genuine preset holds are refused before anything is sized by them.
constexpr uint64_t kMaxChunk = uint64_t(1) << 30;
// Bounds the reading loop: 1024 entries are 20480 bytes of list.
constexpr int32_t kMaxEntries = 1024;

// Shifts give the lowest byte first whatever the machine's byte order: 1 becomes 01 00 00 00.
void putInt32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void putInt64(std::vector<unsigned char>& out, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Starts at the last byte so that bytes[0] ends up lowest: 30 00 (hexadecimal) with count 2 gives
// 48. count is at most 8, the width of the result.
uint64_t getLE(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

// A short read counts as a failure, even when the stream reports kResultOk.
bool readExactly(vst3::IBStream& stream, void* buffer, vst3::int32 count)
{
    vst3::int32 read = 0;
    return stream.read(buffer, count, &read) == vst3::kResultOk && read == count;
}

} // namespace

std::string classIdText(const std::string& registryText)
{
    // The parser decides whether the text is an id; the loop below only strips braces and dashes
    // and keeps the letters' case.
    vst3::FUID id;
    if (!id.fromRegistryString(registryText.c_str()))
        return std::string();
    std::string text;
    for (char c : registryText)
        if (c != '{' && c != '}' && c != '-')
            text.push_back(c);
    return text;
}

std::vector<unsigned char> write(const std::string& classIdText, const VST3PresetChunks& chunks)
{
    std::vector<unsigned char> out;
    out.insert(out.end(), {'V', 'S', 'T', '3'});
    putInt32(out, 1);
    std::string id = classIdText;
    // Exactly 32 characters, padded or cut, keep the list offset at byte 40 and the header at 48
    // bytes.
    id.resize(32, '0');
    out.insert(out.end(), id.begin(), id.end());
    // The list's place is not known until the chunks are written, so eight zero bytes hold its
    // field.
    const size_t listOffsetAt = out.size();
    putInt64(out, 0);
    struct Entry
    {
        const char* id;
        uint64_t offset;
        uint64_t size;
    };
    std::vector<Entry> entries;
    auto chunk = [&](const char* name, const std::vector<unsigned char>& bytes)
    {
        // The offset is taken before the bytes go in, so it names the chunk's first byte: 48 for
        // the first chunk.
        entries.push_back({name, out.size(), bytes.size()});
        out.insert(out.end(), bytes.begin(), bytes.end());
    };
    if (chunks.hasComponent)
        chunk("Comp", chunks.component);
    if (chunks.hasController)
        chunk("Cont", chunks.controller);
    // With a component of 100 bytes alone the list starts at 148, and the file ends at 148 + 8 +
    // 20 = 176.
    const uint64_t listOffset = out.size();
    for (int i = 0; i < 8; ++i)
        out[listOffsetAt + size_t(i)] = uint8_t(listOffset >> (8 * i));
    out.insert(out.end(), {'L', 'i', 's', 't'});
    putInt32(out, uint32_t(entries.size()));
    for (const Entry& entry : entries)
    {
        out.insert(out.end(), entry.id, entry.id + 4);
        putInt64(out, entry.offset);
        putInt64(out, entry.size);
    }
    return out;
}

bool read(vst3::IBStream& stream, const std::string& classIdText, VST3PresetChunks& chunks,
          std::string& error)
{
    chunks = VST3PresetChunks{};
    vst3::int64 fileSize = 0;
    if (stream.seek(0, vst3::kIBSeekEnd, &fileSize) != vst3::kResultOk ||
        stream.seek(0, vst3::kIBSeekSet, nullptr) != vst3::kResultOk)
    {
        error = "cannot seek";
        return false;
    }
    unsigned char header[kHeaderSize];
    if (uint64_t(fileSize) < kHeaderSize || !readExactly(stream, header, vst3::int32(kHeaderSize)))
    {
        error = "too short";
        return false;
    }
    if (std::memcmp(header, "VST3", 4) != 0)
    {
        error = "not a preset file";
        return false;
    }
    if (classIdText.size() != 32 || std::memcmp(header + 8, classIdText.data(), 32) != 0)
    {
        error = "a preset of another class";
        return false;
    }
    // The size test above guarantees at least 48 bytes, so fileSize - 8 cannot wrap below zero.
    const uint64_t listOffset = getLE(header + 40, 8);
    if (listOffset < kHeaderSize || listOffset > uint64_t(fileSize) - 8)
    {
        error = "no chunk list";
        return false;
    }
    unsigned char listHeader[8];
    if (stream.seek(vst3::int64(listOffset), vst3::kIBSeekSet, nullptr) != vst3::kResultOk ||
        !readExactly(stream, listHeader, 8) || std::memcmp(listHeader, "List", 4) != 0)
    {
        error = "no chunk list";
        return false;
    }
    const int32_t count = int32_t(getLE(listHeader + 4, 4));
    // count is bounded first, which keeps the product small and the sum from overflowing.
    if (count < 0 || count > kMaxEntries ||
        listOffset + 8 + uint64_t(count) * kEntrySize > uint64_t(fileSize))
    {
        error = "a chunk list beyond the file";
        return false;
    }
    struct Found
    {
        uint64_t offset = 0;
        uint64_t size = 0;
        bool there = false;
    } component, controller;
    // Entries are read one after another from where the list header ended, without a seek; chunk
    // data therefore waits until the loop is done.
    for (int32_t i = 0; i < count; ++i)
    {
        unsigned char entry[kEntrySize];
        if (!readExactly(stream, entry, vst3::int32(kEntrySize)))
        {
            error = "a chunk list beyond the file";
            return false;
        }
        Found found{getLE(entry + 4, 8), getLE(entry + 12, 8), true};
        // The size is compared with what remains after the offset, never as offset + size, which
        // could wrap. In a file of 176 bytes, offset 48 leaves 128, so a size of 100 passes.
        if (found.size > kMaxChunk || found.offset > uint64_t(fileSize) ||
            found.size > uint64_t(fileSize) - found.offset)
        {
            error = "a chunk beyond the file";
            return false;
        }
        // The first chunk of an id wins. Chunks of other ids are ignored, but their bounds have
        // been checked like the rest.
        if (std::memcmp(entry, "Comp", 4) == 0 && !component.there)
            component = found;
        else if (std::memcmp(entry, "Cont", 4) == 0 && !controller.there)
            controller = found;
    }
    // kMaxChunk keeps the size within the int32 that a stream read takes. An empty chunk is sought
    // but not read.
    auto take = [&](const Found& found, std::vector<unsigned char>& out)
    {
        try
        {
            out.resize(size_t(found.size));
        }
        catch (const std::bad_alloc&)
        {
            error = "not enough memory";
            return false;
        }
        if (stream.seek(vst3::int64(found.offset), vst3::kIBSeekSet, nullptr) != vst3::kResultOk ||
            (found.size && !readExactly(stream, out.data(), vst3::int32(found.size))))
        {
            error = "a chunk beyond the file";
            return false;
        }
        return true;
    };
    // The component's state is required, the controller's optional. Each has-flag is set after its
    // bytes arrived whole, so on failure the flags, not the vectors, tell what is usable.
    if (!component.there)
    {
        error = "no component state";
        return false;
    }
    if (!take(component, chunks.component))
        return false;
    chunks.hasComponent = true;
    if (controller.there)
    {
        if (!take(controller, chunks.controller))
            return false;
        chunks.hasController = true;
    }
    return true;
}

} // namespace zentor::vst3preset
