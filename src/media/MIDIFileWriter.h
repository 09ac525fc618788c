#pragma once
// Writes a recorded take as a standard MIDI file of format 1 with one
// track at 960 ticks per quarter note: the channel messages (a full status
// byte each, never running status; system messages are skipped), a tempo
// and a time-signature event for each TempoSignature, a note-on of velocity
// 0 at the end of the take (the last position, or the take's length when
// that is later) for every note still sounding, and the
// end-of-track event. The file is built in memory and put in place of the
// path through a ReplacingFile, so a failed write keeps the old file.
//
// Used once per file, on whichever thread saves the take (never a
// processing thread: it allocates and writes to disk).

#include "foundation/MIDIEvent.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zentor
{

struct TempoSignature
{
    int32_t numerator = 4;
    int32_t denominator = 4;
    // 0 or less writes no tempo event.
    double bpm = 120.0;
};

class MIDIFileWriter
{
public:
    static constexpr int32_t kDivision = 960;

    explicit MIDIFileWriter(std::string path);

    // The bytes of the whole file, for positions in quarter notes.
    static std::vector<uint8_t> encode(const std::multimap<double, MIDIEvent>& events,
                                       const std::map<double, TempoSignature>& tempoSignatures,
                                       double length = 0.0);
    // Writes the file; false, with one error line and any old file kept,
    // when it cannot be written.
    bool write(const std::multimap<double, MIDIEvent>& events,
               const std::map<double, TempoSignature>& tempoSignatures, double length = 0.0);

private:
    std::string path;
};

} // namespace zentor
