#pragma once
// The module that runs one VST 3 plug-in class.
//
// Construction loads nothing. init takes the plug-in's library from the
// library cache, makes its component and controller with the host
// application object as their context, gives the controller the module's
// handler faces, connects the two halves, turns the buses into channels
// (the latency as one more audio output) and the plug-in's parameters into
// module parameters (TrunelVST3Loading.cpp), then reads the MIDI controller
// and program mapping and the preset entries (TrunelVST3Mapping.cpp).
//
// Every call into the plug-in runs under the fault guard (guarded). The
// first fault or throw is written as one error line naming the call; the
// plug-in is not called again, its library is marked in the cache so that
// it stays mapped and is not entered again, and the module stays inactive.
// A failed init gives back everything it made: nothing stays registered or
// held.
//
// Threads: construction, init and destruction on the GUI thread. The
// handler faces may be called by the plug-in from any thread. The preset
// entries are added on the GUI thread; "Preset Number" may be set on any
// thread and reads them from a table the GUI thread replaces whole.

#include "foundation/BlockGate.h"
#include "foundation/EpochPublication.h"
#include "foundation/IdleListeners.h"
#include "model/module/Trunel.h"
#include "model/parameters/LateParameters.h"
#include "plugins/StuckBlockWatch.h"
#include "plugins/vst3/VST3Carriers.h"
#include "plugins/vst3/VST3EditorWindow.h"
#include "plugins/vst3/VST3ParameterSlots.h"
#include "plugins/vst3/VST3RunLoop.h"
#include "plugins/vst3/Vst3Abi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zentor
{

class TrunelInstance;
class TrunelVST3;
class VST3EditorFrame;

namespace platform
{
class SharedLibrary;
}

// The faces the plug-in's controller and editor call back: the component
// handlers, the unit handler and the editor's frame. A member of its
// module (the module's own release() is a base operation of every module,
// so the faces cannot be bases of it); addRef and release count nothing.
class TrunelVST3Handler final : public vst3::IComponentHandler,
                                public vst3::IComponentHandler2,
                                public vst3::IComponentHandler3,
                                public vst3::IUnitHandler,
                                public vst3::IPlugFrame
{
public:
    explicit TrunelVST3Handler(TrunelVST3& module) : module(module) {}

    vst3::tresult queryInterface(const vst3::TUID queriedIid, void** obj) override;
    vst3::uint32 addRef() override { return 1; }
    vst3::uint32 release() override { return 1; }

    vst3::tresult beginEdit(vst3::ParamID id) override;
    vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
    vst3::tresult endEdit(vst3::ParamID id) override;
    vst3::tresult restartComponent(vst3::int32 flags) override;
    vst3::tresult setDirty(vst3::TBool state) override;
    vst3::tresult requestOpenEditor(vst3::FIDString name) override;
    vst3::tresult startGroupEdit() override;
    vst3::tresult finishGroupEdit() override;
    vst3::IContextMenu* createContextMenu(vst3::IPlugView* plugView, const vst3::ParamID* paramID) override;
    vst3::tresult notifyUnitSelection(vst3::UnitID unitId) override;
    vst3::tresult notifyProgramListChange(vst3::ProgramListID listId, vst3::int32 programIndex) override;
    vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) override;

    virtual ~TrunelVST3Handler() = default;

private:
    TrunelVST3& module;
};

class TrunelVST3 : public Trunel, public LateParameters, public GuiIdleListener
{
public:
    // What a plug-in may claim; more is refused before anything is sized by
    // the claim.
    static constexpr int32_t kMaxBuses = 64;
    static constexpr int32_t kMaxAudioChannels = 256;
    static constexpr int32_t kMaxParameters = 65536;
    static constexpr int32_t kMaxUnits = 4096;
    static constexpr int32_t kMaxProgramLists = 1024;
    static constexpr int32_t kMaxPrograms = 16384;
    static constexpr int32_t kEventRoom = 256;
    // Notes one block gathers before the first kEventRoom are passed on.
    static constexpr int32_t kGatherRoom = 4096;
    // Points of one parameter in one block.
    static constexpr int32_t kPointRoom = 32;

