/*
 * Implements an indexed table that audio-rate triggers work on while other threads save, load and
 * copy it. TableMap holds what does not depend on the entry type; SampleMap and MIDIMap supply the
 * per-frame step for processTable and the text format. Outgoing text runs from writeContents to
 * writeTable, incoming text from readContents through replaceTable to refillTable. The custom data
 * is a snapshot beside the live table: preSave refreshes it and postLoad reads it back, so the
 * preset methods call these in a fixed order around the base class. Locking is by hand, and
 * whoever takes the lock must release it on every path.
 */
#include "modules/samplers/SampleMaps.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/RegularFile.h"
#include "foundation/ReplacingFile.h"
#include "foundation/SenderPaths.h"
#include "foundation/TextConversions.h"
#include "foundation/Time.h"
#include "foundation/TriggerSample.h"
#include "model/editors/EditorHost.h"
#include "platform/paths/XdgPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <memory>
#include <new>
#include <sstream>
#include <utility>

namespace zentor
{

namespace
{

// Truncation toward zero; values outside the 32-bit range saturate.
int32_t indexOf(float value)
{
    // NaN and values beyond the range are sorted out first, because converting them to an integer
    // is undefined.
    if (!(value == value))
        return 0;
    // As a float this constant is 2147483648, the first value too large for the cast below.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}

// Leading white space, an optional sign, the decimal digits up to the first
// other character; no digits give 0. Wraps like 32-bit arithmetic.
int32_t leadingInteger(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Unsigned, since signed overflow is undefined: "4294967297" wraps to 1, and "-3" becomes 0 -
    // 3, which converts to -3.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + uint32_t(text[i] - '0');
    return int32_t(negative ? 0u - value : value);
}

// The last piece of the address names the method: "/a/b/map_save" gives "map_save".
std::string methodOf(const std::string& address)
{
    std::vector<std::string> pieces;
    splitString(address, "/", pieces);
    return pieces.empty() ? std::string() : pieces.back();
}

// --- OSC map paths ---

// The path inside the maps folder that a path from a message names, its
// links resolved, or empty when it leads outside or to something other than
// a regular file (foundation/SenderPaths.h).
std::string confineMapPath(const std::string& path, bool saving)
{
    // PATH_MAX counts the terminating zero, so the longest path is one character shorter.
    return confineSenderPath(path, SenderFileKind::Maps, saving, PATH_MAX - 1);
}

} // namespace

// --- TableMap ---

TableMap::TableMap(const char* lockName, const char* className) : lock(lockName), className(className) {}

TableMap::~TableMap() = default;

std::string TableMap::mapsFolder()
{
    return platform::trunelUserDataFolder() + "/" + kMapsFolderName;
}

// Returns with the lock held, so the caller must unlock. Sleeping between tries keeps a waiting
// thread from spinning while a block is processed.
void TableMap::takeLockWaiting()
{
    while (!lock.tryLock())
        sleepMs(10);
}

// Once the channels exist, the table is filled from whatever contents the custom data already
// holds.
void TableMap::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated)
        postLoad();
}

std::string TableMap::writeContents()
{
    std::ostringstream out;
    // The global locale could group the digits of an index or write a decimal comma, and the text
    // would then not read back.
    out.imbue(std::locale::classic());
    takeLockWaiting();
    writeTable(out);
    lock.unlock();
    return out.str();
}

void TableMap::readContents(const std::string& text)
{
    std::vector<std::string> pieces;
    // Empty pieces are kept because fields are told apart by position alone; dropping one would
    // shift all that follow.
    splitStringKeepEmpty(text, ";", pieces);
    replaceTable(pieces);
}

void TableMap::preSave()
{
    Trunel::preSave();
    setCustomData(kContentsKey, writeContents());
}

void TableMap::postLoad()
{
    Trunel::postLoad();
    // Without stored contents the table is left as it is, not emptied.
    if (hasCustomData(kContentsKey))
        readContents(getCustomData(kContentsKey));
}

void TableMap::storePreset()
{
    // The snapshot must be fresh before the base class stores the preset, or writes made since the
    // last save would be missing.
    preSave();
    Trunel::storePreset();
}

