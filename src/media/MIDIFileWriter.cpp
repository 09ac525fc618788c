/*
 * Turns time-sorted events and tempo entries into the bytes of a MIDI file and puts them on disk.
 * The write method has encode lay down a header with a zero track length, merge both maps by
 * position, append releases for held notes and fill in the length last. Track events go through
 * one TrackBytes, which remembers the last tick and so needs them in time order.
 */
#include "media/MIDIFileWriter.h"

#include "foundation/Log.h"
#include "foundation/MIDIEvent.h"
#include "foundation/ReplacingFile.h"
#include "model/midi/MIDINoteMonitor.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zentor
{

namespace
{
// The largest variable-length number of four bytes.
constexpr int64_t kMaxDelta = 0x0FFFFFFF;

class TrackBytes
{
public:
    explicit TrackBytes(std::vector<uint8_t>& out) : bytes(out) {}

    void delta(double position)
    {
        // Rounding the absolute position, not the distance, keeps errors from adding up: sevenths
        // of a quarter fall on ticks 137, 274, 411 and 549, written as deltas 137, 137, 137 and
        // 138.
        const double scaled = std::floor(MIDIFileWriter::kDivision * position + 0.5);
        const int64_t tick = int64_t(std::clamp(scaled, -double(kMaxDelta), 64.0 * kMaxDelta));
        number(std::clamp<int64_t>(tick - lastTick, 0, kMaxDelta));
        lastTick = tick;
    }
    void number(int64_t value)
    {
        // Seven bits a group, lowest first, then sent highest first with the top bit on all but
        // the last byte: 960 is 7 * 128 + 64 and becomes 0x87 0x40. Zero still gives one byte.
        uint8_t groups[4];
        int32_t count = 0;
        do
        {
            groups[count++] = uint8_t(value & 0x7F);
            value >>= 7;
        } while (value > 0 && count < 4);
        while (count > 1)
            bytes.push_back(groups[--count] | 0x80);
        bytes.push_back(groups[0]);
    }
    void push(std::initializer_list<uint8_t> list) { bytes.insert(bytes.end(), list); }

private:
    std::vector<uint8_t>& bytes;
    int64_t lastTick = 0;
};

void channelMessage(TrackBytes& track, double position, const MIDIEvent& event)
{
    const uint8_t status = event.status;
    // Tested before the delta is written, since a delta with no event after it would break the
    // track.
    if (!isChannelStatus(status))
        return;
    track.delta(position);
    const uint8_t kind = statusKind(status);
    if (kind == MIDIStatus::ProgramChange || kind == MIDIStatus::ChannelPressure)
        track.push({status, uint8_t(event.data1 & 0x7F)});
    else
        track.push({status, uint8_t(event.data1 & 0x7F), uint8_t(event.data2 & 0x7F)});
}

void tempoSignature(TrackBytes& track, double position, const TempoSignature& entry)
{
    track.delta(position);
    if (entry.bpm > 0.0)
    {
        // 120 bpm gives 500000, sent as 07 A1 20. The clamp keeps very slow tempos within the
        // three bytes.
        const double microseconds = std::floor(60000000.0 / entry.bpm);
        const auto value = uint32_t(std::clamp(microseconds, 1.0, double(0xFFFFFF)));
        track.push({0xFF, 0x51, 0x03, uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
        // The time signature needs a delta of its own; at the same position this is 0.
        track.delta(position);
    }
    uint8_t power = 0;
    // The exponent of two: 4 gives 2, 8 gives 3, and 1 or less gives 0.
    for (int32_t denominator = entry.denominator; denominator > 1; denominator /= 2)
        ++power;
    track.push({0xFF, 0x58, 0x04, uint8_t(entry.numerator), power, 0x18, 0x08});
}

void bigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int32_t k = 0; k < 4; ++k)
        bytes[at + size_t(k)] = uint8_t(value >> (24 - 8 * k));
}
} // namespace

MIDIFileWriter::MIDIFileWriter(std::string filePath) : path(std::move(filePath)) {}

std::vector<uint8_t> MIDIFileWriter::encode(const std::multimap<double, MIDIEvent>& events,
                                            const std::map<double, TempoSignature>& tempoSignatures,
                                            double length)
{
    std::vector<uint8_t> bytes = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, kDivision >> 8, kDivision & 0xFF,
        'M', 'T', 'r', 'k', 0, 0, 0, 0};
    // An index, not a pointer, because the vector may reallocate as the track grows.
    const size_t lengthAt = 18;
    TrackBytes track(bytes);
    MIDINoteMonitor sounding(true, events.size());
    double last = 0.0;
    auto event = events.begin();
    auto tempo = tempoSignatures.begin();
    while (event != events.end() || tempo != tempoSignatures.end())
    {
        // On equal positions the event goes first and the tempo entry follows with delta 0.
        if (tempo == tempoSignatures.end() || (event != events.end() && !(tempo->first < event->first)))
        {
            channelMessage(track, event->first, event->second);
            sounding.trackEvent(event->second);
            last = std::max(last, event->first);
            ++event;
        }
        else
        {
            tempoSignature(track, tempo->first, tempo->second);
            last = std::max(last, tempo->first);
            ++tempo;
        }
    }
    MIDIEventVector releases;
    releases.reserve(sounding.size());
    sounding.releaseAll(releases, 0);
    // A note held when the take stopped ends there.
    const double end = std::isfinite(length) ? std::max(last, length) : last;
    for (const MIDIEvent& release : releases)
        channelMessage(track, end, release);
    // The leading zero is the delta, so the track ends on its last written event.
    track.push({0x00, 0xFF, 0x2F, 0x00});
    // Must follow the last push: the length counts what comes after the 22 header bytes, 4 for an
    // empty take.
    bigEndian(bytes, lengthAt, uint32_t(bytes.size() - lengthAt - 4));
    return bytes;
}

bool MIDIFileWriter::write(const std::multimap<double, MIDIEvent>& events,
                           const std::map<double, TempoSignature>& tempoSignatures, double length)
{
    const std::vector<uint8_t> bytes = encode(events, tempoSignatures, length);
    ReplacingFile file(path);
    if (file.isOpen())
    {
        file.stream().write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (file.commit())
            return true;
    }
    logError("MIDIFileWriter: could not write " + path);
    return false;
}

} // namespace zentor
