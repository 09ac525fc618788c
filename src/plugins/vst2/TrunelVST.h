#pragma once
// The module that hosts one VST 2 plug-in.
//
// init loads the plug-in's library through the library cache, calls its
// entry point with the one host callback (VSTHostCallback.cpp), opens and
// configures the plug-in and builds the module's channels from what it
// reports (TrunelVSTLoading.cpp). Every later call into the plug-in goes
// through dispatch, getPluginParameter and setPluginParameter, which catch
// a throw or a processor fault inside the plug-in, report it once per
// module and answer 0; the plug-in may be broken afterwards (a fault skips
// its own clean-up, so it may keep its locks).
//
// Threads. Construction, init, destruction and the editor operations run
// on the GUI thread; the guarded calls and reportOnce may also run on the
// processing thread, where reportOnce neither locks nor writes the log
// itself (it posts the line). The plug-in may call the host callback from
// any thread.

#include "engine_records/ClockListener.h"
#include "foundation/IdleListeners.h"
#include "foundation/Mutex.h"
#include "model/module/ChannelRebuild.h"
#include "model/module/Trunel.h"
#include "model/parameters/LateParameters.h"
#include "model/sync/SyncSource.h"
#include "plugins/StuckBlockWatch.h"
#include "plugins/vst2/ReportedMessages.h"
#include "plugins/vst2/VSTEditorWindow.h"
#include "plugins/vst2/VSTGUIBase.h"
#include "plugins/vst2/Vst2Abi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zentor
{

class ParameterUpdateCallback;
class TrunelInstance;
class VSTFxBank;

namespace platform
{
class SharedLibrary;
}

// The unique ID audioMasterCurrentId answers while no module is attached
// (a shell plug-in asks for it in its entry point) and the library being
// opened, answered to audioMasterGetDirectory then. Written on the GUI
// thread while a library is opened.
int32_t getCurrentShellId();
void setCurrentShellId(int32_t id);
std::string getLoadingLibraryPath();
void setLoadingLibraryPath(const std::string& path);
// Empties the path and sets the shell id to 0.
void clearLoadingLibrary();

// The trace of every host call: on when the setting "VST.debug" is 1.
bool isVSTTraceOn();
void setVSTTrace(bool on);
// Reads "VST.debug" into the switch.
void readVSTTraceSetting();

// The leading decimal integer of a type identifier or unique ID text; 0
// when it starts with none.
int32_t vstLeadingInteger(const std::string& text);

// The host identity the callback answers.
constexpr intptr_t kVSTHostVersion = 2400;
constexpr char kVSTHostVendor[] = "Zentor";
constexpr char kVSTHostProduct[] = "Trunel";

class TrunelVST : public Trunel,
                  public ClockListener,
                  public SyncSource,
                  public GuiIdleListener,
                  public NonGuiIdleListener,
                  public LateParameters,
                  public ChannelRebuild
{
public:
    // The built-in "Send Notes Off On Processing Changes" switch.
    static constexpr int32_t kSendNotesOffParameter = -10000;
    // The most events handed to the plug-in in one block, the notes-off
    // block (two controller events for each of the 16 channels) included.
    static constexpr int32_t kMaxEvents = 2048;
    static constexpr int32_t kNotesOffEvents = 32;
    // What a plug-in may claim; a plug-in that claims more (or a negative
    // count) is refused and left unloaded, before anything is sized by the
    // claim. Audio channels: each direction; the largest speaker
    // arrangement holds 8 and plug-ins with many buses 32 to 64.
    static constexpr int32_t kMaxClaimedChannels = 64;
    static constexpr int32_t kMaxClaimedParameters = 65536;
    static constexpr int32_t kMaxClaimedPrograms = 16384;
    // The events from the plug-in one block keeps: first kMaxEvents, grown
    // off the processing thread (GUI idle) when a block had more, up to
    // this; what a block has no room for is dropped and counted.
    static constexpr int32_t kMaxReceivedEvents = 65536;
    // The canDo queries of loading, in the order of canDoFlags.
    enum CanDo
    {
        CanSendVstEvents,
        CanSendVstMidiEvent,
        CanSendVstMidiEventWithPorts,
        CanSendVstTimeInfo,
        CanReceiveVstEvents,
        CanReceiveVstMidiEvent,
        CanReceiveVstMidiEventWithPorts,
        CanReceiveVstTimeInfo,
        CanDoCount
    };

    // An inactive module of the plug-in in the library at libraryPath.
    TrunelVST(const std::string& typeId, const std::string& typeName, const std::string& vendor,
              const std::string& libraryPath);
    ~TrunelVST() override;

    // -1 for either: the plug-in's own configuration.
    void setIOConfiguration(int32_t inputs, int32_t outputs);

    // Loads and configures the plug-in; true on success. GUI thread.
    bool init(TrunelContext* context, DSPInfo* dspInfo) override;

    // The guarded calls into the plug-in. A throw or fault inside is
    // reported once ("crashed on ...") and answered 0; with rethrow set, a
    // std::exception is thrown after the report instead. GUI and
    // processing thread; they do not allocate.
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* pointer = nullptr,
                      float opt = 0.0f, bool rethrow = false);
    float getPluginParameter(int32_t index);
    void setPluginParameter(int32_t index, float value);
    // A stored value given back to the plug-in (a patch's, a bank's, the
    // module's after its channels are made): sent only when the plug-in
    // holds another, so that a plug-in restored to the values it has is
    // told what a fresh one is told. Some plug-ins act on a value set equal
    // to their own.
    void restorePluginParameter(int32_t index, float value);
    // Logs "VST: <type name> <message>" unless this module logged the
    // message before (force: log it anyway). GUI and processing thread.
    void reportOnce(std::string_view message, bool force = false);

    // The one host callback of every VST 2 plug-in. Any thread.
    static intptr_t hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                 void* pointer, float opt);

    // effEditKeyDown (pressed) or effEditKeyUp; the plug-in's answer.
    intptr_t sendEditorKey(int32_t character, int32_t virtualKey, int32_t modifiers, bool pressed);
    // The editor window closed itself (it deletes itself).
    void editorClosed();
    // The editor window sent effEditOpen.
    void editorOpened() { editorOpen = true; }
    // The plug-in asked for a view of width by height: the window's client
    // area grows by its tool strip. Answers 1.
    intptr_t resizeEditor(int32_t width, int32_t height);
    // Told first when the plug-in automates a parameter; not owned.
    void setParameterCallback(ParameterUpdateCallback* callback) { parameterCallback = callback; }
    ParameterUpdateCallback* getParameterCallback() const { return parameterCallback; }

    // Module requests of the host callback.
    void automateParameter(int32_t index, float value);
    // value 0 asks about an input, 1 about an output; 0 means connected.
    intptr_t isPinConnected(int32_t index, intptr_t value);
    // The plug-in added (count > 0) or removed (count < 0) parameters from
    // the first index on. Off the GUI thread the request is posted to it.
    void adjustParameterList(void* list);
    void adjustParameterList(int32_t first, int32_t count);
    void updateDisplay();
    // The record of this block; the first request of a plug-in that did
    // not claim receiveVstTimeInfo makes the module follow musical time.
    VstTimeInfo* getTimeInfo();
    // MIDI from the plug-in, kept for the module's MIDI outputs; 1 when
    // taken, 0 from a plug-in that did not claim sendVstMidiEvent.
    intptr_t receiveEvents(VstEvents* events);
    // The plug-in changed its counts or latency; 1 when a change of the
    // channels was started or the latency taken. Any thread.
    intptr_t ioChanged();
    // Rebuilds the channels from the plug-in's counts. GUI thread.
    void rebuildChannels() override;
    // Rebuilds the channels and restores the parent group's cables whose
    // channels still exist; the module is back in processing. GUI thread.
    void applyIOChange();
    intptr_t openFileSelector(void* selector);
    void enableDynamicPins();

    // The generic editor window, when open; not owned. GUI thread.
    void setGenericWindow(VSTGUIBase* window)
    {
        retireMarkTargets();
        genericWindow = window;
        publishMarkTargets();
    }
    VSTGUIBase* getGenericWindow() const { return genericWindow; }
    // The window whose program list the module fills: the plug-in's own
    // editor window when it declares an editor, else the generic one.
    VSTGUIBase* getProgramListWindow() const;

    // Programs. GUI thread.
    // Reads the program names again into "Preset Number" and the program
    // list window; with resetChoices the selector's choices are rebuilt.
    void refreshProgramList(bool resetChoices);
    // The plug-in's program names into a window that opens.
    void fillProgramList(VSTGUIBase& window);
    void setProgram(int32_t index);
    void setProgramName(const std::string& name);
    bool hasProgramSelector() const { return hasPrograms; }
    // The plug-in's bank (".fxb") or current program (".fxp"); any other
    // extension, another case included, does nothing. Failures are shown
    // to the user; a failed save keeps the old file. GUI thread.
    void saveFx(const std::string& path);
    void loadFx(const std::string& path);

    // The MIDI the plug-in sent waits under this lock ("TVSTMIDV").
    Mutex& getOutgoingLock() { return mutex; }
    // One run of the module for a cycle nobody pulled it in. Processing thread.
    void runUnpulled(uint64_t stamp);
    // Fills the time record for the block. Processing thread.
    void updateTimeInfo();

    AEffect* getEffect() const { return pluginEffect; }
    // The buffers the plug-in reads its audio inputs from, one an input.
    float* getInputBuffer(int32_t input) const
    {
        return input >= 0 && size_t(input) < inputScratch.size() ? inputScratch[size_t(input)] : nullptr;
    }
    const std::string& getLibraryPath() const { return libraryPath; }
    const std::string& getVendor() const { return vendor; }
    bool hasDynamicPins() const { return dynamicPins.load(std::memory_order_relaxed); }
    bool canDo(CanDo query) const { return canDoFlags[query]; }
    int32_t getNumParameters() const { return numParameters; }
    float getLatency() const { return latency; }
    uint32_t getPluginOutputs() const { return pluginOutputs; }
    int32_t getTailSize() const { return tailSize; }
    bool isReady() const { return ready; }
    bool isEditorOpen() const { return editorOpen; }
    bool hasEditorFaulted() const { return editorFaulted.load(std::memory_order_acquire); }
    // Output samples of the plug-in that were no numbers (NaN, infinity),
    // written as 0; the first is logged, once for the module. Any thread.
    uint64_t nonFiniteSampleCount() const { return nonFiniteSamples.load(std::memory_order_relaxed); }
    // How long a block may stay in the plug-in before the watchdog reports
    // it (once, by the module's name) and bypasses the plug-in from the
    // block where it comes back.
    static constexpr int64_t kStuckBlockMs = StuckBlockWatch::kLimitMs;
    // GUI thread (the GUI idle): whether a block is stuck now.
    bool checkStuckBlock();
    // GUI thread (the GUI idle): whether a thread the plug-in's library
    // started faulted in its code since the last check (the fault guard
    // stopped that thread); then the module is bypassed and the fault
    // logged by the module's name.
    bool checkOwnThreadFaults();
    VSTEditorWindow* getEditorWindow() const { return editorWindow.get(); }
    // The integer audioMasterCurrentId answers once attached.
    int32_t getCurrentIdAnswer() const { return currentIdAnswer.load(std::memory_order_relaxed); }
    TrunelInstance* getInstance() const { return instance; }

    // Trunel overrides.
    const std::string& getUID() const override { return Trunel::getUID(); }
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // The setters refresh the editor windows: the generic one of every
    // parameter, the plug-in's own one of the built-in ones.
    bool setParameterFrom(Parameter* parameter, Parameter* source) override;
    bool setParameterBool(Parameter* parameter, bool value) override;
    bool setParameterText(Parameter* parameter, const std::string& value) override;
    bool setParameterDouble(Parameter* parameter, double value) override;
    bool setParameterInt(Parameter* parameter, int32_t value) override;
    bool setParameterFloat(Parameter* parameter, float value) override;
    // Before the plug-in's parameters exist, a value for one of them is kept
    // and handed to the plug-in at load.
    bool setParameter(int32_t id, const std::string& text) override;
    bool setParameterDoubleNotify(Parameter* parameter, double value, int32_t steps) override;
    bool setParameterDoubleNotify2(Parameter* parameter, double value, int32_t steps) override;
    // The plug-in's own text and unit for its parameters.
    void getDisplayValue(Parameter* parameter, std::string& out) override;
    bool handleCommand(const std::string& command, const std::string& argument) override;
    // The bank and program file methods beside the base's; a message only
    // posts its file command to the GUI thread. OSC server thread.
    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;
    // The plug-in's state into the module's custom data before a save, and
    // back into the plug-in after a read (then the custom data are emptied).
    void preSave() override;
    void postLoad() override;
    void start() override;
    void stop() override;
    // New DSP settings: the plug-in gets the rate and block size, is resumed
    // and suspended once, and resumed again when it was processing.
    void postDSPInfoChanged() override;
    void process() override;
    void setName(const std::string& name) override;
    TrunelGUI* getGUI() override;
    bool ownEditorShown(Geometry& rect) override;
    void showGUI(wxWindow* parent) override;
    void hideGUI() override;
    void closeGUI() override;
    void channelConnectionChange(int32_t direction, int32_t index, bool disconnected) override;

    // SyncSource part: a plug-in that sends time is a source of its own.
    void connectListeners() override;

    // ClockListener, GuiIdleListener and NonGuiIdleListener parts.
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    void onGuiIdle(double elapsedMs) override;
    void onIdle() override;

