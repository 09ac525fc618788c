/*
 * Writes the module's audio inputs to one or several sound files through streamed writers. A
 * change of the File text posts a command that reserves the path in the Streamer's write list.
 * Switching Recording on opens the files; from then on tick interleaves the inputs into the slot
 * buffers and passes them to the writers, while onIdle shows progress and ends the recording after
 * a write error. fileLock guards names and file work, recorderLock keeps tick away from slots that
 * are changing. Where both are needed, fileLock is taken first.
 */
#include "modules/audiofile/AudioFileRecorder.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "engine_records/TrunelContext.h"
#include "foundation/AlignedMemory.h"
#include "foundation/CheckedConversion.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/ScopedLock.h"
#include "foundation/SenderPaths.h"
#include "foundation/Singleton.h"
#include "media/AudioFile.h"
#include "media/KormFactory.h"
#include "media/StreamedAudioFileWrite.h"
#include "media/Streamer.h"
#include "model/parameters/Parameter.h"
#include "modules/TakeNames.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace zentor
{

namespace
{

constexpr int32_t kFileSelector = 7;
constexpr int32_t kToggleButton = 9;
constexpr char kFileMethod[] = "filename_set";
constexpr char kNoSelection[] = "No Selection";

// The extension after the last "." of the last path component, lower case.
std::string extensionOf(const std::string& text)
{
    const size_t slash = text.find_last_of("/\\");
    const size_t dot = text.find_last_of('.');
    // In "a.b/take" the last dot belongs to the folder, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = text.substr(dot + 1);
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The container of an extension; WAV for none the writer knows.
int32_t containerOf(const std::string& extension)
{
    // The file name keeps an unknown extension; the data in the file are WAV all the same.
    const int32_t container = containerOfExtension(extension);
    return container < 0 ? kContainerWav : container;
}

int32_t majorFormatOf(int32_t container)
{
    switch (container)
    {
    case kContainerAiff:
        return SF_FORMAT_AIFF;
    case kContainerFlac:
        return SF_FORMAT_FLAC;
    case kContainerW64:
        return SF_FORMAT_W64;
    default:
        return SF_FORMAT_WAV;
    }
}

int32_t subFormatOf(int32_t container, int32_t bits)
{
    if (bits == 16)
        return SF_FORMAT_PCM_16;
    // FLAC holds no float samples, so 32 bits become 24 there, while the other containers get
    // float.
    if (bits == 24 || container == kContainerFlac)
        return SF_FORMAT_PCM_24;
    return SF_FORMAT_FLOAT;
}

// Samples above 1 become 1; those not at least -1 (NaN too) become -1.
inline float clampSample(float x)
{
    if (x > 1.0f)
        return 1.0f;
    if (!(x >= -1.0f))
        return -1.0f;
    return x;
}

// Takes count inputs from first on and puts input c of frame f at f * count + c: with 2 channels,
// frame 3 lands at 6 and 7. clamp is known at compile time, so the float path carries no test per
// sample.
template <bool clamp>
void interleave(float* const* inputs, uint32_t first, uint32_t count, uint32_t frames, float* out)
{
    uint32_t f = 0;
    // Four frames a step while at least four remain.
    for (; f + 4 <= frames; f += 4)
        for (uint32_t k = 0; k < 4; ++k)
            for (uint32_t c = 0; c < count; ++c)
            {
                const float x = inputs[first + c][f + k];
                out[(f + k) * count + c] = clamp ? clampSample(x) : x;
            }
    // The remaining 0 to 3 frames: of 10 frames, the loop above does 0 to 7 and this one 8 and 9.
    for (; f < frames; ++f)
        for (uint32_t c = 0; c < count; ++c)
        {
            const float x = inputs[first + c][f];
            out[f * count + c] = clamp ? clampSample(x) : x;
        }
}

// The name with the stamp before its extension, and a count after the stamp
// while such a file exists.
std::string unusedStampedName(const std::string& name, const std::string& stamp)
{
    const size_t dot = name.find_last_of('.');
    // makeFileName's names always end in "." and an extension.
    const std::string stem = name.substr(0, dot) + "_" + stamp;
    const std::string extension = name.substr(dot);
    std::string result = stem + extension;
    // For take.wav and stamp S the names tried are take_S.wav, take_S_1.wav, take_S_2.wav and so
    // on until one is free.
    for (int k = 1; fileExists(result); ++k)
        result = stem + "_" + std::to_string(k) + extension;
    return result;
}

} // namespace

AudioFileOutput::AudioFileOutput(int channels, bool multiple)
    : channelCount(uint32_t(std::clamp(channels, 1, int(kMaxChannels)))), recorderLock("TAFO"),
      fileLock("TAFF")
{
    char type[64];
    std::snprintf(type, sizeof type, "com.zentor.AudioFileOutput_%u", channelCount);
    setTypeId(type);
    setTypeName("Audio File Recorder");
    setName("Audio File Recorder");
    addAudioInputs(int32_t(channelCount));
    setCapabilityFlags(getCapabilityFlags() & ~TrunelFlags::RandomizeMutate);
    multipleFiles.store(multiple, std::memory_order_relaxed);
    // slots keeps at least one element from here on, because onIdle reads slots[0] without testing
    // the size.
    slots.resize(1);

    addChoice(ParameterBitDepth, "Bit depth", {"16 bits", "24 bits", "32 bits float"});
    Parameter& file = addText(ParameterFile, "File").control(kFileSelector).parameter();
    file.setAttribute("fileOperation", "save");
    file.setAttribute("fileType", "audio");
    file.setAttribute("isDisabled", "1");
    file.setAttribute("isMutableSaveable", "1");
    file.setEnabled(true);
    file.setSaved(false);
    Parameter& record = addToggle(ParameterRecording, "Recording").control(kToggleButton).parameter();
    record.addChoices({"Start", "Stop"});
    record.setStrictBool(true);
    record.setSaved(false);
    // Stays disabled until setFilename has reserved a file.
    record.setEnabled(false);
    addToggle(ParameterTakeMode, "Create new files for each record");
    Parameter& take = addText(ParameterCurrentTake, "Current take").control(GuiType::Label).parameter();
    take.setEnabled(true);
    take.setSaved(false);
    Parameter& elapsed = addText(ParameterElapsedTime, "Elapsed time").control(GuiType::Label).parameter();
    elapsed.setAttribute("isDisabled", "1");
    elapsed.setEnabled(true);
    elapsed.setSaved(false);
    Parameter& size = addText(ParameterSizeOnDisk, "Size on disk").control(GuiType::Label).parameter();
    size.setAttribute("isDisabled", "1");
    size.setEnabled(true);
    size.setSaved(false);
    addToggle(ParameterMultipleFiles, "Create multiple files");
    std::vector<std::string> perFile = {"mono"};
    // Stereo files need an even channel count, or the last input would have no file.
    if (channelCount % 2 == 0)
        perFile.push_back("stereo");
    addChoice(ParameterChannelsPerFile, "Channels per file", perFile);
    addToggle(ParameterNeverOverwrite, "Never overwrite files");
    addToggle(ParameterSaveFilename, "Save filename");
    addToggle(ParameterNeverAppend, "Never append to files");
}

AudioFileOutput::~AudioFileOutput()
{
    if (TrunelContext* context = getContext())
    {
        // Both callbacks are left before the locks are taken and the buffers freed, since tick and
        // onIdle use the slots.
        idle.leave();
        clock.leave(*this);
    }
    ScopedLock files(fileLock);
    ScopedLock hold(recorderLock);
    closeWriters();
    freeBuffers();
}

void AudioFileOutput::initialize()
{
    rebuildWriterSlots();
    clock.join(*this);
    idle.join(*this);
}

void AudioFileOutput::preDSPInfoChanged()
{
    clock.beforeSettingsChange();
}

// Recording is stopped before the slots are rebuilt, because their buffers are sized by the block
// size. The parameter is tested besides the flag, since it can be on while the flag is still off.
void AudioFileOutput::postDSPInfoChanged()
{
    // A recording ends: its files keep the old rate and block size.
    if (recording.load(std::memory_order_acquire) || getParameterSwitch(ParameterRecording))
        switchRecordingOff();
    rebuildWriterSlots();
    recording.store(false, std::memory_order_release);
    clock.afterSettingsChange(*this);
    notifyContext(getContext());
}

int32_t AudioFileOutput::intValue(int32_t id) const
{
    int value = 0;
    if (const Parameter* parameter = getParameter(id))
        parameter->getValue(value);
    return value;
}

// --- Parameters ---

void AudioFileOutput::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    auto takeBitDepth = [this]
    {
        static constexpr int32_t depths[] = {16, 24, 32};
        // Index 0, 1 or 2 gives 16, 24 or 32 bits; another value leaves the depth as it was.
        const int32_t index = intValue(ParameterBitDepth);
        if (index >= 0 && index < 3)
            bitDepth.store(depths[index], std::memory_order_relaxed);
    };
    auto perFileValue = [this]
    {
        // The choice index is one less than the channel count: 0 is mono, 1 is stereo. The clamp
        // allows just 1 on a one-channel recorder, and the saturating add keeps a huge index from
        // overflowing.
        return std::clamp(saturatingAdd(intValue(ParameterChannelsPerFile), int32_t(1)), 1,
                          int32_t(std::min(2u, channelCount)));
    };
    switch (id)
    {
    case BuiltinParameter::ChannelsCreated:
        takeBitDepth();
        takeMode = getParameterSwitch(ParameterTakeMode);
        if (takeMode)
            takeNumber = 1;
        multipleFiles.store(getParameterSwitch(ParameterMultipleFiles), std::memory_order_relaxed);
        channelsPerFile.store(perFileValue(), std::memory_order_relaxed);
        rebuildWriterSlots();
        neverOverwrite = getParameterSwitch(ParameterNeverOverwrite);
        // With a saved name in the parameter, the posted command makes setFilename reserve it.
        if (getParameterSwitch(ParameterSaveFilename))
        {
            getParameter(ParameterFile)->setSaved(true);
            postCommand(kSetFilenameCommand, "");
        }
        neverAppend = getParameterSwitch(ParameterNeverAppend);
        return;
    case ParameterBitDepth:
        takeBitDepth();
        return;
    case ParameterFile:
        // A stamped name rules out appending in openTake; a new text lifts that.
        stamped = false;
        postCommand(kSetFilenameCommand, "");
        return;
    case ParameterRecording:
        if (getParameterSwitch(ParameterRecording))
        {
            framesRecorded.store(0, std::memory_order_release);
            startRecording();
        }
        else
            stopRecording();
        return;
    case ParameterTakeMode:
        takeMode = getParameterSwitch(ParameterTakeMode);
        if (takeMode)
            takeNumber = 1;
        return;
    case ParameterMultipleFiles:
    {
        const bool on = getParameterSwitch(ParameterMultipleFiles);
        if (multipleFiles.exchange(on, std::memory_order_acq_rel) != on)
        {
            logInfo("Diff state.");
            rebuildWriterSlots();
        }
        return;
    }
    case ParameterChannelsPerFile:
    {
        const int32_t value = perFileValue();
        // The value is stored in both cases, but without multiple files one slot takes the whole
        // channel count and nothing needs rebuilding.
        if (channelsPerFile.exchange(value, std::memory_order_acq_rel) != value &&
            multipleFiles.load(std::memory_order_acquire))
        {
            logInfo("Diff channels");
            rebuildWriterSlots();
        }
        return;
    }
    case ParameterNeverOverwrite:
        neverOverwrite = getParameterSwitch(ParameterNeverOverwrite);
        stamped = false;
        return;
    case ParameterSaveFilename:
        getParameter(ParameterFile)->setSaved(getParameterSwitch(ParameterSaveFilename));
        return;
    case ParameterNeverAppend:
        neverAppend = getParameterSwitch(ParameterNeverAppend);
        return;
    default:
        return;
    }
}

bool AudioFileOutput::handleCommand(const std::string& command, const std::string& argument)
{
    const bool handled = Trunel::handleCommand(command, argument);
    if (command != kSetFilenameCommand)
        return handled;
    setFilename();
    return true;
}

// --- Names ---

AudioFileOutput::FileName AudioFileOutput::makeFileName(const std::string& text, bool takeMode,
                                                        int32_t takeNumber, std::optional<int32_t> index,
                                                        bool check, bool neverOverwrite,
                                                        const std::string& stamp)
{
    // The extension follows the last "." of the last path component.
    std::string stem = text;
    // "dir/take.aif" with take 3 and index 1 becomes the name dir/take_0003_1.aif and the base
    // dir/take.aif. The base leaves out number and index, so openTake can compare it over several
    // takes. A text without extension gets wav.
    std::string extension = "wav";
    const size_t slash = text.find_last_of("/\\");
    if (const size_t dot = text.find_last_of('.');
        dot != std::string::npos && (slash == std::string::npos || dot > slash))
    {
        stem = text.substr(0, dot);
        extension = text.substr(dot + 1);
    }
    std::string root = stem;
    if (takeMode)
    {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", takeNumber);
        root += std::string("_") + number;
    }
    const std::string indexText = index ? "_" + std::to_string(*index) : std::string();
    FileName result;
    result.name = root + indexText + "." + extension;
    result.base = stem + "." + extension;
    // check is false where the file is to be appended to or just named, so an existing file then
    // keeps its plain name.
    if (check && neverOverwrite && fileExists(result.name))
    {
        // Two starts in one second get one stamp: a count after it keeps both files.
        std::string stamped = stamp;
        for (int k = 1; fileExists(root + indexText + "_" + stamped + "." + extension); ++k)
            stamped = stamp + "_" + std::to_string(k);
        result.name = root + indexText + "_" + stamped + "." + extension;
        // Without takes the base carries the stamp too. It then differs from the text's base name,
        // so the next start does not count as the same file and gets a stamp of its own. In take
        // mode the plain base lets the take number go on counting.
        if (!takeMode)
            result.base = root + "_" + stamped + "." + extension;
        result.stamped = true;
    }
    return result;
}

std::string AudioFileOutput::formatElapsed(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    // 3725 seconds give 01:02:05; hours do not wrap at 24.
    std::snprintf(text, sizeof text, "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  int((seconds / 60) % 60), int(seconds % 60));
    return text;
}

std::string AudioFileOutput::formatSize(double megabytes)
{
    // The negated test also catches NaN. onIdle shows nothing for an empty text.
    if (!(megabytes > 0.001))
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%f MB", megabytes);
    return text;
}

std::string AudioFileOutput::baseNameOf(const std::string& text)
{
    // No disk check is made; "take" and "take.wav" both give take.wav.
    return makeFileName(text, false, 0, std::nullopt, false, false, "").base;
}

// --- File choice ---

void AudioFileOutput::setFilename()
{
    Parameter* file = getParameter(ParameterFile);
    const std::string text = file->getTextValue();
    ScopedLock files(fileLock);
    // Nothing to do when the text is already reserved or names the file last recorded; the latter
    // leaves the next start free to append to it.
    if (text.empty() || text == reservedPath || baseNameOf(text) == lastBaseName)
        return;
    Streamer& streamer = Streamer::instance();
    if (!reservedPath.empty() && streamer.isFileOpenedInWrite(reservedPath))
        streamer.removeFileFromOpenWriteList(reservedPath);
    reservedPath.clear();
    // stopRecording leaves the bit depth switched off, and a new name turns it on again here, so
    // the format holds while the same file may still be appended to.
    setParameterState(getParameter(ParameterBitDepth), true);
    // With multiple files, the file with index 0 is the one tested and reserved.
    const std::optional<int32_t> index =
        multipleFiles.load(std::memory_order_acquire) ? std::optional<int32_t>(0) : std::nullopt;
    const std::string first = makeFileName(text, takeMode, takeNumber, index, false, false, "").name;
    const bool forWriting = streamer.isFileOpenedInWrite(first);
    if (forWriting || streamer.isFileOpenedInRead(first))
    {
        InstanceEvent event(InstanceEventShowError);
        event.setText(forWriting ? "File is already opened for writing"
                                 : "File is already opened for reading");
        postEvent(InstanceEventShowError, event);
        // openTake refuses this text, so the recording cannot start until another name is chosen.
        setParameterText(file, kNoSelection);
        setParameterState(getParameter(ParameterRecording), false);
        return;
    }
    streamer.addFileToOpenWriteList(first);
    reservedPath = first;
    setParameterState(getParameter(ParameterRecording), true);
    if (takeMode)
        takeNumber = 1;
    for (int32_t id : {int32_t(ParameterElapsedTime), int32_t(ParameterSizeOnDisk)})
    {
        Parameter* shown = getParameter(id);
        setParameterText(shown, "");
        fireParameterUpdate(shown, true);
    }
}

void AudioFileOutput::releaseReservedPath()
{
    if (reservedPath.empty())
        return;
    // Reached through closeWriters, whose callers hold fileLock. The list is asked first because
    // the entry may be gone already.
    Streamer& streamer = Streamer::instance();
    if (streamer.isFileOpenedInWrite(reservedPath))
        streamer.removeFileFromOpenWriteList(reservedPath);
}

// --- Recording ---

bool AudioFileOutput::appendMatches(const std::string& path, int32_t container, int32_t sampleRate,
                                    int32_t channels) const
{
    // A missing file has no format to conflict with, so it counts as a match; one that cannot be
    // opened does not.
    if (!fileExists(path))
        return true;
    AudioFileInfo existing;
    KORM::Factory& front = Singleton<KORM::Factory>::instance();
    AudioFileHandle* handle = front.open(path, &existing, KORM::kModeRead);
    if (!handle)
        return false;
    front.close(handle);
    // majorFormatOf knows plain WAV only, so the extensible WAV type is folded into it before the
    // comparison.
    int32_t major = existing.format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_WAVEX)
        major = SF_FORMAT_WAV;
    return existing.sampleRate == sampleRate && existing.channels == channels &&
           major == majorFormatOf(container) &&
           (existing.format & SF_FORMAT_SUBMASK) == subFormatOf(container, bitDepth.load());
}

void AudioFileOutput::startRecording()
{
    ScopedLock files(fileLock);
    // Cleared first, so a tick that comes while openTake holds the lock does not count its block
    // as lost.
    recording.store(false, std::memory_order_release);
    {
        ScopedLock hold(recorderLock);
        if (!openTake())
            return;
    }
    // Set once the lock is free: a block that finds it taken while recording is a lost block.
    recording.store(true, std::memory_order_release);
    notifyContext(getContext());
}

// Runs with both locks held. It settles the names of all files first and opens them afterwards, so
// a format conflict in one file can still rename the whole set.
bool AudioFileOutput::openTake()
{
    Parameter* recordSwitch = getParameter(ParameterRecording);
    const std::string text = getParameter(ParameterFile)->getTextValue();
    const DSPInfo* dsp = getDSPInfo();
    if (text.empty() || text == kNoSelection || !dsp)
    {
        setParameterBool(recordSwitch, false);
        return false;
    }
    // A text without extension names the same file as its base name does.
    const bool sameFile = !lastBaseName.empty() && lastBaseName == baseNameOf(text);
    // A second start on the same name goes to the next take: first _0001, then _0002.
    if (sameFile && takeMode)
        ++takeNumber;
    // Appending continues the file of the previous start. A stamped name blocks it, because the
    // text no longer names the file that was written.
    bool append = sameFile && !takeMode && !neverAppend && !stamped;
    closeWriters();
    const int32_t container = containerOf(extensionOf(text));
    int32_t wavKind = 1;
    Prefs::readInt("DiskIO.wavex", &wavKind);
    const auto rate = int32_t(dsp->sampleRateInt);
    const int32_t bits = bitDepth.load(std::memory_order_relaxed);
    const bool multiple = multipleFiles.load(std::memory_order_acquire);
    const uint32_t perFile = multiple ? slotChannels : channelCount;
    const size_t files = slots.size();
    const std::string stamp = takeStamp();
    std::vector<FileName> names;
    for (size_t i = 0; i < files; ++i)
    {
        const std::optional<int32_t> index = multiple ? std::optional<int32_t>(int32_t(i)) : std::nullopt;
        // Files to be appended to exist on purpose, so they skip the overwrite check.
        names.push_back(makeFileName(text, takeMode, takeNumber, index, !append, neverOverwrite, stamp));
    }
    // Appending is decided for the whole set: if the third of 4 files does not match, all four get
    // new names and start together.
    if (append)
        for (const FileName& name : names)
            if (!appendMatches(name.name, container, rate, int32_t(perFile)))
            {
                // Appending would mix formats in one file: a new file takes the stamped name.
                logInfoLine() << getName() << ": " << name.name
                              << " has another rate, channel count or format; recording to a new file";
                append = false;
                for (FileName& renamed : names)
                {
                    renamed.name = unusedStampedName(renamed.name, stamp);
                    // The next start still compares with the text, so it never rewrites the old file.
                    renamed.base = baseNameOf(text);
                }
                break;
            }
    try
    {
        for (size_t i = 0; i < files; ++i)
        {
            lastBaseName = names[i].base;
            // Lasts until the File text or the overwrite setting changes.
            if (names[i].stamped)
                stamped = true;
            slots[i].writer =
                openStreamedWrite(names[i].name, container, wavKind, rate, bits, int32_t(perFile), append);
        }
    }
    catch (const AudioFileException& failure)
    {
        InstanceEvent event(InstanceEventShowError);
        event.setText(failure.what());
        postEvent(InstanceEventShowError, event);
        // Files opened before the failing one are closed at once.
        closeWriters();
        setParameterBool(recordSwitch, false);
        return false;
    }
    // One format is used for the whole set, so the first writer answers for the others; tick
    // clamps when it is not float.
    floatSamples = slots[0].writer && slots[0].writer->isFloatFormat();
    if (takeMode)
    {
        Parameter* take = getParameter(ParameterCurrentTake);
        setParameterText(take, names.back().name);
        fireParameterUpdate(take, true);
    }
    // Name, layout and format must not change under open writers.
    for (int32_t id : {int32_t(ParameterBitDepth), int32_t(ParameterFile), int32_t(ParameterMultipleFiles),
                       int32_t(ParameterChannelsPerFile)})
        setParameterState(getParameter(id), false);
    reservedPath.clear();
    // No real second count is -1, so the next idle call shows the time at once, 00:00:00 included.
    lastShownSeconds = -1;
    missedFrames.store(0, std::memory_order_release);
    lossReported = false;
    return true;
}

void AudioFileOutput::stopRecording()
{
    // Cleared before the lock is taken: a block that finds it taken is no lost block.
    recording.store(false, std::memory_order_release);
    ScopedLock files(fileLock);
    ScopedLock hold(recorderLock);
    notifyContext(getContext());
    // Comes before closeWriters, because the count of dropped samples and the path are read from
    // the writers.
    reportLosses();
    closeWriters();
    for (int32_t id :
         {int32_t(ParameterFile), int32_t(ParameterMultipleFiles), int32_t(ParameterChannelsPerFile)})
        setParameterState(getParameter(id), true);
}

// The update leads to the Recording branch of parameterUpdate, which runs stopRecording. That
// takes both locks itself, so callers use this outside their own lock scopes.
void AudioFileOutput::switchRecordingOff()
{
    Parameter* recordSwitch = getParameter(ParameterRecording);
    setParameterBool(recordSwitch, false);
    fireParameterUpdate(recordSwitch, true);
}

void AudioFileOutput::closeWriters()
{
    const DSPInfo* dsp = getDSPInfo();
    const bool offline = dsp && dsp->offline.load(std::memory_order_acquire) != 0;
    for (WriterSlot& slot : slots)
        if (slot.writer)
        {
            Streamer::instance().closeFile(slot.writer, offline);
            // Clearing the pointer keeps a second call from closing the file twice and makes tick
            // skip the slot.
            slot.writer = nullptr;
        }
    releaseReservedPath();
}

void AudioFileOutput::freeBuffers()
{
    for (WriterSlot& slot : slots)
    {
        alignedFree(slot.buffer);
        slot.buffer = nullptr;
    }
}

void AudioFileOutput::rebuildWriterSlots()
{
    // The writers were opened for the old channel layout, so the recording has to end first. It
    // happens before the locks are taken, as stopRecording takes them too.
    if (recording.load(std::memory_order_acquire))
    {
        logInfoLine() << getName() << ": the file layout changed, the recording stops";
        switchRecordingOff();
    }
    ScopedLock files(fileLock);
    ScopedLock hold(recorderLock);
    // assign below overwrites the slots, so writers and buffers must be given back first or they
    // would be lost.
    closeWriters();
    freeBuffers();
    const bool multiple = multipleFiles.load(std::memory_order_acquire);
    slotChannels = multiple ? uint32_t(channelsPerFile.load(std::memory_order_acquire)) : channelCount;
    // 8 channels in stereo files give 4 slots of 2, in mono files 8 slots of 1; without multiple
    // files there is a single slot of 8.
    slots.assign(multiple ? channelCount / slotChannels : 1, WriterSlot{});
    const DSPInfo* dsp = getDSPInfo();
    slotBufferFrames = dsp ? dsp->blockSize : 0;
    // The slots then have no buffers and tick passes them over; postDSPInfoChanged rebuilds them
    // when the settings change.
    if (slotBufferFrames == 0)
        return;
    for (WriterSlot& slot : slots)
        slot.buffer =
            static_cast<float*>(alignedAlloc(size_t(slotBufferFrames) * slotChannels * sizeof(float)));
}

std::vector<std::string> AudioFileOutput::writerPaths()
{
    std::vector<std::string> paths;
    // fileLock alone is enough to read the writers, because they are changed with both locks held.
    ScopedLock files(fileLock);
    for (const WriterSlot& slot : slots)
        if (slot.writer)
            paths.push_back(slot.writer->getPath());
    return paths;
}

// --- Processing ---

void AudioFileOutput::tick(uint64_t samplePosition, bool beforeBlock)
{
    if (beforeBlock || getProcessingMode() != ProcessingModeProcess)
        return;
    gatherInputs(CycleStamp(samplePosition), true);
    if (!recording.load(std::memory_order_acquire))
        return;
    const DSPInfo* dsp = getDSPInfo();
    // A try lock, so a block does not wait for files being opened or closed.
    ScopedLock hold(recorderLock, ScopedLock::Try);
    if (!hold.isTaken())
    {
        // Only a start or stop holds it, and neither while recording: counted, reported from idle.
        if (dsp && recording.load(std::memory_order_acquire))
            missedFrames.fetch_add(int64_t(dsp->blockSize), std::memory_order_acq_rel);
        return;
    }
    float* const* inputs = getSampleInputs();
    if (!dsp || !inputs)
        return;
    // The buffers hold slotBufferFrames frames, so a larger block is cut to that.
    const uint32_t frames = std::min(dsp->blockSize, slotBufferFrames);
    framesRecorded.fetch_add(int64_t(frames), std::memory_order_acq_rel);
    const bool offline = dsp->offline.load(std::memory_order_acquire) != 0;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        WriterSlot& slot = slots[i];
        if (!slot.writer || !slot.buffer)
            continue;
        const auto first = uint32_t(i * slotChannels);
        // Integer formats cannot hold values beyond 1, while float files keep them.
        if (floatSamples)
            interleave<false>(inputs, first, slotChannels, frames, slot.buffer);
        else
            interleave<true>(inputs, first, slotChannels, frames, slot.buffer);
        // The writer counts samples, not frames: 512 stereo frames are 1024.
        slot.writer->write(slot.buffer, int32_t(frames * slotChannels), offline);
    }
}

