/*
 * Plays a sound file from disk with variable speed, looping and seeking. A changed file text posts
 * a command; its handler opens the file on a helper thread, then publishes the reader and a
 * rewound cursor under playerLock. The block call has the reader render into the outputs through
 * that cursor; it only tries the lock and is silent when it is taken. When the data runs out, one
 * block sets a flag and the next switches "Play" off. The clock call runs the block ahead of the
 * pull and stamps the module as run.
 */
#include "modules/audiofile/AudioFileStreamer.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "foundation/PeakMeterState.h"
#include "foundation/Prefs.h"
#include "foundation/ScopedLock.h"
#include "foundation/SenderPaths.h"
#include "media/Streamer.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "model/services/ProgressWindowService.h"

#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>

namespace zentor
{

namespace
{

constexpr int32_t kStreamerFileSelector = 7;
constexpr int32_t kStreamerToggleButton = 9;
constexpr char kStreamerFileMethod[] = "audiofile_set";
constexpr char kSeekMethod[] = "audiofile_seek";
constexpr uint32_t kReadFlags = StreamedAudioFileRead::kLoadFirst | StreamedAudioFileRead::kLoadLast |
                                StreamedAudioFileRead::kReleaseAfterUse |
                                StreamedAudioFileRead::kMissingResult;
constexpr double kBufferMilliseconds = 1000.0;

} // namespace

// The clamped count decides both the type id and the number of outputs, so the two agree: an
// argument of 0 gives one output and an id ending in "_1".
AudioFileStreamer::AudioFileStreamer(int outputs)
    : outputCount(uint32_t(std::clamp(outputs, 1, int(kMaxOutputs)))), playerLock("TAFS")
{
    char type[64];
    std::snprintf(type, sizeof type, "com.zentor.AudioFileInput_%u", outputCount);
    setTypeId(type);
    setTypeName("Audio File Player");
    setName("Audio File Player");
    addAudioOutputs(int32_t(outputCount));
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::RandomizeMutate);

    Parameter& file = addText(ParameterAudioFile, "Audio File").control(kStreamerFileSelector).parameter();
    file.setAttribute("fileOperation", "load");
    file.setAttribute("fileType", "audio");
    file.setAttribute("isFilename", "1");
    file.setEnabled(true);
    Parameter& play = addToggle(ParameterPlay, "Play").control(kStreamerToggleButton).parameter();
    play.addChoices({"Start", "Stop"});
    play.setStrictBool(true);
    Parameter& home = addToggle(ParameterHome, "Home").control(GuiType::Button).parameter();
    // Works as a trigger, so its state is not saved; parameterUpdate seeks to frame 0 when it
    // reads true and ignores the release.
    home.setSaved(false);
    home.setStrictBool(true);
    addToggle(ParameterLoopMode, "Loop Mode").parameter().setStrictBool(true);
    addNumber(ParameterSpeed, "Speed").range(0.0, 2.0).step(0.01).decimals(3).unit("x").defaultValue(1.0);
    Parameter& frames = addNumber(ParameterFrames, "Number of frames in file")
                            .range(0.0, DBL_MAX)
                            .step(0.01)
                            .decimals(0)
                            .defaultValue(0.0)
                            .control(GuiType::Label)
                            .parameter();
    frames.setEnabled(true);
    // Derived from the open file and set again by each successful open, so there is nothing to
    // save.
    frames.setSaved(false);

    int32_t warn = 1;
    Prefs::readInt("AudioFilePlayer.displaySRMismatchWarning", &warn);
    // Any stored value other than 1 turns the warning off.
    warnOnHigherRate = warn == 1;
}

// What an open's thread hands back; the one who comes second deletes the reader.
struct AudioFileStreamer::PendingOpen
{
    std::mutex lock;
    std::condition_variable changed;
    // Set under the lock when the open has returned or thrown, even if nobody waits any more;
    // openOffThread reads it to find threads it can join.
    bool done = false;
    // Set by the waiting side, on a cancel or in the destructor. The thread then deletes its
    // reader instead of handing it over.
    bool abandoned = false;
    StreamedAudioFileRead* reader = nullptr;
    std::exception_ptr failure;
};

