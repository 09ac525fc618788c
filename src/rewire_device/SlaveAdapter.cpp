/*
 * Lets a mixer whose block size may vary drive a listener that works in fixed host-sized blocks.
 * Each driveAudio call appends input behind what was carried over, runs the listener once for each
 * full host block, hands out as many output frames as it took in and moves the rest to the front.
 * Once started, carried input plus waiting output add up to chosenLatency, which is zero or one
 * host block. MIDI offsets and queued transports are counted in the same buffer frames as the
 * audio, so they shift along with it.
 */
#include "rewire_device/SlaveAdapter.h"

#include "rewire_device/DeviceLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zentor::rewire
{

namespace
{

// Queue entries: one per playing mixer block not yet covered; at most one
// host block's frames of them plus the current one.
constexpr size_t kQueueCapacity = SlaveAdapter::kLargestHostBlock + 8;

} // namespace

// Each ring is one flat allocation with channel k starting at k * capacity; data is moved to the
// front and does not wrap. The factor of 3 leaves room for the new frames, the carried frames and
// the latency.
SlaveAdapter::SlaveAdapter(int inputCount, int outputCount, int hostBlockSize, int mixerBlockSize, bool zero,
                           SlaveAdapterListener* owner)
    : inputs(std::max(inputCount, 0)), outputs(std::max(outputCount, 0)), hostSize(hostBlockSize),
      mixerSize(mixerBlockSize), capacity(3 * std::max({kLargestHostBlock, hostBlockSize, mixerBlockSize})),
      inputBlock(static_cast<size_t>(inputs)), outputBlock(static_cast<size_t>(outputs)),
      queue(kQueueCapacity), zeroLatency(zero), listener(owner)
{
    deviceLog().writef('I', "SlaveAdapter::ctor alloc: %d", capacity);
    deviceLog().writef('I', "SlaveAdapter::ctor i/o: %d/%d", inputs, outputs);
    if (inputs > 0)
    {
        inputRing.reset(new float[static_cast<size_t>(inputs) * capacity]);
        std::fill_n(inputRing.get(), static_cast<size_t>(inputs) * capacity, 0.0f);
    }
    if (outputs > 0)
    {
        outputRing.reset(new float[static_cast<size_t>(outputs) * capacity]);
        std::fill_n(outputRing.get(), static_cast<size_t>(outputs) * capacity, 0.0f);
    }
    transport.reset();
}

SlaveAdapter::~SlaveAdapter()
{
    deviceLog().write('I', "SlaveAdapter::dtor in");
    inputRing.reset();
    outputRing.reset();
    deviceLog().write('I', "SlaveAdapter::dtor out");
}

void SlaveAdapter::resetServerSize(int size)
{
    // The upper limit stays within the space the constructor set aside, which does not grow here.
    if (size == hostSize || size < 1 || size > kLargestHostBlock)
        return;
    hostSize = size;
    // The next driveAudio call starts again with a host block of silence, as zeroLatency is
    // switched off too.
    firstBlock = true;
    inFill = 0;
    outFill = 0;
    chosenLatency = 0;
    zeroLatency = false;
}

void SlaveAdapter::makeBlockTransport(int g, const DeviceTime& mixerTransport)
{
    const int s = hostSize;
    transport.changed = 0;
    if (queued == 0)
    {
        transport.playing = 0;
        transport.tempo = mixerTransport.tempo;
        return;
    }
    const DeviceTime& front = queue[0].image;
    transport.sampleRate = front.sampleRate;
    transport.timeSigNumerator = front.timeSigNumerator;
    transport.timeSigDenominator = front.timeSigDenominator;
    transport.barLength = front.barLength;
    transport.looping = front.looping;
    if (front.looping)
    {
        transport.cycleStartPos = front.cycleStartPos;
        transport.cycleEndPos = front.cycleEndPos;
    }
    // Only a start takes the position from the mixer; after that advanceTransport moves it. If
    // play began 100 frames into the buffer, samplePos is set 100 lower, to the buffer's start,
    // but not below 0.
    if (!transport.playing)
    {
        transport.ppqPos = front.ppqPos;
        transport.barStartPos = front.barStartPos;
        transport.samplePos = std::max(0.0, front.samplePos - queue[0].offset);
        transport.changed = 1;
    }
    transport.playing = 1;
    int covered = 0;
    double quarters = 0.0;
    size_t kept = 0;
    for (size_t i = 0; i < queued; ++i)
    {
        QueuedTransport& entry = queue[i];
        const int frames = entry.image.blockFrames;
        // Frames shared by the host block, g to g + s, and the mixer block. With s = 256 and mixer
        // blocks of 100 at 0, 100 and 200, the overlaps are 100, 100 and 56, and the third keeps
        // 44 uncovered for the next host block.
        const int overlap = std::max(0, std::min(g + s, entry.offset + frames) - std::max(g, entry.offset));
        entry.uncovered -= overlap;
        covered += overlap;
        if (frames > 0)
            quarters += overlap * entry.image.blockLength / frames;
        if (entry.uncovered > 0)
            queue[kept++] = entry;
    }
    queued = kept;
    // A frame-weighted mean: 128 frames at 120 BPM and 128 at 130 give 125.
    if (quarters > 0 && covered > 0)
    {
        // BPM rounded to five decimals, over the frames the mixer's blocks cover.
        transport.tempo =
            std::floor(quarters / covered * transport.sampleRate * 60.0 * 100000.0 + 0.5) / 100000.0;
        transport.samplePos += covered;
    }
    else
    {
        transport.playing = 0;
        transport.tempo = mixerTransport.tempo;
    }
}

void SlaveAdapter::advanceTransport()
{
    // Also skips a record that update has just reset, since its playing flag is then 0.
    if (!transport.playing)
        return;
    transport.ppqPos += transport.blockLength;
    const double bar = transport.barLength > 0 ? transport.barLength : 4.0;
    // With a loop from 4 to 8, reaching 8.1 continues at 4.1, so the overshoot isn't lost; in 4/4
    // the bar start becomes 4.
    if (transport.looping && transport.ppqPos > transport.cycleEndPos)
    {
        transport.ppqPos = transport.ppqPos - transport.cycleEndPos + transport.cycleStartPos;
        transport.barStartPos = std::floor(transport.cycleStartPos / bar) * bar;
    }
    if (transport.ppqPos > transport.barStartPos + bar)
        transport.barStartPos += bar;
}

void SlaveAdapter::driveAudio(float** inputBuffers, float** outputBuffers, int a, const EventList& midiIn,
                              EventList& midiOut, const DeviceTime& mixerTransport, const bool* requested)
{
    const int s = hostSize;
    // Refused sizes leave the state and the output buffers untouched. The capacity / 3 limit keeps
    // the writes below inside the rings.
    if (a <= 0 || a > capacity / 3 || s <= 0)
        return;
    const int c = inFill;
    int total = a + c;
    int d;
    if (firstBlock)
    {
        // Zero latency only works for whole multiples of the host block.
        if (zeroLatency && a % s != 0)
            zeroLatency = false;
        // With latency, s frames of silence go out first, which covers the time until a full host
        // block has been gathered. For s = 256 and a = 100, the first call leaves inFill 100 and
        // outFill 156.
        d = zeroLatency ? 0 : s;
        chosenLatency = d;
        firstBlock = false;
        for (int channel = 0; channel < outputs; ++channel)
            std::fill_n(outputRing.get() + static_cast<size_t>(channel) * capacity, d, 0.0f);
    }
    else
    {
        d = outFill;
        // The leftover of a partial host block can't be rendered yet, so without latency this call
        // would run short of output.
        if (chosenLatency == 0 && (total % s) != 0)
        {
            // Falls back to one host block of latency: s frames of silence first.
            for (int channel = 0; channel < outputs; ++channel)
            {
                float* ring = outputRing.get() + static_cast<size_t>(channel) * capacity;
                std::memmove(ring + s, ring, sizeof(float) * static_cast<size_t>(d));
                std::fill_n(ring, s, 0.0f);
            }
            // Waiting events move with the audio they belong to.
            for (size_t i = 0; i < pendingOut.size(); ++i)
                pendingOut[i].frameOffset += s;
            d += s;
            chosenLatency = s;
            zeroLatency = false;
        }
    }
    const int blocks = total / s;

    for (int channel = 0; channel < inputs; ++channel)
    {
        float* ring = inputRing.get() + static_cast<size_t>(channel) * capacity;
        if (inputBuffers != nullptr && inputBuffers[channel] != nullptr)
            std::memcpy(ring + c, inputBuffers[channel], sizeof(float) * static_cast<size_t>(a));
        else
            std::fill_n(ring + c, a, 0.0f);
    }
    for (size_t i = 0; i < midiIn.size(); ++i)
    {
        LinkMIDIEvent event = midiIn[i];
        event.frameOffset += c;
        pendingIn.push(event);
    }
    // Queued before the loop so the new block counts towards this call's host blocks. c is where
    // its first frame lies in the input ring.
    if (mixerTransport.playing && queued < queue.size())
        queue[queued++] = QueuedTransport{mixerTransport, c, mixerTransport.blockFrames};

    size_t consumedIn = 0;
    for (int block = 0; block < blocks; ++block)
    {
        const int g = block * s;
        for (int channel = 0; channel < inputs; ++channel)
            inputBlock[channel] = inputRing.get() + static_cast<size_t>(channel) * capacity + g;
        blockIn.clear();
        // Stops at the first event of a later block, so midiIn must be in frame order.
        while (consumedIn < pendingIn.size() && pendingIn[consumedIn].frameOffset - g < s)
        {
            LinkMIDIEvent event = pendingIn[consumedIn++];
            event.frameOffset = std::max(0, event.frameOffset - g);
            blockIn.push(event);
        }
        for (int channel = 0; channel < outputs; ++channel)
        {
            float* start = outputRing.get() + static_cast<size_t>(channel) * capacity + d;
            // The ring may still hold old samples here; clearing gives silence where the listener
            // writes nothing.
            std::fill_n(start, s, 0.0f);
            outputBlock[channel] = start;
        }
        blockOut.clear();
        makeBlockTransport(g, mixerTransport);
        // update turns the averaged tempo into blockLength, which advanceTransport needs after the
        // callback.
        transport.update(s, transport.sampleRate);
        listener->slaveCallback(inputBlock.data(), outputBlock.data(), s, blockIn, blockOut, transport);
        advanceTransport();
        for (size_t i = 0; i < blockOut.size(); ++i)
        {
            LinkMIDIEvent event = blockOut[i];
            event.frameOffset = std::clamp(event.frameOffset, 0, s - 1) + d;
            pendingOut.push(event);
        }
        total -= s;
        d += s;
    }
    pendingIn.dropFront(consumedIn);

    if (blocks > 0 && total > 0)
    {
        const int moved = blocks * s;
        for (int channel = 0; channel < inputs; ++channel)
        {
            float* ring = inputRing.get() + static_cast<size_t>(channel) * capacity;
            std::memmove(ring, ring + moved, sizeof(float) * static_cast<size_t>(total));
        }
        for (size_t i = 0; i < pendingIn.size(); ++i)
            pendingIn[i].frameOffset -= moved;
        for (size_t i = 0; i < queued; ++i)
            queue[i].offset -= moved;
    }
    else if (blocks > 0)
    {
        // No input is left over, so no audio moves, but the offsets are still rebased to the new
        // start.
        for (size_t i = 0; i < pendingIn.size(); ++i)
            pendingIn[i].frameOffset -= blocks * s;
        for (size_t i = 0; i < queued; ++i)
            queue[i].offset -= blocks * s;
    }
    inFill = total;

    for (int channel = 0; channel < outputs; ++channel)
    {
        // Skipped channels keep their buffer contents, while their ring still advances below.
        if (outputBuffers == nullptr || outputBuffers[channel] == nullptr ||
            (requested != nullptr && !requested[channel]))
            continue;
        std::memcpy(outputBuffers[channel], outputRing.get() + static_cast<size_t>(channel) * capacity,
                    sizeof(float) * static_cast<size_t>(a));
    }

    // What remains is chosenLatency minus the leftover input, which is less than one host block.
    d -= a;
    size_t kept = 0;
    for (size_t i = 0; i < pendingOut.size(); ++i)
    {
        LinkMIDIEvent event = pendingOut[i];
        if (event.frameOffset < a)
            midiOut.push(event);
        else
        {
            event.frameOffset -= a;
            pendingOut[kept++] = event;
        }
    }
    pendingOut.truncate(kept);
    if (d > 0)
        for (int channel = 0; channel < outputs; ++channel)
        {
            float* ring = outputRing.get() + static_cast<size_t>(channel) * capacity;
            std::memmove(ring, ring + a, sizeof(float) * static_cast<size_t>(d));
        }
    outFill = std::max(d, 0);
}

} // namespace zentor::rewire