uint64_t AudioFileOutput::lostFrames() const
{
    uint64_t frames = uint64_t(std::max<int64_t>(missedFrames.load(std::memory_order_acquire), 0));
    // The larger count is taken, not the sum, since the same block can be missing in several
    // files. 1024 samples dropped in a stereo file are 512 frames.
    for (const WriterSlot& slot : slots)
        if (slot.writer && slotChannels > 0)
            frames = std::max(frames, slot.writer->getDroppedSamples() / slotChannels);
    return frames;
}

void AudioFileOutput::reportLosses()
{
    // One report per take: openTake clears lossReported. Called during a recording, it gives the
    // loss up to then.
    if (lossReported || slots.empty() || !slots[0].writer)
        return;
    const uint64_t lost = lostFrames();
    if (lost == 0)
        return;
    lossReported = true;
    const std::string path = slots[0].writer->getPath();
    logErrorLine() << getName() << ": " << lost << " frames were not recorded to " << path;
    InstanceEvent event(InstanceEventShowError);
    event.setText("Recording to " + path + " lost " + std::to_string(lost) +
                  " frames: the disk or the system did not keep up");
    postEvent(InstanceEventShowError, event);
}

void AudioFileOutput::onIdle()
{
    const DSPInfo* dsp = getDSPInfo();
    if (!dsp || dsp->sampleRate <= 0.0)
        return;
    std::string failedPath;
    int64_t bytes = 0;
    size_t files = 0;
    if (recording.load(std::memory_order_acquire))
    {
        // The file work holds only the file lock: blocks go on meanwhile.
        ScopedLock held(fileLock);
        files = slots.size();
        // Tested again under the lock, since a stop may have closed the writers while this call
        // waited.
        if (recording.load(std::memory_order_acquire) && slots[0].writer)
        {
            bytes = slots[0].writer->getFileSize();
            for (const WriterSlot& slot : slots)
                if (slot.writer && slot.writer->hasWriteError())
                {
                    failedPath = slot.writer->getPath();
                    break;
                }
            if (failedPath.empty())
                reportLosses();
        }
    }
    // Handled after the lock scope has ended, because switching off leads to stopRecording, which
    // takes fileLock.
    if (!failedPath.empty())
    {
        // The disk took no more: the recording ends with closed, readable
        // files that keep the frames written.
        InstanceEvent event(InstanceEventShowError);
        event.setText("Error while writing " + failedPath);
        postEvent(InstanceEventShowError, event);
        switchRecordingOff();
    }
    // 96000 frames at 48000 Hz show as 2 seconds. The count stays after a stop, so the last time
    // remains visible until the next start.
    const auto seconds =
        int64_t(double(framesRecorded.load(std::memory_order_acquire)) * (1.0 / dsp->sampleRate));
    if (seconds == lastShownSeconds)
        return;
    lastShownSeconds = seconds;
    Parameter* elapsed = getParameter(ParameterElapsedTime);
    setParameterText(elapsed, formatElapsed(seconds));
    fireParameterUpdate(elapsed, true);
    // Without a running recording, or after one that just failed, the size shown last stays.
    if (files == 0 || !failedPath.empty())
        return;
    // The files share one format and grow together, so the first one's size times their number
    // stands for the total: 4 files of 5242880 bytes show as 20.000000 MB.
    const std::string size = formatSize(double(bytes) * double(files) / 1048576.0);
    if (!size.empty())
    {
        Parameter* shown = getParameter(ParameterSizeOnDisk);
        setParameterText(shown, size);
        fireParameterUpdate(shown, true);
    }
}

