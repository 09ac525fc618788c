/*
 * The recording is a list of events sorted by their position in the loop, and playback moves a
 * position through the loop, emitting the entries in the range each block covers. The base class
 * holds the parameters, the playback helpers and the idle work, while the two subclasses own the
 * position, its unit and the wrap at the loop end. Parameter changes only set atomics, which
 * process picks up at the start of or during a block; process in turn leaves the fill level and a
 * served clear for onIdle. The lock guards the list between process and onIdle, which swaps its
 * storage and copies it for saving.
 */
#include "modules/midibuffers/MIDILoopBuffers.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/SenderPaths.h"
#include "foundation/Singleton.h"
#include "foundation/TimePosition.h"
#include "media/MIDIFileWriter.h"
#include "media/MediaPool.h"
#include "model/parameters/Parameter.h"
#include "modules/TakeNames.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

namespace zentor
{

namespace
{
constexpr int32_t kFileControl = 7;

// lstat looks at the entry itself and does not follow links, so a symbolic link whose target is
// gone still counts as existing.
bool pathExists(const std::string& path)
{
    struct stat status = {};
    return ::lstat(path.c_str(), &status) == 0;
}
} // namespace

// The file parameters take five consecutive ids from firstFileParameter. They follow the
// subclass's own: MIDIBuffer has "Speed" at 5 and passes 6, MIDISyncedBuffer adds none and passes
// 5.
MIDILoopBufferBase::MIDILoopBufferBase(const char* lockName, int32_t firstFileParameter)
    : lock(lockName), firstFileId(firstFileParameter)
{
    addMIDIInputs(1);
    addMIDIOutputs(1);
    recorded.reserve(kFirstRoom);
}

MIDILoopBufferBase::~MIDILoopBufferBase()
{
    idle.leave();
}

void MIDILoopBufferBase::declareLoopParameters(double defaultLength, double userMaximum, const char* unit)
{
    addChoice(ParameterBufferMode, "Buffer Mode", {"Bypass", "Capture", "Playback"});
    addNumber(ParameterBufferLength, "Buffer Length")
        .range(1.0, 300000.0)
        .step(1.0)
        .decimals(0)
        .unit(unit)
        .defaultValue(defaultLength)
        .parameter()
        .setUserMax(userMaximum);
    addNumber(ParameterLoopIn, "Loop In").range(0.0, 100.0).step(0.001).decimals(3).unit("%");
    addNumber(ParameterLoopOut, "Loop Out")
        .range(0.0, 100.0)
        .step(0.001)
        .decimals(3)
        .unit("%")
        .defaultValue(100.0);
    addToggle(ParameterClearBuffer, "Clear Buffer").control(GuiType::Button).parameter().setSaved(false);
}

void MIDILoopBufferBase::declareFileParameters()
{
    Parameter& file = addText(fileParameterId(), "File").control(kFileControl).parameter();
    file.setAttribute("fileOperation", "save");
    file.setAttribute("fileType", "MIDI");
    file.setAttribute("isDisabled", "1");
    file.setSaved(false);
    file.setExposed(false);
    Parameter& save = addToggle(saveParameterId(), "Save").control(GuiType::Button).parameter();
    save.setSaved(false);
    // "Save" stays disabled until parameterUpdate sees a text in "File" that is not empty.
    save.setEnabled(false);
    addToggle(newFileParameterId(), "Create new file for each record");
    Parameter& current =
        addText(currentTakeParameterId(), "Current take").control(GuiType::Label).parameter();
    current.setSaved(false);
    current.setExposed(false);
    addToggle(neverOverwriteParameterId(), "Never overwrite files");
}

// Runs on the parameter side and touches neither the recording nor the position; it leaves values
// and requests in atomics. ChannelsCreated stands for an update of all the stored settings, but
// not of the "Clear Buffer" and "Save" buttons.
void MIDILoopBufferBase::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    const bool all = id == BuiltinParameter::ChannelsCreated;
    if (all || id == ParameterBufferMode)
    {
        const int32_t chosen = int32_t(std::lround(getParameterNumber(ParameterBufferMode)));
        // Entering capture or playback starts the loop anew, while a change to bypass lets the
        // position run on.
        if (chosen == ModeCapture || chosen == ModePlayback)
            restartRequested.store(true, std::memory_order_release);
        mode.store(std::clamp<int32_t>(chosen, ModeBypass, ModePlayback), std::memory_order_release);
    }
    if (all || id == ParameterBufferLength || id == ParameterLoopIn || id == ParameterLoopOut)
        computeLoop();
    // Both button states are stored, so a button that goes back before a block has served it
    // withdraws the request.
    if (id == ParameterClearBuffer)
        clearRequested.store(getParameterNumber(ParameterClearBuffer) > 0.5, std::memory_order_release);
    if (id == fileParameterId())
    {
        std::string text;
        if (Parameter* file = getParameter(id))
            file->getValue(text);
        setParameterState(getParameter(saveParameterId()), !text.empty());
    }
    if (id == saveParameterId())
        saveRequested.store(getParameterNumber(id) > 0.5, std::memory_order_release);
    if (all || id == newFileParameterId())
    {
        const bool on = getParameterNumber(newFileParameterId()) > 0.5;
        // Only switching the option on later restarts the take numbers; the update at creation
        // does not count as such a switch.
        if (on && !all)
            takeReset.store(true, std::memory_order_release);
        newFilePerTake.store(on, std::memory_order_release);
    }
    if (all || id == neverOverwriteParameterId())
        neverOverwrite.store(getParameterNumber(neverOverwriteParameterId()) > 0.5,
                             std::memory_order_release);
}

