#pragma once
// Records interleaved float samples to an audio file without letting a
// processing thread touch the disk in real time: samples gather in the
// buffer of a write request holding two seconds, and each full request is
// queued to the streaming thread, which writes it. Offline the caller writes
// directly. Requests come from the write pool, filled when the writer opens,
// so steady recording neither allocates nor waits.
//
// A write that the disk cuts short is logged once and sets the error state
// that the writer's owner reads; samples that find no request are dropped,
// counted and logged once.

#include "media/AudioFile.h"

#include <atomic>
#include <cstdint>

namespace zentor
{

class StreamedAudioFileWrite : public AudioFile
{
public:
    // GUI thread. Throws AudioFileException ("Can not open file for writing : ").
    StreamedAudioFileWrite(const std::string& path, int32_t container, int32_t wavKind, int32_t sampleRate,
                           int32_t bits, int32_t channels, bool append);
    ~StreamedAudioFileWrite() override;

    // Processing thread: count interleaved samples, at most one block length.
    // direct writes at once on the calling thread (offline).
    void write(const float* samples, int32_t count, bool direct);

    void processRequest(IORequest* request) override;
    void releaseBuffers() override {}
    void flush() override;

    // Any thread.
    bool hasWriteError() const { return writeError.load(std::memory_order_acquire); }
    uint64_t getDroppedSamples() const { return dropped.load(std::memory_order_acquire); }
    // Samples in the current request.
    int64_t getPending() const { return pending; }

private:
    IORequest* takeRequest();
    void writeSamples(const float* samples, int64_t count);
    void drop(int32_t count);

    IORequest* currentRequest = nullptr;
    int64_t pending = 0;
    std::atomic<bool> writeError{false};
    std::atomic<bool> dropLogged{false};
    std::atomic<uint64_t> dropped{0};
    int32_t reservedRequests = 0;
};

// The recorder's door: a writer with two seconds per request.
StreamedAudioFileWrite* openStreamedWrite(const std::string& path, int32_t container, int32_t wavKind,
                                          int32_t sampleRate, int32_t bits, int32_t channels, bool append);

} // namespace zentor
