#pragma once
// What the MIDI remappers share: the room their MIDI ports keep, so that a
// block never allocates on the processing thread; the number-made label
// lists that many modules show, each built once per process and kept under
// the name editors cache it by; and the declaration of a table entry.
//
// Tables that parameterUpdate writes (on whichever thread changed the
// parameter) and process reads are relaxed atomics: each entry is read and
// written whole, without a lock.

#include "model/module/Trunel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class Parameter;

// The label lists shared under a cache name.
enum class RemapLabels
{
    Notes,            // "MIDINotes": "C0 Note:  0" ...
    Controllers,      // "MIDICCs": " CC#  0 : Bank Select" ...
    Programs,         // "MIDIPCs": " Program Change #  0" ...
    Aftertouches,     // "MIDIAftertouchs": "C0 Aftertouch:   0" ...
    ChannelPressures, // "MIDIChannelPressures": "Channel Pressure: 1" ...
    Channels,         // "MIDIChannels": "Channel: 1" ...
    Values,           // "0127": "  0" ...
};

// The list, built at the first call for it. Any thread.
const std::vector<std::string>& remapLabels(RemapLabels list);
// The name the list is cached under ("MIDICCs").
const char* remapLabelsName(RemapLabels list);

class MIDIRemapper : public Trunel
{
protected:
    // outputsPerEvent: the most events one input event becomes.
    explicit MIDIRemapper(size_t outputsPerEvent = 1);

    // Makes the MIDI ports keep room for a block's events.
    void initialize() override;
    void postDSPInfoChanged() override;

    // A table entry as a choice parameter: default `value`, range 0 to the
    // last label, step 1, no decimals, the labels as choices, shared under
    // the list's cache name. The name is used as formatted. Constructor only.
    Parameter& declareTableEntry(int32_t id, const std::string& name, int32_t value, RemapLabels labels);
    // An integer parameter with a slider, the name used as formatted.
    Parameter& declareInteger(int32_t id, const std::string& name, int32_t value, int32_t minimum,
                              int32_t maximum);

    // The events of MIDI input 0 appended to output 0 in one run: the part
    // of the output they took, for process to rewrite in place.
    struct EventSpan
    {
        MIDIEvent* first;
        MIDIEvent* last;
        MIDIEvent* begin() const { return first; }
        MIDIEvent* end() const { return last; }
    };
    EventSpan copyInput();

    // The integer value of parameter id (0 when there is none).
    int32_t integerOf(int32_t id) const;
    static int32_t integerOf(const Parameter* parameter);

private:
    void reserveRoom();

    size_t outputsPerEvent;
};

} // namespace zentor
