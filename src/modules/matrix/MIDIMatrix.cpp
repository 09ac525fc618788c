#include "modules/matrix/MIDIMatrix.h"

#include "foundation/MIDIEvent.h"
#include "model/midi/MIDINoteMonitor.h"
#include "model/parameters/Parameter.h"

#include <algorithm>
#include <cmath>

namespace zentor
{

namespace
{

bool isPedal(const MIDIEvent& event)
{
    return statusKind(event) == MIDIStatus::ControlChange && (event.data1 & 0x7F) == 64;
}

// The note releases one output takes in a block: half of what the input
// of the module downstream takes, so that the passed events fit beside them.
constexpr size_t kReleaseBudget = Trunel::kMIDIInputRoom / 2;

} // namespace

bool MIDIRoutedNotes::before(const Entry& a, const Entry& b)
{
    if (a.channel != b.channel)
        return a.channel < b.channel;
    if (a.note != b.note)
        return a.note < b.note;
    return detuneBefore(a.detune, b.detune);
}

void MIDIRoutedNotes::reset(int32_t outputs)
{
    wordCount = (size_t(outputs) + 63) / 64;
    entries.clear();
    masks.clear();
    entries.reserve(kRoom);
    masks.reserve(kRoom * wordCount);
}

void MIDIRoutedNotes::clear()
{
    entries.clear();
    masks.clear();
}

bool MIDIRoutedNotes::emptyMask(size_t entry) const
{
    const uint64_t* mask = maskOf(entry);
    for (size_t w = 0; w < wordCount; ++w)
        if (mask[w] != 0)
            return false;
    return true;
}

void MIDIRoutedNotes::track(const MIDIEvent& event, const uint64_t* on)
{
    const int high = statusKind(event);
    if ((high != MIDIStatus::NoteOn && high != MIDIStatus::NoteOff) || wordCount == 0)
        return;
    Entry entry;
    entry.channel = uint8_t(event.status & 0x0F);
    entry.note = uint8_t(event.data1 & 0x7F);
    entry.detune = event.detune;
    auto at = std::lower_bound(entries.begin(), entries.end(), entry, before);
    const size_t position = size_t(at - entries.begin());
    const bool found = at != entries.end() && !before(entry, *at);
    if (high == MIDIStatus::NoteOn && (event.data2 & 0x7F) != 0)
    {
        if (!found)
        {
            if (entries.size() >= kRoom)
                return;
            entries.insert(at, entry);
            masks.insert(masks.begin() + long(position * wordCount), wordCount, uint64_t(0));
        }
        uint64_t* mask = maskOf(position);
        for (size_t w = 0; w < wordCount; ++w)
            mask[w] |= on[w];
        if (emptyMask(position))
        {
            entries.erase(entries.begin() + long(position));
            masks.erase(masks.begin() + long(position * wordCount),
                        masks.begin() + long((position + 1) * wordCount));
        }
        return;
    }
    if (!found)
        return;
    uint64_t* mask = maskOf(position);
    for (size_t w = 0; w < wordCount; ++w)
        mask[w] &= ~on[w];
    if (emptyMask(position))
    {
        entries.erase(entries.begin() + long(position));
        masks.erase(masks.begin() + long(position * wordCount),
                    masks.begin() + long((position + 1) * wordCount));
    }
}

bool MIDIRoutedNotes::release(int32_t output, MIDIEventBuffer& out, int32_t frame, size_t& budget)
{
    const size_t word = size_t(output) / 64;
    const uint64_t bit = uint64_t(1) << (size_t(output) % 64);
    bool done = true;
    size_t kept = 0;
    for (size_t e = 0; e < entries.size(); ++e)
    {
        uint64_t* mask = maskOf(e);
        if ((mask[word] & bit) != 0)
        {
            if (budget > 0)
            {
                MIDIEvent off = makeMIDIEvent(uint8_t(MIDIStatus::NoteOn | entries[e].channel),
                                              entries[e].note, 0, frame);
                off.detune = entries[e].detune;
                out.push_back(off);
                --budget;
                mask[word] &= ~bit;
            }
            else
                done = false;
        }
        if (emptyMask(e))
            continue;
        if (kept != e)
        {
            entries[kept] = entries[e];
            std::copy(mask, mask + wordCount, maskOf(kept));
        }
        ++kept;
    }
    entries.resize(kept);
    masks.resize(kept * wordCount);
    return done;
}

size_t MIDIRoutedNotes::count(int32_t output) const
{
    const size_t word = size_t(output) / 64;
    const uint64_t bit = uint64_t(1) << (size_t(output) % 64);
    size_t n = 0;
    for (size_t e = 0; e < entries.size(); ++e)
        if ((maskOf(e)[word] & bit) != 0)
            ++n;
    return n;
}

MIDICrosspointMatrix::MIDICrosspointMatrix(int32_t matrixSize, bool alwaysTrackPedalsWithNotes)
    : Matrix2(matrixSize, false), pedalsWithNotes(alwaysTrackPedalsWithNotes)
{
    setTypeName("MIDI Matrix");
    setName("MIDI Matrix");
    addMIDIInputs(size);
    addMIDIOutputs(size);
    addToggle(crosspoints, "Close MIDI Notes");
    addToggle(crosspoints + 1, "Close Sustain Pedal");
}

void MIDICrosspointMatrix::initialize()
{
    Matrix2::initialize();
    previous.assign(size_t(crosspoints), 0);
    sustain.assign(size_t(crosspoints), 0);
    closing.assign(size_t(crosspoints), 0);
    releaseBudget.assign(size_t(size), 0);
    if (routed.size() != size_t(size))
    {
        routed.clear();
        routed.resize(size_t(size));
        for (MIDIRoutedNotes& notes : routed)
            notes.reset(size);
    }
    for (MIDIRoutedNotes& notes : routed)
        notes.clear();
    onBits.assign(routed.empty() ? 0 : routed.front().words(), 0);
    forgetNotesRequested.store(false, std::memory_order_relaxed);
    forgetPedalsRequested.store(false, std::memory_order_relaxed);
}

void MIDICrosspointMatrix::parameterUpdate(int32_t id, Parameter* parameter)
{
    Matrix2::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
    {
        // What a downstream input takes, the pedals and the releases of a block.
        for (int32_t k = 0; k < size; ++k)
            getMIDIOut(k).reserve(64 + kMIDIInputRoom + size_t(size) * 16 + kReleaseBudget);
        for (int32_t k = 0; k < crosspoints && size_t(k) < previous.size(); ++k)
            previous[size_t(k)] = cell(k / size, k % size);
        bool notes = false, pedals = false;
        if (Parameter* flag = getParameter(closeNotesParameterId()))
            flag->getValue(notes);
        if (Parameter* flag = getParameter(closeSustainParameterId()))
            flag->getValue(pedals);
        closeNotes.store(notes, std::memory_order_relaxed);
        closeSustain.store(pedals, std::memory_order_relaxed);
    }
    else if (id == closeNotesParameterId() || id == closeSustainParameterId())
    {
        bool on = false;
        if (parameter)
            parameter->getValue(on);
        const bool notes = id == closeNotesParameterId();
        // The flag goes first: a block that takes the request sees the flag
        // off, so nothing is tracked after the emptying.
        (notes ? closeNotes : closeSustain).store(on, std::memory_order_release);
        if (!on)
            (notes ? forgetNotesRequested : forgetPedalsRequested).store(true, std::memory_order_release);
    }
}

void MIDICrosspointMatrix::carryOutRequests()
{
    if (forgetNotesRequested.exchange(false, std::memory_order_acquire))
    {
        for (MIDIRoutedNotes& notes : routed)
            notes.clear();
        std::fill(closing.begin(), closing.end(), uint8_t(0));
    }
    if (forgetPedalsRequested.exchange(false, std::memory_order_acquire))
        for (uint16_t& bits : sustain)
            bits = 0;
}

size_t MIDICrosspointMatrix::soundingNotes(int32_t input, int32_t output) const
{
    return size_t(input) < routed.size() ? routed[size_t(input)].count(output) : 0;
}

void MIDICrosspointMatrix::process()
{
    carryOutRequests();
    const bool notes = closeNotes.load(std::memory_order_acquire);
    const bool pedals = closeSustain.load(std::memory_order_acquire);
    const bool trackPedals = pedals || (pedalsWithNotes && notes);
    std::fill(releaseBudget.begin(), releaseBudget.end(), kReleaseBudget);
    for (int32_t i = 0; i < size; ++i)
    {
        const MIDIEventBuffer& in = getMIDIIn(i);
        if (notes)
        {
            std::fill(onBits.begin(), onBits.end(), uint64_t(0));
            for (int32_t j = 0; j < size; ++j)
                if (cell(i, j) != 0)
                    onBits[size_t(j) / 64] |= uint64_t(1) << (size_t(j) % 64);
            for (const MIDIEvent& event : in)
                routed[size_t(i)].track(event, onBits.data());
        }
        for (int32_t j = 0; j < size; ++j)
        {
            const size_t k = index(i, j);
            const int32_t value = cell(i, j);
            MIDIEventBuffer& out = getMIDIOut(j);
            if (value != 0)
            {
                for (const MIDIEvent& event : in)
                {
                    if (trackPedals && isPedal(event))
                    {
                        const uint16_t bit = uint16_t(1u << (event.status & 0x0F));
                        if ((event.data2 & 0x7F) >= 64)
                            sustain[k] = uint16_t(sustain[k] | bit);
                        else
                            sustain[k] = uint16_t(sustain[k] & ~bit);
                    }
                    out.push_back(event);
                }
                closing[k] = 0;
            }
            else if (previous[k] != 0 || closing[k] != 0)
            {
                if (notes)
                    closing[k] = routed[size_t(i)].release(j, out, 0, releaseBudget[size_t(j)]) ? 0 : 1;
                if (pedals && previous[k] != 0)
                    for (int channel = 0; channel < 16; ++channel)
                        if (sustain[k] & (1u << channel))
                            out.push_back(
                                makeMIDIEvent(uint8_t(MIDIStatus::ControlChange | channel), 64, 0, 0));
                if (previous[k] != 0)
                    sustain[k] = 0;
            }
            previous[k] = value;
        }
    }
}

MIDIMatrix::MIDIMatrix() : MIDICrosspointMatrix(8, false) {}

MIDIMatrix2::MIDIMatrix2(int matrixSize) : MIDICrosspointMatrix(matrixSize, true) {}

} // namespace zentor