void MIDILoopBufferBase::initialize()
{
    getMIDIIn(0).reserve(kInputRoom);
    getMIDIOut(0).reserve(kOutputRoom);
    idle.join(*this);
}

void MIDILoopBufferBase::postDSPInfoChanged()
{
    getMIDIIn(0).reserve(kInputRoom);
    getMIDIOut(0).reserve(kOutputRoom);
    computeLoop();
}

void MIDILoopBufferBase::start()
{
    Trunel::start();
    held.clear();
}

int32_t MIDILoopBufferBase::clampFrame(double frame) const
{
    const double last = double(getDSPInfo()->blockSize) - 1.0;
    // Written as a negation so that NaN also ends at frame 0. In a block of 64, 70.2 becomes 63
    // and -1 becomes 0.
    if (!(frame > 0.0))
        return 0;
    return frame > last ? int32_t(last) : int32_t(frame);
}

// The range is half open, so an event exactly on the border of two blocks plays once, in the later
// one. With from 1000, to 1128, base 0 and perFrame 2, an event at 1050 lands on frame 25. An
// empty range leaves the loop before the division, so perFrame may be zero there.
void MIDILoopBufferBase::playRange(double from, double to, int32_t base, double perFrame)
{
    MIDIEventBuffer& out = getMIDIOut(0);
    for (size_t i = recorded.lowerBound(from); i < recorded.size(); ++i)
    {
        const auto& entry = recorded[i];
        if (!(entry.time < to))
            break;
        MIDIEvent event = entry.event;
        event.frame = clampFrame(double(base) + std::trunc((entry.time - from) / perFrame));
        // An event that found no room is not tracked, since its note never started.
        if (appendWithinRoom(out, event, droppedOutput))
            held.track(event);
    }
}

void MIDILoopBufferBase::releaseHeldNotes(int32_t frame)
{
    held.releaseAll(getMIDIOut(0), frame, droppedOutput);
}

void MIDILoopBufferBase::passInput()
{
    MIDIEventBuffer& out = getMIDIOut(0);
    for (const MIDIEvent& event : getMIDIIn(0))
        appendWithinRoom(out, event, droppedOutput);
}