    struct BusChannels
    {
        int32_t first = 0;
        int32_t count = 0;
    };

    struct MidiMappingKey
    {
        int32_t bus = 0;
        uint8_t channel = 0;
        uint8_t controller = 0;
        uint16_t zero = 0;
        bool operator<(const MidiMappingKey& other) const
        {
            if (bus != other.bus)
                return bus < other.bus;
            if (channel != other.channel)
                return channel < other.channel;
            return controller < other.controller;
        }
    };
    using MidiMap = std::map<MidiMappingKey, vst3::ParamID>;

    // Preset locations: 0 the user's folder, 1 and 2 the shared ones.
    static constexpr int32_t kPresetLocations = 3;

    // An inactive module of the plug-in class (registry text) in the library.
    TrunelVST3(const std::string& classId, const std::string& pluginName, const std::string& vendor,
               const std::string& libraryPath);
    ~TrunelVST3() override;

    bool init(TrunelContext* context, DSPInfo* dspInfo) override;
    void process() override;
    void onGuiIdle(double elapsedMs) override;
    void start() override;
    void stop() override;
    void offlineChanged() override;
    void postDSPInfoChanged() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Any thread: the value reaches the processor with the next block
    // (false for an id the plug-in did not list).
    bool setProcessorValue(vst3::ParamID id, double value);
    // A fault in the plug-in's process put the module in bypass; setting
    // "Mode" to processing again clears it.
    // The plug-in's state as custom data of the module, kept in the patch.
    void preSave() override;
    void postLoad() override;
    // A preset file in the user's preset folder, added as an entry; false
    // (the user told) for a name that is not one file name or a failed write.
    bool savePreset(const std::string& name);
    // The file's state into the component and the controller, then the
    // controller's values into the module's parameters.
    bool loadPreset(const std::string& path);
    // "VST3_LoadPreset" (and any text after it): loads the argument;
    // "VST3_PresetEntry": loads the file of the entry the argument numbers.
    bool handleCommand(const std::string& command, const std::string& argument) override;
    bool hasProcessFaulted() const { return _processFaulted.load(std::memory_order_acquire); }
    // GUI thread (the GUI idle): whether a thread the plug-in's library
    // started faulted in its code since the last check (the fault guard
    // stopped that thread); then the module is bypassed, as after a fault
    // in process, and the fault logged by the module's name.
    bool checkOwnThreadFaults();
    // How long a block may stay in the plug-in's process before the
    // watchdog reports it (once, by the plug-in's and the module's names)
    // and bypasses the module from the block where the call comes back.
    static constexpr int64_t kStuckBlockMs = StuckBlockWatch::kLimitMs;
    // GUI thread (the GUI idle): whether a block is stuck now.
    bool checkStuckBlock();

    // Runs call under the fault guard, unless the plug-in faulted before.
    // False when it did not run or faulted (the line names `what`).
    template <class Call> bool guarded(const char* what, Call&& call)
    {
        if (_faulted)
            return false;
        auto run = [&] { call(); };
        return runGuarded(what, &run, [](void* context) { (*static_cast<decltype(run)*>(context))(); });
    }
    bool hasFaulted() const { return _faulted; }

    // The folder of a preset location, made (one level at a time) only for
    // location 0 with create; false when it does not exist.
    bool presetFolder(int32_t location, std::string& path, bool create) const;
    // Every ".vstpreset" below the folders of locations 0, 1, 2, each sorted.
    void listPresetFiles(std::vector<std::string>& paths) const;
    // A vendor or plug-in name as one folder level.
    static std::string presetFolderName(const std::string& name);
    // The base folder of a location: $HOME/.vst3/presets, then the shared ones.
    static std::string presetBase(int32_t location);

