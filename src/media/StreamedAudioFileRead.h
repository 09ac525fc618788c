#pragma once
// Plays an audio file of any length from disk. The file is cut into buffers
// of a fixed number of frames, one slot each; the streaming thread loads a
// slot's buffer ahead of use and frees it after, and a processing thread
// renders each block from the buffer that holds the block's end, at any
// speed the guard allows (4-point Hermite interpolation when not 1).
//
// Each buffer's channel region starts with `guard` frames of history (the
// frames before its first one), so a block that begins in the previous
// buffer still reads from one. The disk is read outside the slot lock ("AF
// mutex"), which is held only to install or look up a buffer; rendering
// only try-locks it (busy counts as a missing buffer), queues through the
// streaming thread's ring and takes requests from pools filled at open, so
// it never waits, allocates or logs. A missing buffer gives a silent block
// and counts one underflow; playback resumes at the same position.
//
// Data that ends before the header's frame count sets the real end at the
// first short read (one log line names the path); rendering ends or loops
// there.

#include "media/AudioFile.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zentor
{

class Mutex;

struct StreamBuffer
{
    int32_t framesPerBuffer = 0;
    int32_t guard = 0;
    int32_t channels = 0;
    int32_t bytesPerSample = 0;
    // Channel c's region of (guard + framesPerBuffer) samples starts at
    // sample c * (guard + framesPerBuffer).
    void* data = nullptr;
    int32_t slot = 0;
    int64_t firstFrame = 0;
    int64_t validFrames = 0;

    const void* region(int32_t channel) const
    {
        return static_cast<const char*>(data) +
               size_t(channel) * size_t(guard + framesPerBuffer) * size_t(bytesPerSample);
    }
};

using CopyReader = void (*)(const void* source, double offset, float* output, int32_t count);
using InterpolatingReader = void (*)(const void* source, double offset, double step, float* output,
                                     int32_t count);

constexpr int32_t kMaxStreamChannels = 32;

// The read state of one player; owned by the module. What a block inside
// the current buffer reads sits in the first two cache lines (aligned
// together), the output pointers of the first four channels included.
struct alignas(128) StreamCursor
{
    float speed = 1.0f;
    int32_t channels = 0;
    double position = 0.0;
    bool loop = false;
    // Offline: a missing buffer is read at once on the calling thread.
    bool blocking = false;
    CopyReader copy = nullptr;
    InterpolatingReader interpolate = nullptr;
    const StreamBuffer* current = nullptr;
    // Kept by the reader when a block was rendered from the current buffer,
    // so that the next blocks inside it read neither the buffer nor the
    // reader; the owner leaves them alone.
    struct Held
    {
        // The block's end (position + 2 + speed x count) must lie in
        // [from, to): the buffer's first frame, and its end or the file's.
        double from = 1.0;
        double to = 0.0;
        // Channel c's region starts at data + c x stride.
        const char* data = nullptr;
        size_t stride = 0;
        double guard = 0.0;
        // The file's channels, 32 at most.
        int32_t channels = 0;
        // The count of data ends found short when these were kept.
        uint32_t ends = 0;
    } held;
    float* outputs[kMaxStreamChannels] = {};
    const void* sources[kMaxStreamChannels] = {};
};
static_assert(offsetof(StreamCursor, outputs) + 4 * sizeof(float*) <= 128,
              "a block of up to four channels reads the cursor's first two lines");

class StreamedAudioFileRead : public AudioFile
{
public:
    static constexpr uint32_t kLoadFirst = 0x02;
    static constexpr uint32_t kLoadLast = 0x04;
    static constexpr uint32_t kReleaseAfterUse = 0x20;
    static constexpr uint32_t kMissingResult = 0x40;
    // Slot tables above this many slots are refused ("DiskIO.maxStreamSlots").
    static constexpr int32_t kDefaultMaxSlots = 1 << 22;

    // GUI thread. The first and last slots are read at once (pinned) when
    // the flags ask; throws AudioFileException.
    StreamedAudioFileRead(const std::string& path, double bufferMilliseconds, uint32_t guardFrames,
                          uint32_t flags);
    // Cursors must have been dropped (dropCursor) first.
    ~StreamedAudioFileRead() override;

    // The thread that will render: gives the cursor slot 0 and its readers.
    void initCursor(StreamCursor& cursor);
    // Gives the cursor's buffer back; the cursor then holds none.
    void dropCursor(StreamCursor& cursor);
    // Processing thread: writes count samples to each of the cursor's output
    // channels and advances it. False once the end is reached without loop
    // (or, with kMissingResult clear, when a buffer is missing).
    bool render(StreamCursor& cursor, int32_t count);

    // The buffer of the slot holding firstFrame, counted as used, or null.
    const StreamBuffer* readBuffer(int64_t firstFrame, bool blocking, bool pinned);
    void returnBuffer(const StreamBuffer* buffer, bool now);

    void processRequest(IORequest* request) override;
    void releaseBuffers() override;
    void flush() override {}

    // The frames that can be played: the header's count, or less once a
    // short read found the data's real end.
    int64_t getPlayableFrames() const { return playableFrames.load(std::memory_order_acquire); }
    int32_t getSlotCount() const { return slotCount; }
    uint32_t getGuard() const { return guard; }
    // Tests and displays: the state of a slot (0 empty, 1 requested, 2 loaded).
    int32_t getSlotState(int32_t slot) const;
    // The process-wide count of blocks rendered without their buffer.
    static uint64_t getUnderflowCount();

private:
    struct Slot
    {
        std::atomic<int32_t> useCount{0};
        bool pinned = false;
        StreamBuffer* buffer = nullptr;
        std::atomic<int32_t> state{0};
    };

    const StreamBuffer* doRead(int32_t slot, bool pinned);
    void queueSlotRequest(int32_t slot, int32_t kind);
    void copyHistoryFromPrevious(StreamBuffer* buffer);
    void freeBuffer(StreamBuffer* buffer);
    void writeSilence(StreamCursor& cursor, int32_t from, int32_t count);
    // render for a block outside the held buffer, or any other case.
    bool renderFromSlots(StreamCursor& cursor, int32_t count);

    // What rendering from the slots reads, together.
    alignas(64) uint32_t guard;
    uint32_t flags;
    int64_t framesPerBuffer = 0;
    int32_t fileChannels = 0;
    int32_t slotCount = 0;
    std::unique_ptr<Slot[]> slots;
    std::atomic<int64_t> playableFrames{0};
    size_t channelStride = 0;
    size_t bufferSize = 0;
    std::atomic<bool> shortReadLogged{false};
    // Held across a seek and read of the handle.
    std::unique_ptr<Mutex> diskLock;
    int64_t readPosition = 0;
    float* scratch = nullptr;
    size_t scratchSamples = 0;
    int32_t reservedRequests = 0;
};

} // namespace zentor