// The module leaves the clock before its reader goes, and each open is marked abandoned before any
// thread is joined, so a late reader is deleted by its own thread. The joins wait until those
// opens have ended, however long they take.
AudioFileStreamer::~AudioFileStreamer()
{
    if (getContext())
        clock.leave(*this);
    {
        ScopedLock hold(playerLock);
        closeReader();
    }
    for (const std::shared_ptr<PendingOpen>& state : openStates)
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->abandoned = true;
    }
    for (std::thread& opener : openers)
        opener.join();
}

// Runs the blocking open on its own thread while the caller waits and can offer a cancel. The
// returned reader belongs to the caller; null means cancelled, and a failure of the open is thrown
// again here.
StreamedAudioFileRead* AudioFileStreamer::openOffThread(const std::string& path, uint32_t guard)
{
    // Threads of earlier opens that have ended are joined.
    for (size_t i = 0; i < openers.size();)
    {
        bool finished = false;
        {
            std::lock_guard<std::mutex> hold(openStates[i]->lock);
            finished = openStates[i]->done;
        }
        if (!finished)
        {
            ++i;
            continue;
        }
        // The two vectors run in parallel, so the same index is erased from both. The index does
        // not advance, because the next entry has moved into its place.
        openers[i].join();
        openers.erase(openers.begin() + std::ptrdiff_t(i));
        openStates.erase(openStates.begin() + std::ptrdiff_t(i));
    }
    // The thread gets the state, path and guard by value and not the module, so an open that goes
    // on after a cancel touches no member.
    auto state = std::make_shared<PendingOpen>();
    openers.emplace_back(
        [state, path, guard]
        {
            StreamedAudioFileRead* opened = nullptr;
            std::exception_ptr failure;
            try
            {
                opened = new StreamedAudioFileRead(path, kBufferMilliseconds, guard, kReadFlags);
            }
            catch (...)
            {
                // An exception leaving a thread's function would end the program, so it is carried
                // to the waiting side.
                failure = std::current_exception();
            }
            std::unique_lock<std::mutex> hold(state->lock);
            state->done = true;
            if (state->abandoned)
            {
                // Unlocked first, so that nobody waits for this lock while the reader is being
                // destroyed.
                hold.unlock();
                delete opened;
                return;
            }
            state->reader = opened;
            state->failure = failure;
            state->changed.notify_all();
        });
    openStates.push_back(state);

    std::unique_ptr<ProgressWindow> progress;
    const auto started = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> hold(state->lock);
    while (!state->done)
    {
        // Returns on the notification, after 50 ms, or spuriously, which is why done is looked at
        // again afterwards.
        state->changed.wait_for(hold, std::chrono::milliseconds(50));
        if (state->done)
            break;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        if (waited < kProgressAfterMs)
            continue;
        // The window is opened and updated without the lock, so the thread can deliver its result
        // meanwhile.
        hold.unlock();
        if (!progress)
            if (ProgressWindowService* service = getProgressWindowService())
            {
                progress = service->openProgress("Opening audio file...", path, 1000);
                logInfoLine() << getName() << ": opening " << path << " takes long";
            }
        // The value creeps towards the end, which would hide the window.
        const auto value = uint32_t(std::min<int64_t>(999, waited / 100));
        // Five seconds of waiting give 50 of 1000; from 99.9 seconds on the value stays at 999.
        const bool goOn = !progress || progress->updateProgress(value, std::string());
        hold.lock();
        // A cancel that comes after the open has ended is ignored: the thread has already passed
        // its check of abandoned, so the reader must be taken here or nobody would delete it.
        if (!goOn && !state->done)
        {
            state->abandoned = true;
            logInfoLine() << getName() << ": opening " << path << " cancelled";
            return nullptr;
        }
    }
    if (state->failure)
        std::rethrow_exception(state->failure);
    StreamedAudioFileRead* opened = state->reader;
    // Ownership moves to the caller. The state itself stays listed until a later open or the
    // destructor joins its thread.
    state->reader = nullptr;
    return opened;
}

// Called with playerLock held, since render writes through these pointers. Clearing the whole
// array first leaves null in the entries beyond outputCount, and in all of them while there is no
// DSP info.
void AudioFileStreamer::setOutputPointers()
{
    for (uint32_t i = 0; i < kMaxOutputs; ++i)
        cursor.outputs[i] = nullptr;
    if (!getDSPInfo())
        return;
    for (uint32_t i = 0; i < outputCount; ++i)
        cursor.outputs[i] = getSampleOut(int32_t(i));
}