    const std::string& getClassId() const { return _classId; }
    const std::string& getLibraryPath() const { return _libraryPath; }
    const std::string& getVendor() const { return _vendor; }
    const std::string& getPluginName() const { return _pluginName; }
    bool isControllerComponent() const { return _controllerIsComponent; }
    uint32_t getLatencyChannel() const { return _latencyChannel; }
    uint32_t getLatencySamples() const { return _latencySamples.load(std::memory_order_relaxed); }
    float getLatencyValue() const { return _latencyValue.load(std::memory_order_relaxed); }
    const std::map<int32_t, BusChannels>& getAudioInputBuses() const { return _audioInputBuses; }
    const std::map<int32_t, BusChannels>& getAudioOutputBuses() const { return _audioOutputBuses; }
    const MidiMap& getCCMap() const { return _ccToParam; }
    const MidiMap& getPBMap() const { return _pbToParam; }
    const MidiMap& getCPMap() const { return _cpToParam; }
    const MidiMap& getPCMap() const { return _pcToParam; }
    Parameter* getProgramChangeParameter() const { return _programChangeParameter; }
    int32_t getProgramChangeStepCount() const { return _programChangeStepCount; }
    int32_t getPresetCount() const { return _presetCount; }
    const std::map<int32_t, int32_t>& getPresetProgramIndex() const { return _presetProgramIndex; }
    const std::map<int32_t, std::string>& getPresetNames() const { return _presetNames; }
    const std::map<int32_t, std::string>& getPresetPaths() const { return _presetPaths; }
    const std::map<int32_t, std::string>& getPresetMenuNames() const { return _presetMenuNames; }
    const vst3::ProcessData& getProcessData() const { return _processData; }
    vst3::IAudioProcessor* getAudioProcessor() const { return _audioProcessor; }
    vst3::IComponentHandler* componentHandler() { return &_handler; }
    // "VST3P": held by a block and by the offline switch.
    Lockable& processLock() { return _lock; }

    // The editor window: given by the window code once made (not owned; it
    // destroys itself on closeAndDestroy), forgotten by editorClosed, which
    // the window calls while it is destroyed. GUI thread.
    void attachEditor(VST3EditorWindow* window);
    VST3EditorWindow* getEditorWindow() const { return _editor; }
    void editorClosed();
    // Hides the open editor window.
    void notifyGUI();
    TrunelGUI* getGUI() override;
    bool ownEditorShown(Geometry& rect) override;
    void closeGUI() override;
    void applyName(const std::string& name) override;
    void channelConnectionChange(int32_t direction, int32_t index, bool disconnected) override;
    // Built-in parameters (negative ids) changed through a setter refresh
    // their control in the open editor window.
    bool setParameterFrom(Parameter* parameter, Parameter* source) override;
    bool setParameterBool(Parameter* parameter, bool value) override;
    bool setParameterText(Parameter* parameter, const std::string& value) override;
    bool setParameterDouble(Parameter* parameter, double value) override;
    bool setParameterInt(Parameter* parameter, int32_t value) override;
    bool setParameterFloat(Parameter* parameter, float value) override;
    bool setParameter(int32_t id, const std::string& text) override;
    bool setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps) override;
    bool setParameterDoubleNotify2(Parameter* parameter, double value, int32_t steps) override;
    // The base text for built-in parameters; nothing for the plug-in's.
    void getDisplayValue(Parameter* parameter, std::string& out) override;

    // ---- The plug-in's own view (TrunelVST3Editor.cpp), GUI thread ----
    // Shows the open window, or opens the view in a new one.
    void showGUI(wxWindow* parent) override;
    // Makes the view, embeds it in a window of the installed maker and
    // shows it; nothing when the plug-in has no view for X11.
    void openEditor();
    // The frame face's resizeView: the module's own view resizes its
    // window, then hears onSize; kResultOk for any view.
    vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize);
    // Removes (when it may still be called) and releases the view and
    // closes its window; "Open UI" goes off when announced.
    void closeView(bool announce = true);
    VST3EditorFrame* getEditorFrame() const { return _editorFrame; }
    vst3::IPlugView* getPlugView() const { return _plugView; }
    // A view call faulted or threw: the view is not called again, the
    // module plays on.
    bool hasViewFaulted() const { return _viewFaulted; }
    VST3RunLoop& runLoop() { return _runLoop; }
    vst3::IPlugFrame* plugFrame() { return &_handler; }
    // Runs a call of the view, or of its timers and handlers, under the
    // fault guard, its run loop current; false when it did not run or faulted.
    template <class Call> bool guardedView(const char* what, Call&& call)
    {
        if (_faulted || _viewFaulted)
            return false;
        auto run = [&] { call(); };
        return runViewGuarded(what, &run, [](void* context) { (*static_cast<decltype(run)*>(context))(); });
    }

