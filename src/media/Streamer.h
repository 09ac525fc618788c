#pragma once
// The process-wide disk thread. Processing threads never wait for the disk:
// every read-ahead, buffer release, write and close of a streamed file is an
// IORequest queued here and carried out on this thread, in the order queued.
//
// Queuing is lock-free and allocation-free (a fixed RequestRing, pools of
// spare requests filled when files open, a semaphore post to wake the
// thread), so processing threads may queue. The open lists and closes are
// the GUI thread's. The thread sleeps when idle, waking at least once a
// second to update its load, the fraction of time it was busy.

#include "foundation/Mutex.h"
#include "foundation/ThreadDetached.h"
#include "media/IORequest.h"
#include "media/RequestRing.h"

#include <atomic>
#include <deque>
#include <semaphore.h>
#include <set>
#include <string>

namespace zentor
{

class AudioFile;

class Streamer : public ThreadDetached
{
public:
    // Creates the streamer and starts its thread on first use. GUI thread.
    static Streamer& instance();
    // The streamer, or null when there is none; any thread.
    static Streamer* get();
    // Forgets the streamer after die() (it has deleted itself).
    static void forget();

    // Any thread, real-time ones included: queues the request and wakes the
    // thread. False (nothing queued) for null or when the ring is full.
    bool addToRequestQueue(IORequest* request);

    // GUI thread (or the thread that ends a recording): flushes the file,
    // then queues its close, or with immediate closes and deletes it on the
    // calling thread once none of its requests waits.
    void closeFile(AudioFile* file, bool immediate);
    // Drops the file's waiting requests (queued ones too when not
    // immediate), releases its buffers under its lock and deletes it.
    void doCloseFile(AudioFile* file, bool immediate);

    void addFileToOpenReadList(const std::string& path);
    void removeFileFromOpenReadList(const std::string& path);
    bool isFileOpenedInRead(const std::string& path);
    void addFileToOpenWriteList(const std::string& path);
    void removeFileFromOpenWriteList(const std::string& path);
    bool isFileOpenedInWrite(const std::string& path);

    // Spare requests. Read and free requests share the read pool.
    RequestPool& readPool() { return readRequests; }
    RequestPool& writePool() { return writeRequests; }
    // A close request for the file, which is marked closing. GUI thread.
    IORequest* createCloseRequest(AudioFile* file);
    // Back to the pool of its kind; false when not kept (the caller frees it).
    bool release(IORequest* request);

    // The mean of the last four load values, 0 to 1. Any thread.
    float getLoad() const;

    // Stops the thread after it has carried out every queued request, then
    // sets *doneWord to 1; returns once it has. The streamer deletes itself.
    void die(std::atomic<int>* doneWord);

    bool isStreamingThread() const;

    // Tests: while held, the thread carries out no request.
    void holdRequests(bool hold) { held.store(hold, std::memory_order_release); }
    // True while the thread has taken a request and waits for the hold to end.
    bool isHeldAtARequest() const { return heldAtRequest.load(std::memory_order_acquire); }
    // The requests waiting or under way, for tests.
    int32_t waitingRequests() const { return waiting.load(std::memory_order_acquire); }

protected:
    uint32_t run() override;

private:
    Streamer();
    ~Streamer() override;

    void moveRequestsToAdd();
    void carryOut(IORequest* request);
    void recycle(IORequest* request);
    void measureLoad(double now);

    RequestRing requestsToAdd;
    std::deque<IORequest*> active;
    Mutex readListLock{"StreamerRead"};
    Mutex writeListLock{"StreamerWrite"};
    std::set<std::string> openRead;
    std::set<std::string> openWrite;
    sem_t wake;
    std::atomic<float> loads[4];
    int loadIndex = 0;
    double periodStart = 0;
    double waited = 0;
    std::atomic<bool> dying{false};
    std::atomic<std::atomic<int>*> done{nullptr};
    std::atomic<bool> held{false};
    std::atomic<bool> heldAtRequest{false};
    std::atomic<int32_t> waiting{0};
    RequestPool readRequests;
    RequestPool writeRequests;
    RequestPool closeRequests;
};

} // namespace zentor