// Joins the clock last, so that the first tick finds the cursor prepared.
void AudioFileStreamer::initialize()
{
    {
        ScopedLock hold(playerLock);
        setOutputPointers();
        cursor.copy = nullptr;
        cursor.interpolate = nullptr;
    }
    clock.join(*this);
}

void AudioFileStreamer::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
}

// Output buffers may have moved with the new settings, so their pointers are fetched again before
// the clock goes on. An open file is opened anew, which stops playback and starts the cursor at
// frame 0.
void AudioFileStreamer::postDSPInfoChanged()
{
    const std::string text = getParameter(ParameterAudioFile)->getTextValue();
    // The guard follows the block size.
    if (getReader() && !text.empty())
        openFile(text);
    {
        ScopedLock hold(playerLock);
        setOutputPointers();
    }
    clock.afterSettingsChange(*this);
}

void AudioFileStreamer::channelConnectionChange(int32_t direction, int32_t index, bool disconnected)
{
    Trunel::channelConnectionChange(direction, index, disconnected);
    if (direction != ChannelDirectionOutput)
        return;
    if (!disconnected)
    {
        outputsConnected.store(true, std::memory_order_release);
        return;
    }
    bool any = false;
    // The channel being disconnected is left out, as it may still count as connected during this
    // call. With outputs 0 and 1 connected, losing 1 leaves the flag set because of 0.
    for (uint32_t i = 0; i < outputCount && !any; ++i)
        any = int32_t(i) != index && isChannelConnected(ChannelDirectionOutput, int32_t(i));
    outputsConnected.store(any, std::memory_order_release);
}

// --- Files ---

void AudioFileStreamer::closeReader()
{
    // Callers hold playerLock, which keeps a block from rendering while the reader goes away. The
    // exchange makes a second call find null and do nothing.
    StreamedAudioFileRead* open = reader.exchange(nullptr, std::memory_order_acq_rel);
    if (!open)
        return;
    // The cursor lets go of the reader before the streamer takes it for closing; afterwards the
    // pointer must not be used here.
    open->dropCursor(cursor);
    Streamer::instance().closeFile(open, false);
    fileChannels = 0;
    cursor.channels = 0;
}

// Fires an update for the frame count but not for the text, since an update of the text would post
// another open.
void AudioFileStreamer::clearFile()
{
    panelEnableRequest().request(0);
    setParameterText(getParameter(ParameterAudioFile), "");
    Parameter* frames = getParameter(ParameterFrames);
    setParameterInt(frames, 0);
    fireParameterUpdate(frames, true);
}

