/*
 * Builds a list of segments from a file's loop settings and reads them through a streamer,
 * free-running or locked to a transport. Parameter updates change the edit record, mirror it into
 * a table with one entry per file name, and publish a copy through a three-slot exchange; process
 * takes the newest copy, rebuilds the segments when something that shapes them has changed, finds
 * the play position and calls readBlock. Choosing a file loads its table entry back into the
 * parameters, and preSave and postLoad carry the table as text. File data is used only while
 * process holds the choice's claim or during a hand-over.
 */
#include "modules/audiofile/AudioFileLooper2.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/TrunelContext.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Singleton.h"
#include "foundation/TextConversions.h"
#include "foundation/TimePosition.h"
#include "foundation/Translation.h"
#include "media/ZxAudioFile.h"
#include "model/editors/EditorHost.h"
#include "model/parameters/Parameter.h"
#include "modules/MediaPoolShortcut.h"
#include "modules/audiofile/SampleInterpolation.h"
#include "modules/common/GainParameter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace zentor
{

namespace
{

constexpr double kMaxBeats = 256.0;
// One sample at 1000 BPM, times the reciprocal sample rate.
constexpr double kBeatsPerSampleAt1000 = 16.666666666666668;
constexpr double kRampSeconds = 0.005804988662131519;
constexpr int32_t kSilentSegment = 2;

double clampFinite(double value, double low, double high, double fallback)
{
    // std::clamp alone would let NaN through, because comparisons with it are false.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// The largest power of two 1 to 32 not above the value (1 below 1).
int32_t powerOfTwoDenominator(int32_t value)
{
    // For example 6 gives 4, 48 gives 32, and 0 or less gives 1.
    int32_t result = 1;
    while (result < 32 && result * 2 <= value)
        result *= 2;
    return result;
}

// strtol in base 10, saturated to 32 bits.
int32_t integerPiece(const std::string& text)
{
    errno = 0;
    // Text without leading digits gives 0. "3000000000" is held at 2147483647 instead of wrapping;
    // limitToRanges then applies the narrower range of the field.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// The value of a floating-point piece; logs text when it is not a whole
// number. A piece that spells a value beyond the finite range ("nan", "inf",
// "1e999") keeps the field's starting value.
void floatPiece(const std::string& piece, double& field, const char* text)
{
    // Starts from the field's value, so an empty piece is logged and leaves the field as it was.
    double value = field;
    if (!ZStringToDouble(piece, &value))
    {
        logError(text);
        if (piece.empty())
            return;
    }
    if (std::isfinite(value) && std::isfinite(std::strtod(piece.c_str(), nullptr)))
        field = value;
}

} // namespace

// Compares exactly, without tolerance. limitToRanges relies on this to notice a changed field, so
// a field added to the record has to be added here too.
bool FileLoopInfo::operator==(const FileLoopInfo& other) const
{
    return numerator == other.numerator && denominator == other.denominator && beats == other.beats &&
           tempo == other.tempo && key == other.key && loopFlag == other.loopFlag &&
           inPoint == other.inPoint && outPoint == other.outPoint && fileAmplitude == other.fileAmplitude &&
           stretchType == other.stretchType && grainSize == other.grainSize &&
           meterAdaptation == other.meterAdaptation && interpolation == other.interpolation &&
           pitchShift == other.pitchShift;
}

AudioFileLooper2::AudioFileLooper2() : choice(this)
{
    setTypeId("com.zentor.AudioFileLooper2");
    setTypeName("Looper");
    setName("Looper");
    addAudioOutputs(2);
    fileParameter = &addText(ParameterAudioFile, "Audio File")
                         .defaultValue(MediaPoolFileChoice::kNone)
                         .control(GuiType::Choice)
                         .parameter();
    // Needs fileParameter, which is set just above, and fills the table from the files already in
    // the pool.
    buildFileChoices();
    Parameter& shortcut =
        mediaPoolShortcut(addNumber(ParameterMediaPoolShortcut, kMediaPoolShortcutName)).parameter();
    shortcut.setExposed(false);
    for (int32_t id : {ParameterMasterAmplitude, ParameterFileAmplitude})
        gainParameter(addNumber(id, id == ParameterMasterAmplitude ? "Master Amplitude" : "File Amplitude"),
                      0.1)
            .defaultValue(1.0);
    addChoice(ParameterInterpolation, "Interpolation", sampleInterpolationChoices())
        .decimals(0)
        .defaultValue(InterpolationSpline6);
    std::vector<std::string> numerators;
    for (int n = 1; n <= 64; ++n)
        numerators.push_back(std::to_string(n));
    // The parameter holds the list index, one less than the numerator: the default 3 means 4.
    addChoice(ParameterTimeSigNum, "time sig num", numerators)
        .decimals(0)
        .defaultValue(3)
        .parameter()
        .setAttribute("useCachedChoice", "1");
    // Here the index is the exponent of two: the default 2 means a denominator of 4.
    addChoice(ParameterTimeSigDenom, "time sig denom", {"1", "2", "4", "8", "16", "32"})
        .decimals(0)
        .defaultValue(2);
    addNumber(ParameterNumberOfBeats, "Number of beats")
        .range(0.0, kMaxBeats)
        .step(0.01)
        .decimals(6)
        .unit(translate("beats"))
        .defaultValue(4.0);
    addNumber(ParameterOrigBPM, "Orig.BPM")
        .range(1.0, 999.0)
        .step(0.01)
        .decimals(6)
        .unit(translate("bpm"))
        .defaultValue(120.0);
    addInteger(ParameterInPoint, "In Point").range(0, INT32_MAX - 1).unit(translate("offset"));
    addInteger(ParameterOutPoint, "Out Point").range(1, INT32_MAX).unit(translate("offset")).defaultValue(1);
    addChoice(ParameterMeterAdaptation, "Meter Adaptation", {"None", "Trunc-n-Mute"})
        .decimals(0)
        .defaultValue(1);
    addChoice(ParameterStretchType, "Stretch Type", {"None", "CHEAP-OLA"}).decimals(0).defaultValue(0);
    addNumber(ParameterPitchShift, "Pitch Shift")
        .range(-1200.0, 1200.0)
        .step(0.01)
        .decimals(6)
        .unit(translate("cents"))
        .defaultValue(0.0);
    addNumber(ParameterStretchGrainSize, "Stretch Grain Size")
        .range(10.0, 4000.0)
        .step(0.01)
        .decimals(6)
        .unit(translate("samples"))
        .defaultValue(800.0);
    addChoice(ParameterUpdateLoopPoints, "Update loop points", {"While Draging", "On Release"})
        .decimals(0)
        .defaultValue(0);
    setCapabilityFlags((getCapabilityFlags() | TrunelFlags::FollowsSync) & ~TrunelFlags::Presets);
    // All slots start with the same settings, so process finds a valid record before the first
    // publish, and applied starts out equal to it.
    applied = edit.record;
    for (Settings& slot : slots)
        slot = edit;
}

AudioFileLooper2::~AudioFileLooper2()
{
    guiIdle.leave();
    nonGuiIdle.leave();
}

void AudioFileLooper2::buildFileChoices()
{
    MediaPoolFileChoice::prepareParameter(*fileParameter);
    MediaPool& pool = Singleton<MediaPool>::instance();
    std::vector<std::string> paths;
    pool.getPaths(MediaPool::kAudio, paths);
    // The table is keyed by the pool's name for a file, not by its path, to match the text held in
    // the file parameter. Paths that yield no file get no entry.
    for (const std::string& path : paths)
        if (const ZxAudioFile* file = pool.getAudioFile(path))
            table[pool.getName(path)] = entryFromFile(*file);
}

FileLoopInfo AudioFileLooper2::entryFromFile(const ZxAudioFile& file)
{
    const LoopInfo& loop = file.getLoopInfo();
    FileLoopInfo info;
    info.numerator = loop.timeSigNum;
    info.denominator = loop.timeSigDen;
    info.beats = loop.numBeats;
    info.tempo = loop.bpm;
    info.key = loop.rootKey;
    info.loopFlag = loop.looping ? 1 : 0;
    info.inPoint = 0;
    // The out point is the index of the last frame, 44099 for 44100 frames. The signed 64-bit
    // subtraction turns an empty file into -1 rather than a huge value, and limitToRanges later
    // raises that to 1.
    info.outPoint = int32_t(std::min<int64_t>(int64_t(file.getNumFrames()) - 1, INT32_MAX));
    info.fileAmplitude = 1.0f;
    info.stretchType = 0;
    info.grainSize = 800.0f;
    info.meterAdaptation = 1;
    info.interpolation = InterpolationSpline6;
    info.pitchShift = 0.0f;
    return info;
}

// Brings each editable field into its range and returns whether anything changed. A frame count of
// 0 or 1 gives no usable bound, so only the integer limits apply then; 1000 frames allow an in
// point up to 998 and an out point up to 999. The two points are not put in order here:
// readLoopPoints and buildSegments take the smaller one as the start.
bool AudioFileLooper2::limitToRanges(FileLoopInfo& info, int64_t frames) const
{
    const FileLoopInfo before = info;
    const FileLoopInfo start;
    double minimumBeats = 0.0;
    // The lower bound depends on the sample rate, as initialize sets it on the parameter: about
    // 0.000347 beats at 48000 Hz.
    if (const Parameter* beats = getParameter(ParameterNumberOfBeats))
        minimumBeats = beats->getMin();
    info.numerator = std::clamp(info.numerator, 1, 64);
    info.denominator = powerOfTwoDenominator(info.denominator);
    info.beats = clampFinite(info.beats, minimumBeats, kMaxBeats, start.beats);
    info.tempo = clampFinite(info.tempo, 1.0, 999.0, start.tempo);
    const int64_t lastIn = frames > 1 ? std::min<int64_t>(frames - 2, INT32_MAX - 1) : INT32_MAX - 1;
    const int64_t lastOut = frames > 1 ? std::min<int64_t>(frames - 1, INT32_MAX) : INT32_MAX;
    info.inPoint = int32_t(std::clamp<int64_t>(info.inPoint, 0, lastIn));
    info.outPoint = int32_t(std::clamp<int64_t>(info.outPoint, 1, lastOut));
    info.fileAmplitude = float(clampFinite(info.fileAmplitude, 0.0, kSqrtTen, start.fileAmplitude));
    info.stretchType = std::clamp(info.stretchType, 0, 1);
    info.grainSize = float(clampFinite(info.grainSize, 10.0, 4000.0, 800.0));
    info.meterAdaptation = std::clamp(info.meterAdaptation, 0, 1);
    info.interpolation = std::clamp(info.interpolation, 0, kSampleInterpolationCount - 1);
    info.pitchShift = float(clampFinite(info.pitchShift, -1200.0, 1200.0, start.pitchShift));
    return !(info == before);
}

void AudioFileLooper2::initialize()
{
    const double rate = getDSPInfo()->sampleRate;
    if (Parameter* beats = getParameter(ParameterNumberOfBeats))
        beats->setMin(kBeatsPerSampleAt1000 / rate);
    streamer = std::make_unique<AudioRegionStreamer>(rate);
    streamer->reserveSegments(kMaxSegments);
    // Values that no limited record holds, so the next applyStreamerSettings hands interpolation,
    // stretch type and grain size to the new streamer.
    streamerInterpolation = streamerStretchType = -1;
    streamerGrain = -1.0f;
    // 48000 Hz gives 279 samples. Rounding up keeps the length at 1 or more, which process relies
    // on when it divides by it.
    rampLength = uint32_t(std::ceil(rate * kRampSeconds));
    rampRemaining = 0;
    guiIdle.join(*this);
    nonGuiIdle.join(*this);
}

void AudioFileLooper2::postDSPInfoChanged()
{
    // Processing is stopped: the processing side's state is ours here.
    guiIdle.leave();
    nonGuiIdle.leave();
    streamer.reset();
    initialize();
    applyStreamerSettings(edit.record);
    // The new streamer has no segments yet, so the next block has to build them even though no
    // setting differs.
    forceRebuild = true;
    // The file itself stays in use, but its step per output frame depends on the new sample rate.
    if (played.frames > 0)
        if (const ZxAudioFile* file = choice.current())
            played.rateRatio = double(file->getSampleRate()) / getDSPInfo()->sampleRate;
}

// Falls back to the base class's panel when there is no factory or the factory returns none.
ContainedGUI* AudioFileLooper2::createGUI(wxWindow* window)
{
    if (ModulePanelFactory* factory = getModulePanelFactory())
        if (ContainedGUI* panel = factory->createModulePanel("AudioFileLooper2GUI", *this, window))
            return panel;
    return Trunel::createGUI(window);
}

double AudioFileLooper2::readNumber(int32_t id, double fallback) const
{
    double value = fallback;
    if (Parameter* parameter = getParameter(id))
        parameter->getValue(value);
    return std::isfinite(value) ? value : fallback;
}

void AudioFileLooper2::fire(int32_t id, double value)
{
    Parameter* parameter = getParameter(id);
    if (!parameter)
        return;
    // Integer parameters are written through the integer setter with the value truncated, so
    // callers can pass each value as a double.
    if (parameter->getKind() == ParameterKind::Int)
        setParameterInt(parameter, truncateToInt32(value));
    else
        setParameterDouble(parameter, value);
    fireParameterUpdate(parameter, true);
}

// Null while no file is ready, which is how the update handlers know that there is nothing to
// mirror into. The pointer leads into the table, so writing through it changes what preSave
// stores. A ready file without an entry gets a default one from the lookup.
FileLoopInfo* AudioFileLooper2::chosenEntry()
{
    if (!edit.fileReady)
        return nullptr;
    return &table[chosen.name];
}

// Writes a full copy into the slot this side owns, then trades that slot for the middle one. With
// write 0, middle 1 and read 2, the middle becomes 0 marked fresh and the next write goes to 1. A
// copy not yet taken is simply replaced by a later one, so process sees the newest settings and
// neither side waits.
void AudioFileLooper2::publish()
{
    slots[writeSlot] = edit;
    writeSlot = middleSlot.exchange(writeSlot | kFresh, std::memory_order_acq_rel) & ~kFresh;
}

// Without the fresh mark the slot already held is used again. Otherwise the slots are traded,
// continuing the example: process now reads 0 and gives 2 back. Only this call changes readSlot,
// so the returned reference stays unchanged for the whole block while publish writes elsewhere.
const AudioFileLooper2::Settings& AudioFileLooper2::takeSettings()
{
    if (middleSlot.load(std::memory_order_relaxed) & kFresh)
        readSlot = middleSlot.exchange(readSlot, std::memory_order_acq_rel) & ~kFresh;
    return slots[readSlot];
}

void AudioFileLooper2::setPendingFile(bool found)
{
    std::string name = MediaPoolFileChoice::kNone;
    fileParameter->getValue(name);
    chosen = Chosen();
    edit.fileReady = found;
    if (found)
    {
        MediaPool& pool = Singleton<MediaPool>::instance();
        // The name and the ready flag are in place before applyEntry fires updates, since
        // chosenEntry uses both to find where the handlers should write.
        chosen.name = name;
        if (const ZxAudioFile* file = pool.getAudioFile(pool.getPathFromName(name)))
        {
            chosen.sampleRate = file->getSampleRate();
            chosen.frames = file->getNumFrames();
        }
        auto entry = table.find(name);
        if (entry != table.end())
        {
            // A copy, because handlers run by the updates in applyEntry may write to the table
            // entry while its values are still being applied.
            FileLoopInfo stored = entry->second;
            limitToRanges(stored, chosen.frames);
            applyEntry(stored, true);
        }
    }
}

void AudioFileLooper2::applyEntry(const FileLoopInfo& stored, bool setLimits)
{
    // While this is set, the "Orig.BPM" handler and readLoopPoints do not derive a new beat count,
    // so the stored beats survive the tempo and loop points being applied around them.
    loading = true;
    edit.record = stored;
    fire(ParameterFileAmplitude, double(stored.fileAmplitude));
    fire(ParameterInterpolation, stored.interpolation);
    // Turns the values back into list indices: a numerator of 4 becomes 3, and a denominator of 8
    // becomes 3.
    fire(ParameterTimeSigNum, stored.numerator - 1);
    fire(ParameterTimeSigDenom, double(std::log2(float(stored.denominator))));
    fire(ParameterNumberOfBeats, stored.beats);
    fire(ParameterOrigBPM, stored.tempo);
    Parameter* in = getParameter(ParameterInPoint);
    Parameter* out = getParameter(ParameterOutPoint);
    if (setLimits)
    {
        // The limits are raised or lowered before the points are set: 1000 frames allow 998 for
        // the in point and 999 for the out point.
        in->setUserMax(double(chosen.frames - 2));
        out->setUserMax(double(chosen.frames - 1));
    }
    // Both points are set before either update is fired, because readLoopPoints reads the two
    // together. Firing between them would pair the new in point with the old out point, and that
    // mix would be written to the entry.
    setParameterInt(in, stored.inPoint);
    setParameterInt(out, stored.outPoint);
    fireParameterUpdate(in, true);
    fireParameterUpdate(out, true);
    fire(ParameterMeterAdaptation, stored.meterAdaptation);
    fire(ParameterStretchType, stored.stretchType);
    fire(ParameterStretchGrainSize, double(stored.grainSize));
    fire(ParameterPitchShift, double(stored.pitchShift));
    loading = false;
}

// Takes the two points in either order and stores the smaller as the start. Points out of bounds
// are only logged here; buildSegments limits them to the file before they are used. A negative id,
// as distinct from a parameter's own, leaves the table entry and the beat count alone.
void AudioFileLooper2::readLoopPoints(int32_t id)
{
    const int32_t in = getParameterInteger(ParameterInPoint);
    const int32_t out = getParameterInteger(ParameterOutPoint);
    int32_t lo = std::min(in, out);
    int32_t hi = std::max(in, out);
    const double userMax = getParameter(ParameterOutPoint)->getUserMax();
    if (lo < 0 || double(hi) > userMax)
    {
        if (id < 0)
            logErrorLine() << -1 << " out of bound [" << lo << ";" << hi << "] " << userMax;
        else
            logErrorLine() << id << " out of bound [" << lo << ";" << hi << "] :" << userMax;
    }
    // Equal points would make an empty loop, so 500 and 500 become 500 and 501. At INT32_MAX there
    // is no room to widen.
    if (lo == hi && hi < INT32_MAX)
        hi = lo + 1;
    // Taken before the record is overwritten, since the rescaling below needs the former length.
    const double oldLength = double(edit.record.outPoint) - double(edit.record.inPoint);
    edit.record.inPoint = lo;
    edit.record.outPoint = hi;
    if (FileLoopInfo* entry = id >= 0 ? chosenEntry() : nullptr)
    {
        entry->inPoint = lo;
        entry->outPoint = hi;
    }
    // Scales the beats with the length, which keeps the loop's speed: 4 beats over 1000 frames
    // become 2 when the loop is cut to 500.
    if (id >= 0 && !loading && oldLength > 0.0)
        fire(ParameterNumberOfBeats, (double(hi) - double(lo)) * edit.record.beats / oldLength);
}

void AudioFileLooper2::readAllParameters()
{
    std::string name = MediaPoolFileChoice::kNone;
    fileParameter->getValue(name);
    // Comes first because a file that is found writes its stored values into the parameters, and
    // the reads below then pick those values up.
    setPendingFile(choice.choose(name));
    FileLoopInfo& record = edit.record;
    record.interpolation =
        std::clamp(getParameterInteger(ParameterInterpolation), 0, kSampleInterpolationCount - 1);
    edit.masterTarget = float(readNumber(ParameterMasterAmplitude, 1.0));
    edit.fileTarget = float(readNumber(ParameterFileAmplitude, 1.0));
    ++edit.rampSerial;
    record.numerator = getParameterInteger(ParameterTimeSigNum) + 1;
    record.denominator = int32_t(std::pow(2.0f, float(getParameterInteger(ParameterTimeSigDenom))));
    record.beats = readNumber(ParameterNumberOfBeats, 4.0);
    record.tempo = readNumber(ParameterOrigBPM, 120.0);
    readLoopPoints(BuiltinParameter::ChannelsCreated);
    record.meterAdaptation = getParameterInteger(ParameterMeterAdaptation);
    record.stretchType = getParameterInteger(ParameterStretchType);
    const bool stretching = record.stretchType != 0;
    setParameterState(getParameter(ParameterPitchShift), stretching);
    setParameterState(getParameter(ParameterStretchGrainSize), stretching);
    record.grainSize = float(readNumber(ParameterStretchGrainSize, 800.0));
    record.pitchShift = float(readNumber(ParameterPitchShift, 0.0));
}

// Each handled id changes the edit record, copies the value into the chosen file's entry if there
// is one, and reaches publish at the end. A handler that fires another parameter's update has
// finished with it before its own publish, so the last copy sent holds both changes. Other ids
// return early and publish nothing.
void AudioFileLooper2::parameterUpdate(int32_t id, Parameter* parameter)
{
    Trunel::parameterUpdate(id, parameter);
    FileLoopInfo& record = edit.record;
    switch (id)
    {
    case BuiltinParameter::ChannelsCreated:
        readAllParameters();
        break;
    case ParameterAudioFile:
    {
        std::string name = MediaPoolFileChoice::kNone;
        fileParameter->getValue(name);
        setPendingFile(choice.choose(name));
        break;
    }
    // Belongs to the module and not to a file, so no table entry is touched. Process starts a ramp
    // when the serial differs, even if the value is the same.
    case ParameterMasterAmplitude:
        edit.masterTarget = float(readNumber(id, 1.0));
        ++edit.rampSerial;
        break;
    case ParameterFileAmplitude:
        record.fileAmplitude = float(readNumber(id, 1.0));
        if (FileLoopInfo* entry = chosenEntry())
            entry->fileAmplitude = record.fileAmplitude;
        edit.fileTarget = record.fileAmplitude;
        ++edit.rampSerial;
        break;
    case ParameterInterpolation:
        record.interpolation = getParameterInteger(id);
        if (FileLoopInfo* entry = chosenEntry())
            entry->interpolation = record.interpolation;
        break;
    case ParameterTimeSigNum:
        record.numerator = getParameterInteger(id) + 1;
        if (FileLoopInfo* entry = chosenEntry())
            entry->numerator = record.numerator;
        break;
    case ParameterTimeSigDenom:
        if (FileLoopInfo* entry = chosenEntry())
        {
            record.denominator = int32_t(std::pow(2.0f, float(readNumber(id, 2.0))));
            entry->denominator = record.denominator;
        }
        break;
    case ParameterNumberOfBeats:
        record.beats = readNumber(id, 4.0);
        if (FileLoopInfo* entry = chosenEntry())
            entry->beats = record.beats;
        break;
    case ParameterOrigBPM:
        record.tempo = readNumber(id, 120.0);
        // The loop points stay fixed, so a new tempo means a new beat count: 120 BPM at 44100 Hz
        // over 88200 frames gives 120 / 60 / 44100 * 88200 = 4 beats. A rate of 0 means that no
        // file was resolved, and the division is skipped.
        if (!loading)
            if (FileLoopInfo* entry = chosenEntry())
            {
                entry->tempo = record.tempo;
                if (chosen.sampleRate > 0.0)
                    fire(ParameterNumberOfBeats, entry->tempo / 60.0 / chosen.sampleRate *
                                                     (double(entry->outPoint) - double(entry->inPoint)));
            }
        break;
    case ParameterInPoint:
    case ParameterOutPoint:
        readLoopPoints(id);
        break;
    case ParameterMeterAdaptation:
        record.meterAdaptation = getParameterInteger(id);
        if (FileLoopInfo* entry = chosenEntry())
            entry->meterAdaptation = record.meterAdaptation;
        break;
    case ParameterStretchType:
    {
        record.stretchType = getParameterInteger(id);
        // Pitch shift and grain size follow the stretch type: their parameter state is on only
        // while a stretch type other than the first is selected.
        const bool stretching = record.stretchType != 0;
        setParameterState(getParameter(ParameterPitchShift), stretching);
        setParameterState(getParameter(ParameterStretchGrainSize), stretching);
        if (FileLoopInfo* entry = chosenEntry())
            entry->stretchType = record.stretchType;
        break;
    }
    case ParameterPitchShift:
        record.pitchShift = float(readNumber(id, 0.0));
        if (FileLoopInfo* entry = chosenEntry())
            entry->pitchShift = record.pitchShift;
        break;
    case ParameterStretchGrainSize:
        record.grainSize = float(readNumber(id, 800.0));
        if (FileLoopInfo* entry = chosenEntry())
            entry->grainSize = record.grainSize;
        break;
    default:
        return;
    }
    publish();
}

void AudioFileLooper2::mediaFileLoaded(const std::string& path, const std::string& name)
{
    MediaPoolFileChoice::fileLoaded(fileParameter, name);
    // Replaces whatever entry the name had, so loading a file again starts from the loop
    // information in the file and not from earlier edits.
    if (const ZxAudioFile* file = Singleton<MediaPool>::instance().getAudioFile(path))
        table[name] = entryFromFile(*file);
}

void AudioFileLooper2::mediaFileUnloaded(const std::string&, const std::string& name)
{
    MediaPoolFileChoice::fileUnloaded(fileParameter, name);
    table.erase(name);
}

// Protects the text format of preSave, where ';' ends a field and a line break ends a record. '%'
// has to be escaped as well, or a name that already contains "%3B" would come back changed.
// "a;50%" becomes "a%3B50%25".
std::string AudioFileLooper2::escapeName(const std::string& name)
{
    std::string text;
    text.reserve(name.size());
    for (char c : name)
        switch (c)
        {
        case ';':
            text += "%3B";
            break;
        case '%':
            text += "%25";
            break;
        case '\r':
            text += "%0D";
            break;
        case '\n':
            text += "%0A";
            break;
        default:
            text += c;
        }
    return text;
}

// Decodes in a single pass and does not look at its own output again, so "%253B" gives "%3B" and
// not ";". A '%' that begins none of the four codes, including one at the very end, is kept as it
// stands.
std::string AudioFileLooper2::unescapeName(const std::string& text)
{
    static const struct
    {
        const char* code;
        char character;
    } codes[] = {{"%3B", ';'}, {"%25", '%'}, {"%0D", '\r'}, {"%0A", '\n'}};
    std::string name;
    name.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        bool decoded = false;
        if (text[i] == '%')
            for (const auto& code : codes)
                if (text.compare(i, 3, code.code) == 0)
                {
                    name += code.character;
                    // Skips two of the three characters; the loop's own increment takes the third.
                    i += 2;
                    decoded = true;
                    break;
                }
        if (!decoded)
            name += text[i];
    }
    return name;
}

// Writes one line per file with the name first and twelve values after it. postLoad finds the
// values by their place, 1 to 12, so the order must be the same in both and a new field belongs at
// the end. The key and the loop flag are not written.
void AudioFileLooper2::preSave()
{
    Trunel::preSave();
    if (table.empty())
        return;
    std::string text;
    for (const auto& [name, info] : table)
    {
        text += escapeName(name) + ";";
        text += numberToText(double(info.fileAmplitude)) + ";";
        text += std::to_string(info.interpolation) + ";";
        text += std::to_string(info.numerator) + ";";
        text += std::to_string(info.denominator) + ";";
        text += numberToText(info.beats) + ";";
        text += numberToText(info.tempo) + ";";
        text += std::to_string(info.inPoint) + ";";
        text += std::to_string(info.outPoint) + ";";
        text += std::to_string(info.meterAdaptation) + ";";
        text += std::to_string(info.stretchType) + ";";
        text += numberToText(double(info.pitchShift)) + ";";
        text += numberToText(double(info.grainSize)) + ";\n";
    }
    setCustomData(kCustomDataKey, text);
}

// Rebuilds the table entries from the saved lines. A piece missing at the end of a line keeps its
// starting value, so lines with fewer fields still load. Entries are stored for files absent from
// the pool too.
void AudioFileLooper2::postLoad()
{
    Trunel::postLoad();
    if (!hasCustomData(kCustomDataKey))
        return;
    MediaPool& pool = Singleton<MediaPool>::instance();
    std::istringstream lines(getCustomData(kCustomDataKey));
    std::string line;
    while (readLine(lines, line))
    {
        std::vector<std::string> pieces;
        if (line.empty())
            continue;
        splitString(line, ";", pieces);
        FileLoopInfo info;
        info.grainSize = 800.0f;
        double fileAmplitude = info.fileAmplitude, beats = info.beats, tempo = info.tempo;
        double pitch = info.pitchShift, grain = info.grainSize;
        const std::string name = unescapeName(pieces[0]);
        auto piece = [&](size_t index) -> const std::string*
        { return index < pieces.size() ? &pieces[index] : nullptr; };
        if (const std::string* p = piece(1))
            floatPiece(*p, fileAmplitude, "AudioFileLooper2::postLoad()fileamp decoding");
        if (const std::string* p = piece(2))
            info.interpolation = integerPiece(*p);
        if (const std::string* p = piece(3))
            info.numerator = integerPiece(*p);
        if (const std::string* p = piece(4))
            info.denominator = integerPiece(*p);
        if (const std::string* p = piece(5))
            floatPiece(*p, beats, "AudioFileLooper2::postLoad()num_beats decoding");
        if (const std::string* p = piece(6))
            floatPiece(*p, tempo, "AudioFileLooper2::postLoad()bpm decoding");
        if (const std::string* p = piece(7))
            info.inPoint = integerPiece(*p);
        if (const std::string* p = piece(8))
            info.outPoint = integerPiece(*p);
        if (const std::string* p = piece(9))
            info.meterAdaptation = integerPiece(*p);
        if (const std::string* p = piece(10))
            info.stretchType = integerPiece(*p);
        if (const std::string* p = piece(11))
            floatPiece(*p, pitch, "AudioFileLooper2::postLoad()pitch decoding");
        if (const std::string* p = piece(12))
            floatPiece(*p, grain, "AudioFileLooper2::postLoad()stretch0 decoding");
        info.fileAmplitude = float(fileAmplitude);
        info.beats = beats;
        info.tempo = tempo;
        info.pitchShift = float(pitch);
        info.grainSize = float(grain);
        // Stays 0 when the pool has no such file, so the loop points get only the general limits
        // here. setPendingFile applies the limits again with the real length once the file is
        // chosen.
        int64_t frames = 0;
        const std::string path = pool.getPathFromName(name);
        if (!path.empty())
            if (const ZxAudioFile* file = pool.getAudioFile(path))
                frames = file->getNumFrames();
        if (limitToRanges(info, frames))
            logErrorLine() << "AudioFileLooper2::postLoad() values of \"" << escapeName(name)
                           << "\" limited to their ranges";
        table[name] = info;
    }
    // A file chosen before this point had its values applied from the earlier entry, so the loaded
    // ones are applied now. The user limits of the loop points are left as they are.
    if (!edit.fileReady)
        return;
    auto entry = table.find(chosen.name);
    if (entry != table.end())
    {
        const FileLoopInfo stored = entry->second;
        applyEntry(stored, false);
    }
}

void AudioFileLooper2::onGuiIdle(double elapsedMs)
{
    // Collects elapsed time so that the position is checked at most once per 50 ms. The comparison
    // is with the value last handed out by getPlayPosition, so notices continue until someone has
    // fetched the new position.
    guiIdleTime += elapsedMs;
    if (guiIdleTime < 50.0)
        return;
    const int64_t frames = playedFrames.load(std::memory_order_relaxed);
    const double p = frames > 0 ? readPosition.load(std::memory_order_relaxed) / double(frames) : 0.0;
    if (p != lastPlayPosition)
        notifyContextChanged();
    guiIdleTime = 0.0;
}

float AudioFileLooper2::getPlayPosition()
{
    const int64_t frames = playedFrames.load(std::memory_order_relaxed);
    if (frames <= 0)
        return 0.0f;
    // A fraction of the file: frame 22050 of 44100 gives 0.5. Remembering it is what quiets
    // onGuiIdle; getCursorPosition returns the same fraction without recording it.
    lastPlayPosition = readPosition.load(std::memory_order_relaxed) / double(frames);
    return float(lastPlayPosition);
}

float AudioFileLooper2::getCursorPosition(uint32_t cursor) const
{
    const int64_t frames = playedFrames.load(std::memory_order_relaxed);
    if (cursor != 0 || frames <= 0)
        return 0.0f;
    return float(readPosition.load(std::memory_order_relaxed) / double(frames));
}

// The second route to swapInPendingFile, beside the one in process.
void AudioFileLooper2::onIdle()
{
    choice.handOverOnIdle([this](const ZxAudioFile* file) { swapInPendingFile(file); });
}

// Starts from an empty PlayedFile, so a null or empty file leaves a frame count of 0 and process
// stays silent. A mono file leaves the second channel null, which readBlock answers by copying
// left to right.
void AudioFileLooper2::swapInPendingFile(const ZxAudioFile* file)
{
    played = PlayedFile();
    if (file && file->getNumFrames() > 0 && file->getNumChannels() > 0)
    {
        played.frames = file->getNumFrames();
        played.channelCount = file->getNumChannels();
        played.channels[0] = file->getChannelData(0);
        played.channels[1] = played.channelCount >= 2 ? file->getChannelData(1) : nullptr;
        played.rateRatio = double(file->getSampleRate()) / getDSPInfo()->sampleRate;
    }
    playedFrames.store(played.frames, std::memory_order_relaxed);
    // The segments hold pointers to the previous file's samples, so they have to be rebuilt before
    // the streamer reads again.
    forceRebuild = true;
}

// Passes on only what differs from the value sent last, so process can call it in every block at
// little cost.
void AudioFileLooper2::applyStreamerSettings(const FileLoopInfo& record)
{
    if (!streamer)
        return;
    if (record.interpolation != streamerInterpolation)
        streamer->setInterpolation(streamerInterpolation = record.interpolation);
    if (record.stretchType != streamerStretchType)
        streamer->setStretchType(streamerStretchType = record.stretchType);
    if (record.pitchShift != streamerPitch)
        streamer->setPitchShift(streamerPitch = record.pitchShift);
    if (record.grainSize != streamerGrain)
        streamer->setGrainSize(streamerGrain = record.grainSize);
}

// Lays out the loop as adjoining segments measured in quarter notes, each naming the source frames
// it plays. Unadapted, one segment covers everything. Adapted, the loop is cut into its own bars
// and each is fitted to the transport's bar: padded with silence if the transport's bar is longer,
// cut short if it is shorter. q is the length of one sample in quarter notes; remainders no longer
// than that are not given a segment of their own.
void AudioFileLooper2::buildSegments(const FileLoopInfo& record, bool adapt, double transportBar, double q)
{
    size_t count = 0;
    double key = 0.0;
    auto add = [&](int32_t kind, double length, double first, double last)
    {
        // An empty segment would only share its start with the next one.
        if (!(length > 0.0) || count == kMaxSegments)
            return;
        RegionSegment& segment = segmentList[count++];
        segment = RegionSegment();
        segment.muted = kind;
        segment.length = length;
        // key runs along with the lengths, so each segment starts where the one before it ended.
        segment.start = key;
        segment.channelData[0] = played.channels[0];
        segment.channelData[1] = played.channels[1];
        segment.sourceFrames = played.frames;
        segment.sourceStart = first;
        segment.sourceEnd = last;
        segment.baseReadRate = played.rateRatio;
        key += length;
    };
    // The values are limited here too: the segments and the reads stay
    // bounded whatever the parameters hold.
    const double n = std::clamp(record.numerator, 1, 64);
    const double m = powerOfTwoDenominator(record.denominator);
    const double beats = clampFinite(record.beats, 0.0, kMaxBeats, 0.0);
    const int64_t last = played.frames - 1;
    const double i = double(std::clamp<int64_t>(std::min(record.inPoint, record.outPoint), 0, last));
    double o = double(std::clamp<int64_t>(std::max(record.inPoint, record.outPoint), 0, last));
    // Keeps at least one frame between the points where the file has room for it.
    if (o <= i)
        o = double(std::min<int64_t>(int64_t(i) + 1, last));
    if (played.frames > 0 && beats > 0.0)
    {
        // Beats count in units of the denominator: 6 beats in eighths are 6 * 4 / 8 = 3 quarter
        // notes.
        if (!adapt || !(transportBar > 0.0) || !std::isfinite(transportBar))
            add(0, beats * 4.0 / m, i, o);
        else
        {
            // T is the transport's bar and C the loop's bar, both in quarter notes; d is the
            // loop's length in bars, k the same rounded up, and F the source frames per bar. A 4/4
            // loop of 10 beats over 10000 frames has C = 4, d = 2.5, k = 3 and F = 4000.
            const double T = transportBar;
            const double C = n * 4.0 / m;
            const double d = beats / n;
            const double k = std::ceil(d);
            const double F = (o - i) / d;
            double h = i;
            const auto bars = int32_t(k);
            if (std::abs(T - C) < 1e-12 || T > C)
            {
                // E is the part of the last bar that the loop does not fill. In the example with a
                // transport bar of 5, E = 2 and pad = 1: two bars of 4 sounding and 1 silent, then
                // 2 sounding and 3 silent, in total 15 quarter notes or three transport bars.
                const double E = (k - d) * C;
                const double pad = T > C ? T - C : 0.0;
                for (int32_t j = 0; j < bars; ++j)
                {
                    const bool lastBar = j == bars - 1;
                    add(0, lastBar && E > q ? C - E : C, h, std::min(h + F, o));
                    if (lastBar && E > q)
                        add(kSilentSegment, E + pad, 0.0, 0.0);
                    else if (pad > 0.0)
                        add(kSilentSegment, pad, 0.0, 0.0);
                    h += F;
                }
            }
            else
            {
                // G is the source that fits the shorter bar. With a transport bar of 3 it is 3000
                // frames, so each bar drops its last quarter note, while h still moves on by F to
                // begin the next bar on its own downbeat. N = 2 is what sounds in the last bar,
                // followed by 1 of silence. N = 0 means that the last bar is full.
                const double G = F * T / C;
                double N = k - d > q ? (1.0 - (k - d)) * C : 0.0;
                N = std::min(N, T);
                for (int32_t j = 0; j < bars; ++j)
                {
                    const bool lastBar = j == bars - 1;
                    add(0, lastBar && N > q ? N : T, h, std::min(h + G, o));
                    h += F;
                }
                if (N > q && T - N > 0.0)
                    add(kSilentSegment, T - N, 0.0, 0.0);
            }
        }
    }
    streamer->setSegments(segmentList.data(), count);
}

void AudioFileLooper2::readBlock(double tempo, uint32_t frames, float* left, float* right)
{
    // The block's length in quarter notes: 480 frames at 120 BPM and 48000 Hz are 0.02.
    const double span = tempo / 60.0 / getDSPInfo()->sampleRate * double(frames);
    const bool stereo = played.channelCount >= 2;
    streamer->read(left, stereo ? right : nullptr, int32_t(frames), span, playPosition);
    readPosition.store(streamer->getReadPosition(), std::memory_order_relaxed);
    // May run past the end of the region; process wraps it before the next read.
    playPosition += span;
    uint32_t k = 0;
    if (rampActive)
    {
        // A ramp can span several blocks: 279 samples in blocks of 128 take 128, 128 and 23.
        const uint32_t ramped = std::min(rampRemaining, frames);
        for (; k < ramped; ++k)
        {
            left[k] = masterCurrent * left[k] * fileCurrent;
            if (stereo)
                right[k] = masterCurrent * right[k] * fileCurrent;
            masterCurrent += masterStep;
            fileCurrent += fileStep;
        }
        rampRemaining -= ramped;
        if (rampRemaining == 0)
        {
            // Sets the exact targets, so that rounding gathered over the steps does not remain in
            // the gain.
            masterCurrent = masterTarget;
            fileCurrent = fileTarget;
            masterStep = fileStep = 0.0f;
            rampActive = false;
        }
    }
    const float gain = masterCurrent * fileCurrent;
    for (uint32_t j = k; j < frames; ++j)
        left[j] *= gain;
    if (stereo)
        for (uint32_t j = k; j < frames; ++j)
            right[j] *= gain;
    else
        std::copy(left, left + frames, right);
}

// Takes the settings, claims the file, decides whether the segments need rebuilding, starts any
// gain ramp, places the play position and then reads or writes silence. The order matters: the
// region's length is asked for only after a rebuild, since the position is wrapped to it. State
// for the next block is stored at the end, before the claim is released.
void AudioFileLooper2::process()
{
    const uint32_t frames = getDSPInfo()->blockSize;
    float* left = getSampleOut(0);
    float* right = getSampleOut(1);
    const Settings& settings = takeSettings();
    const FileLoopInfo& current = settings.record;
    const TimePosition* transport = getSource() ? getPosition() : nullptr;
    const bool synced = transport != nullptr;
    const bool playing = !synced || transport->playing == 1;
    // Returns before previousSynced, applied or forceRebuild are touched, so a change that falls
    // in such a block is still noticed by the next one.
    if (!streamer || !choice.claimForBlock())
    {
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
        return;
    }
    bool rebuild = synced != previousSynced || choice.hasPending();
    if (choice.takePending())
        swapInPendingFile(choice.current());
    const double rate = getDSPInfo()->sampleRate;
    double transportBar = lastTransportBar;
    if (synced && playing)
    {
        // The bar in quarter notes: 6/8 gives 6 * 4 / 8 = 3. A signature that gives no positive
        // finite length keeps the last good one.
        transportBar = double(transport->timeSigNumerator) * 4.0 / double(transport->timeSigDenominator);
        if (!(transportBar > 0.0) || !std::isfinite(transportBar))
            transportBar = lastTransportBar;
        if (transportBar != lastTransportBar)
            rebuild = true;
        else if (current.meterAdaptation != applied.meterAdaptation)
            rebuild = true;
    }
    // applied holds the settings of the last playing block, so edits made while stopped show up as
    // a difference once playing resumes. Amplitude, interpolation, stretch type, pitch and grain
    // size are left out because they do not shape the segments; the ramp and applyStreamerSettings
    // carry them.
    if (playing && (current.numerator != applied.numerator || current.denominator != applied.denominator ||
                    current.beats != applied.beats || current.tempo != applied.tempo ||
                    current.key != applied.key || current.loopFlag != applied.loopFlag ||
                    current.inPoint != applied.inPoint || current.outPoint != applied.outPoint))
        rebuild = true;
    if (forceRebuild)
    {
        forceRebuild = false;
        rebuild = true;
    }
    applyStreamerSettings(current);
    const bool adapt = synced && current.meterAdaptation != 0;
    if (rebuild && played.frames > 0)
    {
        const double q = synced ? transport->tempo / 60.0 / rate : 0.0;
        buildSegments(current, adapt, transportBar, q);
    }
    // The ramp starts from the gains reached so far, so a change in the middle of a ramp bends it
    // without a jump. Several changes between two blocks make one ramp to the newest targets.
    if (settings.rampSerial != seenRampSerial)
    {
        seenRampSerial = settings.rampSerial;
        masterTarget = settings.masterTarget;
        fileTarget = settings.fileTarget;
        rampActive = true;
        rampRemaining = rampLength;
        masterStep = (masterTarget - masterCurrent) / float(rampLength);
        fileStep = (fileTarget - fileCurrent) / float(rampLength);
    }
    const double tempo = synced ? transport->tempo : clampFinite(current.tempo, 1.0, 999.0, 120.0);
    double length = streamer->getLength();
    bool audible = settings.fileReady && playing && played.frames > 0 && length > 0.0 &&
                   std::isfinite(tempo) && tempo > 0.0;
    if (audible)
    {
        if (!synced)
        {
            if (playPosition > length || playPosition < 0.0)
                playPosition = std::fmod(playPosition, length);
        }
        else
        {
            const double song = transport->ppqPos;
            if (transport->looping)
            {
                // Inside a transport cycle the region ends no later than the cycle does, and a
                // position outside the cycle is brought back to its start or to the song position.
                length = std::min(length, transport->cycleEndPos);
                if (playPosition < transport->cycleStartPos)
                    playPosition = transport->cycleStartPos;
                if (playPosition > transport->cycleEndPos || playPosition > length)
                    playPosition = song;
            }
            // Without adaptation the song position is followed in each block and wrapped below: a
            // region of 4 at song position 10 plays from 2. With adaptation the position runs on
            // by itself and is placed anew only past the end, after a transport change or after a
            // rebuild, counted from the cycle start or the bar start: 9.5 in a bar that began at 8
            // gives 1.5.
            if (!adapt)
                playPosition = song;
            else if (playPosition > length || transport->changed || rebuild)
            {
                const double reference =
                    transport->looping && transport->cycleStartPos < streamer->getLength()
                        ? transport->cycleStartPos
                        : transport->barStartPos;
                playPosition = song - reference;
            }
        }
        // Inside the region whatever the transport says.
        if (!(length > 0.0) || !std::isfinite(playPosition))
            playPosition = 0.0;
        else if (playPosition >= length || playPosition < 0.0)
        {
            playPosition = std::fmod(playPosition, length);
            // fmod keeps the sign, so -1 in a region of 4 becomes 3.
            if (playPosition < 0.0)
                playPosition += length;
        }
        // The cycle end taken into length above can leave nothing to play.
        if (!(length > 0.0))
            audible = false;
    }
    if (audible)
        readBlock(tempo, frames, left, right);
    else
    {
        // Nothing is heard in this block, so a waiting ramp jumps to its targets and the next
        // audible block starts at the right gain.
        if (rampActive)
        {
            masterCurrent = masterTarget;
            fileCurrent = fileTarget;
            masterStep = fileStep = 0.0f;
            rampActive = false;
            rampRemaining = 0;
        }
        std::fill_n(left, frames, 0.0f);
        std::fill_n(right, frames, 0.0f);
    }
    if (synced && playing)
        lastTransportBar = transportBar;
    previousSynced = synced;
    // Updated only while playing, which is what keeps edits made during a stop pending for the
    // comparison above.
    if (playing)
        applied = current;
    choice.releaseClaim();
}

} // namespace zentor
