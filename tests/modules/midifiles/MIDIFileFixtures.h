#pragma once
// Small standard MIDI files for the file modules' tests, written by csvmidi
// from midicsv's CSV text, held in the media pool while a test runs; and the
// one block of MIDI a bench cycle sends, with frames counted in the block.

#include "foundation/MIDIEvent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zentor::test
{

class ModuleBench;

// One CSV record of track `track` (0 first) at `tick`, e.g.
// {1, 960, "Note_on_c, 0, 60, 100"}.
struct TrackRecord
{
    int track = 0;
    int64_t tick = 0;
    std::string what;
};

// Writes folder/name.mid of format 1 with `tracks` tracks, each ending at
// endTick, the records in their tracks in tick order. The path, or empty
// (a test failure) when csvmidi fails.
std::string writeMIDIFile(const std::string& folder, const std::string& name, int tracks, int64_t endTick,
                          const std::vector<TrackRecord>& records, int division = 960);

// A file loaded into the process's media pool for the fixture's life.
class PoolFile
{
public:
    explicit PoolFile(std::string path);
    ~PoolFile();
    PoolFile(const PoolFile&) = delete;
    PoolFile& operator=(const PoolFile&) = delete;

    const std::string& path() const { return filePath; }
    const std::string& name() const { return poolName; }
    int32_t references() const;

private:
    std::string filePath;
    std::string poolName;
};

// The events a block cycle sends on MIDI output `index`, frames within the block.
std::vector<MIDIEvent> cycleEvents(ModuleBench& bench, int index = 0);

// The output of a shell command; empty when it failed.
std::string commandOutput(const std::string& command);

// A note-on row of a csvmidi track, on channel 0 at time 0.
inline std::string noteOnRow(int note, int velocity = 100)
{
    return "Note_on_c, 0, " + std::to_string(note) + ", " + std::to_string(velocity);
}

} // namespace zentor::test
