/*
 * Opens a sound file for streamed reading or for writing, and records its format, sample size and
 * block length for the derived classes. Both constructors enter the path in the streamer's lists
 * as their last step, so one that throws earlier leaves no entry behind. The reader refuses a path
 * that is open for writing. Requests are counted per file, and waitForQueuedRequests holds a
 * closing file back until that count is 0.
 */
#include "media/AudioFile.h"

#include "foundation/FileUtilities.h"
#include "foundation/Log.h"
#include "foundation/Time.h"
#include "media/KormFactory.h"
#include "media/Streamer.h"

#include <sndfile.h>
#include <sys/stat.h>

namespace zentor
{

int32_t containerOfExtension(const std::string& extension)
{
    if (extension == "wav")
        return kContainerWav;
    if (extension == "aif" || extension == "aiff")
        return kContainerAiff;
    if (extension == "flac")
        return kContainerFlac;
    if (extension == "w64")
        return kContainerW64;
    return -1;
}

AudioFile::~AudioFile() = default;

AudioFile::AudioFile(const std::string& path, double bufferMilliseconds) : mutex("AF mutex"), path(path)
{
    Streamer& streamer = Streamer::instance();
    if (streamer.isFileOpenedInWrite(path))
        throw AudioFileException("File: " + path + " is already opened for writing");
    if (!fileExists(path))
        throw AudioFileException("File not found: " + path);
    info = AudioFileInfo();
    KORM::Factory& front = Singleton<KORM::Factory>::instance();
    handle = front.openCounted(path, &info, KORM::kModeStreamRead, kMaxStreamedFrames);
    if (!handle)
        throw AudioFileException("Can not open file header: " + path);
    // Only 16-bit PCM keeps 2-byte samples; every other format, 24-bit included, is handled as
    // 4-byte samples.
    if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16)
    {
        bytesPerSample = 2;
        sampleType = 2;
    }
    else
    {
        bytesPerSample = 4;
        sampleType = 6;
    }
    // With normalisation on, libsndfile scales integer samples to the range -1 to 1 when they are
    // read as floats.
    if (!isFloatFormat())
        front.setNormFloat(handle, true);
    logInfoLine() << "File opened: " << path;
    logInfoLine() << "Sample Rate: " << info.sampleRate;
    logInfoLine() << "Frames: " << info.frames;
    logInfoLine() << "Channels: " << info.channels;
    logInfoLine() << "Format: " << uint32_t(info.format);
    logInfoLine() << "Sections: " << info.sections;
    logInfoLine() << "Seekable: " << (info.seekable ? "TRUE" : "FALSE");
    // Counted in frames, whatever the channels: 500 ms at 44100 Hz gives 22050.
    blockLength = int32_t(bufferMilliseconds * 0.001 * info.sampleRate);
    streamer.addFileToOpenReadList(path);
}

AudioFile::AudioFile(const std::string& path, int32_t container, int32_t wavKind, int32_t sampleRate,
                     int32_t bits, int32_t channels, double secondsPerRequest, bool append)
    : mutex(path), bytesPerSample(4), path(path)
{
    Streamer& streamer = Streamer::instance();
    info = AudioFileInfo();
    info.sampleRate = sampleRate;
    info.channels = channels;
    int32_t major = SF_FORMAT_WAV;
    switch (container)
    {
    case kContainerAiff:
        major = SF_FORMAT_AIFF;
        break;
    case kContainerFlac:
        major = SF_FORMAT_FLAC;
        break;
    case kContainerW64:
        major = SF_FORMAT_W64;
        break;
    default:
    {
        // Kind 2 always takes the extensible header, kind 1 only from 24 bits or 3 channels:
        // 16-bit stereo stays plain, 24-bit stereo does not.
        const bool extensible = wavKind == 2 || (wavKind == 1 && (bits >= 24 || channels >= 3));
        major = extensible ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
        logInfoLine() << path << (extensible ? " writing WAVEFORMATEXTENSIBLE" : " writing WAVEFORMATEX");
        break;
    }
    }
    // FLAC stores integers only, so a request for float becomes 24-bit. This must precede the
    // subtype choice and the normalisation test, which both read bits.
    if (container == kContainerFlac && bits == 32)
        bits = 24;
    int32_t sub = 0;
    if (bits == 16)
        sub = SF_FORMAT_PCM_16;
    else if (bits == 24)
        sub = SF_FORMAT_PCM_24;
    else if (bits == 32)
        sub = SF_FORMAT_FLOAT;
    info.format = major | sub;
    KORM::Factory& front = Singleton<KORM::Factory>::instance();
    handle = front.open(path, &info, append ? KORM::kModeReadWrite : KORM::kModeWrite);
    if (!handle)
        throw AudioFileException("Can not open file for writing : " + path);
    if (bits != 32)
        front.setNormFloat(handle, true);
    // Makes libsndfile bring the header up to date after each write, so a recording cut short
    // still has a header matching its data.
    front.command(handle, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    // Counted in samples over all channels, unlike the reader's frames: 2 channels at 48000 Hz for
    // 0.5 s give 48000.
    blockLength = int32_t(channels * sampleRate * secondsPerRequest);
    streamer.addFileToOpenWriteList(path);
}

void AudioFile::waitForQueuedRequests()
{
    Streamer* streamer = Streamer::get();
    // The streaming thread carries out the requests itself, so waiting here would never end.
    if (!streamer || streamer->isStreamingThread())
        return;
    // Polls each millisecond, and looks the streamer up again each time so that the wait also ends
    // when that instance is gone.
    while (queuedRequests.load(std::memory_order_acquire) > 0 && Streamer::get() == streamer)
        sleepMs(1);
}

int32_t AudioFile::getLibraryKind() const
{
    return handle ? handle->kind : 0;
}

bool AudioFile::isFloatFormat() const
{
    const int32_t sub = info.format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
}

int64_t AudioFile::getFileSize() const
{
    if (!handle)
        return 0;
    // The library's own figure is 0 for compressed containers.
    struct stat status
    {
    };
    if (stat(path.c_str(), &status) != 0)
        return 0;
    return int64_t(status.st_size);
}

} // namespace zentor
