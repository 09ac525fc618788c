/*
 * Keeps one bank or program image as a flat byte vector and edits it in place through byte
 * offsets. Loading validates the big-endian bytes, copies them, swaps the copy to host order and
 * only then replaces the held image; saving swaps a copy back, so the held image stays in host
 * order. The chunk flag is set together with the image and decides whether the chunk accessors or
 * the program records apply. Pointers handed out point into the vector and die when the image is
 * replaced or unloaded.
 */
#include "plugins/vst2/VSTFxBank.h"

#include "foundation/RegularFile.h"
#include "foundation/ReplacingFile.h"
#include "serialization/DocumentParser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace zentor
{
namespace
{

constexpr bool kHostIsBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// Copied with memcpy because the address is a plain byte position, with no promise of alignment
// for a 32-bit read.
uint32_t readHost(const unsigned char* at)
{
    uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

void writeHost(unsigned char* at, uint32_t value)
{
    std::memcpy(at, &value, 4);
}

// Built from single bytes, so the result is the same on any host. The casts come before the
// shifts, since a byte of 128 or more shifted by 24 would not fit a signed int.
uint32_t readBig(const unsigned char* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]);
}

// One 32-bit field between big-endian and host order.
void swapField(unsigned char* at)
{
    if (kHostIsBigEndian)
        return;
    std::swap(at[0], at[3]);
    std::swap(at[1], at[2]);
}

bool magicIs(const unsigned char* at, const char* magic)
{
    return std::memcmp(at, magic, 4) == 0;
}

// The record's size from its parameter count; 0 for a negative count.
uint64_t recordSize(int64_t parameters)
{
    // Computed in 64 bits, as four times a large count exceeds 32. Three parameters give 56 + 4 *
    // 3 = 68 bytes.
    return parameters < 0 ? 0 : VSTFxBank::kProgramHeader + 4 * uint64_t(parameters);
}

// The seven header fields from offset 4 on (the magics stay as they are).
void swapHeader(unsigned char* at)
{
    for (size_t offset : {VSTFxBank::kByteSize, VSTFxBank::kVersion, VSTFxBank::kFxID, VSTFxBank::kFxVersion,
                          VSTFxBank::kCount})
        swapField(at + offset);
}

// Where the chunk size of a chunk image lies.
size_t chunkSizeOffset(bool program)
{
    return program ? VSTFxBank::kProgramHeader : VSTFxBank::kBankHeader;
}

} // namespace

