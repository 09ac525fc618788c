/*
 * Opens, reads, writes and closes audio files through two libraries loaded at run time, behind one
 * handle type. loadLibraries has to run first; open then tries the first library and falls back to
 * the second for reading only. Seeking, reading and closing dispatch on the kind stored in the
 * handle, while writing and commands serve the first library alone. openCounted builds on open and
 * replaces a frame count that the file does not bear out. A handle returned by either belongs to
 * the caller until close deletes it.
 */
#include "media/KormFactory.h"

#include "foundation/Log.h"
#include "media/Sndfile.h"
#include "platform/library/SharedLibrary.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace zentor::KORM
{
namespace
{

// One table for the whole process: loadLibraries fills it and the destructor empties it. A slot
// that was not bound tests as null, which close, seek and the reads check before calling.
EntryPoints slots;

constexpr size_t kWidePathUnits = 520;

// UTF-8 to UTF-16 with the terminator in at most kWidePathUnits units; an
// empty text when the path is not valid UTF-8 or too long.
std::u16string widePath(const std::string& path)
{
    std::u16string wide;
    size_t at = 0;
    while (at < path.size())
    {
        const auto lead = static_cast<unsigned char>(path[at]);
        uint32_t code = 0;
        size_t length = 0;
        // The lead byte gives the sequence length and the top bits. The bytes E2 82 AC start with
        // 2, then become 0x82 and finally 0x20AC.
        if (lead < 0x80)
            code = lead, length = 1;
        else if ((lead & 0xE0) == 0xC0)
            code = lead & 0x1F, length = 2;
        else if ((lead & 0xF0) == 0xE0)
            code = lead & 0x0F, length = 3;
        else if ((lead & 0xF8) == 0xF0)
            code = lead & 0x07, length = 4;
        else
            return std::u16string();
        // Rejects a sequence cut off by the end of the path before its bytes are read.
        if (at + length > path.size())
            return std::u16string();
        for (size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(path[at + k]);
            // Each following byte must have the form 10xxxxxx; its low six bits are appended to
            // the code.
            if ((next & 0xC0) != 0x80)
                return std::u16string();
            code = (code << 6) | (next & 0x3F);
        }
        at += length;
        if (code >= 0x10000)
        {
            // Codes above the 16-bit range become a surrogate pair: 0x1F600 leaves 0xF600, which
            // gives 0xD83D and 0xDE00.
            code -= 0x10000;
            wide.push_back(char16_t(0xD800 + (code >> 10)));
            wide.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        }
        else
            wide.push_back(char16_t(code));
        // The extra unit is the terminator, which c_str() supplies, so at most 519 units of text
        // pass.
        if (wide.size() + 1 > kWidePathUnits)
            return std::u16string();
    }
    return wide;
}

// The mask removes the container type and byte order, leaving the sample encoding.
bool isFloatSubFormat(int32_t format)
{
    const int32_t sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
}

// Copies bytes because the record is raw storage in which T may be neither aligned nor a real
// object. The caller must keep the offset plus the size of T within the 768-byte block.
template <class T> void put(AudioFileInfo* info, size_t offsetInBlock, T value)
{
    std::memcpy(info->bytes() + AudioFileInfo::kInstrumentOffset + offsetInBlock, &value, sizeof(T));
}

} // namespace

// Hands out the live table, not a copy: changes made through the reference affect the calls below.
EntryPoints& entryPoints()
{
    return slots;
}

// Levels other than 0 and 3 are dropped. A null text logs the bare prefix.
void logCallback(const char* text, int32_t level)
{
    const std::string line = std::string("KORM:") + (text ? text : "");
    if (level == 0)
        logInfo(line);
    else if (level == 3)
        logError(line);
}

// Close the handles first: once the table is empty, a file of the second library can no longer be
// closed through close.
Factory::~Factory()
{
    Singleton<Sndfile>::destroy();
    slots = EntryPoints();
}

Sndfile& Factory::sndfile()
{
    return Singleton<Sndfile>::instance();
}

// One library is enough for success; the two flags then decide which paths open may take.
bool Factory::loadLibraries(const std::string& sndfilePath, const std::string& kormPath)
{
    platform::SharedLibrary korm;
    kormLoaded = korm.open(kormPath);
    if (kormLoaded)
    {
        logInfoLine() << "korm path:" << korm.loadedPath();
        EntryPoints found;
        auto bind = [&](auto& slot, const char* name)
        {
            // A missing symbol does not stop the binding, so the log names each one that is
            // absent, but the library then counts as not loaded and open passes it over.
            void* address = korm.symbol(name);
            if (!address)
            {
                logErrorLine() << "GetProcAddr failed for " << name;
                kormLoaded = false;
                return;
            }
            // The cast takes the slot's declared type on trust, so the signatures in EntryPoints
            // must match the library's exports.
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
        };
        bind(found.Open, "Open");
        bind(found.Close, "Close");
        bind(found.Seek, "Seek");
        bind(found.Reads, "Reads");
        bind(found.Readi, "Readi");
        bind(found.Readf, "Readf");
        bind(found.Readd, "Readd");
        bind(found.GetFormatInfo, "GetFormatInfo");
        bind(found.SetLogCallback, "SetLogCallback");
        if (found.SetLogCallback)
            found.SetLogCallback(&logCallback);
        // The table now holds addresses inside the library, and the library may hold that of
        // logCallback; unloading it would leave the table's addresses dangling.
        slots = found;
        // Not unloaded, whether complete or not.
        korm.release();
    }
    else
        logInfoLine() << "LoadLibrary(" << kormPath << ") failed!, error=" << korm.lastError();

    sndfileLoaded = sndfile().attach(sndfilePath);
    return kormLoaded || sndfileLoaded;
}

// On success the caller owns the handle and info describes the file; on failure the result is
// null. For writing, info is also input: the first library takes the rate, channels and format
// from it.
AudioFileHandle* Factory::open(const std::string& path, AudioFileInfo* info, int32_t mode)
{
    auto* handle = new AudioFileHandle();
    Sndfile& sf = sndfile();
    if (sndfileLoaded)
    {
        // Modes other than the two writing ones, streamed reading included, open for reading.
        const int sfMode = mode == kModeWrite ? SFM_WRITE : mode == kModeReadWrite ? SFM_RDWR : SFM_READ;
        if (SNDFILE* file = sf.sf_open(path.c_str(), sfMode, reinterpret_cast<SF_INFO*>(info)))
        {
            handle->kind = kSndfileKind;
            handle->handle = reinterpret_cast<uint64_t>(file);
            // Integer samples are to arrive as floats scaled to the range -1 to 1; files that
            // already store floats keep their values.
            if (!isFloatSubFormat(info->format))
                sf.sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
            fillInstrumentBlock(file, info);
            return handle;
        }
    }
    // The second library reads only: an append it served would lose every
    // write without a word.
    if (kormLoaded && (mode == kModeRead || mode == kModeStreamRead))
    {
        const std::u16string wide = widePath(path);
        // Both reading modes reach the second library as the stream mode.
        if (const uint64_t file = slots.Open(wide.c_str(), info, kModeStreamRead))
        {
            handle->kind = kKormKind;
            handle->handle = file;
            slots.GetFormatInfo(file, info->kormBlock());
            return handle;
        }
    }
    // Only failed writes are logged as errors. A null handle asks the library about its last
    // failed open, as there is no file to ask.
    if (mode == kModeWrite || mode == kModeReadWrite)
    {
        if (sndfileLoaded)
            logErrorLine() << "::OpenHeader() KORM::Factory::instance().open_read *" << path
                           << "* failed with error: " << sf.sf_error(nullptr) << " ("
                           << sf.sf_strerror(nullptr) << ")";
        else
            logError("libsndfile is not there, currently cannot write through KORM");
    }
    if (sndfileLoaded)
    {
        std::vector<char> text(1024, '\0');
        // Again with a null handle, this fetches what the library noted while parsing the header;
        // a result of 0 means there is no text.
        if (sf.sf_command(nullptr, SFC_GET_LOG_INFO, text.data(), int(text.size())) != 0)
        {
            logInfo("trying to extract some juice out of it from parsing log:");
            logInfo(text.data());
            logInfo(std::string(79, '-'));
        }
    }
    delete handle;
    return nullptr;
}

// Without an instrument chunk the command returns 0 and the block stays as it was.
void Factory::fillInstrumentBlock(void* file, AudioFileInfo* info)
{
    SF_INSTRUMENT instrument{};
    if (sndfile().sf_command(static_cast<SNDFILE*>(file), SFC_GET_INSTRUMENT, &instrument,
                             sizeof(instrument)) == 0)
        return;
    // Offsets count from the start of the block at record byte 64, so the base note lands at byte
    // 65.
    put<uint8_t>(info, 1, uint8_t(instrument.basenote));
    put<int8_t>(info, 2, int8_t(instrument.detune));
    put<uint8_t>(info, 3, uint8_t(instrument.key_lo));
    put<uint8_t>(info, 4, uint8_t(instrument.key_hi));
    put<uint8_t>(info, 5, uint8_t(instrument.velocity_lo));
    put<uint8_t>(info, 6, uint8_t(instrument.velocity_hi));
    put<uint8_t>(info, 7, uint8_t(instrument.loop_count));
    put<int32_t>(info, 8, int32_t(instrument.gain));
    // SF_INSTRUMENT holds 16 loops, so a larger count must not drive the index. The count byte
    // above is stored uncut.
    const int loops = instrument.loop_count < 16 ? instrument.loop_count : 16;
    for (int i = 0; i < loops; ++i)
    {
        // Loop 1 starts at block byte 288. Sixteen entries of 32 bytes end at 768, exactly the
        // block's size. From loop 8 on they share bytes with the second library's format block,
        // which is not filled for the same file.
        const size_t at = 256 + 32 * size_t(i);
        put<uint64_t>(info, at, instrument.loops[i].start);
        put<uint64_t>(info, at + 8, instrument.loops[i].end);
        put<uint64_t>(info, at + 16, instrument.loops[i].count);
        uint8_t mode = 0;
        switch (instrument.loops[i].mode)
        {
        case SF_LOOP_FORWARD:
            mode = 1;
            break;
        case SF_LOOP_BACKWARD:
            mode = 2;
            break;
        case SF_LOOP_ALTERNATING:
            mode = 3;
            break;
        default:
            mode = 0;
            break;
        }
        put<uint8_t>(info, at + 24, mode);
    }
}

// The libraries report success in opposite ways: sf_close with 0, the second library's Close with
// anything else. The handle is deleted even when closing fails, so it must not be used again.
bool Factory::close(AudioFileHandle* handle)
{
    if (!handle)
        return false;
    bool done = false;
    if (handle->kind == kSndfileKind)
        done = sndfile().sf_close(reinterpret_cast<SNDFILE*>(handle->handle)) == 0;
    else if (handle->kind == kKormKind && slots.Close)
        done = slots.Close(handle->handle) != 0;
    delete handle;
    return done;
}

namespace
{

// Whether the file ends where its header says: a frame at the last one, none
// after it, and the way back to frame 0.
bool endAsClaimed(Factory& front, AudioFileHandle* handle, const AudioFileInfo& info)
{
    const int64_t frames = info.frames;
    // A count of half the 64-bit range or more is taken as no length at all; the channel limit
    // bounds the buffer below.
    if (frames <= 0 || frames >= INT64_MAX / 2 || info.channels <= 0 || info.channels > 4096)
        return false;
    std::vector<float> two(size_t(info.channels) * 2);
    if (front.seek(handle, frames - 1, SEEK_SET) != frames - 1)
        return false;
    // Asks for two frames at the last claimed position and accepts exactly one. If 100 are claimed
    // and more exist, two come back; if fewer exist, the seek or the read falls short.
    if (front.readFloatFrames(handle, two.data(), 2) != 1)
        return false;
    // The rewind is part of the test, since the caller gets this same handle to read from the
    // start.
    return front.seek(handle, 0, SEEK_SET) == 0;
}

} // namespace

AudioFileHandle* Factory::openCounted(const std::string& path, AudioFileInfo* info, int32_t mode,
                                      int64_t frameLimit, const std::function<bool(int64_t)>& progress)
{
    // The upper limit keeps frameLimit + 1 and the running count from overflowing.
    frameLimit = std::clamp<int64_t>(frameLimit, 0, INT64_MAX / 4);
    AudioFileHandle* handle = open(path, info, mode);
    // The second library's counts are estimates its readers shorten as they read.
    if (!handle || handle->kind != kSndfileKind || endAsClaimed(*this, handle, *info))
        return handle;
    // A failed seek may leave a decoder that reads no more: count on a fresh handle.
    close(handle);
    // A separate record, so that info keeps the claimed count for the log until the count
    // succeeds.
    AudioFileInfo fresh;
    handle = open(path, &fresh, mode);
    if (!handle)
        return nullptr;
    const int64_t claimed = info->frames;
    int64_t counted = 0;
    if (fresh.channels > 0 && fresh.channels <= 4096)
    {
        // About 262144 samples per read whatever the channel count: 131072 frames in stereo, 64
        // frames with 4096 channels.
        const int64_t chunk = std::max<int64_t>(1, (int64_t(1) << 18) / fresh.channels);
        std::vector<float> scratch(size_t(chunk) * size_t(fresh.channels));
        // Stops after the first read that passes the limit, so the count may overshoot by up to
        // one chunk.
        while (counted <= frameLimit)
        {
            const int64_t got = readFloatFrames(handle, scratch.data(), chunk);
            // Zero is the end and a negative result an error; both keep the frames counted so far.
            if (got <= 0)
                break;
            counted += got;
            // progress may be empty. On cancelling, the marker in info->frames tells this null
            // result from that of a failed open.
            if (progress && !progress(counted))
            {
                close(handle);
                info->frames = kCountCancelled;
                return nullptr;
            }
        }
    }
    // Opened anew instead of rewound, because a seek in such a file may be what failed in the
    // first place.
    close(handle);
    handle = open(path, &fresh, mode);
    if (!handle)
        return nullptr;
    *info = fresh;
    // A file beyond the limit reports limit + 1: with a limit of 1000, a result of 1001 means
    // longer than allowed, not an exact length.
    info->frames = std::min(counted, frameLimit + 1);
    const std::string found = counted > frameLimit
                                  ? "more than " + std::to_string(frameLimit) + " frames found"
                                  : std::to_string(counted) + " frames found";
    if (claimed >= INT64_MAX / 2)
        logInfoLine() << path << ": the header gives no length, " << found;
    else
        logInfoLine() << path << ": the header gives " << claimed << " frames, " << found;
    return handle;
}

// Returns the new position in frames, or -1 for a null handle or an unbound entry point.
int64_t Factory::seek(AudioFileHandle* handle, int64_t frame, int32_t whence)
{
    if (!handle)
        return -1;
    if (handle->kind == kSndfileKind)
        return sndfile().sf_seek(reinterpret_cast<SNDFILE*>(handle->handle), frame, whence);
    if (handle->kind == kKormKind && slots.Seek)
        return slots.Seek(handle->handle, frame, whence);
    return -1;
}

// The buffer must hold frames times the channel count, as a frame has one sample per channel.
int64_t Factory::readShortFrames(AudioFileHandle* handle, int16_t* buffer, int64_t frames)
{
    if (!handle)
        return 0;
    if (handle->kind == kSndfileKind)
        return sndfile().sf_readf_short(reinterpret_cast<SNDFILE*>(handle->handle), buffer, frames);
    if (handle->kind == kKormKind && slots.Reads)
        return slots.Reads(handle->handle, buffer, frames);
    return 0;
}

// A handle that cannot be read gives 0, which a reading loop sees as the end of the file.
int64_t Factory::readFloatFrames(AudioFileHandle* handle, float* buffer, int64_t frames)
{
    if (!handle)
        return 0;
    if (handle->kind == kSndfileKind)
        return sndfile().sf_readf_float(reinterpret_cast<SNDFILE*>(handle->handle), buffer, frames);
    if (handle->kind == kKormKind && slots.Readf)
        return slots.Readf(handle->handle, buffer, frames);
    return 0;
}

// Files of the second library accept no writes; 0 tells the caller that nothing was stored.
int64_t Factory::writeFloatFrames(AudioFileHandle* handle, const float* buffer, int64_t frames)
{
    if (!handle || handle->kind != kSndfileKind)
        return 0;
    return sndfile().sf_writef_float(reinterpret_cast<SNDFILE*>(handle->handle), buffer, frames);
}

// Counts single samples, not frames: 512 in stereo are 256 frames. The count should be a multiple
// of the channels.
int64_t Factory::writeFloatSamples(AudioFileHandle* handle, const float* buffer, int64_t samples)
{
    if (!handle || handle->kind != kSndfileKind)
        return 0;
    return sndfile().sf_write_float(reinterpret_cast<SNDFILE*>(handle->handle), buffer, samples);
}

// This command takes its value in the size argument, so the data pointer stays null.
void Factory::setNormFloat(AudioFileHandle* handle, bool on)
{
    if (handle && handle->kind == kSndfileKind)
        sndfile().sf_command(reinterpret_cast<SNDFILE*>(handle->handle), SFC_SET_NORM_FLOAT, nullptr,
                             on ? SF_TRUE : SF_FALSE);
}

// The meaning of the result depends on the code; 0 also comes back when the handle is null or of
// the second library.
int32_t Factory::command(AudioFileHandle* handle, int32_t code, void* data, int32_t size)
{
    if (!handle || handle->kind != kSndfileKind)
        return 0;
    return sndfile().sf_command(reinterpret_cast<SNDFILE*>(handle->handle), code, data, size);
}

// Without a handle to vouch for the library, the flag from loadLibraries has to be tested.
int32_t Factory::libraryCommand(int32_t code, void* data, int32_t size)
{
    if (!sndfileLoaded)
        return 0;
    return sndfile().sf_command(nullptr, code, data, size);
}

// info is written only on success, so on false the caller's values are intact.
bool Factory::getLoopInfo(AudioFileHandle* handle, AudioFileLoopInfo* info)
{
    if (!handle || handle->kind != kSndfileKind || !info)
        return false;
    SF_LOOP_INFO loop{};
    if (sndfile().sf_command(reinterpret_cast<SNDFILE*>(handle->handle), SFC_GET_LOOP_INFO, &loop,
                             sizeof(loop)) != SF_TRUE)
        return false;
    info->numerator = loop.time_sig_num;
    info->denominator = loop.time_sig_den;
    info->loopMode = loop.loop_mode;
    info->beats = loop.num_beats;
    info->tempo = loop.bpm;
    info->rootKey = loop.root_key;
    return true;
}

} // namespace zentor::KORM