void TableMap::setPreset(int32_t index)
{
    // The base class switches first; postLoad then replaces the live table from the custom data in
    // place after the switch.
    Trunel::setPreset(index);
    postLoad();
}

int32_t TableMap::addPreset(bool readOnly, bool withColour)
{
    preSave();
    const int32_t count = Trunel::addPreset(readOnly, withColour);
    const std::string text = getCustomData(kContentsKey);
    // The first preset gets the contents even when it is read-only, which the check below would
    // refuse.
    if (count == 1)
        setPresetCustomData(0, kContentsKey, text);
    const int32_t current = getCurrentPreset();
    PresetList& list = getPresets();
    // The current index may be negative or past the end, so it is checked before the list is read.
    if (current >= 0 && size_t(current) < list.size() && !list[size_t(current)]->readOnly)
        setPresetCustomData(current, kContentsKey, text);
    return count;
}

void TableMap::copyPreset(int32_t from, int32_t to)
{
    preSave();
    Trunel::copyPreset(from, to);
}

// Without a panel factory the map falls back on the base class's panel.
ContainedGUI* TableMap::createGUI(wxWindow* window)
{
    if (ModulePanelFactory* factory = getModulePanelFactory())
        return factory->createModulePanel("MapGUI", *this, window);
    return Trunel::createGUI(window);
}

void TableMap::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kSaveMethod);
    methods.push_back(kLoadMethod);
}

bool TableMap::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method == kSaveMethod)
    {
        help = "Save current map contents to file:\n[string]";
        return true;
    }
    if (method == kLoadMethod)
    {
        help = "Load a file and use it to set map contents:\n[string]";
        return true;
    }
    return false;
}

// Handles the two map methods itself and passes other addresses to the base class. A message whose
// first argument is not a string is dropped, as is one whose path confineMapPath turns down;
// further arguments are ignored. The path is confined here because saveMap and loadMap use the one
// they are given.
void TableMap::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    const std::string method = methodOf(address);
    const bool saving = method == kSaveMethod;
    if (!saving && method != kLoadMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    if (arguments.empty() || arguments[0].kind != OSCArgument::String)
        return;
    const std::string path = confineMapPath(arguments[0].text, saving);
    if (path.empty())
        return;
    if (saving)
        saveMap(path);
    else
        loadMap(path);
}

bool TableMap::saveMap(const std::string& path)
{
    // Replaced whole or not at all; a device or a folder is never written.
    struct stat status = {};
    // A failing stat counts as a file yet to be made and goes on; an existing target must be a
    // regular file.
    bool written = !(::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode));
    if (written)
    {
        ReplacingFile file(path);
        written = file.isOpen();
        if (written)
        {
            file.stream() << writeContents();
            written = file.commit();
        }
    }
    if (!written)
    {
        logErrorLine() << className << ", cannot write the map to " << path;
        InstanceEvent event(InstanceEventShowError);
        event.setText("Unable to write the map file " + path + "; the previous file is kept.");
        postEvent(InstanceEventShowError, event);
    }
    return written;
}

// Reads the whole file before the table is touched, so a file that is missing, empty, too large or
// without a buffer leaves the old entries in place.
void TableMap::loadMap(const std::string& path)
{
    std::ifstream file;
    openRegularInput(file, path);
    if (!file.is_open())
        return;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // Also covers a failed tellg, which reports -1.
    if (size <= 0)
        return;
    // The limit itself still loads: 16777216 bytes pass, one more is refused.
    if (uint64_t(size) > kLargestFile)
    {
        logErrorLine() << className << ", cannot create buffer to load from file : " << uint64_t(size);
        return;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(size)]);
    if (!buffer)
    {
        logErrorLine() << className << ", cannot create buffer to load from file : " << uint64_t(size);
        return;
    }
    file.seekg(0, std::ios::beg);
    file.read(buffer.get(), size);
    // Only the bytes really read are parsed, should the read fall short of the measured size.
    readContents(std::string(buffer.get(), size_t(file.gcount())));
}

