#pragma once
// A plug-in's state block as it is kept inside a patch: the bytes
// compressed with zlib, then base64 with a byte sum (foundation/Base64.h),
// with the uncompressed size beside them. Shared by the plug-in modules.
// Any thread that may allocate.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zentor
{

// Deflate never packs more than 1032 raw bytes into one compressed byte.
constexpr uint64_t kMaxInflateRatio = 1032;

// Compresses the bytes at the default level into out. Z_OK (0), or zlib's
// error (Z_MEM_ERROR also when the buffer cannot be had).
int compressStateBytes(const unsigned char* bytes, size_t size, std::vector<unsigned char>& out);

// Whether a stored size can be a save's: not 0, within limit, and no more
// than deflate can give from compressedCount bytes.
bool believableStateSize(uint64_t storedSize, uint64_t compressedCount, uint64_t limit);

// Inflates exactly storedSize bytes into out. Z_OK, zlib's error, or
// Z_DATA_ERROR when the block holds more or fewer bytes than that.
int inflateStateBytes(const unsigned char* compressed, size_t count, uint64_t storedSize,
                      std::vector<unsigned char>& out);

// A whole stored block: base64 text, size and sum texts (as a save writes
// them) back to the bytes.
enum class StateBlockResult
{
    Ok,
    NoMemory,
    BadSize,
    ChecksumFailed,
    InflateFailed
};
StateBlockResult decodeStateBlock(std::string_view text, const std::string& sizeText,
                                  const std::string& sumText, uint64_t limit,
                                  std::vector<unsigned char>& bytes);

} // namespace zentor
