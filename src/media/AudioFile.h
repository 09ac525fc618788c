#pragma once
// The base of a streamed audio file: the library handle, the file's
// information, its lock and its registration in the streaming thread's open
// lists, which keep a file from being read and written at once. Readers and
// writers derive from it (StreamedAudioFileRead, StreamedAudioFileWrite).
// Constructors run on the thread that asks for the file (normally the GUI
// thread) and throw AudioFileException when the file cannot be opened;
// nothing stays registered or open then.

#include "foundation/Mutex.h"
#include "media/AudioFileInfo.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>

namespace zentor
{

struct IORequest;
class Streamer;

class AudioFileException : public std::exception
{
public:
    explicit AudioFileException(std::string message) : message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// Containers of a written file.
constexpr int32_t kContainerWav = 0;
constexpr int32_t kContainerAiff = 1;
constexpr int32_t kContainerFlac = 2;
constexpr int32_t kContainerW64 = 3;

// The container a lower-case file extension names: "wav", "aif" or "aiff",
// "flac", "w64"; -1 for another.
int32_t containerOfExtension(const std::string& extension);

class AudioFile
{
public:
    virtual ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    // The streaming thread: carries out one read, free or write request.
    virtual void processRequest(IORequest* request) = 0;
    // The streaming thread, under the file's lock, before the file is deleted.
    virtual void releaseBuffers() = 0;
    // Hands samples still held to the streaming thread; first step of a close.
    virtual void flush() = 0;

    int32_t getSampleRate() const { return info.sampleRate; }
    int32_t getChannels() const { return info.channels; }
    int64_t getFrames() const { return info.frames; }
    const std::string& getPath() const { return path; }
    int32_t getBytesPerSample() const { return bytesPerSample; }
    int32_t getBlockLength() const { return blockLength; }
    int32_t getFormat() const { return info.format; }
    const AudioFileInfo& getInfo() const { return info; }
    int32_t getLibraryKind() const;
    Mutex& getMutex() { return mutex; }
    bool isClosing() const { return closing.load(std::memory_order_acquire); }
    bool isFloatFormat() const;
    // The file's size on disk in bytes; 0 without a handle.
    int64_t getFileSize() const;

protected:
    // Reading: opens with the streamed read mode, the frame count found by
    // reading when the header lacks it or has it wrong (up to
    // kMaxStreamedFrames + 1); block length is the frames of bufferMilliseconds.
    static constexpr int64_t kMaxStreamedFrames = int64_t(1) << 40;
    AudioFile(const std::string& path, double bufferMilliseconds);
    // Writing: container and header kind as the recorder chooses them; block
    // length is the samples of secondsPerRequest.
    AudioFile(const std::string& path, int32_t container, int32_t wavKind, int32_t sampleRate, int32_t bits,
              int32_t channels, double secondsPerRequest, bool append);

    // Derived destructors first: waits until the streaming thread has carried
    // out or dropped every request of the file still queued.
    void waitForQueuedRequests();

    AudioFileHandle* handle = nullptr;
    AudioFileInfo info;
    Mutex mutex;
    int32_t bytesPerSample = 4;
    int32_t sampleType = 6;
    std::string path;
    int32_t blockLength = 0;

private:
    friend class Streamer;
    std::atomic<bool> closing{false};
    // Requests of this file queued and not yet carried out or dropped.
    std::atomic<int32_t> queuedRequests{0};
};

} // namespace zentor