// The order within a frame is read, write, clear one, clear all. If all triggers fire on one
// index, the read still gives the old value, the write is then erased, and the count shows 0.
template <class Table, class ReadAndWrite>
void TableMap::processTable(Table& table, int32_t clearIndexInput, float* value, float* count,
                            ReadAndWrite&& readAndWrite)
{
    if (!lock.tryLock())
        return;
    const uint32_t frames = getDSPInfo()->blockSize;
    const float* in[kMostTableInputs];
    // Takes the inputs up to the clear-all trigger: 5 + 3 = 8 for SampleMap, 4 + 3 = 7 for
    // MIDIMap. The sum must not exceed kMostTableInputs.
    for (int32_t i = 0; i < clearIndexInput + 3; ++i)
        in[i] = getSampleIn(i);
    const float* clearIndex = in[clearIndexInput];
    const float* clearTrigger = in[clearIndexInput + 1];
    const float* clearAllTrigger = in[clearIndexInput + 2];
    // Kept across frames and refreshed after a write or clear; readAndWrite gets it by reference
    // and must update it when it adds entries.
    float elements = float(table.size());
    for (uint32_t f = 0; f < frames; ++f)
    {
        const float read = readAndWrite(f, in, elements);
        if (isTriggerExactlyOne(clearTrigger[f]))
        {
            // Erases by key, so a MIDIMap loses all events under the index. The freed nodes return
            // to the pool for later writes.
            table.erase(indexOf(clearIndex[f]));
            elements = float(table.size());
        }
        if (isTriggerExactlyOne(clearAllTrigger[f]))
        {
            table.clear();
            elements = 0.0f;
        }
        if (value)
            value[f] = read;
        count[f] = elements;
    }
    lock.unlock();
}

// --- SampleMap ---

SampleMap::SampleMap() : TableMap("TSM", "SampleMap")
{
    setTypeName("Map");
    addAudioInputs(8);
    addAudioOutputs(2);
}

// Empties the table under the lock. The nodes can go back to the pool, which belongs to the base
// class and so outlives the table.
SampleMap::~SampleMap()
{
    clearTable(table);
}

void SampleMap::nameChannels()
{
    // In the order of the Inputs enumeration, by which process picks its channels.
    const char* inputs[] = {"Read Index",  "Read Trigger", "Write Index",   "Write Trigger",
                            "Write Value", "Clear Index",  "Clear Trigger", "Clear All Trigger"};
    for (int32_t i = 0; i < 8; ++i)
        nameInput(i, inputs[i]);
    nameOutput(0, "Value");
    nameOutput(1, "Number of Elements");
}

void SampleMap::process()
{
    processTable(table, InputClearIndex, getSampleOut(0), getSampleOut(1),
                 [this](uint32_t f, const float* const* in, float& elements)
                 {
                     // The output is not held: it is 0 on frames without a read trigger and for an
                     // index that has no entry.
                     double out = 0.0;
                     if (isTriggerExactlyOne(in[InputReadTrigger][f]))
                     {
                         const auto found = table.find(indexOf(in[InputReadIndex][f]));
                         if (found != table.end())
                             out = found->second;
                     }
                     if (isTriggerExactlyOne(in[InputWriteTrigger][f]))
                     {
                         const int32_t index = indexOf(in[InputWriteIndex][f]);
                         const auto found = table.find(index);
                         // Overwriting needs no node and works with a full pool; a new index needs
                         // one. Without the hasRoom check the pool would throw, and processTable
                         // would be left with its lock still held.
                         if (found != table.end())
                             found->second = double(in[InputWriteValue][f]);
                         else if (pool.hasRoom())
                             table.emplace(index, double(in[InputWriteValue][f]));
                         elements = float(table.size());
                     }
                     return float(out);
                 });
}

std::map<int32_t, double> SampleMap::getTable()
{
    // The copy uses the default allocator, so it takes no nodes from the pool.
    return copyTable<std::map<int32_t, double>>(table);
}

void SampleMap::writeTable(std::ostream& out) const
{
    for (const auto& [index, value] : table)
        out << index << ';' << doubleToString(value, true) << ';';
}