void MIDILoopBufferBase::serveClear()
{
    // The exchange takes the request and resets it in one step, so one press is served once.
    if (!clearRequested.exchange(false, std::memory_order_acq_rel))
        return;
    // Sounding notes end first, because the recorded events that would have ended them are about
    // to vanish.
    releaseHeldNotes(0);
    recorded.clear();
    recordedFill.store(0, std::memory_order_relaxed);
    // Tells onIdle to put the button back; the parameter itself is not touched from the processing
    // thread.
    clearServed.store(true, std::memory_order_release);
}

uint64_t MIDILoopBufferBase::droppedCount() const
{
    return recorded.droppedCount() + droppedOutput.load(std::memory_order_relaxed) + held.droppedCount();
}

bool MIDILoopBufferBase::handleCommand(const std::string& command, const std::string& argument)
{
    if (command != kFilenameSetMethod)
        return Trunel::handleCommand(command, argument);
    Parameter* file = getParameter(fileParameterId());
    if (file && setParameterText(file, argument))
        fireParameterUpdate(file, true);
    return true;
}

void MIDILoopBufferBase::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kFilenameSetMethod);
}

bool MIDILoopBufferBase::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (method != kFilenameSetMethod)
        return Trunel::getOSCMethodDescription(method, help);
    help = "Set the filename for recording:\n[string]";
    return true;
}

void MIDILoopBufferBase::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    if (oscMethodName(address) != kFilenameSetMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    // Only a first argument of string type is accepted; other messages are ignored without a
    // change to "File".
    if (arguments.empty() || arguments[0].kind != OSCArgument::String)
        return;
    // A sender names a file inside the recordings folder only.
    const std::string path =
        confineSenderPath(arguments[0].text, SenderFileKind::Recordings, true,
                          InstanceEvent::payloadSize - InstanceEvent::secondTextOffset - 1);
    // An empty path means there is nothing to apply. Otherwise handleCommand receives the path and
    // sets "File" there, so the OSC thread never writes the parameter.
    if (!path.empty())
        postCommand(kFilenameSetMethod, path);
}

void MIDILoopBufferBase::onIdle()
{
    // The button goes back only after a block has emptied the recording, so it stays pressed while
    // no block runs.
    if (clearServed.exchange(false, std::memory_order_acq_rel))
        setParameterBool(getParameter(ParameterClearBuffer), false);

    // Grows the recording before it is full, outside the processing thread.
    // The room changes only here, so it is read without the lock; the
    // short hold of the swap may cost one silent block.
    const size_t room = recorded.room();
    // Growth begins above half full, which leaves the other half for events that arrive before the
    // swap. From the first room of 4096 the threshold is passed at 2049 events, and the steps are
    // 16384, 65536, 262144 and 1048576, the largest room.
    if (recordedFill.load(std::memory_order_relaxed) > room / 2 && room < kLargestRoom)
    {
        TimedEventList<double>::Entries bigger;
        // The allocation happens before the lock is taken. The vector also outlives the hold, so
        // what it contains after the swap is freed without the lock.
        bigger.reserve(std::min(room * 4, kLargestRoom));
        {
            ScopedLock hold(lock);
            recorded.swapInto(bigger);
        }
    }

    // The counters only add up, so the log gives the difference from the last report.
    const uint64_t drops = droppedCount();
    if (drops > reportedDrops)
    {
        logErrorLine() << getTypeName() << ": " << (drops - reportedDrops)
                       << " MIDI events dropped, no room left";
        reportedDrops = drops;
    }

    if (saveRequested.load(std::memory_order_acquire))
        saveTake();
}

