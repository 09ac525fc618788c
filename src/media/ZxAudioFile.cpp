/*
 * Holds a whole audio file in memory as separate float channels, and also writes audio files.
 * Loading takes two steps: openForReading() opens the file and fills in its format and loop data,
 * then loadIntoMemory() allocates, reads and closes it, leaving the samples for getChannelData().
 * Each channel has guard samples at both ends that repeat its opposite end. Two limits, one per
 * file and one for the room left to all media, are checked before allocating. Writing goes through
 * openForWriting(), write() and close(), and uses no sample memory.
 */
#include "media/ZxAudioFile.h"

#include "foundation/AlignedMemory.h"
#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/Singleton.h"
#include "foundation/TextConversions.h"
#include "foundation/Translation.h"
#include "media/AudioFile.h"
#include "media/KormFactory.h"
#include "media/MediaPool.h"
#include "model/services/ProgressWindowService.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace zentor
{

namespace
{

const std::string kDashes(79, '-');

// libsndfile's loop modes 800..803 as 0..3, as the instrument block has them.
int32_t loopModeNumber(int32_t mode)
{
    // Modes not listed, "no loop" among them, give 0, which openForReading() takes as not looping.
    switch (mode)
    {
    case SF_LOOP_FORWARD:
        return 1;
    case SF_LOOP_BACKWARD:
        return 2;
    case SF_LOOP_ALTERNATING:
        return 3;
    default:
        return 0;
    }
}

std::string formatName(int32_t format)
{
    // The library looks up either a container or an encoding, so callers pass one masked part of
    // the format, not the whole.
    SF_FORMAT_INFO query{};
    query.format = format;
    KORM::Factory& front = Singleton<KORM::Factory>::instance();
    if (format != 0 && front.libraryCommand(SFC_GET_FORMAT_INFO, &query, int32_t(sizeof(query))) == 0 &&
        query.name)
        return query.name;
    return "Unknown";
}

std::string sizeText(uint64_t bytes)
{
    char text[128];
    // The shifts round down: 1536 bytes read as 1 kilobyte and 1048575 as 1023.
    if (bytes < 1024)
        std::snprintf(text, sizeof(text), "%" PRIu64 " %s", bytes, translate("bytes").c_str());
    else if (bytes < 1048576)
        std::snprintf(text, sizeof(text), "%" PRIu64 " %s", bytes >> 10, translate("kilobytes").c_str());
    else
        std::snprintf(text, sizeof(text), "%" PRIu64 " %s", bytes >> 20, translate("megabytes").c_str());
    return text;
}

int64_t roundHalfUp(double value)
{
    // Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2.
    return int64_t(std::floor(value + 0.5));
}

std::string printed(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

} // namespace

ZxAudioFile::ZxAudioFile(std::string filePath) : path(std::move(filePath)) {}

ZxAudioFile::ZxAudioFile(std::string filePath, double sampleRate, std::vector<std::vector<float>> channels)
    : path(std::move(filePath))
{
    const uint32_t count = uint32_t(std::min<size_t>(channels.size(), kMaxChannels));
    // The first channel sets the length for all. With channels of 100 and 60 samples, the second
    // ends in 40 zeros; a longer one is cut. Channels beyond kMaxChannels are ignored.
    const int64_t frames = channels.empty() ? 0 : int64_t(channels.front().size());
    info.sampleRate = int32_t(std::lround(sampleRate));
    info.channels = int32_t(count);
    info.frames = frames;
    if (count == 0 || !allocateSamples(frames, count))
    {
        // A refused allocation leaves an object with no frames, so nobody reads samples that are
        // not there.
        info.frames = 0;
        return;
    }
    for (uint32_t c = 0; c < count; ++c)
    {
        const size_t given = std::min<size_t>(channels[c].size(), size_t(frames));
        std::copy(channels[c].begin(), channels[c].begin() + std::ptrdiff_t(given), channelData[c]);
    }
    fillGuards();
}

ZxAudioFile::~ZxAudioFile()
{
    if (open)
        close();
    freeSamples();
}

bool ZxAudioFile::openForReading()
{
    if (!fileExists(path))
        return false;
    if (open)
        close();
    logInfo(kDashes);
    info = AudioFileInfo();
    KORM::Factory& front = Singleton<KORM::Factory>::instance();
    // Frames beyond what the memory limit holds are not counted.
    const int64_t limitFrames = int64_t(memoryLimitBytes() / sizeof(float));
    std::unique_ptr<ProgressWindow> progress;
    int64_t shownFrames = 0;
    // Opens the progress window once the count reaches kProgressFrames, then updates it at most
    // once per kChunkFrames. The total is given as 0 because the length is not known yet. A false
    // result from the window is passed on to the code that counts.
    auto counting = [&](int64_t frames)
    {
        if (!progress && frames >= kProgressFrames)
            if (ProgressWindowService* service = getProgressWindowService())
                progress = service->openProgress("MediaPool loading...", path, 0);
        if (!progress || frames - shownFrames < kChunkFrames)
            return true;
        shownFrames = frames;
        return progress->updateProgress(0, std::string());
    };
    handle = front.openCounted(path, &info, KORM::kModeRead, limitFrames, counting);
    progress.reset();
    if (!handle)
        return false;
    open = true;
    // The low 16 bits of a libsndfile format hold the encoding. Integer samples are to be scaled
    // to -1 .. 1 when read as float; float and double files keep their values.
    const int32_t encoding = info.format & 0xFFFF;
    if (encoding != SF_FORMAT_FLOAT && encoding != SF_FORMAT_DOUBLE)
        front.setNormFloat(handle, true);

    // Defaults are set first, and each value from the file is tested by itself, so one bad entry
    // leaves its default in place without discarding the others.
    loopInfo = LoopInfo();
    loopInfo.loopStart = 0;
    // The end is the index of the last frame, not one past it, and is capped to fit 32 bits.
    loopInfo.loopEnd = int32_t(std::min<int64_t>(info.frames - 1, INT32_MAX));
    loopInfo.numBeats = 0.0;
    loopInfo.looping = true;

    AudioFileLoopInfo found;
    if (front.getLoopInfo(handle, &found))
    {
        logInfo("file contains some loop info:");
        if (found.numerator >= 1)
            loopInfo.timeSigNum = found.numerator;
        else
            logErrorLine() << "bad time_sig_num:" << found.numerator;
        if (found.denominator >= 1)
            loopInfo.timeSigDen = found.denominator;
        else
            logErrorLine() << "bad time_sig_den:" << found.denominator;
        if (found.tempo > 1.0f)
            loopInfo.bpm = found.tempo;
        else
            logErrorLine() << "bad bpm:" << found.tempo;
        loopInfo.looping = loopModeNumber(found.loopMode) != 0;
        loopInfo.rootKey = uint8_t(found.rootKey & 0xFF);
        if (found.beats >= 1)
            loopInfo.numBeats = found.beats;
        else
            logErrorLine() << "bad num_beats:" << found.beats;
    }
    else
        logInfo("file does not contain loop info, using the defaults");

    // Without a usable beat count, the length and tempo supply one: 10 seconds at 120 bpm make 20
    // beats. An empty file or an unknown sample rate gives zero, which becomes one beat with
    // looping turned off, even if the file asked for a loop.
    if (loopInfo.numBeats == 0.0)
    {
        const double seconds = info.sampleRate > 0 ? double(info.frames) / info.sampleRate : 0.0;
        loopInfo.numBeats = seconds * loopInfo.bpm / 60.0;
        if (loopInfo.numBeats == 0.0)
        {
            loopInfo.numBeats = 1.0;
            loopInfo.looping = false;
        }
        logInfoLine() << "guessed number of beats:" << loopInfo.numBeats;
    }
    logInfoLine() << "sig: " << loopInfo.timeSigNum << "/" << loopInfo.timeSigDen
                  << " beats: " << loopInfo.numBeats << " key: " << int32_t(loopInfo.rootKey)
                  << " loop:" << loopInfo.looping << " bpm:" << loopInfo.bpm;
    logInfo(kDashes);
    return true;
}

uint64_t ZxAudioFile::memoryLimitBytes()
{
    int32_t limitMegabytes = kDefaultMemoryLimitMegabytes;
    Prefs::readInt(kMemoryLimitSetting, &limitMegabytes);
    // Negative settings count as 0. The value is widened before the shift, since 4096 MB already
    // exceeds 32 bits.
    return uint64_t(std::max<int32_t>(limitMegabytes, 0)) << 20;
}

uint64_t ZxAudioFile::poolMemoryLimitBytes()
{
    int32_t limitMegabytes = kDefaultPoolMemoryLimitMegabytes;
    Prefs::readInt(kPoolMemoryLimitSetting, &limitMegabytes);
    return uint64_t(std::max<int32_t>(limitMegabytes, 0)) << 20;
}

bool ZxAudioFile::allocateSamples(int64_t frames, uint32_t channels)
{
    // The old samples go first, so pointers from getChannelData() become invalid even when the new
    // request is refused.
    freeSamples();
    // channels x (frames + 41) floats, refused above the limit before any
    // allocation; the count must also fit the 32-bit frame counts.
    const uint64_t limitBytes = memoryLimitBytes();
    // For 1000 stereo frames this is 1041, which makes 2082 floats or 8328 bytes. A negative
    // length counts as 0 here and is refused below.
    const uint64_t stretch = uint64_t(std::max<int64_t>(frames, 0)) + uint64_t(kGuardsBefore + kGuardsAfter);
    uint64_t floats = 0, bytes = 0;
    // Both products are checked, because a wrapped size could pass the limit and leave a buffer
    // smaller than its channels.
    const bool overflows = __builtin_mul_overflow(stretch, uint64_t(channels), &floats) ||
                           __builtin_mul_overflow(floats, uint64_t(sizeof(float)), &bytes);
    const bool tooLong = frames < 0 || frames > int64_t(INT32_MAX) - (kGuardsBefore + kGuardsAfter);
    if (overflows || tooLong || bytes > limitBytes || bytes > SIZE_MAX)
    {
        if (overflows)
            logErrorLine() << "internalizeIEEE - couldn't allocate: " << stretch << " x " << channels;
        else
            logErrorLine() << "internalizeIEEE - couldn't allocate: " << floats;
        loadError = path + " is not loaded: it needs more memory than the limit of " +
                    std::to_string(limitBytes >> 20) + " MB (setting " + kMemoryLimitSetting + ")";
        logError(loadError);
        return false;
    }
    // The second limit is what other media have left. In the message the need is rounded up and
    // the room down, so 1048577 bytes are shown as 2 MB.
    if (bytes > poolRoom)
    {
        loadError = path + " is not loaded: it needs " + std::to_string((bytes + (1 << 20) - 1) >> 20) +
                    " MB, more than the " + std::to_string(poolRoom >> 20) +
                    " MB left of the media limit (setting " + kPoolMemoryLimitSetting + ")";
        logError(loadError);
        return false;
    }
    samples = static_cast<float*>(alignedAlloc(size_t(bytes)));
    if (!samples)
    {
        logErrorLine() << "internalizeIEEE - couldn't allocate: " << floats;
        return false;
    }
    // Zeroing matters beyond the first read: channels given too short, and the guards of very
    // short files, rely on it for silence.
    std::memset(samples, 0, size_t(bytes));
    heldBytes = bytes;
    stretches.assign(channels, nullptr);
    keptChannels = channels;
    for (uint32_t c = 0; c < channels; ++c)
    {
        // Channels lie one after another, guards included. With 1000 frames, the second starts at
        // float 1041, and its data pointer skips the front guards, so small negative indices stay
        // inside the buffer.
        stretches[c] = samples + size_t(c) * size_t(stretch);
        channelData[c] = stretches[c] + kGuardsBefore;
    }
    return true;
}

void ZxAudioFile::freeSamples()
{
    alignedFree(samples);
    samples = nullptr;
    heldBytes = 0;
    stretches.clear();
    // All pointers are cleared, not just those in use, so getChannelData() returns null until the
    // next allocation.
    std::fill(std::begin(channelData), std::end(channelData), nullptr);
    keptChannels = 0;
}

void ZxAudioFile::fillGuards()
{
    // Uses the final frame count, so it must run after loading has corrected info.frames; the rear
    // guards then directly follow the last real frame.
    const int64_t frames = info.frames;
    // Below 8 frames the guards keep the zeros from allocateSamples().
    if (frames < 8)
        return;
    for (uint32_t c = 0; c < keptChannels; ++c)
    {
        float* data = channelData[c];
        data[-2] = data[frames - 2];
        data[-1] = data[frames - 1];
        // The modulo keeps the source inside the channel when there are fewer frames than guards,
        // so a short file repeats as often as needed.
        for (int64_t k = 0; k < kGuardsAfter; ++k)
            data[frames + k] = data[k % frames];
    }
}

// Needs the handle from openForReading(). Returns the number of frames read, or -1 if nothing
// could be allocated or the user cancelled; a file that yields no frames returns 0 and is not a
// failure.
int32_t ZxAudioFile::internalizeIEEE()
{
    logInfo("Reading audio file and putting it in RAM as IEEE ... ");
    const int32_t fileChannels = std::max<int32_t>(info.channels, 0);
    if (fileChannels > int32_t(kMaxChannels))
        logErrorLine() << "there is more than " << kMaxChannels << " channels!";
    const uint32_t kept = uint32_t(std::min<int32_t>(fileChannels, int32_t(kMaxChannels)));
    if (kept == 0 || !allocateSamples(info.frames, kept))
    {
        if (kept == 0)
            logErrorLine() << "internalizeIEEE - couldn't allocate: " << 0;
        return -1;
    }

    std::unique_ptr<ProgressWindow> progress;
    if (info.frames >= kProgressFrames)
        if (ProgressWindowService* service = getProgressWindowService())
            progress = service->openProgress("MediaPool loading...", path, uint32_t(info.frames));

    KORM::Factory& front = Singleton<KORM::Factory>::instance();
    std::vector<float> scratch;
    // The library delivers frames with the channels interleaved, while memory keeps them apart, so
    // several channels pass through this buffer. A mono file is read straight into place.
    if (fileChannels > 1)
        scratch.assign(size_t(fileChannels) * size_t(kChunkFrames), 0.0f);
    int64_t read = 0;
    while (read < info.frames)
    {
        const int64_t asked = std::min<int64_t>(kChunkFrames, info.frames - read);
        int64_t got = 0;
        if (fileChannels == 1)
            got = front.readFloatFrames(handle, channelData[0] + read, asked);
        else
        {
            // The step is the file's channel count, not the kept one, so surplus channels are
            // skipped correctly. With 3 channels, channel 1 of frame 5 is scratch[16].
            got = front.readFloatFrames(handle, scratch.data(), asked);
            for (int64_t f = 0; f < got; ++f)
                for (uint32_t c = 0; c < kept; ++c)
                    channelData[c][read + f] = scratch[size_t(f) * size_t(fileChannels) + c];
        }
        if (got <= 0)
        {
            logError("file read zero?");
            // The frames read so far become the length, and the file remains usable up to there.
            info.frames = read;
            break;
        }
        read += got;
        if (got < asked)
        {
            logInfoLine() << (fileChannels == 1 ? "case1" : "case2") << " read less than anticipated: " << got
                          << " instead of " << asked << " assuming compressed file with estimation";
            // Shortening the length also ends the loop. The buffer keeps its size, as the estimate
            // was what it was allocated for.
            info.frames = read;
        }
        if (progress && !progress->updateProgress(uint32_t(read), std::string()))
            return -1;
    }
    fillGuards();
    // The cast loses nothing, since allocateSamples() refuses lengths beyond 32 bits.
    return int32_t(read);
}

// Returns true when loading failed, not when it succeeded. The file is closed either way; samples
// that were loaded stay in memory.
bool ZxAudioFile::loadIntoMemory()
{
    const bool failed = internalizeIEEE() == -1;
    close();
    return failed;
}

bool ZxAudioFile::close()
{
    const bool done = Singleton<KORM::Factory>::instance().close(handle);
    // The handle is forgotten even if closing reports an error, so it cannot be closed twice
    // through the open flag.
    handle = nullptr;
    open = false;
    return done;
}

bool ZxAudioFile::openForWriting(int32_t sampleRate, int32_t bits, int32_t channels, int32_t wavKind)
{
    if (open)
        close();
    info = AudioFileInfo();
    info.sampleRate = sampleRate;
    info.channels = channels;
    const std::string extension = toLower(fileExtension(path));
    int32_t container = 0;
    switch (containerOfExtension(extension))
    {
    case kContainerAiff:
        container = SF_FORMAT_AIFF;
        break;
    case kContainerWav:
    {
        // Kind 2 asks for the extensible header outright; kind 1 takes it for 24 bits and up or
        // more than two channels. So 16-bit stereo with kind 1 is a plain WAV and 24-bit stereo is
        // extensible.
        const bool extensible = wavKind == 2 || (wavKind == 1 && (bits >= 24 || channels > 2));
        container = extensible ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
        break;
    }
    case kContainerFlac:
        container = SF_FORMAT_FLAC;
        break;
    case kContainerW64:
        container = SF_FORMAT_W64;
        break;
    default:
        break;
    }
    // No container: the library would refuse the file after creating it empty.
    if (container == 0)
    {
        logErrorLine() << path << ": no audio file type has the extension \"" << extension << "\"";
        return false;
    }
    // FLAC stores integers, so a request for 32-bit float becomes 24 bits. This must precede the
    // choice of encoding, and it also brings scaling and clipping into effect below.
    if (container == SF_FORMAT_FLAC && bits == 32)
        bits = 24;
    int32_t encoding = 0;
    if (bits == 16)
        encoding = SF_FORMAT_PCM_16;
    else if (bits == 24)
        encoding = SF_FORMAT_PCM_24;
    else if (bits == 32)
        encoding = SF_FORMAT_FLOAT;
    // The two parts occupy different bits: WAV with 16-bit samples gives 0x010002.
    info.format = container | encoding;
    writeBits = bits;
    KORM::Factory& front = Singleton<KORM::Factory>::instance();
    handle = front.open(path, &info, KORM::kModeWrite);
    if (!handle)
        return false;
    if (bits != 32)
    {
        front.setNormFloat(handle, true);
        // Samples beyond -1 .. 1 saturate: the FLAC encoder refuses codes out of range.
        front.command(handle, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    }
    open = true;
    return true;
}

int64_t ZxAudioFile::write(const float* frames, int64_t count)
{
    // Counts are in frames. An exception ends here and becomes 0, so callers notice a failure by a
    // result smaller than count.
    try
    {
        return Singleton<KORM::Factory>::instance().writeFloatFrames(handle, frames, count);
    }
    catch (...)
    {
        logErrorLine() << "Error while writing " << path;
        return 0;
    }
}

uint32_t ZxAudioFile::getNumFrames() const
{
    return uint32_t(std::max<int64_t>(std::min<int64_t>(info.frames, UINT32_MAX), 0));
}

uint32_t ZxAudioFile::getNumChannels() const
{
    // The file may have more channels than are kept, hence the cap. The number comes from the
    // header, so it can be above zero before any samples are loaded.
    return uint32_t(std::min<int32_t>(std::max<int32_t>(info.channels, 0), int32_t(kMaxChannels)));
}

const float* ZxAudioFile::getChannelData(uint32_t channel) const
{
    // Null for a channel out of range or not loaded. Otherwise the pointer is to the first frame,
    // past the front guards, and lasts until the samples are freed or allocated again.
    return channel < kMaxChannels ? channelData[channel] : nullptr;
}

void ZxAudioFile::getInfoColumns(std::vector<std::string>& columns)
{
    // The order must match the row numbers 0 to 11 in getInfo().
    for (const char* label : {"File", "Filename", "Type", "Sample Rate", "Channels", "Encoding", "Frames",
                              "File Size", "RAM Usage", "BPM", "Time Sig", "Beats"})
        columns.push_back(translate(label));
}

void ZxAudioFile::getInfo(std::vector<MediaInfoRow>& rows)
{
    char text[128];
    rows.push_back(mediaTextRow(0, "File", path));
    rows.push_back(mediaTextRow(1, "Filename", Singleton<MediaPool>::instance().getName(path)));
    // The mask keeps the container; the Encoding row uses the other part of the same format value.
    rows.push_back(mediaTextRow(2, "Type", formatName(info.format & SF_FORMAT_TYPEMASK)));
    std::snprintf(text, sizeof(text), "%u", uint32_t(info.sampleRate));
    rows.push_back(mediaIntegerRow(3, "Sample Rate", info.sampleRate, text));
    const uint32_t channels = getNumChannels();
    if (channels == 1)
        std::snprintf(text, sizeof(text), "mono");
    else if (channels == 2)
        std::snprintf(text, sizeof(text), "stereo");
    else
        std::snprintf(text, sizeof(text), "%u %s", channels, translate("channels").c_str());
    rows.push_back(mediaIntegerRow(4, "Channels", channels, text));
    rows.push_back(mediaTextRow(5, "Encoding", formatName(info.format & SF_FORMAT_SUBMASK)));
    const uint64_t frames = uint64_t(std::max<int64_t>(info.frames, 0));
    std::snprintf(text, sizeof(text), "%" PRIu64, frames);
    rows.push_back(mediaIntegerRow(6, "Frames", int64_t(frames), text));
    struct stat status
    {
    };
    // A file that cannot be examined counts as 0 bytes and its size is shown as empty text.
    const uint64_t fileBytes = stat(path.c_str(), &status) == 0 ? uint64_t(status.st_size) : 0;
    rows.push_back(mediaIntegerRow(7, "File Size", int64_t(fileBytes), fileBytes ? sizeText(fileBytes) : ""));
    // Counts the audio without guards: 1000 stereo frames give 8000 bytes, although 8328 are held.
    const uint64_t ramBytes = frames * channels * sizeof(float);
    rows.push_back(mediaIntegerRow(8, "RAM Usage", int64_t(ramBytes), sizeText(ramBytes)));
    rows.push_back(mediaIntegerRow(9, "BPM", roundHalfUp(loopInfo.bpm), printed("%f", loopInfo.bpm)));
    std::snprintf(text, sizeof(text), "%d/%d", loopInfo.timeSigNum, loopInfo.timeSigDen);
    // The number beside the text is the bar's length in 32nd notes: 4/4 gives 32 and 7/8 gives 28,
    // while 3/4 and 6/8 both give 24. A zero denominator gives 0 and avoids the division.
    const double signature = loopInfo.timeSigDen ? 32.0 * loopInfo.timeSigNum / loopInfo.timeSigDen : 0.0;
    rows.push_back(mediaIntegerRow(10, "Time Sig", roundHalfUp(signature), text));
    rows.push_back(
        mediaIntegerRow(11, "Num Beats", roundHalfUp(loopInfo.numBeats), printed("%f", loopInfo.numBeats)));
}

} // namespace zentor
