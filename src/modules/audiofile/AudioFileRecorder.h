#pragma once
// The audio file recorder ("com.zentor.AudioFileOutput_N", 1 to 32 inputs):
// writes its inputs to one interleaved file or to several mono or stereo
// files through the streaming thread, naming them from "File" with optional
// take numbers, a time stamp instead of overwriting, and appending to the
// file of the previous recording when its rate, channels and format match.
//
// Threads. Blocks are written after each cycle (the post-block clock list):
// the processing thread interleaves into buffers allocated outside it and
// copies them into the writers' requests, under the lock "TAFO", which it
// only tries. Starting, stopping and rebuilding the writer slots take it
// and wait, never while recording is set, so a block that finds it taken
// while recording is counted as lost. The file work off the processing
// thread (the idle call's file size and error checks, a new "File" text,
// start, stop, rebuild) holds the lock "TAFF" instead, which the block never
// takes. A new "File" text is taken on the GUI thread (module command
// "AFR_setFilename"). The idle call shows the elapsed time and size, ends a
// recording whose writer met a disk error, and shows an error box once a
// take when frames were lost.

#include "engine_records/ClockListener.h"
#include "foundation/IdleListeners.h"
#include "foundation/Mutex.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "model/services/DataRecorder.h"
#include "modules/common/ClockRegistration.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentor
{

class StreamedAudioFileWrite;

class AudioFileOutput : public Trunel, public NonGuiIdleListener, public ClockListener, public DataRecorder
{
public:
    enum Parameters
    {
        ParameterBitDepth = 0,
        ParameterFile = 1,
        ParameterRecording = 2,
        ParameterTakeMode = 3,
        ParameterCurrentTake = 4,
        ParameterElapsedTime = 5,
        ParameterSizeOnDisk = 6,
        ParameterMultipleFiles = 7,
        ParameterChannelsPerFile = 8,
        ParameterNeverOverwrite = 9,
        ParameterSaveFilename = 10,
        ParameterNeverAppend = 11
    };

    static constexpr char kSetFilenameCommand[] = "AFR_setFilename";
    static constexpr uint32_t kMaxChannels = 32;

    explicit AudioFileOutput(int channels, bool multipleFiles = false);
    ~AudioFileOutput() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    // Nothing: the inputs are taken in the clock call.
    void process() override {}
    void preDSPInfoChanged() override;
    void initialize() override;
    bool handleCommand(const std::string& command, const std::string& argument) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // The post-block clock call: writes the block. Processing thread.
    void tick(uint64_t samplePosition, bool beforeBlock) override;
    // GUI thread: the elapsed time and size, and the end of a recording
    // whose writer met a disk error.
    void onIdle() override;
    bool isRecording() const override { return recording.load(std::memory_order_acquire); }

    // GUI thread: takes the "File" text.
    void setFilename();

    struct FileName
    {
        std::string name;
        std::string base;
        bool stamped = false;
    };
    // The name of a file of the text: take number (take mode) and index
    // (multiple files, or none) before the extension; with check and
    // neverOverwrite an existing name gets the stamp instead.
    static FileName makeFileName(const std::string& text, bool takeMode, int32_t takeNumber,
                                 std::optional<int32_t> index, bool check, bool neverOverwrite,
                                 const std::string& stamp);
    // The base name of the text: its stem, "." and its extension ("wav" when it has none).
    static std::string baseNameOf(const std::string& text);
    // "%H:%M:%S" with hours beyond 24.
    static std::string formatElapsed(int64_t seconds);
    // Empty up to 0.001 MB, else "%f MB".
    static std::string formatSize(double megabytes);

    uint32_t getChannelCount() const { return channelCount; }
    int64_t getFramesRecorded() const { return framesRecorded.load(std::memory_order_acquire); }
    // The paths of the open writers, for tests.
    std::vector<std::string> writerPaths();
    Mutex& getRecorderLock() { return recorderLock; }

private:
    struct WriterSlot
    {
        StreamedAudioFileWrite* writer = nullptr;
        float* buffer = nullptr;
    };

    void startRecording();
    // Under both locks: opens the writers of a take; false when none started.
    bool openTake();
    void stopRecording();
    // Under the file lock: frames the take lost (blocks missed, or dropped
    // by a writer without a free request), and their error box once a take.
    uint64_t lostFrames() const;
    void reportLosses();
    // With the lock held.
    void closeWriters();
    void releaseReservedPath();
    void freeBuffers();
    void rebuildWriterSlots();
    // A recording in progress ends as "Recording" off would end it.
    void switchRecordingOff();
    // Whether appending to the file keeps its rate, channels and format.
    bool appendMatches(const std::string& path, int32_t container, int32_t sampleRate,
                       int32_t channels) const;
    int32_t intValue(int32_t id) const;

    const uint32_t channelCount;
    ClockRegistration clock{*this, ClockRegistration::List::PostBlock};
    // Between the block and a start, stop or rebuild; the block only tries it.
    Mutex recorderLock;
    // The file work off the processing thread (start, stop, rebuild, the idle
    // call's size and error checks); taken before recorderLock, never by the block.
    Mutex fileLock;

    // Under the lock.
    std::vector<WriterSlot> slots;
    // The channels of each slot's file.
    uint32_t slotChannels = 1;
    uint32_t slotBufferFrames = 0;
    bool floatSamples = false;

    std::atomic<int32_t> bitDepth{16};
    std::atomic<int64_t> framesRecorded{0};
    std::atomic<bool> recording{false};
    std::atomic<bool> multipleFiles{false};
    std::atomic<int32_t> channelsPerFile{1};
    // Under the lock.
    std::string reservedPath;
    std::string lastBaseName;
    // Set on the thread that changes a parameter, read under the lock.
    std::atomic<bool> takeMode{false};
    std::atomic<int32_t> takeNumber{1};
    std::atomic<bool> neverOverwrite{false};
    std::atomic<bool> stamped{false};
    std::atomic<bool> neverAppend{false};
    std::atomic<int64_t> lastShownSeconds{-1};
    // Frames of blocks that found the lock taken while recording.
    std::atomic<int64_t> missedFrames{0};
    // Under the file lock, once a take.
    bool lossReported = false;
    NonGuiIdleSubscription idle;
};

} // namespace zentor
