#pragma once
// The file information record shared with both audio-file libraries, the
// handle of one open file and the loop record. The record's offsets are
// fixed: the first library fills its opening fields like its own info
// record, the second library fills the same fields and its 256-byte format
// block at byte 576; the instrument block at 64 is written for files of the
// first library only.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zentor
{

struct AudioFileInfo
{
    int64_t frames = 0;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t format = 0;
    int32_t sections = 0;
    int32_t seekable = 0;
    uint8_t unused[36] = {};
    // Offsets below are from the start of the record.
    static constexpr size_t kInstrumentOffset = 64;
    static constexpr size_t kKormBlockOffset = 576;
    static constexpr size_t kKormBlockSize = 256;
    uint8_t instrument[768] = {};

    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    uint8_t* kormBlock() { return bytes() + kKormBlockOffset; }
};
static_assert(sizeof(AudioFileInfo) == 832, "the record's layout is shared with the libraries");
static_assert(offsetof(AudioFileInfo, instrument) == AudioFileInfo::kInstrumentOffset, "instrument block");

// Which library opened a file.
constexpr int32_t kSndfileKind = 1000;
constexpr int32_t kKormKind = 2000;

struct AudioFileHandle
{
    int32_t kind = 0;
    uint64_t handle = 0;
};

struct AudioFileLoopInfo
{
    int16_t numerator = 0;
    int16_t denominator = 0;
    int32_t loopMode = 0;
    int32_t beats = 0;
    float tempo = 0;
    int32_t rootKey = 0;
};

} // namespace zentor