void MIDILoopBufferBase::saveTake()
{
    std::string file;
    if (Parameter* parameter = getParameter(fileParameterId()))
        parameter->getValue(file);
    // The reset is requested through a flag because take belongs to the idle call alone.
    if (takeReset.exchange(false, std::memory_order_acq_rel))
        take = 0;
    const bool numbered = newFilePerTake.load(std::memory_order_acquire);
    if (!file.empty())
    {
        if (numbered)
        {
            const std::string base = splitTakeName(file).base;
            // A new base name starts its own numbering. The last base is remembered only for
            // numbered takes.
            if (base != lastBase)
                take = 0;
            lastBase = base;
        }
        const std::string name = takeFileName(
            file, numbered, take, neverOverwrite.load(std::memory_order_acquire), takeStamp(), pathExists);

        // A multimap keeps events that share a position, such as the notes of a chord. The source
        // is sorted and savedPosition keeps that order, so hinting at the end makes each insert
        // cheap and leaves simultaneous events in recorded order.
        std::multimap<double, MIDIEvent> events;
        std::map<double, TempoSignature> tempoSignatures;
        // The file has a fixed tempo of 120 bpm, which MIDIBuffer::savedPosition relies on when it
        // turns frames into quarter notes.
        tempoSignatures[0.0] = TempoSignature{4, 4, 120.0};
        // Polls until the lock is free, sleeping between tries. Blocks that start during the copy
        // fail their own try-lock, so nothing but the copy belongs before the unlock.
        while (!lock.tryLock())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const auto& entry : recorded.all())
            events.emplace_hint(events.end(), savedPosition(entry.time), entry.event);
        lock.unlock();

        // Disk access and loading run on the copied events with the lock released, so their
        // duration costs no blocks.
        MIDIFileWriter(name).write(events, tempoSignatures);
        Singleton<MediaPool>::instance().load(name);
        lastWritten = name;
        if (numbered)
        {
            // The number moves on only after a take was written, and the label shows the count
            // including it.
            ++take;
            Parameter* current = getParameter(currentTakeParameterId());
            if (current && setParameterText(current, takeNumberText(take)))
                fireParameterUpdate(current, true);
        }
    }
    // Reached with an empty file name too, so a request that could not be saved ends here instead
    // of coming back at every idle call.
    saveRequested.store(false, std::memory_order_release);
    setParameterBool(getParameter(saveParameterId()), false);
}

// --- MIDIBuffer ---

MIDIBuffer::MIDIBuffer() : MIDILoopBufferBase("TMB", 6)
{
    setTypeId("com.zentor.MIDIBuffer");
    setTypeName("MIDI Buffer");
    setName("MIDI Buffer");
    declareLoopParameters(2000.0, 10000.0, "ms");
    addNumber(ParameterSpeed, "Speed").range(0.001, 32.0).step(0.001).decimals(3).unit("x").defaultValue(1.0);
    declareFileParameters();
}

void MIDIBuffer::parameterUpdate(int32_t id, Parameter* parameter)
{
    MIDILoopBufferBase::parameterUpdate(id, parameter);
    if (id == BuiltinParameter::ChannelsCreated || id == ParameterSpeed)
    {
        const double value = getParameterNumber(ParameterSpeed);
        // process divides by the speed, so a zero, negative or non-finite value is replaced by
        // normal speed.
        speed.store(std::isfinite(value) && value > 0.0 ? value : 1.0, std::memory_order_relaxed);
    }
}

// Turns the percentages into frame positions. 2000 ms at 48000 Hz are 96000 frames; Loop In 25 and
// Loop Out 75 give 24000 and 72000. Taking the smaller one as the start means that swapped points
// describe the same loop. Without DSP info nothing is stored, and postDSPInfoChanged computes it
// again.
void MIDIBuffer::computeLoop()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp)
        return;
    const double milliseconds = std::trunc(getParameterNumber(ParameterBufferLength));
    const int64_t frames = int64_t(milliseconds * dsp->sampleRate / 1000.0);
    const int64_t in = int64_t(getParameterNumber(ParameterLoopIn) * 0.01 * double(frames));
    const int64_t out = int64_t(getParameterNumber(ParameterLoopOut) * 0.01 * double(frames));
    length.store(frames, std::memory_order_relaxed);
    loopStart.store(std::min(in, out), std::memory_order_relaxed);
    loopEnd.store(std::max(in, out), std::memory_order_relaxed);
}

