#pragma once
// The beat looper: plays the region between the in and out point of a
// media-pool file as a loop described by a time signature, a number of beats
// and the tempo it was recorded at. Free it runs at that tempo; following a
// sync source it lies on the transport's song position and, with "Meter
// Adaptation" "Trunc-n-Mute", lays each file bar on a transport bar, cut
// short or padded with silence. The region goes to an AudioRegionStreamer
// as segments in quarter notes; the outputs are scaled by a master and a
// file amplitude, each ramped over 256 frames at 44.1 kHz.
//
// Every pool file has its loop settings in a table keyed by pool name; the
// chosen file's entry follows the parameters, choosing a file writes its
// entry back into them, and the table is saved as the custom data
// "FileLoopInfos", one line of ";"-ended fields per file. Values read back
// are limited to their parameters' ranges.
//
// Threads: the parameter handler, the pool notifications, preSave and
// postLoad run on the GUI thread and own the table and the edited settings.
// The settings the processing needs (the loop record, the amplitude targets,
// the stretch and interpolation settings) reach it as one copy published
// through a three-slot exchange; the file goes over through
// MediaPoolFileChoice. The processing thread alone touches the streamer
// and builds the segments into a list of fixed room: a block allocates and
// locks nothing.

#include "foundation/IdleListeners.h"
#include "media/AudioDataProvider.h"
#include "media/AudioRegionStreamer.h"
#include "media/MediaPool.h"
#include "model/editors/IdleSubscription.h"
#include "model/module/Trunel.h"
#include "modules/audiofile/MediaPoolFileChoice.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace zentor
{

class ZxAudioFile;

// The loop settings of one file.
struct FileLoopInfo
{
    int32_t numerator = 4;
    int32_t denominator = 4;
    double beats = 4.0;
    double tempo = 120.0;
    uint8_t key = 255;
    uint8_t loopFlag = 0;
    int32_t inPoint = 0;
    int32_t outPoint = 1;
    float fileAmplitude = 0.0f;
    int32_t stretchType = 0;
    float grainSize = 0.0f;
    int32_t meterAdaptation = 0;
    int32_t interpolation = 0;
    float pitchShift = 0.0f;

    bool operator==(const FileLoopInfo& other) const;
};

using FileLoopInfoTable = std::map<std::string, FileLoopInfo>;

class AudioFileLooper2 : public Trunel,
                         public MediaPoolUser,
                         public AudioContextProvider,
                         public GuiIdleListener,
                         public NonGuiIdleListener
{
public:
    static constexpr int32_t ParameterAudioFile = 0;
    static constexpr int32_t ParameterMediaPoolShortcut = 1;
    static constexpr int32_t ParameterMasterAmplitude = 2;
    static constexpr int32_t ParameterFileAmplitude = 3;
    static constexpr int32_t ParameterInterpolation = 4;
    static constexpr int32_t ParameterTimeSigNum = 5;
    static constexpr int32_t ParameterTimeSigDenom = 6;
    static constexpr int32_t ParameterNumberOfBeats = 7;
    static constexpr int32_t ParameterOrigBPM = 8;
    static constexpr int32_t ParameterInPoint = 9;
    static constexpr int32_t ParameterOutPoint = 10;
    static constexpr int32_t ParameterMeterAdaptation = 11;
    static constexpr int32_t ParameterStretchType = 12;
    static constexpr int32_t ParameterPitchShift = 13;
    static constexpr int32_t ParameterStretchGrainSize = 14;
    static constexpr int32_t ParameterUpdateLoopPoints = 15;

    // 256 bars, a silence after each, one more.
    static constexpr size_t kMaxSegments = 513;
    static constexpr const char* kCustomDataKey = "FileLoopInfos";

    AudioFileLooper2();
    ~AudioFileLooper2() override;

    void initialize() override;
    void parameterUpdate(int32_t id, Parameter* parameter) override;
    // Processing is stopped: a new streamer for the new rate.
    void postDSPInfoChanged() override;
    // Processing thread.
    void process() override;
    ContainedGUI* createGUI(wxWindow* window) override;
    void preSave() override;
    void postLoad() override;

    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;
    // GUI thread: tells the waveform view when the play position moved.
    void onGuiIdle(double elapsedMs) override;
    // Idle side: a choice no block has taken over is taken here.
    void onIdle() override;

    // The waveform view's play cursor: the streamer's read position over the
    // file's frame count. Any thread.
    bool hasPlayPosition() const { return true; }
    float getPlayPosition();
    uint32_t getNumCursors() const override { return 1; }
    float getCursorPosition(uint32_t cursor) const override;

    // GUI thread: the table and the loop record the parameters last set.
    const FileLoopInfoTable& getLoopInfos() const { return table; }
    const FileLoopInfo& getCurrentRecord() const { return edit.record; }
    // With processing stopped (tests, benchmarks): the streamer and the
    // play position in quarter notes.
    const AudioRegionStreamer* getStreamer() const { return streamer.get(); }
    double getPlayPositionBeats() const { return playPosition; }
    uint32_t getRampLength() const { return rampLength; }

    // The on-disk form of a pool name in "FileLoopInfos" and back: ";", "%",
    // CR and LF as %3B, %25, %0D and %0A.
    static std::string escapeName(const std::string& name);
    static std::string unescapeName(const std::string& text);

private:
    // What the processing takes over from the parameter side, as one copy.
    struct Settings
    {
        FileLoopInfo record;
        float masterTarget = 1.0f;
        float fileTarget = 1.0f;
        // Grows whenever a ramp towards the targets is to start.
        uint32_t rampSerial = 0;
        bool fileReady = false;
    };

    // The settings of the file chosen last (GUI thread).
    struct Chosen
    {
        std::string name;
        double sampleRate = 0.0;
        int64_t frames = 0;
    };

    // The file in play, owned by the holder of the choice's claim.
    struct PlayedFile
    {
        const float* channels[2] = {nullptr, nullptr};
        int64_t frames = 0;
        uint32_t channelCount = 0;
        double rateRatio = 1.0;
    };

    void buildFileChoices();
    void setPendingFile(bool found);
    void applyEntry(const FileLoopInfo& stored, bool setLimits);
    void swapInPendingFile(const ZxAudioFile* file);
    FileLoopInfo* chosenEntry();
    void readLoopPoints(int32_t id);
    void readAllParameters();
    void fire(int32_t id, double value);
    double readNumber(int32_t id, double fallback) const;
    void publish();
    // Limits an entry to its parameters' ranges (and its points to the file
    // when frames is above 0); true when anything changed.
    bool limitToRanges(FileLoopInfo& info, int64_t frames) const;
    static FileLoopInfo entryFromFile(const ZxAudioFile& file);

    // Processing thread.
    const Settings& takeSettings();
    void applyStreamerSettings(const FileLoopInfo& record);
    void buildSegments(const FileLoopInfo& record, bool adapt, double transportBar, double q);
    void readBlock(double tempo, uint32_t frames, float* left, float* right);

    MediaPoolFileChoice choice;
    Parameter* fileParameter = nullptr;
    FileLoopInfoTable table;
    Chosen chosen;
    Settings edit;
    bool loading = false;
    NonGuiIdleSubscription nonGuiIdle;
    GuiIdleSubscription guiIdle;
    double guiIdleTime = 0.0;
    double lastPlayPosition = 0.0;

    // The three-slot exchange: the writer fills its slot and swaps it with
    // the middle one (marked fresh); the reader swaps its slot with a fresh
    // middle one.
    static constexpr uint32_t kFresh = 4;
    std::array<Settings, 3> slots;
    uint32_t writeSlot = 0;
    std::atomic<uint32_t> middleSlot{1};
    uint32_t readSlot = 2;

    // With the choice's claim.
    PlayedFile played;
    bool forceRebuild = false;

    // Processing thread (and postDSPInfoChanged with processing stopped).
    std::unique_ptr<AudioRegionStreamer> streamer;
    std::array<RegionSegment, kMaxSegments> segmentList;
    FileLoopInfo applied;
    uint32_t seenRampSerial = 0;
    int32_t streamerInterpolation = -1;
    int32_t streamerStretchType = -1;
    float streamerPitch = 0.0f;
    float streamerGrain = -1.0f;
    float masterCurrent = 0.0f, masterStep = 0.0f, masterTarget = 0.0f;
    float fileCurrent = 0.0f, fileStep = 0.0f, fileTarget = 0.0f;
    bool rampActive = false;
    uint32_t rampLength = 256;
    uint32_t rampRemaining = 0;
    bool previousSynced = false;
    double lastTransportBar = 4.0;
    double playPosition = 0.0;
    std::atomic<double> readPosition{0.0};
    std::atomic<int64_t> playedFrames{0};
};

} // namespace zentor