protected:
    // The time of the current cycle in nanoseconds, as the device manager
    // keeps it; 0 outside a running instance.
    virtual int64_t cycleTimeNanoseconds() const;

private:
    // The guarded steps of one block: MIDI in, audio through the plug-in.
    void processBlock(int32_t eventCount);
    void handleProcessingFault(const char* what);
    // The tempo the next record compares with, as a filled record leaves it.
    void followTempo();
    void takeOutgoingEvents();
    // Into the MIDI outputs (by port byte with ports, else output 0); emptied.
    void deliverEvents(MIDIEventVector& events);
    void writeNotesOff(VstMidiEvent* records);
    VstEvents* eventBlock() { return reinterpret_cast<VstEvents*>(eventsBuffer.get()); }
    // A module parameter of a plug-in parameter, made as at load.
    Parameter* makePluginParameter(int32_t index, intptr_t vstVersion);
    // Reads the program names; each accepted one also goes to the window,
    // and with report the inconsistencies are reported once.
    void readProgramNames(std::vector<std::string>& names, VSTGUIBase* window, bool report);
    // The "Preset Number" selector ranges over count programs (count > 0),
    // shown, enabled and registered the first time.
    void offerProgramSelector(Parameter* selector, int32_t count);
    // Every plug-in parameter's value from the plug-in into its module
    // parameter, passed on to the linked ones (not back to the plug-in).
    void readPluginValues(bool markGeneric);
    void refreshFromPlugin();
    bool isGuiThread() const;
    // State in the patch (TrunelVSTState.cpp).
    bool saveChunk();
    // Compresses and encodes the block into the state keys; false when
    // nothing was stored.
    bool storeStateBlock(const unsigned char* block, size_t size, const char* what, const char* step);
    void removeStateKeys();
    bool saveParameterBank();
    // The saved block checked and handed to the plug-in, as its chunk or
    // as a parameter bank; false when the hook must end at once (memory
    // ran out).
    bool restoreState(bool asChunk);
    // Programs and parameters of a parameter-bank image into the plug-in;
    // nothing for an image that is not one.
    void restoreBank(const unsigned char* bytes, size_t size);
    void readBackParameters();
    // The records of a parameter bank into the plug-in's programs, within
    // its own counts; the number of programs written.
    int32_t writeBankPrograms(const VSTFxBank& bank);
    // Bank and program files (TrunelVSTFiles.cpp).
    bool fillFxImage(VSTFxBank& bank, bool program);
    void loadBankFile(VSTFxBank& bank);
    void loadProgramFile(VSTFxBank& bank);
    // "VST_LoadFX" and "VST_SaveFX" commands; false for any other.
    bool handleFileCommand(const std::string& command, const std::string& argument);
    // A message for the user, shown on the GUI thread's next idle.
    void showUserMessage(const char* text);
    void applySavedProgram();
    bool markChanged(bool taken, Parameter* parameter);
    bool loadPlugin(TrunelContext* context, DSPInfo* dspInfo);
    // Null when the record's counts are within the limits, else the
    // refusal's text. Any thread.
    static const char* refusedClaim(const AEffect& effect, int32_t& claimed, int32_t& limit);
    void failLoading(bool releaseLibrary);
    // Step 14: the audio channel counts, from an input and output
    // configuration when one was chosen.
    void configureChannels();
    bool sendSpeakerArrangements(int32_t inputType, int32_t inputs, int32_t outputType, int32_t outputs);
    void useOwnConfiguration();
    void openEditorWindow();
    // Operations of the processing, parameter and state work, done elsewhere.
    void scanPrograms();
    void applyPendingParameterValues();
    void createPluginParameters();
    void applyLateParameterSettings();
    // Makes outgoing MIDI and the module's MIDI outputs hold eventRoom
    // events without growing. GUI thread, at load.
    void reserveEventRoom();
    // After a block that had more events from the plug-in than room: logs
    // the count and grows the room (under the graph lock). GUI thread.
    void growEventRoom();
    // Appends when the list has room, else counts the event as dropped.
    // Never allocates.
    void keepEvent(MIDIEventVector& list, const MIDIEvent& event);
    void namePluginChannels();
    // Once the channels are made: the scratch, output pointers, block
    // counts and event room for them, and the latency output's name.
    void prepareChannelBuffers(const DSPInfo* settings);
    intptr_t answerCanDo(const char* text);
    static intptr_t answerUnattached(int32_t opcode, int32_t index, intptr_t value, void* pointer, float opt);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* pointer, float opt);

    VstDispatcherFunction dispatcherFunction = nullptr;
    VstGetParameterFunction getParameterFunction = nullptr;
    VstSetParameterFunction setParameterFunction = nullptr;
    std::atomic<bool> dynamicPins{false};
    std::atomic<bool> refreshAll{false};
    std::string libraryPath;
    std::string vendor;
    std::unique_ptr<VstTimeInfo> timeInfo;
    std::unique_ptr<unsigned char[]> eventsBuffer;
    std::unique_ptr<VstMidiEvent[]> midiEventsArray;
    MIDIEventVector outgoingEvents;
    // What the plug-in sent from inside the current block's processing.
    MIDIEventVector blockEvents;
    std::unique_ptr<unsigned char[]> notesOffEvents;
    std::unique_ptr<VstMidiEvent[]> notesOffData;
    // From here to canDoFlags, mostly what a block reads.
    VstProcessFunction processFunction = nullptr;
    VstProcessFunction processReplacingFunction = nullptr;
    std::vector<float*> inputScratch;
    // The storage of the scratch blocks, owned: room of the module storage.
    static constexpr size_t kScratchAlignment = 64;
    float* scratchStorage = nullptr;
    // The audio output buffers handed to the plug-in, set every block.
    std::vector<float*> outputPointers;
    AEffect* pluginEffect = nullptr;
    std::unique_ptr<VSTEditorWindow> editorWindow;
    VSTGUIBase* genericWindow = nullptr;
    // The windows as other threads see them when they mark a change (the
    // plug-in automates from its processing thread, OSC sets values): set
    // after a window opens; before one goes they are cleared and every
    // marking in progress is waited out (it only stores into lock-free
    // marks). GUI thread writes; any thread marks.
    std::atomic<VSTEditorWindow*> markedEditor{nullptr};
    std::atomic<VSTGUIBase*> markedGeneric{nullptr};
    std::atomic<int> markers{0};
    void publishMarkTargets();
    void retireMarkTargets();
    // Marks the change in the open window; false without one.
    bool markEditor(int32_t index);
    bool markGenericChanged(int32_t id);
    // The channel counts a block works with, as the channels were built.
    struct BlockCounts
    {
        int32_t audioInputs = 0;
        int32_t audioOutputs = 0;
        int32_t midiInputs = 0;
        int32_t midiOutputs = 0;
    };
    BlockCounts blockCounts;
    // The scratch blocks a block fills (at most the audio inputs).
    int32_t scratchInputs = 0;
    // After the channels and the scratch blocks were made.
    void takeBlockCounts();
    // Clears the outputs, goes to bypass and posts the channel change.
    void startIOChange();
    // A line after the module's name, posted on the processing thread.
    void writeModuleLine(char kind, const char* text);
    // Processing thread: the samples of the plug-in's outputs that are no
    // numbers become 0, counted.
    void zeroNonFiniteOutputs(float* const* outputs, int32_t count, int32_t frames);
    // The scratch blocks for the audio inputs (two for one input), cleared.
    void allocateInputScratch(size_t frames);
    // Between start and stop: the plug-in is resumed.
    bool resumed = false;
    // The event pointers the last block set, cleared by the next one.
    int32_t eventsSetLastBlock = 0;
    bool editorOpen = false;
    // An editor call faulted: no editor call follows.
    std::atomic<bool> editorFaulted{false};
    bool crashReported = false;
    // Set by a fault while processing, cleared when the mode is set to
    // processing again.
    std::atomic<bool> processingFaulted{false};
    // The room of the lists of events from the plug-in; set on the GUI
    // thread while no block runs.
    int32_t eventRoom = kMaxEvents;
    // Events from the plug-in dropped for want of room since the last GUI
    // idle, and the most one list was asked to hold.
    std::atomic<uint64_t> droppedEvents{0};
    std::atomic<uint64_t> nonFiniteSamples{0};
    // The block in the plug-in's processing, watched from the GUI idle.
    StuckBlockWatch stuckWatch;
    // The library's number in the fault guard's watch of foreign threads
    // and the count of their faults already handled.
    int ownCodeLibrary = -1;
    int ownThreadFaultsSeen = 0;
    // Processing thread.
    bool nonFiniteReported = false;
    std::atomic<int64_t> wantedEventRoom{0};
    std::atomic<bool> notesOffRequested{false};
    bool alwaysSendEvents = false;
    // Set by the plug-in's first request for the record; blocks before it
    // only follow the tempo, and that request fills the record itself.
    std::atomic<bool> timeAsked{false};
    float latency = 0.0f;
    uint32_t pluginOutputs = 0;
    bool canDoFlags[CanDoCount] = {};
    int32_t numParameters = 0;
    ERect* editorRect = nullptr;
    std::vector<unsigned char> chunkBuffer;
    float tempo = 120.0f;
    float previousTempo = 120.0f;
    uint32_t guiThread = 0;
    platform::SharedLibrary* libraryHandle = nullptr;
    std::map<int32_t, float> pendingParameterValues;
    ReportedMessages reportedMessages;
    // The rate of the host callback's "VST Opcode unknown" lines.
    LineRate unknownOpcodeLines;
    bool parametersCreated = false;
    bool hasPrograms = false;
    bool forceProgramChange = false;
    bool outputConnected = false;
    ParameterUpdateCallback* parameterCallback = nullptr;
    int32_t tailSize = 0;
    bool usesIOConfig = false;
    int32_t ioConfigInputs = 0;
    int32_t ioConfigOutputs = 0;
    bool sendNotesOff = true;
    Mutex mutex;
    bool ready = false;
    bool forwardKeys = true;
    TrunelInstance* instance = nullptr;
    // Registered as a sync source and on the post-block list.
    bool syncSourceRegistered = false;
    bool onPostClock = false;
    std::atomic<int32_t> currentIdAnswer{0};
};

} // namespace zentor