double MIDIBuffer::savedPosition(double time) const
{
    // At the 120 bpm of the saved file a second holds two quarter notes: frame 48000 at 48000 Hz
    // is saved at 2.0.
    return time * 2.0 / getDSPInfo()->sampleRate;
}

void MIDIBuffer::start()
{
    MIDILoopBufferBase::start();
    // The position is set right here, so a request still open would only repeat the jump.
    restartRequested.store(false, std::memory_order_relaxed);
    position = loopStart.load(std::memory_order_relaxed);
}

void MIDIBuffer::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    const int64_t start = loopStart.load(std::memory_order_relaxed);
    const int64_t end = loopEnd.load(std::memory_order_relaxed);
    if (restartRequested.exchange(false, std::memory_order_acq_rel))
        position = start;
    // The loop end can move behind the position while playing, and in bypass the position runs
    // past it. The events ending the held notes may then be out of reach, so the notes are
    // released with the jump. A position before the loop start is left to run into the loop.
    if (end < position)
    {
        position = start;
        releaseHeldNotes(0);
    }
    // From here on the recording is used. When the lock is busy the position stands still, so
    // playback continues from the same place in the next block.
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
        return;
    serveClear();

    const double rate = speed.load(std::memory_order_relaxed);
    // The stretch of the loop this block covers, in whole frames: 64 frames at speed 0.5 cover 32.
    const int64_t span = int64_t(double(frames) * rate);
    const int64_t a = position;
    const int64_t e = a + span;
    const int32_t chosen = mode.load(std::memory_order_acquire);
    if (chosen == ModeBypass)
    {
        passInput();
        // No wrap is needed in bypass, since the check at the top of the next block brings a
        // position past the end back to the start.
        position = e;
        return;
    }
    if (chosen == ModeCapture)
    {
        MIDIEventBuffer& out = getMIDIOut(0);
        for (const MIDIEvent& event : getMIDIIn(0))
        {
            appendWithinRoom(out, event, droppedOutput);
            // Speed scales the frame within the block, and a position past the end continues from
            // the loop start. With the loop 24000 to 72000, a at 71990 and speed 1, frame 20 gives
            // 72010 and is stored at 24010.
            int64_t p = a + int64_t(double(event.frame) * rate);
            if (p > end)
                p = p - end + start;
            recorded.insert(double(p), event);
        }
        // Published for onIdle, which decides on growth without taking the lock.
        recordedFill.store(recorded.size(), std::memory_order_relaxed);
    }
    // A block that ends exactly on the loop end does not wrap yet; the next one starts with an
    // empty first part and wraps at frame 0.
    if (e <= end)
    {
        playRange(double(a), double(e), 0, rate);
        position = e;
        return;
    }
    // The block crosses the loop end and is played in two parts. With the loop 24000 to 72000, a
    // at 71990, 64 frames and speed 1, the first 10 frames reach the end, wrap is 10, and the rest
    // plays 24000 up to 24054, where the next block begins.
    playRange(double(a), double(end), 0, rate);
    const int64_t next = start + (e - end);
    const int32_t wrap = clampFrame(std::trunc(double(end - a) / rate));
    // Released between the two parts, so notes whose end lies outside the loop stop at the wrap
    // and notes at the loop start are not cut.
    releaseHeldNotes(wrap);
    playRange(double(start), double(next), wrap, rate);
    position = next;
}

// --- MIDISyncedBuffer ---

MIDISyncedBuffer::MIDISyncedBuffer() : MIDILoopBufferBase("TMSB", 5)
{
    setTypeId("com.zentor.MIDISyncedBuffer");
    setTypeName("MIDI Synced Buffer");
    setName("MIDI Synced Buffer");
    setCapabilityFlags(getCapabilityFlags() | TrunelFlags::FollowsSync);
    declareLoopParameters(8.0, 100.0, "quarternotes");
    declareFileParameters();
}

