/*
 * Turns lists of track records into standard MIDI files by writing csvmidi's text form and running
 * that tool through the shell. The path that comes back goes to a pool fixture, which loads the
 * file on construction and unloads it on destruction, so a test's modules find it in the
 * process-wide media pool meanwhile. A separate helper runs one bench cycle and turns absolute
 * event frames into frames of that block.
 */
#include "MIDIFileFixtures.h"

#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace zentor::test
{

std::string writeMIDIFile(const std::string& folder, const std::string& name, int tracks, int64_t endTick,
                          const std::vector<TrackRecord>& records, int division)
{
    std::vector<TrackRecord> sorted = records;
    // Stable, so records on one track and tick keep the order the test lists them in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TrackRecord& a, const TrackRecord& b)
                     { return a.track != b.track ? a.track < b.track : a.tick < b.tick; });
    std::ostringstream csv;
    csv << "0, 0, Header, 1, " << tracks << ", " << division << "\n";
    for (int t = 0; t < tracks; ++t)
    {
        csv << t + 1 << ", 0, Start_track\n";
        for (const TrackRecord& record : sorted)
            if (record.track == t)
                csv << t + 1 << ", " << record.tick << ", " << record.what << "\n";
        csv << t + 1 << ", " << endTick << ", End_track\n";
    }
    csv << "0, 0, End_of_file\n";
    const std::string csvPath = folder + "/" + name + ".csv";
    const std::string midiPath = folder + "/" + name + ".mid";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // csvmidi reads it.
    std::ofstream(csvPath) << csv.str();
    const std::string command = "csvmidi '" + csvPath + "' '" + midiPath + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
    {
        ADD_FAILURE() << "csvmidi failed on " << csvPath;
        return "";
    }
    return midiPath;
}

PoolFile::PoolFile(std::string path) : filePath(std::move(path))
{
    MediaPool& pool = Singleton<MediaPool>::instance();
    // A static initializer runs once per process, so later fixtures reuse the type list.
    static const bool typesBuilt = (pool.buildFileTypeList(), true);
    (void)typesBuilt;
    EXPECT_EQ(pool.load(filePath), MediaPool::kLoaded) << filePath;
    poolName = pool.getName(filePath);
}

PoolFile::~PoolFile()
{
    Singleton<MediaPool>::instance().unload(filePath);
}

int32_t PoolFile::references() const
{
    return Singleton<MediaPool>::instance().getRefCount(filePath);
}

std::vector<MIDIEvent> cycleEvents(ModuleBench& bench, int index)
{
    bench.clearOutputs();
    const uint64_t start = bench.samplePosition();
    bench.runCycles(1);
    std::vector<MIDIEvent> events = bench.midiOutput(index);
    // An event at 1279 in a block that starts at 1024 becomes frame 255.
    for (MIDIEvent& event : events)
        event.frame = int32_t(uint64_t(event.frame) - start);
    return events;
}

std::string commandOutput(const std::string& command)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return "";
    std::string text;
    char buffer[4096];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, got);
    return pclose(pipe) == 0 ? text : "";
}

} // namespace zentor::test
