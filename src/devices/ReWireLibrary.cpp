/*
 * Loads the shared link library on demand, resolves its mixer functions into one process-wide
 * table and forwards calls through that table. RWM2Open takes a library reference, fills the table
 * and then calls the library's own open; RWM2Close undoes these steps once the library agrees to
 * close. The other RWM2 calls read their slot without a check, so they are valid only between a
 * successful open and a successful close. The prepare functions zero a record and fill in its size
 * before it crosses the boundary. Nothing here locks, so loading, opening and closing must not
 * overlap a call on another thread.
 */
#include "devices/ReWireLibrary.h"

#include "platform/library/SharedLibrary.h"
#include "platform/paths/XdgPaths.h"

#include <cstring>

namespace zentor
{

// The position of a name is its slot in the table: RWM2Open stores the symbol for name i at index
// i, and the Entry enumerators pick it up by the same number. Add or move a name only together
// with its enumerator.
const char* const kReWireMixerEntryNames[20] = {"RWM2OpenImp",
                                                "RWM2IsCloseOKImp",
                                                "RWM2CloseImp",
                                                "RWM2GetDeviceCountImp",
                                                "RWM2GetDeviceInfoImp",
                                                "RWM2GetDeviceInfoByHandleImp",
                                                "RWM2OpenDeviceImp",
                                                "RWM2IsCloseDeviceOKImp",
                                                "RWM2CloseDeviceImp",
                                                "RWM2DriveAudioImp",
                                                "RWM2IdleImp",
                                                "RWM2LaunchPanelAppImp",
                                                "RWM2IsPanelAppLaunchedImp",
                                                "RWM2QuitPanelAppImp",
                                                "RWM2GetEventInfoImp",
                                                "RWM2GetEventBusInfoImp",
                                                "RWM2GetEventChannelInfoImp",
                                                "RWM2GetControllerInfoImp",
                                                "RWM2GetNoteInfoImp",
                                                "RWM2SetAudioInfoImp"};

// The name is the outer loop of the search and the folder the inner one, so a ReWireDebug.so in
// the last folder wins over a ReWire.so in the first.
const char* const kReWireLibraryNames[3] = {"ReWireDebug.so", "ReWireBeta.so", "ReWire.so"};

namespace
{

using OpenFn = int32_t (*)(int32_t, ReWireOpenInfo*);
using ByteFn = int32_t (*)(uint8_t*);
using PlainFn = int32_t (*)();
using CountFn = int32_t (*)(uint32_t*);
using DeviceInfoFn = int32_t (*)(uint32_t, ReWireDeviceInfo*);
using OpenDeviceFn = int32_t (*)(uint32_t, ReWireDeviceHandle*);
using HandleByteFn = int32_t (*)(ReWireDeviceHandle, uint8_t*);
using HandleFn = int32_t (*)(ReWireDeviceHandle);
using DriveFn = int32_t (*)(ReWireDeviceHandle, ReWireDriveInput*, ReWireDriveOutput*);
using EventInfoFn = int32_t (*)(ReWireDeviceHandle, ReWireEventInfo*);
using BusInfoFn = int32_t (*)(ReWireDeviceHandle, uint16_t, ReWireBusInfo*);
using ChannelInfoFn = int32_t (*)(ReWireDeviceHandle, const ReWireEventTarget*, ReWireChannelInfo*);
using AudioInfoFn = int32_t (*)(ReWireAudioInfo*);
using VersionFn = void (*)(int32_t*, int32_t*);

// Must keep the order of kReWireMixerEntryNames. EntryCount follows the twenty slots and so equals
// 20, the size of the table and the bound of the lookup loop.
enum Entry
{
    EntryOpen,
    EntryIsCloseOK,
    EntryClose,
    EntryGetDeviceCount,
    EntryGetDeviceInfo,
    EntryGetDeviceInfoByHandle,
    EntryOpenDevice,
    EntryIsCloseDeviceOK,
    EntryCloseDevice,
    EntryDriveAudio,
    EntryIdle,
    EntryLaunchPanelApp,
    EntryIsPanelAppLaunched,
    EntryQuitPanelApp,
    EntryGetEventInfo,
    EntryGetEventBusInfo,
    EntryGetEventChannelInfo,
    EntryGetControllerInfo,
    EntryGetNoteInfo,
    EntrySetAudioInfo,
    EntryCount
};

// The reference count and the table are separate: acquireReWireLibrary can hold the library loaded
// while the table is still empty. A non-null EntryOpen slot is what marks the mixer as open.
struct LibraryState
{
    platform::SharedLibrary library;
    uint32_t references = 0;
    void* table[EntryCount] = {};
    std::vector<std::string> folders;
};

LibraryState& state()
{
    // Allocated once and never deleted, so no destructor unloads the library at program exit and
    // code that runs during static destruction can still reach this state.
    static LibraryState* kept = new LibraryState;
    return *kept;
}

// The cast is unchecked: F must be the exact signature of the function in that slot, since the
// compiler can't notice a mismatch.
template <typename F> F entry(Entry which)
{
    return reinterpret_cast<F>(state().table[which]);
}

void clearTable()
{
    for (void*& pointer : state().table)
        pointer = nullptr;
}

} // namespace

std::vector<std::string> getReWireLibraryFolders()
{
    if (!state().folders.empty())
        return state().folders;
    return {"/usr/lib/trunel/ReWire", platform::trunelUserDataFolder() + "/ReWire"};
}

// Affects later searches only; a library that is already loaded stays in use until its last
// reference is released.
void setReWireLibraryFolders(const std::vector<std::string>& folders)
{
    state().folders = folders;
}

int32_t loadReWireLibraryFile(const std::string& fileName)
{
    for (const std::string& folder : getReWireLibraryFolders())
    {
        // An empty folder would turn the path into "/" plus the file name and search the root
        // directory.
        if (folder.empty())
            continue;
        if (state().library.open(folder + "/" + fileName))
            return kReWireOK;
    }
    return kReWireNotInstalled;
}

bool isReWireLibraryVersionSupported()
{
    // Without the version export both numbers stay 0 and the library is rejected. Only the low 16
    // bits of minor are compared, as a signed value: 1.8 and 1.12 pass, 1.7 and 2.0 don't.
    auto version = reinterpret_cast<VersionFn>(state().library.ownSymbol("RWGetLibraryVersion"));
    int32_t major = 0;
    int32_t minor = 0;
    if (version)
        version(&major, &minor);
    return major == 1 && int16_t(minor) >= 8;
}

int32_t acquireReWireLibrary()
{
    LibraryState& s = state();
    // A loaded library has already passed the version check, so a further user only adds a
    // reference. Each successful acquire needs one matching release.
    if (s.library.isOpen())
    {
        ++s.references;
        return kReWireOK;
    }
    int32_t result = kReWireNotInstalled;
    for (const char* name : kReWireLibraryNames)
        if ((result = loadReWireLibraryFile(name)) == kReWireOK)
            break;
    if (result != kReWireOK)
        return result;
    // The version can be asked only after loading, so a library that fails the check is unloaded
    // again and the caller holds no reference.
    if (!isReWireLibraryVersionSupported())
    {
        s.library.close();
        s.references = 0;
        return kReWireUpdateRequired;
    }
    s.references = 1;
    return kReWireOK;
}

int32_t releaseReWireLibrary()
{
    LibraryState& s = state();
    // The count stops at 0, so a surplus release can't wrap the unsigned value round to a huge
    // number and keep the library loaded.
    if (s.references > 0)
        --s.references;
    if (s.references == 0 && s.library.isOpen())
        s.library.close();
    return kReWireOK;
}

void* findReWireEntryPoint(const char* name)
{
    return state().library.isOpen() ? state().library.ownSymbol(name) : nullptr;
}

std::string getLoadedReWireLibraryPath()
{
    return state().library.loadedPath();
}

bool isReWireMixerOpen()
{
    return state().table[EntryOpen] != nullptr;
}

int32_t RWM2Open(ReWireOpenInfo* info)
{
    LibraryState& s = state();
    // A second open leaves the table and the reference count untouched, so it needs no matching
    // close.
    if (s.table[EntryOpen])
        return kReWireAlreadyOpen;
    const int32_t acquired = acquireReWireLibrary();
    if (acquired != kReWireOK)
        return acquired;
    int32_t result = kReWireOK;
    // One missing name is enough to fail, and the library's open function is called only when the
    // whole table is filled. That is what lets the wrappers skip a null check.
    for (int i = 0; i < EntryCount; ++i)
        if (!(s.table[i] = findReWireEntryPoint(kReWireMixerEntryNames[i])))
            result = kReWireUpdateRequired;
    if (result == kReWireOK)
        result = entry<OpenFn>(EntryOpen)(kReWireMixerInterfaceVersion, info);
    if (result == kReWireOK)
        return result;
    // Reached for a missing entry as well as for a refused open. Clearing the table makes
    // isReWireMixerOpen false again, and it must come before the release, which may unload the
    // code the pointers lead to.
    clearTable();
    releaseReWireLibrary();
    return result;
}

int32_t RWM2Close()
{
    // The table and the reference go only when the library reports success; after any other result
    // the mixer still counts as open and the call can be repeated.
    const int32_t result = entry<PlainFn>(EntryClose)();
    if (result == kReWireOK)
    {
        clearTable();
        releaseReWireLibrary();
    }
    return result;
}

int32_t RWM2IsCloseOK(uint8_t* closeOK)
{
    return entry<ByteFn>(EntryIsCloseOK)(closeOK);
}

int32_t RWM2GetDeviceCount(uint32_t* count)
{
    return entry<CountFn>(EntryGetDeviceCount)(count);
}

int32_t RWM2GetDeviceInfo(uint32_t index, ReWireDeviceInfo* info)
{
    return entry<DeviceInfoFn>(EntryGetDeviceInfo)(index, info);
}

int32_t RWM2OpenDevice(uint32_t index, ReWireDeviceHandle* handle)
{
    return entry<OpenDeviceFn>(EntryOpenDevice)(index, handle);
}

int32_t RWM2IsCloseDeviceOK(ReWireDeviceHandle handle, uint8_t* closeOK)
{
    return entry<HandleByteFn>(EntryIsCloseDeviceOK)(handle, closeOK);
}

int32_t RWM2CloseDevice(ReWireDeviceHandle handle)
{
    return entry<HandleFn>(EntryCloseDevice)(handle);
}

// Also called from processing threads, which read the table without a lock, so all driving must
// have ended before RWM2Close clears it.
int32_t RWM2DriveAudio(ReWireDeviceHandle handle, ReWireDriveInput* input, ReWireDriveOutput* output)
{
    return entry<DriveFn>(EntryDriveAudio)(handle, input, output);
}

int32_t RWM2Idle()
{
    return entry<PlainFn>(EntryIdle)();
}

int32_t RWM2LaunchPanelApp(ReWireDeviceHandle handle)
{
    return entry<HandleFn>(EntryLaunchPanelApp)(handle);
}

int32_t RWM2IsPanelAppLaunched(ReWireDeviceHandle handle, uint8_t* launched)
{
    return entry<HandleByteFn>(EntryIsPanelAppLaunched)(handle, launched);
}

int32_t RWM2QuitPanelApp(ReWireDeviceHandle handle)
{
    return entry<HandleFn>(EntryQuitPanelApp)(handle);
}

int32_t RWM2GetEventInfo(ReWireDeviceHandle handle, ReWireEventInfo* info)
{
    return entry<EventInfoFn>(EntryGetEventInfo)(handle, info);
}

int32_t RWM2GetEventBusInfo(ReWireDeviceHandle handle, uint16_t bus, ReWireBusInfo* info)
{
    return entry<BusInfoFn>(EntryGetEventBusInfo)(handle, bus, info);
}

int32_t RWM2GetEventChannelInfo(ReWireDeviceHandle handle, const ReWireEventTarget* target,
                                ReWireChannelInfo* info)
{
    return entry<ChannelInfoFn>(EntryGetEventChannelInfo)(handle, target, info);
}

int32_t RWM2SetAudioInfo(ReWireAudioInfo* info)
{
    return entry<AudioInfoFn>(EntrySetAudioInfo)(info);
}

// Carries two sizes: its own, 16 bytes, and that of ReWireAudioInfo, 12 bytes.
void prepareOpenInfo(ReWireOpenInfo* record, uint32_t sampleRate, uint32_t blockSize)
{
    std::memset(record, 0, sizeof(*record));
    record->size = sizeof(*record);
    record->audioInfoSize = sizeof(ReWireAudioInfo);
    record->sampleRate = sampleRate;
    record->blockSize = blockSize;
}

void prepareAudioInfo(ReWireAudioInfo* record, uint32_t sampleRate, uint32_t blockSize)
{
    std::memset(record, 0, sizeof(*record));
    record->size = sizeof(*record);
    record->sampleRate = sampleRate;
    record->blockSize = blockSize;
}

void prepareDeviceInfo(ReWireDeviceInfo* record)
{
    std::memset(record, 0, sizeof(*record));
    record->size = sizeof(*record);
}

namespace
{

// The memset covers the event array, not the header, whose fields are all assigned below. A null
// array gets capacity 0 whatever the caller passed, so the header never promises room that isn't
// there. The array stays the caller's and must outlive the use of the record.
void prepareEventBuffer(ReWireEventBuffer& buffer, uint32_t capacity, ReWireEvent* events)
{
    if (events && capacity > 0)
        std::memset(events, 0, size_t(capacity) * sizeof(ReWireEvent));
    buffer.size = sizeof(ReWireEventBuffer);
    buffer.eventSize = sizeof(ReWireEvent);
    buffer.count = 0;
    buffer.capacity = events ? capacity : 0;
    buffer.events = events;
}

} // namespace

// Clearing the whole record also leaves no channel requested, no audio buffer set and the
// transport at zero; the caller fills in what it needs afterwards, and must do so again after each
// prepare.
void prepareDriveInput(ReWireDriveInput* record, uint32_t capacity, ReWireEvent* events)
{
    std::memset(record, 0, sizeof(*record));
    record->size = sizeof(*record);
    prepareEventBuffer(record->events, capacity, events);
}

void prepareDriveOutput(ReWireDriveOutput* record, uint32_t capacity, ReWireEvent* events)
{
    std::memset(record, 0, sizeof(*record));
    record->size = sizeof(*record);
    prepareEventBuffer(record->events, capacity, events);
}

void prepareEventInfo(ReWireEventInfo* record)
{
    std::memset(record, 0, sizeof(*record));
    record->size = sizeof(*record);
}

void prepareBusInfo(ReWireBusInfo* record)
{
    std::memset(record, 0, sizeof(*record));
    record->size = sizeof(*record);
}

void prepareChannelInfo(ReWireChannelInfo* record)
{
    std::memset(record, 0, sizeof(*record));
    record->size = sizeof(*record);
}

void prepareEventTarget(ReWireEventTarget* target, uint16_t bus, uint16_t channel)
{
    target->bus = bus;
    target->channel = channel;
}

// Only the kind and the target are set; frame offset, status and data bytes start at 0 for the
// caller to fill in.
void prepareMIDIEvent(ReWireEvent* event, const ReWireEventTarget* target)
{
    std::memset(event, 0, sizeof(*event));
    event->kind = kReWireEventMIDI;
    event->target = *target;
}

void clearBitField(uint32_t* field, uint16_t bitCount)
{
    // Rounds up to whole words, so bits beyond bitCount in the last word are cleared too: 256 bits
    // give 8 words, 33 bits give 2.
    std::memset(field, 0, ((size_t(bitCount) + 31) / 32) * sizeof(uint32_t));
}

// The search stays inside the field, so a 32-byte field holds at most 31 characters and its zero.
// On false, out keeps its old text.
bool readReWireName(const char* field, size_t size, std::string& out)
{
    const void* end = std::memchr(field, 0, size);
    if (!end)
        return false;
    out.assign(field, static_cast<const char*>(end));
    return true;
}

} // namespace zentor