// Stops playback and closes the current file before trying the new one, so after a failure or
// cancel no file is open. Returns true only when a new reader was published.
bool AudioFileStreamer::openFile(const std::string& path)
{
    playing.store(false, std::memory_order_release);
    {
        ScopedLock hold(playerLock);
        closeReader();
    }
    if (path.empty())
    {
        clearFile();
        return false;
    }
    // The open runs without the lock: the progress window's events may reach the module.
    const DSPInfo* dsp = getDSPInfo();
    const uint32_t blockSize = dsp ? dsp->blockSize : 0;
    StreamedAudioFileRead* opened = nullptr;
    try
    {
        // A FIFO or a device would block the reader's open, or never end.
        struct stat status
        {
        };
        // A path on which stat fails is left to the reader's own open.
        if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            throw AudioFileException("Can not open file header: " + path);
        // The guard spans 16 blocks, 8192 for a block size of 512, and is 0 while there is no DSP
        // info.
        opened = openOffThread(path, uint32_t(float(blockSize * 16)));
    }
    catch (const std::exception& failure)
    {
        // AudioFileException, or memory the open could not have.
        InstanceEvent event(InstanceEventShowError);
        // The reader's own exception already has a full message; others, such as a failed
        // allocation, get the path added.
        event.setText(dynamic_cast<const AudioFileException*>(&failure)
                          ? std::string(failure.what())
                          : "Can not open file header: " + path + " (" + failure.what() + ")");
        postEvent(InstanceEventShowError, event);
        playing.store(false, std::memory_order_release);
        clearFile();
        return false;
    }
    if (!opened)
    {
        // Cancelled: no file, as after a failed open, without a message.
        clearFile();
        return false;
    }
    // Held until the end of the function, so a block sees either the old state or the file's rate,
    // cursor and reader together.
    ScopedLock hold(playerLock);
    // An open that ended while this one waited gives way.
    closeReader();
    fileChannels = opened->getChannels();
    fileRate = opened->getSampleRate();
    fileFrames = opened->getFrames();
    if (fileChannels > int32_t(kMaxStreamChannels))
        logInfoLine() << getName() << ": " << path << " has " << fileChannels << " channels, the first "
                      << kMaxStreamChannels << " play";
    // A mono file on eight outputs gives 1, and process silences the other seven.
    cursor.channels = std::min({int32_t(outputCount), fileChannels, kMaxStreamChannels});
    cursor.position = 0.0;
    cursor.current = nullptr;
    // Stored after the fields that go with it; this release pairs with the acquire load in
    // process.
    reader.store(opened, std::memory_order_release);
    const auto engineRate = int32_t(dsp ? dsp->sampleRateInt : 0);
    // A 96000 Hz file in a 48000 Hz engine warns, the reverse does not.
    if (fileRate > engineRate && warnOnHigherRate)
    {
        char text[256];
        std::snprintf(
            text, sizeof text,
            "This Audiofile has a higher sample rate (%u) than what Trunel is currently set to (%d) "
            "sound quality may suffer.",
            unsigned(fileRate), engineRate);
        InstanceEvent event(InstanceEventShowError);
        event.setText(text);
        postEvent(InstanceEventShowError, event);
    }
    Parameter* frames = getParameter(ParameterFrames);
    setParameterDouble(frames, double(fileFrames));
    fireParameterUpdate(frames, true);
    panelEnableRequest().request(1);
    return true;
}

void AudioFileStreamer::seek(uint64_t frame)
{
    StreamedAudioFileRead* open = getReader();
    if (!open)
        return;
    // Keeps the position from changing while a block renders from it.
    ScopedLock hold(playerLock);
    // A frame past the end is the end.
    const auto end = uint64_t(std::max<int64_t>(0, open->getPlayableFrames()));
    // Frame 5000 of a file with 1000 playable frames becomes 1000. The max above keeps a negative
    // count from turning into a huge unsigned limit.
    cursor.position = double(std::min(frame, end));
}

uint64_t AudioFileStreamer::getPosition()
{
    const double position = cursor.position;
    // Drops the fraction, so 10.7 gives 10. A negative position gives 0, because converting it to
    // an unsigned type is undefined.
    return position > 0.0 ? uint64_t(position) : 0;
}

void AudioFileStreamer::setSpeed(double value)
{
    // A value that is no number keeps the speed.
    if (!std::isfinite(value))
        return;
    // Anything below kMinimumSpeed is raised to it, including the 0 at the bottom of the
    // parameter's range.
    speed.store(std::max(value, kMinimumSpeed), std::memory_order_release);
}

// --- Parameters ---