void SampleMap::replaceTable(const std::vector<std::string>& pieces)
{
    // Parsed into a plain list before the lock is taken, which keeps the time short in which
    // process has to skip blocks.
    std::vector<std::pair<int32_t, double>> entries;
    // An incomplete pair at the end is ignored, as is the empty piece after the last semicolon.
    for (size_t i = 0; i + 1 < pieces.size(); i += 2)
    {
        double value = 0.0;
        // A value that does not parse drops its pair, while an index without digits counts as 0.
        if (ZStringToDouble(pieces[i + 1], &value))
            entries.emplace_back(leadingInteger(pieces[i]), value);
    }
    refillTable(table, entries);
}

// --- MIDIMap ---

MIDIMap::MIDIMap() : TableMap("TMM", "MIDIMap")
{
    setTypeName("MIDI Map");
    addAudioInputs(7);
    addMIDIInputs(1);
    addAudioOutputs(1);
    addMIDIOutputs(1);
}

MIDIMap::~MIDIMap()
{
    clearTable(table);
}

void MIDIMap::nameChannels()
{
    const char* inputs[] = {"Read Index",  "Read Trigger",  "Write Index",      "Write Trigger",
                            "Clear Index", "Clear Trigger", "Clear All Trigger"};
    for (int32_t i = 0; i < 7; ++i)
        nameInput(i, inputs[i]);
    // Channel numbers run on from audio to MIDI: the event input follows the seven audio inputs,
    // and the event output follows output 0.
    nameInput(7, "Write Event");
    nameOutput(0, "Number of Elements");
    nameOutput(1, "Event");
}

void MIDIMap::process()
{
    const MIDIEventBuffer& incoming = getMIDIIn(0);
    MIDIEventBuffer& out = getMIDIOut(0);
    processTable(table, InputClearIndex, nullptr, getSampleOut(0),
                 [&](uint32_t f, const float* const* in, float& elements)
                 {
                     if (isTriggerExactlyOne(in[InputReadTrigger][f]))
                     {
                         // Entries under one index keep the order they were added in, so events
                         // are sent as they were recorded.
                         const auto range = table.equal_range(indexOf(in[InputReadIndex][f]));
                         for (auto it = range.first; it != range.second; ++it)
                         {
                             MIDIEvent event = it->second;
                             // The stored frame belongs to the block of the write; the event must
                             // carry the frame of this read.
                             event.frame = int32_t(f);
                             out.push_back(event);
                         }
                     }
                     if (isTriggerExactlyOne(in[InputWriteTrigger][f]))
                     {
                         // Adds to the events already under the index instead of replacing them. A
                         // trigger on a frame without an event adds nothing.
                         const int32_t index = indexOf(in[InputWriteIndex][f]);
                         // Arrival order within the frame: the input's order.
                         for (const MIDIEvent& event : incoming)
                             if (event.frame == int32_t(f) && pool.hasRoom())
                                 table.emplace(index, event);
                         elements = float(table.size());
                     }
                     // Goes nowhere, as no value buffer was given to processTable.
                     return 0.0f;
                 });
}

std::multimap<int32_t, MIDIEvent> MIDIMap::getTable()
{
    return copyTable<std::multimap<int32_t, MIDIEvent>>(table);
}

void MIDIMap::writeTable(std::ostream& out) const
{
    // Five fields per event. The casts make the bytes print as numbers, not characters; the frame
    // is left out because a read sets it anew.
    for (const auto& [index, event] : table)
        out << index << ';' << unsigned(event.status) << ';' << unsigned(event.data1) << ';'
            << unsigned(event.data2) << ';' << event.detune << ';';
}

void MIDIMap::replaceTable(const std::vector<std::string>& pieces)
{
    std::vector<std::pair<int32_t, MIDIEvent>> entries;
    for (size_t i = 0; i + 4 < pieces.size(); i += 5)
    {
        double extra = 0.0;
        // Skips the event when its detune does not parse; the step of five still leads to the
        // start of the next one.
        if (!ZStringToDouble(pieces[i + 4], &extra))
            continue;
        // The casts keep the low eight bits, so a field of 300 is stored as 44.
        MIDIEvent event =
            makeMIDIEvent(uint8_t(leadingInteger(pieces[i + 1])), uint8_t(leadingInteger(pieces[i + 2])),
                          uint8_t(leadingInteger(pieces[i + 3])), 0);
        event.detune = float(extra);
        entries.emplace_back(leadingInteger(pieces[i]), event);
    }
    refillTable(table, entries);
}

} // namespace zentor
