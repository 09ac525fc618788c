/*
 * Packs plug-in state with zlib and turns a stored block back into bytes, distrusting everything
 * read from the patch. Decoding runs base64, then the byte sum, then the size check, and only then
 * inflates, so a damaged block is turned down before its claimed size is allocated. On failure the
 * output vector is left empty.
 */
#include "plugins/PluginStateBlock.h"

#include "foundation/Base64.h"

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <new>

namespace zentor
{

int compressStateBytes(const unsigned char* bytes, size_t size, std::vector<unsigned char>& out)
{
    uLongf room = uLongf(compressedSizeBound(size));
    try
    {
        out.resize(room);
    }
    catch (const std::bad_alloc&)
    {
        out.clear();
        return Z_MEM_ERROR;
    }
    const int result = compress(out.data(), &room, bytes, uLong(size));
    // compress has replaced room with the count it wrote, so the buffer shrinks from the bound to
    // the real size.
    out.resize(result == Z_OK ? size_t(room) : 0);
    return result;
}

bool believableStateSize(uint64_t storedSize, uint64_t compressedCount, uint64_t limit)
{
    // Ten compressed bytes can justify at most 10320 stored ones; a larger claim is refused
    // without inflating.
    return storedSize > 0 && storedSize <= limit && storedSize <= compressedCount * kMaxInflateRatio;
}

int inflateStateBytes(const unsigned char* compressed, size_t count, uint64_t storedSize,
                      std::vector<unsigned char>& out)
{
    try
    {
        // One byte more than stored: a block holding more shows it.
        out.resize(size_t(storedSize) + 1);
    }
    catch (const std::bad_alloc&)
    {
        out.clear();
        return Z_MEM_ERROR;
    }
    uLongf produced = uLongf(out.size());
    const int result = uncompress(out.data(), &produced, compressed, uLong(count));
    if (result != Z_OK)
    {
        out.clear();
        // Too little room means the block disagrees with its stored size, or is cut short, so it
        // counts as bad data. With 100 stored, a 101-byte block fits the buffer and fails the
        // comparison below; a longer one ends here.
        return result == Z_BUF_ERROR ? Z_DATA_ERROR : result;
    }
    if (uint64_t(produced) != storedSize)
    {
        out.clear();
        return Z_DATA_ERROR;
    }
    out.resize(size_t(produced));
    return Z_OK;
}

StateBlockResult decodeStateBlock(std::string_view text, const std::string& sizeText,
                                  const std::string& sumText, uint64_t limit,
                                  std::vector<unsigned char>& bytes)
{
    bytes.clear();
    // Sizes and sums as a save writes them: unsigned and signed 64-bit decimals.
    errno = 0;
    char* end = nullptr;
    const unsigned long long storedSize = std::strtoull(sizeText.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value, turning "-1" into the largest 64-bit
    // number, so the sign is looked for separately. errno catches values out of range.
    const bool sizeRead = errno == 0 && end != sizeText.c_str() && sizeText.find('-') == std::string::npos;
    errno = 0;
    const long long storedSum = std::strtoll(sumText.c_str(), &end, 10);
    const bool sumRead = errno == 0 && end != sumText.c_str();
    std::vector<unsigned char> compressed;
    try
    {
        // Four base64 characters carry three bytes, and 10 bytes are spare: 8 characters get room
        // for 16.
        compressed.resize(text.size() * 3 / 4 + 10);
    }
    catch (const std::bad_alloc&)
    {
        return StateBlockResult::NoMemory;
    }
    size_t count = 0;
    int64_t sum = 0;
    decodeBase64(text, &count, &sum, compressed.data(), compressed.size());
    if (!sumRead || int64_t(storedSum) != sum)
        return StateBlockResult::ChecksumFailed;
    // This has to wait for the decoding, because the ratio test needs the compressed count.
    if (!sizeRead || !believableStateSize(storedSize, count, limit))
        return StateBlockResult::BadSize;
    const int result = inflateStateBytes(compressed.data(), count, storedSize, bytes);
    if (result == Z_MEM_ERROR)
        return StateBlockResult::NoMemory;
    return result == Z_OK ? StateBlockResult::Ok : StateBlockResult::InflateFailed;
}

} // namespace zentor
