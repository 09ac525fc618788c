#pragma once
// The streams a plug-in writes its state into and reads it from: a
// growable block in memory, and a file. GUI thread (one user at a time);
// addRef and release count nothing: the streams live on the caller's stack.

#include "plugins/vst3/Vst3Abi.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zentor
{

// What both streams answer as objects: themselves for the stream's id and
// FUnknown's, counting nothing.
class VST3StackStream : public vst3::IBStream
{
public:
    vst3::tresult queryInterface(const vst3::TUID queriedIid, void** obj) override;
    vst3::uint32 addRef() override { return 1; }
    vst3::uint32 release() override { return 1; }
};

class VST3MemoryStream final : public VST3StackStream
{
public:
    // A state larger than this is refused.
    static constexpr size_t kMaxBytes = size_t(1) << 30;

    VST3MemoryStream() = default;
    // Reads the bytes from the start.
    explicit VST3MemoryStream(std::vector<unsigned char> bytes) : bytes(std::move(bytes)) {}

    vst3::tresult read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
    vst3::tresult write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
    vst3::tresult seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
    vst3::tresult tell(vst3::int64* pos) override;
    virtual ~VST3MemoryStream() = default;

    const std::vector<unsigned char>& data() const { return bytes; }
    size_t size() const { return bytes.size(); }

private:
    std::vector<unsigned char> bytes;
    size_t position = 0;
};

// A file opened with a C file mode ("rb", "wb"); closed when it goes.
class VST3FileStream final : public VST3StackStream
{
public:
    VST3FileStream(const std::string& path, const char* mode);
    ~VST3FileStream();
    VST3FileStream(const VST3FileStream&) = delete;
    VST3FileStream& operator=(const VST3FileStream&) = delete;
    bool isOpen() const { return file != nullptr; }

    vst3::tresult read(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesRead) override;
    vst3::tresult write(void* buffer, vst3::int32 numBytes, vst3::int32* numBytesWritten) override;
    vst3::tresult seek(vst3::int64 pos, vst3::int32 mode, vst3::int64* result) override;
    vst3::tresult tell(vst3::int64* pos) override;

private:
    std::FILE* file = nullptr;
};

} // namespace zentor
