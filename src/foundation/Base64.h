#pragma once
// Byte blocks kept as text inside documents: base64 (RFC 4648 alphabet, "="
// padding, no line breaks) with a byte sum as a check, and the size of the
// buffer to give zlib's compression.
//
// The byte sum is the sum of the block's bytes each taken as a signed 8-bit
// value: the encoder returns it for what it encodes, the decoder for what it
// produces, so equal sums show that the bytes came through.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentor
{

// Replaces output with the text of the bytes and returns their byte sum.
// When memory runs out it writes the bare line "base64.encode running out of
// memory!", returns 0 and leaves output as it was.
int64_t encodeBase64(const unsigned char* bytes, size_t length, std::string& output);

// Decodes whole groups of four characters, stopping at the first "=", and a
// shorter final group as far as it goes; writes at most capacity bytes (the
// rest is dropped). Sets count to the bytes written and sum to their byte sum.
// Characters outside the alphabet decode as 0; the text is never overrun.
void decodeBase64(std::string_view text, size_t* count, int64_t* sum, unsigned char* output, size_t capacity);

// n + n/4096 + n/16384 + 11: the buffer given to zlib's compress at the default level.
uint64_t compressedSizeBound(uint64_t n);

} // namespace zentor