// --- OSC ---

void AudioFileOutput::getOSCMethods(std::vector<std::string>& methods)
{
    Trunel::getOSCMethods(methods);
    methods.push_back(kFileMethod);
}

bool AudioFileOutput::getOSCMethodDescription(const std::string& method, std::string& help)
{
    if (Trunel::getOSCMethodDescription(method, help))
        return true;
    if (method != kFileMethod)
        return false;
    help = "Set the filename for recording:\n[string]";
    return true;
}

void AudioFileOutput::oscCallback(const std::string& address, const OSCArgumentList& arguments)
{
    if (oscMethodName(address) != kFileMethod)
    {
        Trunel::oscCallback(address, arguments);
        return;
    }
    // The first argument must be a string, or the message is dropped; further arguments are not
    // read.
    if (arguments.empty() || arguments[0].kind != OSCArgument::String)
        return;
    // A sender names a file inside the user's recordings folder only.
    const std::string path = confineSenderPath(arguments[0].text, SenderFileKind::Recordings, true,
                                               InstanceEvent::payloadSize - 1);
    // An empty result means the path was refused, and the file chosen before stays.
    if (path.empty())
        return;
    Parameter* file = getParameter(ParameterFile);
    // Goes through the parameter, so the File branch of parameterUpdate posts the command that
    // reserves the path, just as for a text entered elsewhere.
    setParameterText(file, path);
    fireParameterUpdate(file, true);
}

} // namespace zentor
