/*
 * Lets a plug-in move its state through IBStream calls, backed either by a vector in memory or by
 * a C file. The memory stream keeps its own position, shared by reading, writing and seeking; the
 * file stream leaves that to the FILE. Both check the arguments first, then report the count moved
 * through an optional pointer. Running out of data is no error: the caller sees a count smaller
 * than it asked for.
 */
#include "plugins/vst3/VST3Streams.h"

#include "foundation/RegularFile.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zentor
{

vst3::tresult VST3StackStream::queryInterface(const vst3::TUID queriedIid, void** obj)
{
    if (!obj)
        return vst3::kInvalidArgument;
    const bool known = vst3::sameId(queriedIid, vst3::FUnknown::iid.bytes) ||
                       vst3::sameId(queriedIid, vst3::IBStream::iid.bytes);
    *obj = known ? static_cast<vst3::IBStream*>(this) : nullptr;
    return known ? vst3::kResultOk : vst3::kNoInterface;
}

vst3::tresult VST3MemoryStream::read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead)
{
    if (numBytes < 0 || (!buffer && numBytes > 0))
        return vst3::kInvalidArgument;
    // A seek may have left position past the end; with 10 bytes and position 15, the min makes
    // this 0 instead of wrapping below zero.
    const size_t left = bytes.size() - std::min(bytes.size(), position);
    const size_t taken = std::min(left, size_t(numBytes));
    if (taken)
        std::memcpy(buffer, bytes.data() + position, taken);
    position += taken;
    if (numBytesRead)
        *numBytesRead = vst3::int32(taken);
    return vst3::kResultOk;
}

vst3::tresult VST3MemoryStream::write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten)
{
    // The test of position comes first, so that the subtraction after it cannot wrap.
    if (numBytes < 0 || (!buffer && numBytes > 0) || position > kMaxBytes ||
        size_t(numBytes) > kMaxBytes - position)
        return vst3::kInvalidArgument;
    try
    {
        // Grows only: overwriting the middle keeps the tail. With 10 bytes and position 15,
        // writing 4 resizes to 19, and bytes 10 to 14 read as zero.
        if (bytes.size() < position + size_t(numBytes))
            bytes.resize(position + size_t(numBytes));
    }
    catch (const std::bad_alloc&)
    {
        // Neither the bytes nor position have changed at this point.
        return vst3::kOutOfMemory;
    }
    if (numBytes)
        std::memcpy(bytes.data() + position, buffer, size_t(numBytes));
    position += size_t(numBytes);
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return vst3::kResultOk;
}

vst3::tresult VST3MemoryStream::seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result)
{
    vst3::int64 base = 0;
    if (mode == vst3::kIBSeekCur)
        base = vst3::int64(position);
    else if (mode == vst3::kIBSeekEnd)
        base = vst3::int64(bytes.size());
    else if (mode != vst3::kIBSeekSet)
        return vst3::kInvalidArgument;
    // Compares by subtraction, since base + pos could overflow for a huge pos. Stopping past the
    // end is allowed, up to kMaxBytes.
    if ((pos > 0 && base > vst3::int64(kMaxBytes) - pos) || base + pos < 0)
        return vst3::kInvalidArgument;
    position = size_t(base + pos);
    if (result)
        *result = vst3::int64(position);
    return vst3::kResultOk;
}

vst3::tresult VST3MemoryStream::tell(vst3::int64* pos)
{
    if (!pos)
        return vst3::kInvalidArgument;
    *pos = vst3::int64(position);
    return vst3::kResultOk;
}

// A path refused here and a failed open both leave file null, which isOpen reports.
VST3FileStream::VST3FileStream(const std::string& path, const char* mode)
    // A FIFO or a device is never opened: it would block or never end.
    : file(isRegularOrAbsent(path) ? std::fopen(path.c_str(), mode) : nullptr)
{
}

VST3FileStream::~VST3FileStream()
{
    if (file)
        std::fclose(file);
}

vst3::tresult VST3FileStream::read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead)
{
    if (!file)
        return vst3::kResultFalse;
    if (numBytes < 0 || (!buffer && numBytes > 0))
        return vst3::kInvalidArgument;
    // buffer may be null when numBytes is 0, so fread is not reached then.
    const size_t taken = numBytes ? std::fread(buffer, 1, size_t(numBytes), file) : 0;
    if (numBytesRead)
        *numBytesRead = vst3::int32(taken);
    // Reaching the end of the file leaves ferror clear, so a short read there still answers
    // kResultOk.
    return std::ferror(file) ? vst3::kResultFalse : vst3::kResultOk;
}

vst3::tresult VST3FileStream::write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten)
{
    if (!file)
        return vst3::kResultFalse;
    if (numBytes < 0 || (!buffer && numBytes > 0))
        return vst3::kInvalidArgument;
    const size_t written = numBytes ? std::fwrite(buffer, 1, size_t(numBytes), file) : 0;
    if (numBytesWritten)
        *numBytesWritten = vst3::int32(written);
    // Unlike a short read, a short write is a failure.
    return written == size_t(numBytes) ? vst3::kResultOk : vst3::kResultFalse;
}

vst3::tresult VST3FileStream::seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result)
{
    if (!file)
        return vst3::kResultFalse;
    // An unknown mode also lands on SEEK_END, but the check below refuses it before fseeko runs.
    const int whence = mode == vst3::kIBSeekSet ? SEEK_SET : mode == vst3::kIBSeekCur ? SEEK_CUR : SEEK_END;
    if ((mode != vst3::kIBSeekSet && mode != vst3::kIBSeekCur && mode != vst3::kIBSeekEnd) ||
        fseeko(file, off_t(pos), whence) != 0)
        return vst3::kInvalidArgument;
    if (result)
        *result = vst3::int64(ftello(file));
    return vst3::kResultOk;
}

vst3::tresult VST3FileStream::tell(vst3::int64* pos)
{
    if (!file || !pos)
        return vst3::kInvalidArgument;
    *pos = vst3::int64(ftello(file));
    return vst3::kResultOk;
}

} // namespace zentor