void AudioFileStreamer::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    auto switchOn = [this](int32_t which)
    {
        // Stays false when the parameter does not exist.
        bool on = false;
        if (const Parameter* p = getParameter(which))
            p->getValue(on);
        return on;
    };
    auto speedValue = [this]
    {
        double value = 1.0;
        getParameter(ParameterSpeed)->getValue(value);
        return value;
    };
    switch (id)
    {
    case BuiltinParameter::ChannelsCreated:
    {
        playing.store(switchOn(ParameterPlay), std::memory_order_release);
        const std::string text = getParameter(ParameterAudioFile)->getTextValue();
        if (!text.empty())
            openFile(text);
        else
            playing.store(false, std::memory_order_release);
        loop.store(switchOn(ParameterLoopMode), std::memory_order_release);
        {
            ScopedLock hold(playerLock);
            cursor.loop = switchOn(ParameterLoopMode);
        }
        setSpeed(speedValue());
        return;
    }
    case ParameterAudioFile:
        // Only posted here, as an open can take long. handleCommand reads the text when the
        // command arrives, so after several quick changes it is the latest text that opens.
        postCommand(kOpenCommand, "");
        return;
    case ParameterPlay:
    {
        const bool on = switchOn(ParameterPlay);
        playing.store(on, std::memory_order_release);
        if (!on)
            return;
        if (StreamedAudioFileRead* open = getReader())
        {
            ScopedLock hold(playerLock);
            // An end left over from the previous run would otherwise make a later silent block
            // switch "Play" off again.
            ended.store(false, std::memory_order_release);
            // Starting at the end begins anew: with 1000 playable frames, position 1000 goes back
            // to 0 while 999.5 continues. The negated comparison also catches a position that is
            // not a number.
            if (!(cursor.position < double(open->getPlayableFrames())))
                cursor.position = 0.0;
            const DSPInfo* dsp = getDSPInfo();
            cursor.blocking = dsp && dsp->offline.load(std::memory_order_acquire) != 0;
            // Lets go of what the cursor holds from an earlier run before it is set up for the
            // position chosen above, so the order of position, drop and init matters.
            open->dropCursor(cursor);
            open->initCursor(cursor);
            return;
        }
        playing.store(false, std::memory_order_release);
        ended.store(false, std::memory_order_release);
        Parameter* play = getParameter(ParameterPlay);
        setParameterBool(play, false);
        // Without a file "Play" springs back. If this update comes round to the same case, it
        // reads off and returns at once, so it does not repeat.
        fireParameterUpdate(play, true);
        return;
    }
    case ParameterHome:
        if (switchOn(ParameterHome))
            seek(0);
        return;
    case ParameterLoopMode:
    {
        const bool on = switchOn(ParameterLoopMode);
        // Kept twice: the atomic can be read without the lock, while the cursor's copy is for
        // rendering and changes only under it.
        loop.store(on, std::memory_order_release);
        ScopedLock hold(playerLock);
        cursor.loop = on;
        return;
    }
    case ParameterSpeed:
        setSpeed(speedValue());
        return;
    default:
        return;
    }
}

bool AudioFileStreamer::handleCommand(const std::string& command, const std::string& argument)
{
    // The base class sees the command first, and its answer stands for whatever is not the open
    // command.
    const bool handled = Trunel::handleCommand(command, argument);
    if (command != kOpenCommand)
        return handled;
    openFile(getParameter(ParameterAudioFile)->getTextValue());
    // True means the command was taken, not that a file is open; openFile reports its own
    // failures.
    return true;
}

ContainedGUI* AudioFileStreamer::createGUI(wxWindow* window)
{
    // Without a factory, or when it makes no panel, the base class supplies the GUI.
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("AudioFileStreamerGUI", *this, window))
            return panel;
    return Trunel::createGUI(window);
}

// --- Processing ---

void AudioFileStreamer::process()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    const uint32_t frames = dsp->blockSize;
    // Clears outputs from the first index up to, but not including, the second; equal indices
    // clear nothing.
    auto silence = [&](uint32_t from, uint32_t to)
    {
        for (uint32_t i = from; i < to; ++i)
            std::memset(getSampleOut(int32_t(i)), 0, size_t(frames) * sizeof(float));
    };
    if (playing.load(std::memory_order_acquire))
    {
        // Waiting here would stall the processing thread, so a lock held elsewhere costs a silent
        // block instead. Position and playing stay as they are, and playback goes on with the next
        // block that gets it.
        ScopedLock hold(playerLock, ScopedLock::Try);
        // Loaded after the lock is taken: closeReader runs under the same lock, so this reader
        // stays open until the block is done.
        StreamedAudioFileRead* open = reader.load(std::memory_order_acquire);
        if (hold.isTaken() && open)
        {
            cursor.blocking = dsp->offline.load(std::memory_order_acquire) != 0;
            // Outputs the file has no channel for would otherwise keep the samples of an earlier
            // block.
            silence(uint32_t(std::max(cursor.channels, 0)), outputCount);
            // File frames per output frame: a 44100 Hz file at speed 1 in an 88200 Hz engine gives
            // 0.5, and speed 2 gives 1.0.
            const auto ratio =
                float(double(fileRate) * (speed.load(std::memory_order_acquire) * (1.0 / dsp->sampleRate)));
            shownRatio.store(ratio, std::memory_order_release);
            // Above the limit nothing is rendered: the block is silent and the position stands
            // still, but playing stays set, so lowering the speed resumes from there.
            if (ratio <= kHighestRatio)
            {
                cursor.speed = ratio;
                // A file found shorter than its header ends where its data ends.
                const auto playable = double(open->getPlayableFrames());
                if (cursor.position > playable)
                    cursor.position = playable;
                if (!open->render(cursor, int32_t(frames)))
                {
                    // The next block switches "Play" off.
                    playing.store(false, std::memory_order_release);
                    // With playing cleared, the next call passes over the rendering branch and
                    // reaches the check of this flag below.
                    ended.store(true, std::memory_order_release);
                    panelRefreshRequest().raise();
                }
            }
            else
                silence(0, uint32_t(std::max(cursor.channels, 0)));
            return;
        }
    }
    // The exchange consumes the flag, so one end of file fires a single update.
    if (ended.exchange(false, std::memory_order_acq_rel))
    {
        Parameter* play = getParameter(ParameterPlay);
        setParameterBool(play, false);
        fireParameterUpdate(play, true);
    }
    silence(0, outputCount);
}