bool VSTFxBank::loadFile(const std::string& path)
{
    // A FIFO or device is not opened: it would block or never end.
    std::unique_ptr<FILE, int (*)(FILE*)> file(
        isRegularOrAbsent(path) ? std::fopen(path.c_str(), "rb") : nullptr, std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long length = std::ftell(file.get());
    // The length is bounded before the buffer is allocated, so an oversized file costs no memory.
    if (length < 0 || uint64_t(length) > uint64_t(maxDocumentSize()) ||
        std::fseek(file.get(), 0, SEEK_SET) != 0)
        return false;
    std::vector<unsigned char> bytes;
    try
    {
        bytes.resize(size_t(length));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // An empty file skips the read and is then refused by loadImage() for being shorter than a
    // header.
    if (length > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return false;
    return loadImage(bytes.data(), bytes.size());
}

bool VSTFxBank::loadImage(const unsigned char* bytes, size_t length)
{
    // 56 bytes cover every header field read below, whichever layout the magic names.
    if (!bytes || length < kProgramHeader)
        return false;
    // Checked on the big-endian bytes: nothing is converted before its
    // place is known to lie inside the image.
    if (!magicIs(bytes + kChunkMagic, "CcnK") || int32_t(readBig(bytes + kVersion)) > 1)
        return false;
    const unsigned char* fxMagic = bytes + kFxMagic;
    bool isChunkImage = false;
    if (magicIs(fxMagic, "FBCh") || magicIs(fxMagic, "FPCh"))
    {
        const bool bank = magicIs(fxMagic, "FBCh");
        const size_t sizeAt = bank ? kBankHeader : kProgramHeader;
        if (length < sizeAt + 4)
            return false;
        const uint64_t chunkSize = readBig(bytes + sizeAt);
        // The sign test refuses chunk sizes of 2^31 and more. The sum is made in 64 bits and
        // cannot wrap; bytes after the chunk are accepted.
        if (int32_t(chunkSize) < 0 || uint64_t(length) < chunkSize + sizeAt + 4)
            return false;
        isChunkImage = true;
    }
    else if (magicIs(fxMagic, "FxBk"))
    {
        if (length < kBankHeader)
            return false;
        const int32_t programs = int32_t(readBig(bytes + kCount));
        if (programs < 0)
            return false;
        uint64_t at = kBankHeader;
        // Records may differ in length, so each is reached through the counts before it. Two
        // programs of 3 and 5 parameters lie at 156 and 224, and the image must hold at least 300
        // bytes. A huge program count ends early, because every step advances by at least 56 bytes
        // and stops at the end of the image.
        for (int32_t i = 0; i < programs; ++i)
        {
            if (at + kProgramHeader > length)
                return false;
            const unsigned char* record = bytes + at;
            const int32_t parameters = int32_t(readBig(record + kCount));
            if (!magicIs(record + kChunkMagic, "CcnK") || !magicIs(record + kFxMagic, "FxCk") ||
                parameters < 0)
                return false;
            at += recordSize(parameters);
            if (at > length)
                return false;
        }
    }
    else if (magicIs(fxMagic, "FxCk"))
    {
        const int32_t parameters = int32_t(readBig(bytes + kCount));
        if (parameters < 0 || recordSize(parameters) > length)
            return false;
    }
    else
        return false;

    std::vector<unsigned char> copy;
    try
    {
        copy.assign(bytes, bytes + length);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Reached only after all checks and the allocation, which is how a failed load leaves the old
    // image alone. The flag changes with the image because the chunk accessors rely on it.
    image.swap(copy);
    chunk = isChunkImage;
    swapImage(image, true);
    return true;
}

void VSTFxBank::swapImage(std::vector<unsigned char>& bytes, bool toHost)
{
    if (kHostIsBigEndian || bytes.size() < kProgramHeader)
        return;
    unsigned char* base = bytes.data();
    const size_t size = bytes.size();
    // A count is taken in host order: after its swap on the way to host
    // order, before it on the way to big-endian.
    auto swapCount = [toHost](unsigned char* at)
    {
        // Reading the count on the wrong side of the swap would turn 3 into 50331648 on a
        // little-endian host, and the walk over values and records would go astray.
        const int32_t before = int32_t(readHost(at));
        swapField(at);
        return toHost ? int32_t(readHost(at)) : before;
    };
    auto swapFixedFields = [](unsigned char* at)
    {
        for (size_t offset : {kByteSize, kVersion, kFxID, kFxVersion})
            swapField(at + offset);
    };
    // One program record with `room` bytes from its start; its size.
    auto swapRecord = [&](unsigned char* record, uint64_t room)
    {
        swapFixedFields(record);
        const int32_t parameters = swapCount(record + kCount);
        // Bounded by room as well as by the count, since setField() and the record pointers let
        // callers change counts after loading.
        for (int32_t j = 0; j < parameters && kProgramHeader + 4 * uint64_t(j) + 4 <= room; ++j)
            swapField(record + kProgramHeader + 4 * size_t(j));
        return recordSize(parameters);
    };
    if (magicIs(base + kFxMagic, "FBCh") || magicIs(base + kFxMagic, "FPCh"))
    {
        // The magics are not swapped, so the layout can still be told afterwards. The chunk's own
        // bytes are left as they are; just its size field is converted.
        swapHeader(base);
        const size_t sizeAt = magicIs(base + kFxMagic, "FBCh") ? kBankHeader : kProgramHeader;
        if (size >= sizeAt + 4)
            swapField(base + sizeAt);
        return;
    }
    if (magicIs(base + kFxMagic, "FxCk"))
    {
        swapRecord(base, size);
        return;
    }
    if (!magicIs(base + kFxMagic, "FxBk") || size < kBankHeader)
        return;
    // The bank header's remaining bytes up to 156 are not converted, and neither are the program
    // names, which are text.
    swapFixedFields(base);
    const int32_t programs = swapCount(base + kCount);
    uint64_t at = kBankHeader;
    for (int32_t i = 0; i < programs && at + kProgramHeader <= size; ++i)
        at += swapRecord(base + at, size - at);
}

// For a single program the programs argument matters only in that it must not be negative.
bool VSTFxBank::setSize(int32_t programs, int32_t parameters, bool program)
{
    if (programs < 0 || parameters < 0)
        return false;
    const uint64_t record = recordSize(parameters);
    // Two programs of three parameters take 156 + 2 * 68 = 292 bytes.
    const uint64_t size = program ? record : kBankHeader + uint64_t(programs) * record;
    std::vector<unsigned char> made;
    try
    {
        made.assign(size_t(size), 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // byteSize leaves out the first two fields, hence the 8 taken off by the callers: 284 for that
    // bank of 292 bytes and 60 for each of its records. The fields not written here stay zero from
    // the allocation, fxID and fxVersion among them until setIdentity() fills them.
    auto header = [&](unsigned char* at, const char* magic, uint64_t byteSize, int32_t count)
    {
        std::memcpy(at + kChunkMagic, "CcnK", 4);
        writeHost(at + kByteSize, uint32_t(byteSize));
        std::memcpy(at + kFxMagic, magic, 4);
        writeHost(at + kVersion, 1);
        writeHost(at + kCount, uint32_t(count));
    };
    if (program)
        header(made.data(), "FxCk", record - 8, parameters);
    else
    {
        header(made.data(), "FxBk", size - 8, programs);
        for (int32_t i = 0; i < programs; ++i)
            header(made.data() + kBankHeader + size_t(i) * record, "FxCk", record - 8, parameters);
    }
    image.swap(made);
    chunk = false;
    return true;
}

bool VSTFxBank::setChunkSize(int64_t size, bool program)
{
    const size_t sizeAt = chunkSizeOffset(program);
    // byteSize, the size less 8, must fit its field as well.
    if (size < 0 || uint64_t(size) + sizeAt + 4 > uint64_t(std::numeric_limits<int32_t>::max()))
        return false;
    std::vector<unsigned char> made;
    try
    {
        // The header, the four-byte size field and the chunk: 100 chunk bytes make a program image
        // of 160 bytes with a byteSize of 152.
        made.assign(size_t(size) + sizeAt + 4, 0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    unsigned char* at = made.data();
    std::memcpy(at + kChunkMagic, "CcnK", 4);
    writeHost(at + kByteSize, uint32_t(made.size() - 8));
    std::memcpy(at + kFxMagic, program ? "FPCh" : "FBCh", 4);
    writeHost(at + kVersion, 1);
    writeHost(at + kCount, 1);
    writeHost(at + sizeAt, uint32_t(size));
    image.swap(made);
    chunk = true;
    return true;
}

const unsigned char* VSTFxBank::getChunk() const
{
    // Without this test the offset would be applied to a parameter image or to an empty vector.
    if (!chunk)
        return nullptr;
    return image.data() + chunkSizeOffset(getFxMagic() == "FPCh") + 4;
}

unsigned char* VSTFxBank::getChunk()
{
    return const_cast<unsigned char*>(static_cast<const VSTFxBank&>(*this).getChunk());
}

size_t VSTFxBank::getChunkSize() const
{
    // Goes through uint32_t so that the signed field is not sign-extended when widened to size_t.
    return chunk ? size_t(uint32_t(getField(chunkSizeOffset(getFxMagic() == "FPCh")))) : 0;
}

bool VSTFxBank::getBankImage(std::vector<unsigned char>& out) const
{
    if (image.empty())
        return false;
    // The swap works on the caller's copy. Program images are converted as well, not just banks.
    out = image;
    swapImage(out, false);
    return true;
}

bool VSTFxBank::saveImage(const std::string& path) const
{
    std::vector<unsigned char> bytes;
    if (!getBankImage(bytes))
        return false;
    ReplacingFile file(path);
    if (!file.isOpen())
        return false;
    file.stream().write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The commit is attempted only when the stream is still good after the write.
    return file.stream().good() && file.commit();
}

bool VSTFxBank::saveBank(const std::string& path) const
{
    const std::string magic = getFxMagic();
    // The magic is tested first, so a program image or an empty record fails here before the
    // target file is touched.
    return (magic == "FxBk" || magic == "FBCh") && saveImage(path);
}

bool VSTFxBank::saveProgram(const std::string& path) const
{
    const std::string magic = getFxMagic();
    return (magic == "FxCk" || magic == "FPCh") && saveImage(path);
}

void VSTFxBank::unload()
{
    image.clear();
    // Must go with the image: getChunk() tests only this flag and would otherwise offset into an
    // empty vector.
    chunk = false;
}

std::string VSTFxBank::getFxMagic() const
{
    // An empty record gives an empty string, which matches no layout, so callers comparing magics
    // need no separate test for emptiness.
    return image.size() < kFxMagic + 4 ? std::string()
                                       : std::string(reinterpret_cast<const char*>(&image[kFxMagic]), 4);
}

int32_t VSTFxBank::getField(size_t offset) const
{
    // The offset counts bytes from the start of the image. A field that does not lie wholly inside
    // reads as 0, and setField() ignores such an offset.
    return offset + 4 <= image.size() ? int32_t(readHost(&image[offset])) : 0;
}

void VSTFxBank::setField(size_t offset, int32_t value)
{
    if (offset + 4 <= image.size())
        writeHost(&image[offset], uint32_t(value));
}

int32_t VSTFxBank::getNumPrograms() const
{
    return getFxMagic() == "FxBk" ? getField(kCount) : 0;
}

const unsigned char* VSTFxBank::getProgram(int32_t index) const
{
    if (chunk || getFxMagic() != "FxBk" || index < 0 || index >= getNumPrograms())
        return nullptr;
    uint64_t at = kBankHeader;
    // Each call walks from the first record, so the cost grows with the index. With counts of 3
    // and 5, index 2 is reached by 156, 224, 300. The bounds are tested again at each step because
    // counts can be edited after loading.
    for (int32_t i = 0; i < index; ++i)
    {
        if (at + kProgramHeader > image.size())
            return nullptr;
        at += recordSize(int32_t(readHost(&image[at + kCount])));
    }
    if (at + kProgramHeader > image.size())
        return nullptr;
    return &image[at];
}

unsigned char* VSTFxBank::getProgram(int32_t index)
{
    return const_cast<unsigned char*>(static_cast<const VSTFxBank&>(*this).getProgram(index));
}

int32_t VSTFxBank::getRecordParameters(const unsigned char* record)
{
    return int32_t(readHost(record + kCount));
}

std::string VSTFxBank::getRecordName(const unsigned char* record)
{
    const char* name = reinterpret_cast<const char*>(record + kProgramName);
    // Reads at most 27 characters, even when a loaded field has no terminator.
    return std::string(name, strnlen(name, kProgramNameSize - 1));
}

void VSTFxBank::setRecordName(unsigned char* record, const std::string& name)
{
    // Cleared first so that a shorter name leaves no tail of the old one; the 28th byte is never
    // written after that and ends the text.
    std::memset(record + kProgramName, 0, kProgramNameSize);
    std::memcpy(record + kProgramName, name.data(), std::min(name.size(), kProgramNameSize - 1));
}

// The index is not checked here; the caller keeps it from 0 to below getRecordParameters(). Value
// 2 lies at 56 + 4 * 2 = 64 from the start of the record.
float VSTFxBank::getRecordValue(const unsigned char* record, int32_t index)
{
    float value = 0.0f;
    std::memcpy(&value, record + kProgramHeader + 4 * size_t(index), 4);
    return value;
}

void VSTFxBank::setRecordValue(unsigned char* record, int32_t index, float value)
{
    std::memcpy(record + kProgramHeader + 4 * size_t(index), &value, 4);
}

void VSTFxBank::setIdentity(int32_t fxID, int32_t fxVersion)
{
    setField(kFxID, fxID);
    setField(kFxVersion, fxVersion);
    // Ends at the null past the last record. For a single program or a chunk image it ends at
    // once, and the header written above is all there is to set.
    for (int32_t i = 0; unsigned char* record = getProgram(i); ++i)
    {
        writeHost(record + kFxID, uint32_t(fxID));
        writeHost(record + kFxVersion, uint32_t(fxVersion));
    }
}

} // namespace zentor