// The loop points are in quarter notes and need no sample rate: a length of 8 with 25 and 75
// percent gives 2.0 and 6.0.
void MIDISyncedBuffer::computeLoop()
{
    const double quarterNotes = getParameterNumber(ParameterBufferLength);
    const double in = getParameterNumber(ParameterLoopIn);
    const double out = getParameterNumber(ParameterLoopOut);
    loopStart.store(quarterNotes * std::min(in, out) * 0.01, std::memory_order_relaxed);
    loopEnd.store(quarterNotes * std::max(in, out) * 0.01, std::memory_order_relaxed);
}

void MIDISyncedBuffer::start()
{
    MIDILoopBufferBase::start();
    restartRequested.store(false, std::memory_order_relaxed);
    position = loopStart.load(std::memory_order_relaxed);
}

void MIDISyncedBuffer::process()
{
    const DSPInfo& dsp = *getDSPInfo();
    const uint32_t frames = dsp.blockSize;
    const double start = loopStart.load(std::memory_order_relaxed);
    const double end = loopEnd.load(std::memory_order_relaxed);
    if (restartRequested.exchange(false, std::memory_order_acq_rel))
        position = start;
    if (position > end)
    {
        position = start;
        releaseHeldNotes(0);
    }
    ScopedLock hold(lock, ScopedLock::Try);
    if (!hold.isTaken())
        return;
    serveClear();

    // Quarter notes in this block, at 120 bpm unless a source gives its tempo.
    double q = 2.0 * dsp.blockSeconds;
    bool playing = true;
    const TimePosition* transport = getSource() ? getPosition() : nullptr;
    if (transport)
    {
        q = transport->tempo / 60.0 * dsp.blockSeconds;
        playing = transport->playing != 0;
    }
    // The position accumulates q, so a single NaN would stay in it; zero makes the position stand
    // for this block instead.
    if (!std::isfinite(q) || q < 0.0)
        q = 0.0;
    if (!playing)
    {
        // Notes are released once, in the first block after the source has stopped, and not in
        // each block it stands.
        if (wasPlaying)
            releaseHeldNotes(0);
        wasPlaying = false;
        return;
    }
    // When the source runs again the loop begins at its start, not where it stopped.
    if (!wasPlaying)
        position = start;
    wasPlaying = true;

    const double perFrame = q / double(frames);
    const double a = position;
    const int32_t chosen = mode.load(std::memory_order_acquire);
    if (chosen == ModeBypass)
    {
        passInput();
        position = a + q;
        return;
    }
    if (chosen == ModeCapture)
    {
        MIDIEventBuffer& out = getMIDIOut(0);
        for (const MIDIEvent& event : getMIDIIn(0))
        {
            appendWithinRoom(out, event, droppedOutput);
            double p = a + double(event.frame) * perFrame;
            if (p > end)
                p = p - end + start;
            recorded.insert(p, event);
        }
        recordedFill.store(recorded.size(), std::memory_order_relaxed);
    }
    // With no progress in this block perFrame is zero. This branch then plays an empty range, and
    // the divisions by perFrame below are not reached.
    if (a + q <= end || perFrame <= 0.0)
    {
        playRange(a, a + q, 0, perFrame);
        position = a + q;
        return;
    }
    // Crosses the loop end as in MIDIBuffer, with fractions. For the loop 2.0 to 6.0, a at 5.75, q
    // 0.5 and 512 frames, the end comes after 0.25, at frame 256, and next is 2.25.
    playRange(a, end, 0, perFrame);
    const double next = q - (end - a) + start;
    const int32_t wrap = clampFrame(std::trunc((end - a) / perFrame));
    releaseHeldNotes(wrap);
    playRange(start, next, wrap, perFrame);
    position = next;
}

} // namespace zentor