// Does nothing after the block, for a module without connected outputs, or for one that is not
// processing and active.
void AudioFileStreamer::tick(uint64_t samplePosition, bool beforeBlock)
{
    if (!beforeBlock || !outputsConnected.load(std::memory_order_acquire) ||
        getProcessingMode() != ProcessingModeProcess || !isActive())
        return;
    const CycleStamp stamp(samplePosition);
    // Already run in this cycle; a second process call would move the cursor on by another block.
    if (getLastStamp() == stamp)
        return;
    process();
    // Stamps the module as run: the pull takes the outputs as they are.
    gatherInputs(stamp, true);
    // The meters are fed here from the samples just written, and only while somebody monitors the
    // module.
    if (!isMonitoring())
        return;
    const DSPInfo* dsp = getDSPInfo();
    for (uint32_t i = 0; i < outputCount; ++i)
        if (PeakMeterState* meter = getAudioMeter(ChannelDirectionOutput, int32_t(i)))
            meter->update(getSampleOut(int32_t(i)), int(dsp->blockSize), dsp->sampleRate, dsp->blockSeconds);
}

// --- OSC ---

void AudioFileStreamer::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kStreamerFileMethod);
    methods.push_back(kSeekMethod);
}

bool AudioFileStreamer::getOSCMethodDescription(const std::string& method, std::string& help)
{
    // Inherited methods are answered first; false is left for names that neither class knows.
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method == kStreamerFileMethod)
        help = "Set the audio file to play (use no parameter to clear the file):\n[string]";
    else if (method == kSeekMethod)
        help = "Seek to a specific frame in the audio file:\n[int]";
    else
        return false;
    return true;
}

void AudioFileStreamer::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    const std::string method = oscMethodName(address);
    if (method == kStreamerFileMethod)
    {
        Parameter* file = getParameter(ParameterAudioFile);
        // An empty text still goes through the update below, whose posted command closes the file.
        if (arguments.empty())
            setParameterText(file, "");
        else if (arguments[0].kind == OSCArgument::String)
        {
            // A sender names a file inside the user's media folder only.
            const std::string path = confineSenderPath(arguments[0].text, SenderFileKind::Media, false,
                                                       InstanceEvent::payloadSize - 1);
            // A refused path leaves the current file and its playback alone.
            if (path.empty())
                return;
            setParameterText(file, path);
        }
        fireParameterUpdate(file, true);
        return;
    }
    if (method == kSeekMethod)
    {
        if (arguments.empty())
            return;
        const OSCArgument& value = arguments[0];
        // A negative frame becomes 0 before the cast, which would otherwise turn -1 into an
        // enormous frame number.
        if (value.kind == OSCArgument::Int32)
            seek(uint64_t(std::max<int32_t>(0, value.intValue)));
        else if (value.kind == OSCArgument::Float && std::isfinite(value.floatValue))
            seek(value.floatValue > 0.0f ? uint64_t(value.floatValue) : 0);
        return;
    }
    // Reached for the methods that are not handled above, which belong to the base class.
    Trunel::oscCallback(address, arguments);
}

} // namespace zentor
