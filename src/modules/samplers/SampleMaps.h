#pragma once
// The map modules: SampleMap keeps numbers and MIDIMap keeps MIDI events
// under integer indices, stored, read and cleared at audio rate through
// trigger inputs (a trigger fires on exactly 1.0; an index is the input
// truncated toward zero). The table travels with the patch and presets
// (custom data "mapContents") and in plain map files.
//
// Threads: process runs on the processing thread and only tries the
// table's lock ("TSM", "TMM"), giving up the block when it is held. Every
// other access (custom data, presets, map files, OSC) takes the lock by
// trying it every 10 ms. The table's nodes come from a pool reserved off the
// processing thread: a write that finds no free node is dropped. OSC map
// paths must lie inside the user's maps folder unless "OSC.allowAnyMapPath"
// is 1.

#include "foundation/Mutex.h"
#include "model/editors/EditorPorts.h"
#include "model/midi/MIDIEventBuffer.h"
#include "model/module/Trunel.h"
#include "modules/samplers/MapNodePool.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <ostream>
#include <string>
#include <vector>

namespace zentor
{

// What both maps share: custom data, presets, files, OSC and the lock.
class TableMap : public Trunel, public BaseMap
{
public:
    static constexpr char kContentsKey[] = "mapContents";
    static constexpr char kSaveMethod[] = "map_save";
    static constexpr char kLoadMethod[] = "map_load";
    static constexpr char kAllowAnyPathKey[] = "OSC.allowAnyMapPath";
    static constexpr char kMapsFolderName[] = "maps";
    static constexpr uint64_t kLargestFile = uint64_t(16) << 20;
    // Nodes reserved when made; a load reserves room for its entries too.
    static constexpr size_t kInitialNodes = 4096;
    // The pool is filled when the map is made, so that processing never
    // faults a page in: what a map holds beyond an ordinary module.
    static constexpr uint64_t kReservedBytes = uint64_t(kInitialNodes) * MapNodePool::kSlotBytes;

    ~TableMap() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void preSave() override;
    void postLoad() override;
    void storePreset() override;
    void setPreset(int32_t index) override;
    ContainedGUI* createGUI(wxWindow* window) override;
    int32_t addPreset(bool readOnly, bool withColour) override;
    void copyPreset(int32_t from, int32_t to) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    // OSC thread: "map_save" and "map_load" with a string run at once.
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    bool saveMap(const std::string& path) override;
    void loadMap(const std::string& path) override;

    // The table as text, and the table replaced by a text. Not on the
    // processing thread.
    std::string writeContents();
    void readContents(const std::string& text);

    // The user's maps folder.
    static std::string mapsFolder();

protected:
    TableMap(const char* lockName, const char* className);
    // Under the lock.
    virtual void writeTable(std::ostream& out) const = 0;
    // Parses the text's pieces and replaces the table (taking the lock).
    virtual void replaceTable(const std::vector<std::string>& pieces) = 0;
    void takeLockWaiting();
    // Processing thread: one block under the tried lock (nothing when it is
    // held). Per frame, readAndWrite(frame, inputs, elements) reads and writes
    // the table and returns the frame's value, then the three clear inputs
    // from clearIndexInput on (index, trigger, all) apply; the value goes to
    // `value` (when given) and the table's size to `count`.
    template <class Table, class ReadAndWrite>
    void processTable(Table& table, int32_t clearIndexInput, float* value, float* count,
                      ReadAndWrite&& readAndWrite);
    static constexpr int32_t kMostTableInputs = 8;

    // A copy of the table, taken under the lock.
    template <class Copy, class Table> Copy copyTable(const Table& table)
    {
        takeLockWaiting();
        Copy copy(table.begin(), table.end());
        lock.unlock();
        return copy;
    }
    // The table emptied and filled with the entries under the lock, room
    // reserved for them first; for a map the last entry of an index wins.
    template <class Table, class Entries> void refillTable(Table& table, const Entries& entries)
    {
        takeLockWaiting();
        table.clear();
        pool.reserve(std::max(kInitialNodes, entries.size()));
        for (const auto& [index, value] : entries)
            place(table, index, value);
        lock.unlock();
    }
    template <class Table> void clearTable(Table& table)
    {
        takeLockWaiting();
        table.clear();
        lock.unlock();
    }

    Mutex lock;
    MapNodePool pool{kInitialNodes};

private:
    template <class Value>
    static void place(std::pmr::map<int32_t, Value>& table, int32_t index, const Value& value)
    {
        table.insert_or_assign(index, value);
    }
    template <class Value>
    static void place(std::pmr::multimap<int32_t, Value>& table, int32_t index, const Value& value)
    {
        table.emplace(index, value);
    }

    const char* className;
};

class SampleMap : public TableMap
{
public:
    enum Inputs
    {
        InputReadIndex,
        InputReadTrigger,
        InputWriteIndex,
        InputWriteTrigger,
        InputWriteValue,
        InputClearIndex,
        InputClearTrigger,
        InputClearAllTrigger
    };

    SampleMap();
    ~SampleMap() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;

    // A copy of the table. Not on the processing thread.
    std::map<int32_t, double> getTable();

protected:
    void writeTable(std::ostream& out) const override;
    void replaceTable(const std::vector<std::string>& pieces) override;

private:
    std::pmr::map<int32_t, double> table{&pool};
};

class MIDIMap : public TableMap
{
public:
    enum Inputs
    {
        InputReadIndex,
        InputReadTrigger,
        InputWriteIndex,
        InputWriteTrigger,
        InputClearIndex,
        InputClearTrigger,
        InputClearAllTrigger
    };

    MIDIMap();
    ~MIDIMap() override;
    void nameChannels() override;
    // Processing thread.
    void process() override;

    // A copy of the table. Not on the processing thread.
    std::multimap<int32_t, MIDIEvent> getTable();

protected:
    void writeTable(std::ostream& out) const override;
    void replaceTable(const std::vector<std::string>& pieces) override;

private:
    std::pmr::multimap<int32_t, MIDIEvent> table{&pool};
};

} // namespace zentor
