#pragma once
// The audio-file library front: loads libsndfile and the second library
// (KORM) at start-up and offers one set of file operations on an
// AudioFileHandle, each dispatched to the library that opened the file.
// Every open tries libsndfile first; the second library serves only reads
// that libsndfile refuses. Writing, appending included, needs libsndfile.
//
// No lock: loading happens once on the GUI thread before any open; the
// owner of a handle serialises the operations on it, different handles may
// be used on different threads at once.

#include "foundation/Singleton.h"
#include "media/AudioFileInfo.h"
#include "platform/korm/KormAbi.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zentor
{
class Sndfile;

namespace KORM
{

// The process-wide slots of the second library's entry points.
struct EntryPoints
{
    KormOpenFunction Open = nullptr;
    KormCloseFunction Close = nullptr;
    KormSeekFunction Seek = nullptr;
    KormReadsFunction Reads = nullptr;
    KormReadiFunction Readi = nullptr;
    KormReadfFunction Readf = nullptr;
    KormReaddFunction Readd = nullptr;
    KormGetFormatInfoFunction GetFormatInfo = nullptr;
    KormSetLogCallbackFunction SetLogCallback = nullptr;
};
EntryPoints& entryPoints();

// Open modes.
constexpr int32_t kModeRead = 1;
constexpr int32_t kModeStreamRead = 65537;
constexpr int32_t kModeWrite = 2;
constexpr int32_t kModeReadWrite = 3;

// The second library's log callback: level 0 an information line, level 3
// an error line, "KORM:" before the text; other levels write nothing.
void logCallback(const char* text, int32_t level);

class Factory
{
public:
    Factory() = default;
    // Deletes the libsndfile singleton and clears the entry-point slots;
    // neither library is unloaded.
    ~Factory();
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    // GUI thread, once at start-up. Each path is a full path or a bare
    // soname. True when at least one library is usable.
    bool loadLibraries(const std::string& sndfilePath, const std::string& kormPath);
    bool isKormLoaded() const { return kormLoaded; }
    bool isSndfileLoaded() const { return sndfileLoaded; }
    Sndfile& sndfile();

    // A new handle, or null after the failure's log lines. The record is
    // zeroed by the caller before a read; a write fills rate, channels and
    // format. Mode: kModeRead, kModeStreamRead, kModeWrite, kModeReadWrite.
    AudioFileHandle* open(const std::string& path, AudioFileInfo* info, int32_t mode);
    // A read open (kModeRead or kModeStreamRead) whose info->frames is the
    // count of frames the file holds, the handle at frame 0. A count the
    // header lacks, or that the file's end refutes (no frame at the last
    // one, or a frame after it), is found by reading through the file (files
    // libsndfile opens; the second library's counts stay estimates); the
    // reading stops past frameLimit frames (the count is then frameLimit + 1).
    // progress, when given, hears the frames counted so far and answers
    // false to cancel: the open then fails with info->frames = kCountCancelled.
    static constexpr int64_t kCountCancelled = -2;
    AudioFileHandle* openCounted(const std::string& path, AudioFileInfo* info, int32_t mode,
                                 int64_t frameLimit, const std::function<bool(int64_t)>& progress = {});
    // Frees the handle in every case; true when the library reported success.
    bool close(AudioFileHandle* handle);
    int64_t seek(AudioFileHandle* handle, int64_t frame, int32_t whence);
    int64_t readShortFrames(AudioFileHandle* handle, int16_t* buffer, int64_t frames);
    int64_t readFloatFrames(AudioFileHandle* handle, float* buffer, int64_t frames);
    // Writes are libsndfile's alone: 0 for a handle of the second library.
    int64_t writeFloatFrames(AudioFileHandle* handle, const float* buffer, int64_t frames);
    int64_t writeFloatSamples(AudioFileHandle* handle, const float* buffer, int64_t samples);
    void setNormFloat(AudioFileHandle* handle, bool on);
    int32_t command(AudioFileHandle* handle, int32_t code, void* data, int32_t size);
    int32_t libraryCommand(int32_t code, void* data, int32_t size);
    // True only when the file has loop information; the record is filled then.
    bool getLoopInfo(AudioFileHandle* handle, AudioFileLoopInfo* info);

private:
    void fillInstrumentBlock(void* file, AudioFileInfo* info);

    bool kormLoaded = false;
    bool sndfileLoaded = false;
};

} // namespace KORM
} // namespace zentor
