#pragma once
// The streaming player ("com.zentor.AudioFileInput_N", 1 to 32 outputs):
// plays one audio file from disk, read ahead by the streaming thread in
// buffers of one second, with a speed of 0.1 to 2 that also corrects the
// file's sample rate, a loop and seeking.
//
// Threads. Blocks render under the lock "TAFS", which the processing thread
// only tries (a busy lock gives a silent block); opening (GUI thread, module
// command "AFS_setAudioFile"), seeking and starting wait for it. When an
// output is connected the module runs early from the pre-block clock list
// and stamps itself as run for the cycle. A late buffer gives silence and
// keeps the position; the end without loop switches "Play" off one block
// later.

#include "engine_records/ClockListener.h"
#include "foundation/Mutex.h"
#include "media/AudioFileStreamerBase.h"
#include "media/StreamedAudioFileRead.h"
#include "model/module/Trunel.h"
#include "modules/common/ClockRegistration.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zentor
{

class AudioFileStreamer : public AudioFileStreamerBase, public ClockListener
{
public:
    enum Parameters
    {
        ParameterAudioFile = 0,
        ParameterPlay = 1,
        ParameterHome = 2,
        ParameterLoopMode = 3,
        ParameterSpeed = 4,
        ParameterFrames = 5
    };

    static constexpr char kOpenCommand[] = "AFS_setAudioFile";
    static constexpr uint32_t kMaxOutputs = 32;
    // The float 0.1.
    static constexpr double kMinimumSpeed = double(0.1f);
    static constexpr float kHighestRatio = 16.0f;

    explicit AudioFileStreamer(int outputs);
    ~AudioFileStreamer() override;

    void parameterUpdate(int32_t id, Parameter* parameter) override;
    void postDSPInfoChanged() override;
    void process() override;
    void preDSPInfoChanged() override;
    void initialize() override;
    void channelConnectionChange(int32_t direction, int32_t index, bool disconnected) override;
    bool handleCommand(const std::string& command, const std::string& argument) override;
    // "AudioFileStreamerGUI" from the module panel factory.
    ContainedGUI* createGUI(wxWindow* window) override;

    void getOSCMethods(std::vector<std::string>& methods) override;
    bool getOSCMethodDescription(const std::string& method, std::string& help) override;
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override;

    // The pre-block clock call: the early run. Processing thread.
    void tick(uint64_t samplePosition, bool beforeBlock) override;

    bool openFile(const std::string& path) override;
    void seek(uint64_t frame) override;
    StreamedAudioFileRead* getReader() override { return reader.load(std::memory_order_acquire); }
    uint64_t getPosition() override;
    bool isPlaying() override { return playing.load(std::memory_order_acquire); }

    float getSpeedRatio() const { return shownRatio.load(std::memory_order_acquire); }
    double getSpeed() const { return speed.load(std::memory_order_acquire); }
    bool hasEnded() const { return ended.load(std::memory_order_acquire); }
    Mutex& getPlayerLock() { return playerLock; }

    // Opens taking longer than this show a progress window until they end or are cancelled.
    static constexpr int kProgressAfterMs = 250;

private:
    struct PendingOpen;
    // Constructs the reader on a thread of its own while the calling (GUI)
    // thread shows a progress window with a cancel button; null when the
    // user cancels (the reader is then closed on its thread). Throws as the
    // reader's constructor does.
    StreamedAudioFileRead* openOffThread(const std::string& path, uint32_t guard);
    // Under the lock: the reader goes to the streaming thread to be closed.
    void closeReader();
    void clearFile();
    void setSpeed(double value);
    void setOutputPointers();

    const uint32_t outputCount;
    ClockRegistration clock{*this, ClockRegistration::List::PreBlock};
    Mutex playerLock;
    // Under the lock (the panel reads the reader without it).
    StreamCursor cursor;
    std::atomic<StreamedAudioFileRead*> reader{nullptr};
    int32_t fileChannels = 0;
    int32_t fileRate = 0;
    int64_t fileFrames = 0;

    std::atomic<double> speed{1.0};
    std::atomic<float> shownRatio{0.0f};
    std::atomic<bool> playing{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> loop{false};
    std::atomic<bool> outputsConnected{false};
    bool warnOnHigherRate = true;
    // The threads of opens, joined once done and at destruction.
    std::vector<std::thread> openers;
    std::vector<std::shared_ptr<PendingOpen>> openStates;
};

} // namespace zentor
