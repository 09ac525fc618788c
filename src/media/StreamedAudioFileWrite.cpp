/*
 * Gathers interleaved samples in one write request and hands it to the streaming thread when the
 * next samples no longer fit. The path runs from write() through the streamer's queue to
 * processRequest(), which calls writeSamples() on the streaming thread; direct calls go straight
 * to writeSamples(). The request being filled belongs to the writer until it is queued, and its
 * replacement comes from a pool shared with other writers. A short write sets a flag that makes
 * the destructor rewrite the file's header after closing it.
 */
#include "media/StreamedAudioFileWrite.h"

#include "foundation/RealtimeSection.h"

#include "foundation/AlignedMemory.h"
#include "foundation/Log.h"
#include "media/IORequest.h"
#include "media/KormFactory.h"
#include "media/Streamer.h"

#include <sndfile.h>

#include <charconv>
#include <cstring>

namespace zentor
{
namespace
{

constexpr double kSecondsPerRequest = 2.0;
// Spare requests each writer adds to the pool at open.
constexpr int32_t kSpareRequests = 2;

// GUI thread: a write request with room for the samples.
IORequest* makeWriteRequest(int32_t samples)
{
    // The request is returned even when its buffer could not be allocated, so users must test
    // data; write() counts the samples as dropped in that case.
    auto* request = new IORequest();
    const size_t bytes = size_t(samples) * sizeof(float);
    request->data = static_cast<float*>(alignedAlloc(bytes));
    if (!request->data)
        logError("major error getWriteRequest #1");
    else
    {
        // Touched here, so that the processing thread's first copy into
        // the request takes no page faults.
        std::memset(request->data, 0, bytes);
        // Capacity is in bytes, not samples: 192000 samples give 768000. takeRequest() compares it
        // in the same unit.
        request->capacity = int32_t(bytes);
    }
    request->kind = IO_WRITE;
    return request;
}

// A header kept up to date while the disk fills counts the frames the
// library was asked to write, not those the file holds: read again, the
// file tells its real length, and the header is written for it.
void rewriteHeaderFromFile(const std::string& path)
{
    KORM::Factory& front = Singleton<KORM::Factory>::instance();
    AudioFileInfo found;
    AudioFileHandle* file = front.open(path, &found, KORM::kModeReadWrite);
    if (!file)
    {
        logErrorLine() << "StreamedAudioFileWrite: can't open " << path << " again to rewrite its header";
        return;
    }
    // Truncating to the length just found removes no audio; the command serves to have the header
    // written for that length.
    int64_t frames = found.frames;
    if (front.command(file, SFC_FILE_TRUNCATE, &frames, int32_t(sizeof frames)) != 0)
        logErrorLine() << "StreamedAudioFileWrite: can't rewrite the header of " << path;
    else
        logInfoLine() << "StreamedAudioFileWrite: the header of " << path << " rewritten for the " << frames
                      << " frames it holds";
    front.close(file);
}

} // namespace

StreamedAudioFileWrite::StreamedAudioFileWrite(const std::string& path, int32_t container, int32_t wavKind,
                                               int32_t sampleRate, int32_t bits, int32_t channels,
                                               bool append)
    : AudioFile(path, container, wavKind, sampleRate, bits, channels, kSecondsPerRequest, append)
{
    Streamer& streamer = Streamer::instance();
    // The count is remembered because the destructor gives back the same number through a negative
    // reserve().
    streamer.writePool().reserve(kSpareRequests);
    reservedRequests = kSpareRequests;
    for (int32_t i = 0; i < kSpareRequests; ++i)
    {
        IORequest* spare = makeWriteRequest(blockLength);
        if (!streamer.writePool().add(spare))
            IORequest::destroy(spare);
    }
    // The first request is allocated here and bypasses the pool, so the spares are still there for
    // the blocks that follow.
    currentRequest = makeWriteRequest(blockLength);
    currentRequest->file = this;
    pending = 0;
    // New samples follow the frames the file already holds, so the write position moves to its
    // end.
    if (append)
        Singleton<KORM::Factory>::instance().seek(handle, info.frames, SEEK_SET);
}

StreamedAudioFileWrite::~StreamedAudioFileWrite()
{
    // Queued requests point to this object and write through its handle, so the wait has to come
    // before the close. Samples still pending are not written here: Streamer::closeFile() calls
    // flush() before the file is deleted.
    waitForQueuedRequests();
    Singleton<KORM::Factory>::instance().close(handle);
    handle = nullptr;
    // This opens the path a second time, so it runs after the first handle is closed.
    if (writeError.load(std::memory_order_acquire))
        rewriteHeaderFromFile(path);
    // get() is used because instance() would start a new streamer if the old one is already gone.
    if (Streamer* streamer = Streamer::get())
    {
        streamer->removeFileFromOpenWriteList(path);
        streamer->writePool().reserve(-reservedRequests);
    }
    IORequest::destroy(currentRequest);
}

IORequest* StreamedAudioFileWrite::takeRequest()
{
    Streamer* streamer = Streamer::get();
    if (!streamer || isClosing())
        return nullptr;
    const auto bytes = int32_t(size_t(blockLength) * sizeof(float));
    // Requests of other writers may be smaller: each one held is tried once.
    const int32_t attempts = streamer->writePool().held();
    // The number of attempts is fixed beforehand, because a request that is too small goes back to
    // the same pool and could come round again. A writer needing 768000 bytes passes over one of
    // 705600, made for a lower sample rate.
    for (int32_t attempt = 0; attempt < attempts; ++attempt)
    {
        IORequest* request = streamer->writePool().take();
        if (!request)
            return nullptr;
        if (request->data && request->capacity >= bytes)
        {
            // release() cleared the file pointer and the last use left its count, so every field a
            // new block depends on is set again.
            request->kind = IO_WRITE;
            request->slot = 0;
            request->count = 0;
            request->file = this;
            return request;
        }
        if (!streamer->writePool().give(request))
            IORequest::destroy(request);
    }
    return nullptr;
}

void StreamedAudioFileWrite::drop(int32_t count)
{
    // Counts samples, not frames. The exchange lets the first drop alone write a log line, while
    // the total keeps growing.
    dropped.fetch_add(uint64_t(count), std::memory_order_acq_rel);
    if (!dropLogged.exchange(true))
        postLogLine('E', {"StreamedAudioFileWrite: no write buffer, samples dropped: ", path});
}

void StreamedAudioFileWrite::writeSamples(const float* samples, int64_t count)
{
    // The count is in samples over all channels. The exchange is reached only after a short write,
    // so the error is logged once and the flag then stays set.
    const int64_t written = Singleton<KORM::Factory>::instance().writeFloatSamples(handle, samples, count);
    if (written < count && !writeError.exchange(true))
        logErrorLine() << "StreamedAudioFileWrite: wrote " << written << " of " << count << " samples to "
                       << path;
}

void StreamedAudioFileWrite::write(const float* samples, int32_t count, bool direct)
{
    if (count <= 0)
        return;
    if (direct)
    {
        // The offline pass: written here and now, by design.
        RealtimeSectionPause offlineWrite;
        writeSamples(samples, count);
        return;
    }
    // The samples of one call are not split between requests. With a block of 192000, 191900
    // pending and 256 arriving, the request goes out with 191900 and the 256 start the next one.
    // An exact fit stays here until the next call.
    if (currentRequest && pending + count > blockLength)
    {
        // The count is set before queuing, since the streaming thread may use the request as soon
        // as it is in the queue.
        currentRequest->count = int32_t(pending);
        Streamer* streamer = Streamer::get();
        if (!streamer || !streamer->addToRequestQueue(currentRequest))
        {
            drop(int32_t(pending));
            if (!streamer || !streamer->release(currentRequest))
                IORequest::destroy(currentRequest);
        }
        // This may give null when the pool has nothing suitable; pending still returns to zero,
        // because the old block has been queued or dropped.
        currentRequest = takeRequest();
        pending = 0;
    }
    // After a flush or an empty pool there is no request, so each call tries again and recording
    // resumes once one is free.
    if (!currentRequest)
        currentRequest = takeRequest();
    if (!currentRequest || !currentRequest->data || count > blockLength)
    {
        drop(count);
        return;
    }
    // The samples fit: either they passed the test above, or the request is new, pending is zero
    // and count is at most one block.
    std::memcpy(currentRequest->data + pending, samples, size_t(count) * sizeof(float));
    pending += count;
}

// Called by the streamer for each write request taken from its queue; an empty one writes nothing.
void StreamedAudioFileWrite::processRequest(IORequest* request)
{
    if (request->kind == IO_WRITE && request->data && request->count > 0)
        writeSamples(request->data, request->count);
}

// Sends the partly filled request off without taking a replacement, so the next write() fetches
// one.
void StreamedAudioFileWrite::flush()
{
    if (!currentRequest)
        return;
    if (pending == 0)
        return;
    currentRequest->count = int32_t(pending);
    Streamer& streamer = Streamer::instance();
    if (!streamer.addToRequestQueue(currentRequest))
    {
        writeSamples(currentRequest->data, pending);
        if (!streamer.release(currentRequest))
            IORequest::destroy(currentRequest);
    }
    // The request now belongs to the streamer, the pool or nobody, so the writer must forget it or
    // the destructor would destroy it as well.
    currentRequest = nullptr;
    pending = 0;
}

StreamedAudioFileWrite* openStreamedWrite(const std::string& path, int32_t container, int32_t wavKind,
                                          int32_t sampleRate, int32_t bits, int32_t channels, bool append)
{
    return new StreamedAudioFileWrite(path, container, wavKind, sampleRate, bits, channels, append);
}

} // namespace zentor
