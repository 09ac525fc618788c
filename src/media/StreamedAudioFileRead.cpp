/*
 * Cuts a sound file into equal buffers, loads them through the decoder on demand and renders
 * blocks of float samples from them. A block first tries the bounds its cursor holds; failing
 * that, renderFromSlots picks the slot where the block ends and swaps the cursor's buffer through
 * readBuffer and returnBuffer, which queue reads and frees for processRequest. A queued read takes
 * a slot's state from 0 to 1, doRead sets 2 once the buffer is installed, and freeing it sets 0
 * again. A cursor needs initCursor before it renders and dropCursor before the reader is
 * destroyed.
 */
#include "media/StreamedAudioFileRead.h"

#include "foundation/AlignedMemory.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/ScopedLock.h"
#include "media/IORequest.h"
#include "media/KormFactory.h"
#include "media/Streamer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

namespace zentor
{
namespace
{

// Shared by all readers and set back to zero whenever one of them is destroyed, so it is not a
// total since the program started.
std::atomic<uint64_t> underflows{0};
// Grows each time a read finds a file's data ending early: a cursor's held
// buffer bounds are kept only while it stays the same.
alignas(64) std::atomic<uint32_t> shortEnds{0};

// Spare read requests each reader adds to the pool at open.
constexpr int32_t kRequestsPerReader = 4;
// This is 1/32768, so the int16 value -32768 becomes exactly -1.0 and 16384 becomes 0.5.
constexpr float kShortScale = 0.000030517578125f;

// std::floor without the library call.
inline int64_t floorIndex(double x)
{
    // The cast truncates toward zero, which is one too high for negative fractions: -0.5 gives 0,
    // 0 is greater than -0.5, and the result is -1.
    const auto i = int64_t(x);
    return double(i) > x ? i - 1 : i;
}

// Used only at speed 1. A fractional offset is floored here, while the cursor's own position keeps
// its fraction.
void copyFloat(const void* source, double offset, float* output, int32_t count)
{
    const float* from = static_cast<const float*>(source) + floorIndex(offset);
    std::memcpy(output, from, size_t(count) * sizeof(float));
}

void copyShort(const void* source, double offset, float* output, int32_t count)
{
    const int16_t* from = static_cast<const int16_t*>(source) + floorIndex(offset);
    for (int32_t k = 0; k < count; ++k)
        output[k] = float(from[k]) * kShortScale;
}

// Reads source[i - 1] to source[i + 2], so the caller must have one frame before x and two after
// it. At t = 0 the result is exactly b, and as t nears 1 it nears c, so neighbouring segments join
// without a jump.
template <class Sample> inline float hermite(const Sample* source, double x)
{
    const int64_t i = floorIndex(x);
    const float t = float(x - double(i));
    const float a = float(source[i - 1]);
    const float b = float(source[i]);
    const float c = float(source[i + 1]);
    const float d = float(source[i + 2]);
    const float c1 = 0.5f * (c - a);
    const float c2 = a - 2.5f * b + 2.0f * c - 0.5f * d;
    const float c3 = 1.5f * (b - c) + 0.5f * (d - a);
    return ((c3 * t + c2) * t + c1) * t + b;
}

void interpolateFloat(const void* source, double offset, double step, float* output, int32_t count)
{
    const auto* samples = static_cast<const float*>(source);
    double x = offset;
    for (int32_t k = 0; k < count; ++k, x += step)
        output[k] = hermite(samples, x);
}

// Interpolates on raw int16 values and scales once per output sample rather than once for each of
// the four inputs.
void interpolateShort(const void* source, double offset, double step, float* output, int32_t count)
{
    const auto* samples = static_cast<const int16_t*>(source);
    double x = offset;
    for (int32_t k = 0; k < count; ++k, x += step)
        output[k] = hermite(samples, x) * kShortScale;
}

// Real-time safe: a number into a fixed buffer.
std::string_view numberText(char (&buffer)[24], int64_t value)
{
    // An int64_t needs at most 20 characters with its sign, so 24 always suffice and the error
    // code needs no test. The view points into the caller's buffer and must not outlive it.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string_view(buffer, size_t(result.ptr - buffer));
}

} // namespace

uint64_t StreamedAudioFileRead::getUnderflowCount()
{
    return underflows.load(std::memory_order_relaxed);
}

// When a constructor throws, this class's destructor does not run, so each failure path has to go
// through undo, which releases by hand what the destructor otherwise would.
StreamedAudioFileRead::StreamedAudioFileRead(const std::string& path, double bufferMilliseconds,
                                             uint32_t guardFrames, uint32_t flags)
    : AudioFile(path, bufferMilliseconds), guard(guardFrames), flags(flags),
      diskLock(std::make_unique<Mutex>("AF disk"))
{
    // Nothing stays open, registered or held when the open fails.
    auto undo = [&]
    {
        Singleton<KORM::Factory>::instance().close(handle);
        handle = nullptr;
        if (Streamer* streamer = Streamer::get())
        {
            streamer->removeFileFromOpenReadList(path);
            // A negative amount gives back what was reserved. reservedRequests is still 0 if the
            // failure came before the reservation, so the pool is then left as it was.
            streamer->readPool().reserve(-reservedRequests);
        }
        reservedRequests = 0;
        releaseBuffers();
        alignedFree(scratch);
        scratch = nullptr;
    };
    auto refuse = [&](const std::string& message)
    {
        undo();
        throw AudioFileException(message);
    };
    try
    {
        framesPerBuffer = blockLength;
        fileChannels = info.channels;
        // The bytes from one channel's region to the next, guard included: 4096 frames with a
        // guard of 256 in 16-bit samples give (4096 + 256) * 2 = 8704.
        channelStride = size_t(blockLength + int64_t(guard)) * size_t(bytesPerSample);
        bufferSize = channelStride * size_t(info.channels);
        if (info.frames <= 0 || blockLength <= 0 || info.channels <= 0 || info.frames > kMaxStreamedFrames)
            refuse("Error opening file header: " + path);
        // Rounds up so that a partial last buffer gets its slot: 10000 frames in buffers of 4096
        // give 14095 / 4096 = 3 slots, the last holding 1808 frames.
        const int64_t wanted = (info.frames + blockLength - 1) / blockLength;
        int32_t bound = kDefaultMaxSlots;
        Prefs::readInt("DiskIO.maxStreamSlots", &bound);
        if (wanted > int64_t(bound))
        {
            logErrorLine() << "StreamedAudioFileRead: " << wanted << " buffers exceed the bound of " << bound
                           << " for " << path;
            refuse("Error opening file header: " + path);
        }
        slotCount = int32_t(wanted);
        slots = std::make_unique<Slot[]>(size_t(slotCount));
        // Starts at the header's count; afterwards doRead only ever lowers it.
        playableFrames.store(info.frames, std::memory_order_release);
        if (info.channels > 1)
        {
            // Room for one interleaved read of a whole buffer with its history. It is sized in
            // floats, so 16-bit reads fit as well. Mono files need none because they are read
            // straight into the buffer.
            scratchSamples = size_t(info.channels) * size_t(blockLength + int64_t(guard));
            logInfoLine() << "Creating deint buffsize:" << scratchSamples;
            scratch = static_cast<float*>(alignedAlloc(scratchSamples * sizeof(float)));
            if (!scratch)
                refuse("Not enough memory to open " + path);
        }
        Streamer& streamer = Streamer::instance();
        streamer.readPool().reserve(kRequestsPerReader);
        reservedRequests = kRequestsPerReader;
        for (int32_t i = 0; i < kRequestsPerReader; ++i)
        {
            auto* spare = new IORequest();
            // The pool owns the request once add accepts it; a refused one is still ours to
            // delete.
            if (!streamer.readPool().add(spare))
            {
                delete spare;
                break;
            }
        }
        // The last slot first, so that slot 0's history can come from it.
        if (slotCount > 1 && (flags & kLoadLast))
            doRead(slotCount - 1, true);
        if (flags & kLoadFirst)
            doRead(0, true);
    }
    catch (const AudioFileException&)
    {
        // refuse has already run undo before throwing, so this exception passes through unchanged.
        throw;
    }
    catch (const std::exception& failure)
    {
        logErrorLine() << "StreamedAudioFileRead: " << failure.what() << " opening " << path;
        undo();
        throw AudioFileException("Not enough memory to open " + path);
    }
}

StreamedAudioFileRead::~StreamedAudioFileRead()
{
    // Must come first: queued requests point at this reader and its slots, and both are about to
    // go.
    waitForQueuedRequests();
    if (const uint64_t count = underflows.exchange(0))
        logErrorLine() << "StrmUnderFlow: " << count;
    Singleton<KORM::Factory>::instance().close(handle);
    handle = nullptr;
    if (Streamer* streamer = Streamer::get())
    {
        streamer->removeFileFromOpenReadList(path);
        streamer->readPool().reserve(-reservedRequests);
    }
    releaseBuffers();
    alignedFree(scratch);
}

int32_t StreamedAudioFileRead::getSlotState(int32_t slot) const
{
    // An index out of range reads as 0, the same as an empty slot.
    if (slot < 0 || slot >= slotCount || !slots)
        return 0;
    return slots[size_t(slot)].state.load(std::memory_order_acquire);
}

void StreamedAudioFileRead::freeBuffer(StreamBuffer* buffer)
{
    if (!buffer)
        return;
    alignedFree(buffer->data);
    delete buffer;
}

void StreamedAudioFileRead::releaseBuffers()
{
    // A second call finds no table and does nothing, so this may run more than once on the same
    // reader.
    if (!slots)
        return;
    for (int32_t i = 0; i < slotCount; ++i)
    {
        Slot& slot = slots[size_t(i)];
        freeBuffer(slot.buffer);
        slot.buffer = nullptr;
        slot.state.store(0, std::memory_order_release);
    }
    slots.reset();
    slotCount = 0;
}

// For a read, the caller has already moved the slot's state from 0 to 1. If no request can be
// queued, that claim must be undone, or no later block could ask for the slot again. A free that
// cannot be queued is simply dropped and the buffer stays loaded.
void StreamedAudioFileRead::queueSlotRequest(int32_t slot, int32_t kind)
{
    Streamer* streamer = Streamer::get();
    IORequest* request = (streamer && !isClosing()) ? streamer->readPool().take() : nullptr;
    if (request)
    {
        request->kind = kind;
        request->slot = slot;
        request->file = this;
        request->data = nullptr;
        request->count = 0;
        if (streamer->addToRequestQueue(request))
            return;
        // A request the ring refused goes back to the pool, or is destroyed if the pool will not
        // have it.
        if (!streamer->release(request))
            IORequest::destroy(request);
    }
    // Not queued: a read is asked for again by the next block.
    if (kind == IO_READ)
        slots[size_t(slot)].state.store(0, std::memory_order_release);
}

const StreamBuffer* StreamedAudioFileRead::readBuffer(int64_t firstFrame, bool blocking, bool pinned)
{
    const int64_t frames = getPlayableFrames();
    const auto index = int32_t(firstFrame / framesPerBuffer);
    // The test for a negative frame cannot rest on index: -1 / 4096 truncates to 0 and would pass
    // for slot 0.
    if (firstFrame < 0 || int64_t(index) * blockLength >= frames || index >= slotCount)
    {
        char number[24];
        char slotNumber[24];
        postLogLine('E', {"StreamedAudioFileRead::readBuffer request out of bound!",
                          numberText(number, int64_t(index) * blockLength),
                          " id:", numberText(slotNumber, index)});
        return nullptr;
    }
    Slot& slot = slots[size_t(index)];
    if (blocking)
    {
        {
            ScopedLock hold(mutex);
            if (slot.buffer)
            {
                // Counted under the lock, because the freeing code checks the count under the same
                // lock. The buffer therefore cannot vanish between being found and being counted.
                slot.useCount.fetch_add(1, std::memory_order_acq_rel);
                return slot.buffer;
            }
        }
        doRead(index, pinned);
        // doRead has let go of the lock by now, so its returned pointer is not used; the slot is
        // looked up afresh and counted in one locked step. It may be empty if the read failed.
        ScopedLock hold(mutex);
        if (slot.buffer)
            slot.useCount.fetch_add(1, std::memory_order_acq_rel);
        return slot.buffer;
    }
    ScopedLock hold(mutex, ScopedLock::Try);
    if (!hold.isTaken())
        return nullptr;
    if (slot.buffer)
    {
        slot.useCount.fetch_add(1, std::memory_order_acq_rel);
        // Finding one buffer also requests the next. Since a cursor calls here only when it
        // changes buffers, the following one has about a buffer's playing time to arrive.
        const int32_t next = index + 1;
        if (int64_t(next) * blockLength < frames && next < slotCount)
        {
            int32_t empty = 0;
            // Only the thread that turns 0 into 1 queues the read, so a slot already requested or
            // loaded is not asked for twice.
            if (slots[size_t(next)].state.compare_exchange_strong(empty, 1, std::memory_order_acq_rel))
                queueSlotRequest(next, IO_READ);
        }
        return slot.buffer;
    }
    int32_t empty = 0;
    if (slot.state.compare_exchange_strong(empty, 1, std::memory_order_acq_rel))
        queueSlotRequest(index, IO_READ);
    return nullptr;
}

void StreamedAudioFileRead::returnBuffer(const StreamBuffer* buffer, bool now)
{
    if (!buffer || !slots || buffer->slot >= slotCount)
        return;
    Slot& slot = slots[size_t(buffer->slot)];
    // Pinned slots are never freed before the reader closes, so their use count is left alone and
    // only grows.
    if (slot.pinned)
        return;
    slot.useCount.fetch_sub(1, std::memory_order_acq_rel);
    // Without this flag, buffers stay loaded until releaseBuffers.
    if (!(flags & kReleaseAfterUse))
        return;
    if (now)
    {
        // The caller frees the buffer itself here, so it may wait for the lock; the other path
        // leaves that work to the streaming thread.
        ScopedLock hold(mutex);
        if (slot.useCount.load(std::memory_order_acquire) == 0 && slot.buffer)
        {
            freeBuffer(slot.buffer);
            slot.buffer = nullptr;
            slot.state.store(0, std::memory_order_release);
        }
        return;
    }
    // The use count is not tested here: processRequest tests it under the lock and ignores the
    // request if somebody still uses the buffer.
    if (slot.state.load(std::memory_order_acquire) == 2)
        queueSlotRequest(buffer->slot, IO_FREE);
}

void StreamedAudioFileRead::copyHistoryFromPrevious(StreamBuffer* buffer)
{
    // Under the slot lock. Slot 0's history is the file's end, for loops;
    // a file of one buffer is its own end.
    const int32_t previous = buffer->slot == 0 ? slotCount - 1 : buffer->slot - 1;
    const StreamBuffer* from = previous == buffer->slot ? buffer : slots[size_t(previous)].buffer;
    // With the last slot not loaded, slot 0's history stays the zeros that doRead wrote.
    if (!from)
        return;
    for (int32_t c = 0; c < info.channels; ++c)
    {
        // The region opens with guard frames of history, so its last guard valid frames begin at
        // sample validFrames. With a guard of 256 and 1808 valid frames, the data fills samples
        // 256 to 2063 and the copy starts at 1808.
        const char* source =
            static_cast<const char*>(from->region(c)) + size_t(from->validFrames) * bytesPerSample;
        char* target = const_cast<char*>(static_cast<const char*>(buffer->region(c)));
        // memmove, because a file of one buffer copies within itself and the ranges overlap when
        // it holds fewer frames than the guard.
        std::memmove(target, source, size_t(guard) * size_t(bytesPerSample));
    }
}

// Reads with only diskLock held and takes the slot lock just to check and to install. Two threads
// may therefore read the same slot at once; the second to finish discards its copy.
const StreamBuffer* StreamedAudioFileRead::doRead(int32_t index, bool pinned)
{
    Slot& slot = slots[size_t(index)];
    {
        ScopedLock hold(mutex);
        if (slot.buffer)
            return slot.buffer;
    }
    // The streaming thread carries no exception: memory it cannot have is a slot left empty.
    auto* buffer = new (std::nothrow) StreamBuffer();
    if (buffer)
        buffer->data = alignedAlloc(bufferSize);
    if (!buffer || !buffer->data)
    {
        delete buffer;
        logError("alloc buffer: out of virtual memory??");
        slot.state.store(0, std::memory_order_release);
        return nullptr;
    }
    // Whatever the read does not fill, such as frames past the end of the data, must play as
    // silence.
    std::memset(buffer->data, 0, bufferSize);
    buffer->framesPerBuffer = blockLength;
    buffer->guard = int32_t(guard);
    buffer->channels = info.channels;
    buffer->bytesPerSample = bytesPerSample;
    buffer->slot = index;
    buffer->firstFrame = int64_t(index) * blockLength;

    // Past slot 0 the history is read from the file with the buffer's own
    // frames, so no other buffer need be alive meanwhile.
    const int64_t history = std::min<int64_t>(int64_t(guard), buffer->firstFrame);
    // With buffers of 4096 and a guard of 256, slot 1 has 256 frames of history: it reads 4352
    // frames from 3840 to the region's start. Slot 0 has none: it reads 4096 frames from 0 to
    // sample 256 of the region.
    const int64_t start = buffer->firstFrame - history;
    const int64_t amount = blockLength + history;
    const size_t regionOffset = size_t(int64_t(guard) - history);
    int64_t got = 0;
    {
        ScopedLock hold(*diskLock);
        KORM::Factory& front = Singleton<KORM::Factory>::instance();
        // The seek is skipped when the decoder already stands at start. With a guard, consecutive
        // slots still seek: slot 1's read ends at 8192 while slot 2's begins at 7936.
        if (start != readPosition && front.seek(handle, start, SEEK_SET) != start)
        {
            logError("Streamer::doRead seek error");
            // A failed seek may leave the decoder unable to read: a fresh handle seeks again.
            front.close(handle);
            AudioFileInfo reopened;
            handle = front.open(path, &reopened, KORM::kModeStreamRead);
            if (handle && !isFloatFormat())
                front.setNormFloat(handle, true);
            if (handle && start != 0)
                front.seek(handle, start, SEEK_SET);
        }
        const int32_t channels = info.channels;
        if (channels == 1)
        {
            char* target = static_cast<char*>(buffer->data) + regionOffset * size_t(bytesPerSample);
            got = bytesPerSample == 2
                      ? front.readShortFrames(handle, reinterpret_cast<int16_t*>(target), amount)
                      : front.readFloatFrames(handle, reinterpret_cast<float*>(target), amount);
        }
        else if (scratch)
        {
            // Samples arrive interleaved, frame by frame; the loop below spreads them into one
            // contiguous region per channel, which is what the copy and interpolation functions
            // expect.
            got = bytesPerSample == 2
                      ? front.readShortFrames(handle, reinterpret_cast<int16_t*>(scratch), amount)
                      : front.readFloatFrames(handle, scratch, amount);
            if (got < 0)
                got = 0;
            for (int32_t c = 0; c < channels; ++c)
            {
                char* region = const_cast<char*>(static_cast<const char*>(buffer->region(c)));
                if (bytesPerSample == 2)
                {
                    const auto* from = reinterpret_cast<const int16_t*>(scratch) + c;
                    auto* to = reinterpret_cast<int16_t*>(region) + regionOffset;
                    for (int64_t f = 0; f < got; ++f)
                        to[f] = from[f * channels];
                }
                else
                {
                    const float* from = scratch + c;
                    auto* to = reinterpret_cast<float*>(region) + regionOffset;
                    for (int64_t f = 0; f < got; ++f)
                        to[f] = from[f * channels];
                }
            }
        }
        if (got < 0)
            got = 0;
        readPosition = start + got;
    }
    // History frames do not count as valid, and a read that ends within the history leaves 0.
    buffer->validFrames = std::max<int64_t>(0, got - history);
    const int64_t expected = std::min<int64_t>(blockLength, info.frames - buffer->firstFrame);
    if (buffer->validFrames < expected)
    {
        const int64_t realEnd = buffer->firstFrame + buffer->validFrames;
        int64_t known = playableFrames.load(std::memory_order_acquire);
        // Lowers the shared end and never raises it. A failed exchange reloads known, so the loop
        // stops once another thread has stored an end as low as this one.
        while (realEnd < known && !playableFrames.compare_exchange_weak(known, realEnd))
        {
        }
        // Must follow the lowering above: a cursor that sees the new count drops its held bounds
        // and then reads the lowered end.
        shortEnds.fetch_add(1, std::memory_order_acq_rel);
        if (!shortReadLogged.exchange(true))
            logErrorLine() << "StreamedAudioFileRead: the data ends at frame " << realEnd << " of "
                           << info.frames << " in " << path;
    }
    ScopedLock hold(mutex);
    // Either nothing was read or another thread installed its buffer first. The state returns to 0
    // only if the slot is empty; otherwise it belongs to the buffer that is there.
    if (buffer->validFrames == 0 || slot.buffer)
    {
        freeBuffer(buffer);
        if (!slot.buffer)
            slot.state.store(0, std::memory_order_release);
        return slot.buffer;
    }
    // Needs the slot lock, since it may read the last slot's buffer, which could otherwise be
    // freed meanwhile.
    if (index == 0)
        copyHistoryFromPrevious(buffer);
    slot.buffer = buffer;
    slot.pinned = slot.pinned || pinned;
    slot.state.store(2, std::memory_order_release);
    return buffer;
}

void StreamedAudioFileRead::processRequest(IORequest* request)
{
    if (!slots || request->slot >= slotCount)
        return;
    if (request->kind == IO_READ)
    {
        doRead(request->slot, false);
        return;
    }
    if (request->kind != IO_FREE)
        return;
    Slot& slot = slots[size_t(request->slot)];
    ScopedLock hold(mutex);
    // Tested again under the lock because a reader may have taken the buffer back after the free
    // was queued.
    if (!slot.pinned && slot.buffer && slot.useCount.load(std::memory_order_acquire) == 0)
    {
        freeBuffer(slot.buffer);
        slot.buffer = nullptr;
        slot.state.store(0, std::memory_order_release);
    }
}

void StreamedAudioFileRead::initCursor(StreamCursor& cursor)
{
    // The default bounds run from 1 to 0, an empty range, so the first block cannot take the short
    // path in render.
    cursor.held = StreamCursor::Held();
    // May be null when the cursor does not block and slot 0 is not loaded. The read is then
    // already requested, and render looks for the buffer again.
    cursor.current = readBuffer(0, cursor.blocking, false);
    for (auto& source : cursor.sources)
        source = nullptr;
    if (cursor.current)
        for (int32_t c = 0; c < info.channels && c < kMaxStreamChannels; ++c)
            cursor.sources[c] = cursor.current->region(c);
    if (bytesPerSample == 2)
    {
        cursor.copy = &copyShort;
        cursor.interpolate = &interpolateShort;
    }
    else
    {
        cursor.copy = &copyFloat;
        cursor.interpolate = &interpolateFloat;
    }
}

void StreamedAudioFileRead::dropCursor(StreamCursor& cursor)
{
    returnBuffer(cursor.current, cursor.blocking);
    cursor.current = nullptr;
    cursor.sources[0] = nullptr;
    cursor.held = StreamCursor::Held();
}

// from and count are both sample indexes: the range cleared is [from, count).
void StreamedAudioFileRead::writeSilence(StreamCursor& cursor, int32_t from, int32_t count)
{
    const int32_t channels = std::min(cursor.channels, kMaxStreamChannels);
    for (int32_t c = 0; c < channels; ++c)
        if (cursor.outputs[c] && count > from)
            std::memset(cursor.outputs[c] + from, 0, size_t(count - from) * sizeof(float));
}

bool StreamedAudioFileRead::render(StreamCursor& cursor, int32_t count)
{
    // A block that ends inside the held buffer, no data end having been
    // found short since it was kept: the steps below, from the cursor alone.
    const double speed = cursor.speed;
    const double position = cursor.position;
    // The last output sample sits at position + speed * (count - 1), and interpolation reads up to
    // two frames beyond its index, so everything the block needs lies before this end.
    const double end = position + 2.0 + speed * count;
    const StreamCursor::Held& held = cursor.held;
    if (end >= held.from && end < held.to && speed > 0.0 && speed * count + 3.0 <= held.guard &&
        cursor.copy && held.ends == shortEnds.load(std::memory_order_acquire))
    {
        // Sample guard of the region is the buffer's first frame. With a buffer starting at 4096,
        // a guard of 256 and position 4000, the offset is 160, inside the history.
        const double offset = position - held.from + held.guard;
        // Interpolation also reads the frame before its position, so at least one must precede the
        // offset.
        if (offset >= 1.0)
        {
            const int32_t channels = std::min(cursor.channels, held.channels);
            for (int32_t c = 0; c < channels; ++c)
            {
                if (!cursor.outputs[c])
                    continue;
                const char* region = held.data + size_t(c) * held.stride;
                if (speed != 1.0)
                    cursor.interpolate(region, offset, speed, cursor.outputs[c], count);
                else
                    cursor.copy(region, offset, cursor.outputs[c], count);
            }
            cursor.position = position + speed * count;
            return true;
        }
    }
    return renderFromSlots(cursor, count);
}

bool StreamedAudioFileRead::renderFromSlots(StreamCursor& cursor, int32_t count)
{
    const double speed = cursor.speed;
    // The interpolator reads one frame before and two after each position.
    if (!(speed > 0.0) || speed * count + 3.0 > double(guard) || !cursor.copy)
    {
        writeSilence(cursor, 0, count);
        return true;
    }
    // Loaded before the playable frames: if a short end turns up between the two loads, the older
    // count is kept and the next block comes back here.
    const uint32_t ends = shortEnds.load(std::memory_order_acquire);
    const int64_t frames = getPlayableFrames();
    const double position = cursor.position;
    const double end = position + 2.0 + speed * count;
    double next = position + speed * count;
    int32_t target = 0;
    double offset = 0;
    int32_t rendered = count;
    bool result = true;
    if (end < double(frames))
    {
        // The slot is chosen by the block's end, not its start. From position 4000, 128 samples at
        // speed 1 end at 4130, so slot 1 serves them and its history supplies frames 4000 to 4095.
        const auto last = int64_t(end);
        const StreamBuffer* held = cursor.current;
        // Most blocks end in the buffer the cursor holds: no division.
        if (held && last >= held->firstFrame && last < held->firstFrame + framesPerBuffer)
            target = held->slot;
        else
            target = int32_t(last / framesPerBuffer);
        offset = position - double(int64_t(target) * framesPerBuffer) + guard;
    }
    else if (cursor.loop)
    {
        target = 0;
        // Slot 0's history is the file's end. In a file of 10000 frames at position 9950, a guard
        // of 256 gives offset 206; fifty samples later comes sample 256, which is frame 0. With
        // 128 samples, next becomes 78.
        offset = double(guard) - (double(frames) - position);
        next -= double(frames);
        // next is negative when only the two extra frames cross the end, and still too large when
        // the file is shorter than the block; both continue at frame 0.
        if (next < 0 || next >= double(frames))
            next = 0;
    }
    else
    {
        target = int32_t((frames - 1) / framesPerBuffer);
        const double left = std::max(0.0, double(frames) - (position + 2.0));
        // Keeps two frames for the interpolator and rounds down to a multiple of four. With 10000
        // frames and speed 1, position 9951 leaves 47, so 44 samples are rendered and the rest of
        // the block is silent.
        const auto remaining = int32_t(int64_t(left / speed) & ~int64_t(3));
        if (remaining <= 0)
        {
            cursor.position = 0;
            writeSilence(cursor, 0, count);
            return false;
        }
        rendered = std::min(remaining, count);
        writeSilence(cursor, rendered, count);
        offset = position - double(int64_t(target) * framesPerBuffer) + guard;
        next = 0;
        result = false;
    }
    if (offset < 1.0)
    {
        // Only a position outside the file gets here.
        writeSilence(cursor, 0, count);
        cursor.position = 0;
        return false;
    }

    if (!cursor.current || cursor.current->slot != target)
    {
        // The old buffer is handed back even when the new one is missing, leaving the cursor with
        // none. The position is not advanced, so the next block asks for the same place again.
        const StreamBuffer* fresh = readBuffer(int64_t(target) * framesPerBuffer, cursor.blocking, false);
        returnBuffer(cursor.current, cursor.blocking);
        cursor.current = fresh;
        cursor.sources[0] = nullptr;
        cursor.held = StreamCursor::Held();
        if (!fresh)
        {
            underflows.fetch_add(1, std::memory_order_relaxed);
            writeSilence(cursor, 0, count);
            return (flags & kMissingResult) != 0;
        }
    }
    const int32_t channels = std::min({cursor.channels, fileChannels, kMaxStreamChannels});
    if (!cursor.sources[0])
        for (int32_t c = 0; c < fileChannels && c < kMaxStreamChannels; ++c)
            cursor.sources[c] = cursor.current->region(c);
    // The regions come from the buffer's own line rather than the cursor's table.
    const StreamBuffer& buffer = *cursor.current;
    for (int32_t c = 0; c < channels; ++c)
    {
        // A channel without an output pointer is skipped, yet the cursor still advances.
        if (!cursor.outputs[c])
            continue;
        if (speed != 1.0)
            cursor.interpolate(buffer.region(c), offset, speed, cursor.outputs[c], rendered);
        else
            cursor.copy(buffer.region(c), offset, cursor.outputs[c], rendered);
    }
    cursor.position = next;
    StreamCursor::Held& held = cursor.held;
    held.from = double(buffer.firstFrame);
    // Stopping at the playable end sends a block that reaches it back here, where looping and
    // ending are handled.
    held.to = double(std::min(buffer.firstFrame + framesPerBuffer, frames));
    held.data = static_cast<const char*>(buffer.data);
    held.stride = channelStride;
    held.guard = double(guard);
    held.channels = std::min(fileChannels, kMaxStreamChannels);
    held.ends = ends;
    return result;
}

} // namespace zentor
