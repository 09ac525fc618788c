#pragma once
// The module that hosts one instance of a module plug-in type
// (TrunelPluginSDK.h).
//
// init loads the library through the library cache, asks it for an
// instance, takes the channel counts, names and parameters from it and
// registers the module's listeners. While the instance exists and the
// module is active, the module forwards start, stop, parameter changes,
// state, idle calls and blocks to it. Everything the plug-in hands back is
// read within its field or the count the host passed: texts stop at their
// field, counts written back are clamped, a port block carries at most 512
// events each way (the surplus is dropped and reported once, from the idle
// call).
//
// Threads. Construction, init, state, names, start, stop and idle run on
// the GUI thread; process on the processing thread (from the pull, or from
// the post-block clock list when the module has no outputs); a parameter
// change reaches the plug-in (opcode 14) on whichever thread fired it. No
// lock is taken around calls into the plug-in. The host callback runs on
// the thread the plug-in calls from.

#include "engine_records/ClockListener.h"
#include "foundation/IdleListeners.h"
#include "media/MediaPool.h"
#include "model/module/Trunel.h"
#include "model/parameters/LateParameters.h"
#include "model/sync/SyncSource.h"
#include "plugins/module/TrunelPluginSDK.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor
{

namespace platform
{
class SharedLibrary;
}

class TrunelPlug : public Trunel,
                   public ClockListener,
                   public SyncSource,
                   public LateParameters,
                   public MediaPoolUser,
                   public NonGuiIdleListener
{
public:
    // The custom-data keys of the plug-in's state.
    static constexpr char kStateKey[] = "pluginData";
    static constexpr char kStateSizeKey[] = "pluginDataSize";
    static constexpr char kStateCompressedSizeKey[] = "pluginDataSizeCompressed";
    // The most channels of one kind and direction, parameters and choices
    // taken from a plug-in.
    static constexpr int32_t kMaxChannels = 1024;
    static constexpr int32_t kMaxParameters = 4096;
    static constexpr int32_t kMaxChoices = 4096;

    TrunelPlug(const std::string& identifier, const std::string& displayName, const std::string& libraryPath);
    ~TrunelPlug() override;

    bool init(TrunelContext* context, DSPInfo* dspInfo) override;
    void process() override;
    void start() override;
    void stop() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void preSave() override;
    void postLoad() override;
    void postDSPInfoChanged() override;
    void nameChannels() override;
    const std::string& getUID() const override { return Trunel::getUID(); }

    // ClockListener: the post-block run of a module without outputs.
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    // SyncSource: publishes the plug-in's transport first.
    void connectListeners() override;
    // MediaPoolUser: the choices of the media parameters follow the pool.
    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;
    // NonGuiIdleListener: opcode 20, and the reports of dropped events.
    void onIdle() override;

    // The one host callback of every instance. Any thread.
    static void hostCallback(TrunelPluginHost* host, int32_t opcode, int32_t index, void* data);

    const std::string& getIdentifier() const { return identifier; }
    const std::string& getLibraryPath() const { return libraryPath; }
    TrunelPluginInstance* getPluginInstance() const { return instance; }
    // The record handed to newInstance.
    TrunelPluginHost* getHostRecord() { return &host; }
    bool isTransportSource() const { return transportSource; }
    const TrunelTime& getTransportRecord() const { return transport; }
    // The media slots the plug-in holds: slot number to path.
    const std::map<int32_t, std::string>& getMediaSlots() const { return mediaSlots; }
    const std::vector<int32_t>& getMediaParameterIds() const { return mediaParameterIds; }

private:
    // Opcode calls guarded by the instance and the active flag (any=true
    // skips the active test).
    void dispatch(int32_t opcode, void* first, void* second, bool any = false);
    void fillDSPRecord(TrunelDSP& record) const;
    void reserveOutputEvents();
    void buildPointerTables();
    void createParameters();
    void translateDescriptor(const TrunelParameterDescriptor& descriptor);
    void applyLateSettings();
    void readNames(int32_t opcode, int32_t direction);
    void answer(int32_t opcode, int32_t index, void* data);
    void holdMedia(int32_t slot, TrunelMedia* record);
    void setUserRange(int32_t id, const double* range);
    void runBlock();
    void copyInputEvents();
    void collectOutputEvents();
    void sortEvents(MIDIEvent* events, size_t count);
    void unloadLibrary();

    std::string identifier;
    std::string displayName;
    std::string libraryPath;
    platform::SharedLibrary* library = nullptr;
    TrunelPluginInstance* instance = nullptr;
    NewInstanceFunction newInstanceFunction = nullptr;
    DeleteInstanceFunction deleteInstanceFunction = nullptr;
    TrunelPluginHost host = {};
    TrunelTime timeRecord = {};
    TrunelTime transport = {};
    bool transportSource = false;
    std::unique_ptr<TrunelMIDIBlock[]> midiInBlocks;
    std::unique_ptr<TrunelMIDIBlock[]> midiOutBlocks;
    int32_t midiIns = 0;
    int32_t midiOuts = 0;
    std::map<int32_t, std::string> mediaSlots;
    std::vector<int32_t> mediaParameterIds;
    bool mediaUser = false;
    bool onPostClock = false;
    bool idleRegistered = false;
    bool syncRegistered = false;

    // Per-block argument tables, sized at init and after a DSP change.
    std::vector<float*> audioInPointers;
    std::vector<float*> audioOutPointers;
    std::vector<float**> spectralTables[4];
    std::vector<float*> spectralOutFrames[2];
    std::vector<MIDIEvent> sortScratch;

    // Set on the processing thread, reported once from the idle call.
    std::atomic<bool> inputsDropped{false};
    std::atomic<bool> outputsDropped{false};
    bool inputsReported = false;
    bool outputsReported = false;
};

} // namespace zentor
