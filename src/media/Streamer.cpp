/*
 * Runs the disk work of all streamed files on one thread, one request after another. Any thread
 * pushes a request into the ring and posts the semaphore; run() moves it to the active list,
 * carryOut() executes it, and recycle() returns it to the pool of its kind. Two counters follow a
 * request, one for the whole streamer and one in its file, and closeFile() relies on the latter
 * before it deletes a file directly. die() lets the thread finish what is queued before it ends.
 */
#include "media/Streamer.h"

#include "foundation/Log.h"
#include "foundation/ScopedLock.h"
#include "foundation/Time.h"
#include "media/AudioFile.h"

#include <cerrno>
#include <ctime>

namespace zentor
{
namespace
{

// The release store in instance() pairs with the acquire loads, so a thread that sees the pointer
// also sees the finished object.
std::atomic<Streamer*> current{nullptr};

constexpr size_t kRingRequests = 8192;
constexpr size_t kPoolCapacity = 8192;

} // namespace

Streamer& Streamer::instance()
{
    if (Streamer* existing = current.load(std::memory_order_acquire))
        return *existing;
    // The test and the store are separate steps, so first use must stay on one thread. The pointer
    // is stored before start(), so that code on the new thread already finds the streamer through
    // get().
    auto* made = new Streamer();
    current.store(made, std::memory_order_release);
    made->start();
    return *made;
}

Streamer* Streamer::get()
{
    return current.load(std::memory_order_acquire);
}

void Streamer::forget()
{
    // Clears the pointer and deletes nothing. It also ends the wait in closeFile(), which stops
    // when get() no longer returns this streamer.
    current.store(nullptr, std::memory_order_release);
}

Streamer::Streamer()
    : requestsToAdd(kRingRequests), readRequests(kPoolCapacity), writeRequests(kPoolCapacity),
      closeRequests(kPoolCapacity)
{
    sem_init(&wake, 0, 0);
    for (auto& load : loads)
        load.store(0.0f);
    logInfo("Streamer::Streamer()");
    setPriority(80);
}

Streamer::~Streamer()
{
    sem_destroy(&wake);
}

bool Streamer::addToRequestQueue(IORequest* request)
{
    if (!request)
        return false;
    // Both counters rise before the push, because the streaming thread may finish the request
    // before push() returns. Counting afterwards could let a closing thread see zero and delete
    // the file while its request still waits.
    if (request->file)
        request->file->queuedRequests.fetch_add(1, std::memory_order_acq_rel);
    waiting.fetch_add(1, std::memory_order_acq_rel);
    if (!requestsToAdd.push(request))
    {
        // The ring is full: both counts are taken back and the request stays with the caller.
        waiting.fetch_sub(1, std::memory_order_acq_rel);
        if (request->file)
            request->file->queuedRequests.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    sem_post(&wake);
    return true;
}

void Streamer::moveRequestsToAdd()
{
    // The active list has no lock, so this must run on the streaming thread.
    while (IORequest* request = requestsToAdd.pop())
        active.push_back(request);
}

void Streamer::closeFile(AudioFile* file, bool immediate)
{
    if (!file)
        return;
    // Flushing first puts the last samples in the queue ahead of the close request, so they are
    // written before the file goes.
    file->flush();
    if (!immediate)
    {
        IORequest* request = createCloseRequest(file);
        // Giving up on a full ring would leave the file open for good, so this blocks the caller
        // until there is room.
        while (!addToRequestQueue(request))
            sleepMs(1);
        return;
    }
    // Once closing is set, a writer gets no further requests from takeRequest(), so the file's
    // count can run down to zero.
    file->closing.store(true, std::memory_order_release);
    // A request still waiting would run on the deleted file.
    while (file->queuedRequests.load(std::memory_order_acquire) > 0 && get() == this)
        sleepMs(1);
    doCloseFile(file, true);
}

void Streamer::doCloseFile(AudioFile* file, bool immediate)
{
    logInfoLine() << "Streamer::doCloseFile:" << file->getPath();
    // Requests queued before the close have already run, since the order is kept. What is found
    // here came in after it and is dropped without being carried out.
    if (!immediate)
    {
        // Requests still in the ring count as well as those taken already.
        moveRequestsToAdd();
        for (auto at = active.begin(); at != active.end();)
        {
            if ((*at)->file == file)
            {
                IORequest* dropped = *at;
                // Erasing invalidates the iterator; the one returned points to the next request,
                // so this branch does not step forward.
                at = active.erase(at);
                // carryOut() will not see this request, so its two counts are lowered here.
                file->queuedRequests.fetch_sub(1, std::memory_order_acq_rel);
                waiting.fetch_sub(1, std::memory_order_acq_rel);
                recycle(dropped);
            }
            else
                ++at;
        }
    }
    {
        // The mutex belongs to the file, so the inner block must release it before the file is
        // deleted.
        ScopedLock hold(file->getMutex());
        file->releaseBuffers();
    }
    delete file;
}

void Streamer::addFileToOpenReadList(const std::string& path)
{
    ScopedLock hold(readListLock);
    // The list is a set: a path added twice is held once, and one removal takes it out.
    openRead.insert(path);
}

void Streamer::removeFileFromOpenReadList(const std::string& path)
{
    ScopedLock hold(readListLock);
    openRead.erase(path);
}

bool Streamer::isFileOpenedInRead(const std::string& path)
{
    ScopedLock hold(readListLock);
    return openRead.count(path) != 0;
}

void Streamer::addFileToOpenWriteList(const std::string& path)
{
    ScopedLock hold(writeListLock);
    openWrite.insert(path);
}

void Streamer::removeFileFromOpenWriteList(const std::string& path)
{
    ScopedLock hold(writeListLock);
    openWrite.erase(path);
}

bool Streamer::isFileOpenedInWrite(const std::string& path)
{
    ScopedLock hold(writeListLock);
    return openWrite.count(path) != 0;
}

IORequest* Streamer::createCloseRequest(AudioFile* file)
{
    file->closing.store(true, std::memory_order_release);
    IORequest* request = closeRequests.take();
    // The pool may be empty, in which case the request is allocated; this is not for real-time
    // threads.
    if (!request)
        request = new IORequest();
    request->kind = IO_CLOSE;
    request->file = file;
    request->slot = 0;
    request->count = 0;
    return request;
}

bool Streamer::release(IORequest* request)
{
    // The pointer is cleared before the request enters a pool, since another thread may take it
    // from there at once. The kind picks the pool and must still be the one it was used with.
    request->file = nullptr;
    switch (request->kind)
    {
    case IO_READ:
    case IO_FREE:
        return readRequests.give(request);
    case IO_WRITE:
        return writeRequests.give(request);
    default:
        return closeRequests.give(request);
    }
}

void Streamer::recycle(IORequest* request)
{
    if (!release(request))
        IORequest::destroy(request);
}

bool Streamer::isStreamingThread() const
{
    // An id of 0 is treated as no running thread, so the answer is then false.
    return getThreadId() != 0 && getThreadId() == platform::currentThreadId();
}

float Streamer::getLoad() const
{
    float sum = 0;
    for (const auto& load : loads)
        sum += load.load(std::memory_order_relaxed);
    // Slots not yet measured count as zero, so the value starts low: one period at 0.8 alone gives
    // 0.2.
    return sum / 4.0f;
}

void Streamer::carryOut(IORequest* request)
{
    while (held.load(std::memory_order_acquire))
    {
        heldAtRequest.store(true, std::memory_order_release);
        sleepMs(1);
    }
    heldAtRequest.store(false, std::memory_order_release);
    if (request->kind == IO_CLOSE)
    {
        AudioFile* file = request->file;
        // The file is deleted in the next call, so neither its counter nor anything else in it may
        // be touched afterwards.
        waiting.fetch_sub(1, std::memory_order_acq_rel);
        doCloseFile(file, false);
    }
    else
    {
        AudioFile* file = request->file;
        file->processRequest(request);
        // Lowered only after the work is done. At zero, a thread waiting in closeFile() may delete
        // the file, so it is not used below this line.
        file->queuedRequests.fetch_sub(1, std::memory_order_acq_rel);
        waiting.fetch_sub(1, std::memory_order_acq_rel);
    }
    recycle(request);
}

void Streamer::measureLoad(double now)
{
    const double elapsed = now - periodStart;
    if (elapsed < 1000.0)
        return;
    // Times are in milliseconds: 850 waited out of 1000 gives 0.15. Since this is called after a
    // wait, a long busy stretch lengthens the period: 5000 busy and then 1000 waited gives about
    // 0.83.
    double load = 1.0 - waited / elapsed;
    if (load < 0)
        load = 0;
    loads[loadIndex].store(float(load), std::memory_order_relaxed);
    loadIndex = (loadIndex + 1) % 4;
    waited = 0;
    periodStart = now;
}

uint32_t Streamer::run()
{
    logInfo("Streamer::entry() in");
    periodStart = getTimeMs();
    waited = 0;
    while (!dying.load(std::memory_order_acquire))
    {
        if (active.empty())
        {
            const double before = getTimeMs();
            timespec until{};
            // sem_timedwait() takes an absolute time on this clock, so a wait interrupted by a
            // signal resumes with the same deadline.
            clock_gettime(CLOCK_REALTIME, &until);
            until.tv_sec += 1;
            int result;
            while ((result = sem_timedwait(&wake, &until)) != 0 && errno == EINTR)
            {
            }
            const bool signalled = result == 0;
            // The event is manual-reset: one wake stands for every post.
            while (sem_trywait(&wake) == 0)
            {
            }
            if (dying.load(std::memory_order_acquire))
            {
                logInfo("Streamer::Entry() intercepted die signal");
                break;
            }
            const double after = getTimeMs();
            waited += after - before;
            measureLoad(after);
            if (!signalled)
                continue;
        }
        moveRequestsToAdd();
        while (!active.empty())
        {
            IORequest* request = active.front();
            active.pop_front();
            carryOut(request);
            // Fetching after each request puts new arrivals behind the older ones and keeps the
            // loop going until both list and ring are empty.
            moveRequestsToAdd();
        }
    }
    // Requests that were queued before the thread noticed the stop are still carried out, so
    // flushed samples and closes are not lost.
    moveRequestsToAdd();
    while (!active.empty())
    {
        logInfo("Streamer::Entry die set, finishing all requests NOW");
        IORequest* request = active.front();
        active.pop_front();
        carryOut(request);
        moveRequestsToAdd();
    }
    // The pools are emptied after the last request has been recycled into them.
    readRequests.clear();
    writeRequests.clear();
    closeRequests.clear();
    for (auto& load : loads)
        load.store(0.0f);
    {
        ScopedLock hold(readListLock);
        openRead.clear();
    }
    {
        ScopedLock hold(writeListLock);
        openWrite.clear();
    }
    logInfo("Streamer::Entry() out");
    // This comes last because die() returns as soon as it reads 1.
    if (std::atomic<int>* word = done.load(std::memory_order_acquire))
        word->store(1, std::memory_order_release);
    return 0;
}

void Streamer::die(std::atomic<int>* doneWord)
{
    logInfo("Streamer::die() in");
    // The order matters: the word is reset, then published, and dying is set last, so a thread
    // that sees dying also finds the word. Calling this on the streaming thread would wait forever
    // for itself.
    doneWord->store(0, std::memory_order_release);
    done.store(doneWord, std::memory_order_release);
    dying.store(true, std::memory_order_release);
    sem_post(&wake);
    while (doneWord->load(std::memory_order_acquire) != 1)
        sleepMs(10);
    logInfo("Streamer::die() out");
}

} // namespace zentor
