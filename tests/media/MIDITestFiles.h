#pragma once
// Shared helpers of the MIDI file tests: standard MIDI files made from
// midicsv's CSV text with csvmidi, and the channel events that midicsv (an
// independent parser) reads back from a file.

#include <cstdint>
#include <string>
#include <vector>

namespace zentor::test
{

// One channel message as midicsv lists it, in the bytes a file reader gives:
// a note-on of velocity 0 becomes a note-off of velocity 0, a pitch bend its
// low and high seven bits.
struct CsvEvent
{
    int32_t track = 0;
    int64_t tick = 0;
    int32_t status = 0;
    int32_t data1 = 0;
    int32_t data2 = 0;
    bool operator==(const CsvEvent& other) const;
};
std::ostream& operator<<(std::ostream& out, const CsvEvent& event);

struct CsvFile
{
    int32_t format = -1;
    int32_t tracks = 0;
    int32_t division = 0;
    std::vector<CsvEvent> events;
    // Microseconds per quarter note, in file order.
    std::vector<int64_t> tempos;
};

// Writes the CSV beside the file and runs csvmidi on it, with -x (no
// running status) when expanded; the MIDI file's path, empty on failure.
std::string csvToMidi(const std::string& folder, const std::string& name, const std::string& csv,
                      bool expanded);
// The output of a shell command; empty when it failed.
std::string commandOutput(const std::string& command);
// Runs midicsv on the file.
CsvFile readWithMidicsv(const std::string& path);

} // namespace zentor::test