private:
    friend class TrunelVST3Handler;

    bool runGuarded(const char* what, void* context, void (*call)(void*));
    bool runViewGuarded(const char* what, void* context, void (*call)(void*));
    static bool viewGuard(void* owner, const char* what, void (*call)(void*), void* context);
    // Removes (when it may still be called) and releases the view; its
    // timers and handlers go.
    void dropView();
    void viewFaulted();
    void announceEditorClosed();
    // The open window's presets button and menu from the preset entries.
    void fillPresetList();
    bool loadPlugin();
    bool createController();
    void readBuses(vst3::MediaType type, vst3::BusDirection direction, int32_t& count,
                   std::map<int32_t, BusChannels>* map);
    void connectHalves();
    void passComponentState();
    void prepareProcessData();
    void createParameters(std::vector<vst3::ParameterInfo>& programChanges);
    void readMidiMapping();
    void readPrograms(const std::vector<vst3::ParameterInfo>& programChanges);
    void logMapCounts();
    // Block carriers, slots and counts, at the end of a load.
    void prepareBlockCarriers();
    bool addInputPoint(vst3::ParamID id, vst3::int32 offset, double value);
    void gatherMidi(int32_t frames);
    void fillProcessContext();
    // After a block: the plug-in's last value of each parameter it changed
    // for the controller; its notes into the MIDI outputs.
    void takeOutputValues();
    void takeOutputEvents(int32_t frames);
    bool callProcess(vst3::ProcessData& data);
    // what: the report's cause, else the fault's or "exception".
    void processFaulted(const char* what = nullptr);
    // GUI thread, before a state is taken: the values set outside a block
    // (the plug-in editor's own edits among them) handed to the processor
    // in a block of no samples, as a box no block reaches never gets them.
    void flushProcessorValues();
    vst3::ProcessSetup makeSetup(bool offline) const;
    // Any thread: a program entry's value to the plug-in, a file entry's
    // load posted to the GUI thread.
    void presetNumberChanged(Parameter* parameter);
    // GUI thread, after the entries changed: what presetNumberChanged reads.
    void publishPresetTable();
    enum class BlockRead
    {
        Missing,
        Read,
        Broken,
        NoMemory
    };
    BlockRead readStateBlock(bool component, std::vector<unsigned char>& bytes);
    bool storeState(bool component);
    void removeStateKeys(bool component);
    void copyControllerValues();
    void tellUser(const std::string& text);
    // Any thread: a built-in parameter's control marked in the open window.
    void markBuiltin(bool changed, Parameter* parameter);
    // GUI thread, before the window goes: no marking reaches it after.
    void forgetEditor();
    // Gives back what a failed init made: terminates what was initialised,
    // releases the objects, the factory and the library.
    bool failInit();
    void releaseObjects(bool terminate);
    void releaseLibrary();
    void disconnectHalves();
    void queryConnectionPoints(vst3::IConnectionPoint*& processorPoint,
                               vst3::IConnectionPoint*& controllerPoint);
    template <class Face> Face* queryFace(vst3::FUnknown* object, const char* what);
    void releaseFace(vst3::FUnknown*& object, const char* what);

    std::string _classId;
    std::string _libraryPath;
    std::string _vendor;
    std::string _pluginName;
    VST3EditorWindow* _editor = nullptr;
    // The window other threads mark, and how many markings run now.
    std::atomic<VST3EditorWindow*> _markedEditor{nullptr};
    std::atomic<int32_t> _markers{0};
    platform::SharedLibrary* _library = nullptr;
    TrunelInstance* _instance = nullptr;
    vst3::IPluginFactory* _factory = nullptr;
    vst3::IComponent* _component = nullptr;
    vst3::IEditController* _controller = nullptr;
    vst3::IAudioProcessor* _audioProcessor = nullptr;
    vst3::IMidiMapping* _midiMapping = nullptr;
    vst3::IUnitInfo* _unitInfo = nullptr;
    vst3::IPlugView* _plugView = nullptr;
    bool _controllerIsComponent = false;
    TrunelVST3ParameterChanges _inputParameterChanges;
    TrunelVST3ParameterChanges _outputParameterChanges;
    std::map<int32_t, BusChannels> _audioInputBuses;
    std::map<int32_t, BusChannels> _audioOutputBuses;
    vst3::ProcessData _processData{};
    TrunelVST3EventList _inputEvents{kEventRoom};
    TrunelVST3EventList _outputEvents{kEventRoom};
    vst3::ProcessContext _processContext{};
    std::vector<MIDIEvent> _midiInputEvents;
    MidiMap _ccToParam;
    MidiMap _pbToParam;
    MidiMap _cpToParam;
    MidiMap _pcToParam;
    // Values for the controller, drained on GUI idle (the latest wins), and
    // values for the processor set outside the block, drained by it.
    VST3ParameterSlots _pendingParameterValues;
    VST3ParameterSlots _pendingProcessorValues;
    Parameter* _programChangeParameter = nullptr;
    int32_t _programChangeStepCount = 0;
    std::map<int32_t, int32_t> _presetProgramIndex;
    std::map<int32_t, std::string> _presetNames;
    std::map<int32_t, std::string> _presetPaths;
    std::map<int32_t, std::string> _presetMenuNames;
    int32_t _presetCount = 0;
    // The entries as "Preset Number" reads them on any thread: each one's
    // program (-1 for a file) and path, replaced whole by the GUI thread.
    struct PresetTable
    {
        std::vector<int32_t> programs;
        std::vector<std::string> paths;
    };
    EpochPublication<PresetTable> _presetTable;
    uint32_t _latencyChannel = 0;
    std::atomic<uint32_t> _latencySamples{0};
    std::atomic<float> _latencyValue{0.0f};
    bool _offline = false;
    // Between start and stop: the processor is active and processing.
    bool _processing = false;
    BlockGate _lock;

    TrunelVST3Handler _handler{*this};
    // The block buffers of _processData: the bus records, the channel
    // pointers and the zeroed samples, one block a plug-in channel.
    std::vector<vst3::AudioBusBuffers> _busRecords;
    std::vector<float*> _channelPointers;
    std::vector<float> _channelSamples;
    // What a block does with the channels, made with the bus buffers: an
    // input channel copied into its bus buffer, an output channel's place
    // among the bus pointers.
    struct InputCopy
    {
        float* bus;
        int32_t channel;
    };
    struct OutputPlace
    {
        float** bus;
        int32_t channel;
    };
    std::vector<InputCopy> _inputCopies;
    std::vector<OutputPlace> _outputPlaces;
    // The connection points joined at init, released there.
    bool _connected = false;
    bool _idleRegistered = false;
    bool _componentInitialized = false;
    bool _controllerInitialized = false;
    bool _handlerSet = false;
    // Set by the first fault: no call into the plug-in follows.
    bool _faulted = false;
    // The window around the view; not owned (it destroys itself).
    VST3EditorFrame* _editorFrame = nullptr;
    bool _viewAttached = false;
    bool _viewFaulted = false;
    VST3RunLoop _runLoop{this, &TrunelVST3::viewGuard};
    // Set by a fault in process: no block calls the plug-in until "Mode" is
    // set to processing again. Processing thread, then any.
    std::atomic<bool> _processFaulted{false};
    bool _processFaultReported = false;
    int _processFaultSignal = 0;
    // The block in the plug-in's process, watched from the GUI idle.
    StuckBlockWatch _stuckWatch;
    // The library's number in the fault guard's watch of foreign threads
    // and the count of their faults already handled.
    int _ownCodeLibrary = -1;
    int _ownThreadFaultsSeen = 0;
    int32_t _midiInputPorts = 0;
    int32_t _midiOutputPorts = 0;
    int32_t _audioInputChannels = 0;
    int32_t _audioOutputChannels = 0;
};

} // namespace zentor
