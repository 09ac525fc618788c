/*
 * Runs the sending thread: it takes requests from the queue, builds their packets and sends them
 * in batches per endpoint. run alternates between sendReady, while a record is published, and
 * waiting on the wake word, first in short naps and then asleep. Senders call wake and the
 * stopping side calls die; both reach the thread only through the shared control. Records stay in
 * their cells until their datagrams are dealt with, because the batch points into them.
 */
#include "osc/OSCClientThread.h"

#include "foundation/Log.h"
#include "osc/OSCArguments.h"
#include "osc/OSCClient.h"
#include "osc/OSCClientNetwork.h"
#include "osc/OSCMonitor.h"
#include "platform/threads/WordWait.h"

#include <lo/lo_lowlevel.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace zentor
{

namespace
{

// Appends the address of the record: the pieces joined and sanitized, or
// the ready address.
void readAddress(const OSCSendRecord& record, OSCSendRecordReader& reader, std::string& address)
{
    if (record.pieces == 0)
    {
        address += reader.text();
        return;
    }
    for (uint16_t piece = 0; piece < record.pieces; ++piece)
    {
        address += '/';
        // The pieces "Synth 1" and "Cut/Off" become "/Synth_1/Cut_Off". The slash inside a name is
        // replaced, so it cannot add a level to the address.
        for (const char* c = reader.text(); *c != 0; ++c)
            address += std::strchr(" #*,/?[]{}", *c) != nullptr ? '_' : *c;
    }
}

void skipArguments(const OSCSendRecord& record, OSCSendRecordReader& reader)
{
    for (uint16_t argument = 0; argument < record.arguments; ++argument)
    {
        // The values are read only to move the reader on: the twin's text lies behind the
        // arguments, and their lengths differ.
        const char tag = reader.tag();
        if (tag == OSCSendFloat)
            reader.floatValue();
        else if (tag == OSCSendInteger)
            reader.integerValue();
        else
            reader.text();
    }
}

void logOversizeOnce(OSCClientControl& control)
{
    // The count is tested first, so the flag is not used up before anything was dropped.
    if (control.droppedOversized.load(std::memory_order_relaxed) == 0 ||
        control.oversizeLogged.exchange(true, std::memory_order_relaxed))
        return;
    logErrorLine() << "OSCClient: a message longer than " << OSCClient::kPacketBytes
                   << " bytes was dropped; later ones are only counted";
}

// After its last request the thread naps this often before it sleeps until
// woken (at most 2000 ms), so senders in a busy stretch make no system call.
constexpr uint32_t kNaps = 100;
// 100 naps of 1 ms: about a tenth of a second without requests before the thread sleeps.
constexpr int kNapMilliseconds = 1;

} // namespace

OSCClientControl::OSCClientControl(size_t queueRecords) : queue(queueRecords) {}

OSCClientControl::~OSCClientControl() = default;

// Costs one read while the thread is awake or napping. When several senders find it asleep, the
// exchange lets one of them through, so one system call wakes it.
void OSCClientControl::wake()
{
    // Ordered after the push: a thread that said it sleeps after this read
    // sees the record.
    if (!sleeping.load(std::memory_order_seq_cst) || !sleeping.exchange(false, std::memory_order_seq_cst))
        return;
    wakeWord.fetch_add(1, std::memory_order_seq_cst);
    platform::wakeWordWaiters(wakeWord);
}

// Returns the packet's length, or 0 when it exceeds capacity or cannot be serialised. address is
// scratch space of the caller, overwritten here.
size_t buildOSCClientPacket(const OSCSendRecord& record, bool twin, bool alternateTimestamps,
                            std::string& address, char* out, size_t capacity)
{
    OSCSendRecordReader reader(record);
    address.clear();
    readAddress(record, reader, address);
    lo_message message = lo_message_new();
    if (twin)
    {
        skipArguments(record, reader);
        address += "_str";
        lo_message_add_string(message, reader.text());
    }
    else
    {
        for (uint16_t argument = 0; argument < record.arguments; ++argument)
        {
            const char tag = reader.tag();
            if (tag == OSCSendFloat)
                lo_message_add_float(message, reader.floatValue());
            else if (tag == OSCSendInteger)
                lo_message_add_int32(message, reader.integerValue());
            else
                lo_message_add_string(message, reader.text());
        }
    }
    // In OSC a time tag of 1 means "immediately"; without the option the tag is 0.
    lo_timetag time{0, alternateTimestamps ? 1u : 0u};
    lo_bundle bundle = lo_bundle_new(time);
    lo_bundle_add_message(bundle, address.c_str(), message);
    size_t written = 0;
    // Checked first because lo_bundle_serialise takes no limit for its output. One float under
    // "/a/b" needs 36 bytes: 16 for the bundle header, 4 for the size, 8 for the padded address, 4
    // for the type tags and 4 for the value.
    if (lo_bundle_length(bundle) <= capacity)
    {
        size_t size = 0;
        if (lo_bundle_serialise(bundle, out, &size) != nullptr)
            written = size;
    }
    // Frees the message along with the bundle, whether or not it was written.
    lo_bundle_free_recursive(bundle);
    return written;
}

// Gives lines such as "desk : /Synth/Cutoff 0.500000", or for the twin "desk : /Synth/Mode_str
// Saw".
std::string outgoingMonitorLine(const OSCSendRecord& record, bool twin)
{
    OSCSendRecordReader reader(record);
    std::string line = record.endpoint ? record.endpoint->name : std::string();
    line += " : ";
    readAddress(record, reader, line);
    if (twin)
    {
        skipArguments(record, reader);
        line += "_str ";
        line += reader.text();
        return line;
    }
    for (uint16_t argument = 0; argument < record.arguments; ++argument)
    {
        const char tag = reader.tag();
        char number[32];
        line += ' ';
        if (tag == OSCSendFloat)
        {
            std::snprintf(number, sizeof number, "%f", double(reader.floatValue()));
            line += number;
        }
        else if (tag == OSCSendInteger)
        {
            std::snprintf(number, sizeof number, "%d", reader.integerValue());
            line += number;
        }
        else
        {
            line += reader.text();
        }
    }
    return line;
}

OSCClientThread::OSCClientThread(std::shared_ptr<OSCClientControl> control) : control(std::move(control))
{
    logInfo("OSCClientThread::OSCClientThread()");
    setPriority(50);
}

OSCClientThread::~OSCClientThread()
{
    logInfo("OSCClientThread::~OSCClientThread()");
    control->done.store(true, std::memory_order_release);
}

// Only asks the thread to end and does not wait for it. The flag is set before the word changes,
// so a thread woken by the change sees it. Naps end too, since sleeping is not consulted.
void OSCClientThread::die(OSCClientControl& control)
{
    logInfo("OSCClientThread::die() in");
    control.exitRequested.store(true, std::memory_order_seq_cst);
    control.wakeWord.fetch_add(1, std::memory_order_seq_cst);
    platform::wakeWordWaiters(control.wakeWord);
    logInfo("OSCClientThread::die() out");
}

uint32_t OSCClientThread::run()
{
    logInfo("OSCClientThread::entry()");
    OSCSendQueue& queue = control->queue;
    uint32_t naps = 0;
    while (!control->exitRequested.load(std::memory_order_acquire))
    {
        if (queue.front())
        {
            naps = 0;
            sendReady();
            continue;
        }
        logOversizeOnce(*control);
        // A sender claimed a cell and is filling it.
        if (!queue.empty())
        {
            std::this_thread::yield();
            continue;
        }
        // Read before the check below: a wake after it changes the word, and
        // the wait returns at once.
        const uint32_t seen = control->wakeWord.load(std::memory_order_seq_cst);
        if (naps < kNaps)
        {
            // Short naps first: while sends keep coming, no sender wakes us.
            ++naps;
            // sleeping stays false here, so wake returns at its first test; a request sent
            // meanwhile waits for the rest of the nap, about 1 ms at most.
            platform::waitWhileWordEquals(control->wakeWord, seen, uint32_t(kNapMilliseconds) * 1000);
            continue;
        }
        // Announce first, then look again. A sender claims its cell before it reads sleeping, so
        // either the check below sees the claim or the sender sees the flag and wakes the thread.
        // In the other order a request could wait out the whole sleep.
        control->sleeping.store(true, std::memory_order_seq_cst);
        if (!queue.empty() || control->exitRequested.load(std::memory_order_seq_cst))
        {
            control->sleeping.store(false, std::memory_order_relaxed);
            continue;
        }
        platform::waitWhileWordEquals(control->wakeWord, seen, 2000 * 1000);
        control->sleeping.store(false, std::memory_order_relaxed);
    }
    logOversizeOnce(*control);
    logInfo("OSCClientThread exited");
    return 0;
}

// Needs a published record at the front. Handles either one retire request or a run of
// neighbouring requests for the same endpoint; a different endpoint ends the run, which keeps the
// queue's order.
void OSCClientThread::sendReady()
{
    OSCSendQueue& queue = control->queue;
    OSCSendRecord* first = queue.front();
    if (first->retire)
    {
        // The requests for this endpoint were queued ahead of this one and have left the queue, so
        // nothing there points to it any more.
        delete first->endpoint;
        queue.pop();
        return;
    }
    OSCTargetEndpoint& endpoint = *first->endpoint;
    const bool alternateTimestamps = control->alternateTimestamps.load();
    batched = 0;
    size_t requests = 0;
    while (requests < kBatchDatagrams)
    {
        const OSCSendRecord* record = queue.peek(requests);
        // A request with a twin needs two slots: at 63 batched it is left for the next batch, not
        // split. The first request passes these tests, so each call makes progress.
        if (!record || record->retire || record->endpoint != &endpoint ||
            batched + record->datagrams() > kBatchDatagrams)
            break;
        addDatagram(*record, false, alternateTimestamps);
        if (record->textTwin)
            addDatagram(*record, true, alternateTimestamps);
        // Where the request's datagrams end in the batch. Requests of 1, 2 and 1 datagrams, the
        // middle one wholly oversized, give 1, 1, 2.
        requestEnds[requests++] = batched;
    }
    size_t done = 0;
    size_t popped = 0;
    // A request leaves the queue once its datagrams are sent, and its
    // oversized ones are counted then; a stop leaves the rest queued, to be
    // counted as unsent.
    const auto leave = [&]
    {
        for (; popped < requests && requestEnds[popped] <= done; ++popped)
        {
            const size_t start = popped == 0 ? 0 : requestEnds[popped - 1];
            // In that example, once one datagram is done, the first two requests leave together,
            // and the second counts 2 - (1 - 1) = 2 oversized.
            const size_t oversized = queue.front()->datagrams() - (requestEnds[popped] - start);
            if (oversized > 0)
                control->droppedOversized.fetch_add(oversized, std::memory_order_relaxed);
            queue.pop();
        }
    };
    // Lets go of leading requests that produced no datagram; if none did, the loop below does not
    // run.
    leave();
    while (popped < requests)
    {
        // A stop is obeyed only here, so a message already sent is still followed by its twin.
        const bool betweenRequests = done == (popped == 0 ? 0 : requestEnds[popped - 1]);
        if (betweenRequests && control->exitRequested.load(std::memory_order_acquire))
            return;
        const size_t left = batched - done;
        const size_t taken =
            endpoint.network->sendBatch(endpoint.socket, datagrams + done, left, endpoint.address);
        // A result of 0 would repeat forever and one above left would run past the batch.
        const size_t dealt = std::clamp<size_t>(taken, 1, left);
        // Must come before leave(): popping hands the cell back to the senders, who may overwrite
        // the record that pending points to.
        if (oscMonitorCollects())
            for (size_t i = done; i < done + dealt; ++i)
                OSCMonitor::instance().addOutgoing(outgoingMonitorLine(*pending[i].record, pending[i].twin));
        done += dealt;
        leave();
        control->sent.fetch_add(dealt, std::memory_order_relaxed);
    }
}

void OSCClientThread::addDatagram(const OSCSendRecord& record, bool twin, bool alternateTimestamps)
{
    static_assert(sizeof packets[0] == OSCClient::kPacketBytes, "a batch slot holds one packet");
    char* packet = packets[batched];
    const size_t length =
        buildOSCClientPacket(record, twin, alternateTimestamps, address, packet, sizeof packets[batched]);
    // The slot stays free for the next datagram. sendReady finds the gap by comparing the record's
    // datagrams() with what was batched.
    if (length == 0)
        return;
    pending[batched] = {&record, twin};
    datagrams[batched] = {packet, length};
    ++batched;
}

} // namespace zentor
