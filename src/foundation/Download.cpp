/*
 * Stores what libcurl receives in memory or in an open file, and ends transfers that grow too
 * large or take too long. install() points curl's callbacks at the bounds object: write() checks
 * each chunk before passing it to the sink, and progressOf() checks the time even when no data
 * comes. Both stop the transfer by their return value and leave the explanation in a shared
 * reason. Curl keeps a raw pointer to the bounds object, so that object and its sink data must
 * outlive the transfer.
 */
#include "foundation/Download.h"

#include "foundation/Prefs.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zentor
{

// One zeroed byte makes the data a valid empty string before anything arrives. If even that fails,
// the capacity is 0 and the first append allocates.
DownloadBuffer::DownloadBuffer()
    : data(static_cast<char*>(std::calloc(1, 1))), size(0), capacity(data ? 1 : 0)
{
}

DownloadBuffer::~DownloadBuffer()
{
    std::free(data);
}

size_t appendToDownloadBuffer(char* bytes, size_t itemSize, size_t itemCount, void* target)
{
    auto* buffer = static_cast<DownloadBuffer*>(target);
    if (!buffer)
        return 0;
    if (itemSize != 0 && itemCount > std::numeric_limits<size_t>::max() / itemSize)
        return 0;
    const size_t added = itemSize * itemCount;
    if (buffer->size > std::numeric_limits<size_t>::max() / 2 - added - 1)
        return 0;
    // One byte more than the content, for the closing zero.
    const size_t needed = buffer->size + added + 1;
    if (needed > buffer->capacity || buffer->data == nullptr)
    {
        // From capacity 1, a 10-byte chunk needs 11 and gets 11; 5 more need 16 and get 22.
        const size_t grownSize = std::max<size_t>(needed, buffer->capacity * 2);
        char* grown = static_cast<char*>(std::realloc(buffer->data, grownSize));
        // A failed realloc leaves the old block intact, still owned and freed by the buffer.
        if (!grown)
            return 0;
        buffer->data = grown;
        buffer->capacity = grownSize;
    }
    if (added > 0)
        std::memcpy(buffer->data + buffer->size, bytes, added);
    buffer->size += added;
    buffer->data[buffer->size] = '\0';
    return added;
}

size_t appendToFile(char* bytes, size_t itemSize, size_t itemCount, void* file)
{
    if (!file)
        return 0;
    // Counts items, which equals the byte count curl expects as long as the item size is 1.
    return std::fwrite(bytes, itemSize, itemCount, static_cast<FILE*>(file));
}

namespace
{

int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Rounds down to whole units: 1536 gives "1 KiB".
std::string sizeText(uint64_t bytes)
{
    if (bytes >= (uint64_t(1) << 20))
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

TransferBounds::TransferBounds(std::string what, uint64_t maxBytes, long maxSeconds, Sink sink,
                               void* sinkData)
    : what(std::move(what)), maxBytes(maxBytes), maxSeconds(maxSeconds < 1 ? 1 : maxSeconds), sink(sink),
      sinkData(sinkData)
{
}

long TransferBounds::transferSeconds(long fallback)
{
    int32_t value = 0;
    if (Prefs::readInt("Network.transferTimeout", &value) && value >= 1)
        return value;
    return fallback;
}

void TransferBounds::install(void* handle)
{
    CURL* transfer = static_cast<CURL*>(handle);
    started = nowMilliseconds();
    curl_easy_setopt(transfer, CURLOPT_WRITEFUNCTION, &TransferBounds::write);
    curl_easy_setopt(transfer, CURLOPT_WRITEDATA, this);
    // Curl calls the progress function only when this is switched off, and the time check during
    // silence depends on it.
    curl_easy_setopt(transfer, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(transfer, CURLOPT_XFERINFOFUNCTION, &TransferBounds::progressOf);
    curl_easy_setopt(transfer, CURLOPT_XFERINFODATA, this);
    // One second more than the bound, so the bound's own message comes first.
    curl_easy_setopt(transfer, CURLOPT_TIMEOUT, maxSeconds + 1);
}

void TransferBounds::setProgress(Progress function, void* data)
{
    progress = function;
    progressData = data;
}

bool TransferBounds::overTime()
{
    if (nowMilliseconds() - started <= int64_t(maxSeconds) * 1000)
        return false;
    // The first message is kept, since both callbacks may come here.
    if (reason.empty())
        reason = what + " took longer than " + std::to_string(maxSeconds) + " s, the most it may take.";
    return true;
}

size_t TransferBounds::write(char* data, size_t itemSize, size_t itemCount, void* self)
{
    auto* bounds = static_cast<TransferBounds*>(self);
    if (itemSize != 0 && itemCount > std::numeric_limits<size_t>::max() / itemSize)
        return 0;
    const size_t size = itemSize * itemCount;
    // Compares with the room left instead of adding, so nothing can overflow: with 90 of 100 bytes
    // received, a chunk of 11 is refused and one of 10 passes.
    if (size > bounds->maxBytes - std::min(bounds->bytes, bounds->maxBytes))
    {
        bounds->reason =
            bounds->what + " sent more than " + sizeText(bounds->maxBytes) + ", the most it may send.";
        return 0;
    }
    if (bounds->overTime())
        return 0;
    // Counted before the sink runs, so received() includes a chunk that the sink then refuses.
    bounds->bytes += size;
    // Passed as single-byte items, so a sink that counts items still returns the bytes curl
    // compares with the chunk size.
    return bounds->sink(data, 1, size, bounds->sinkData);
}

int TransferBounds::progressOf(void* self, int64_t expected, int64_t received, int64_t, int64_t)
{
    auto* bounds = static_cast<TransferBounds*>(self);
    if (bounds->overTime())
        return 1;
    // The expected size is 0 while the length is unknown; then only the running count in write()
    // limits the bytes.
    if (expected > 0 && uint64_t(expected) > bounds->maxBytes)
    {
        bounds->reason = bounds->what + " would send " + sizeText(uint64_t(expected)) + ", more than the " +
                         sizeText(bounds->maxBytes) + " it may send.";
        return 1;
    }
    return bounds->progress != nullptr ? bounds->progress(bounds->progressData, expected, received) : 0;
}

std::string getSystemProxy()
{
    for (const char* name :
         {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        if (const char* value = std::getenv(name); value && *value)
            return value;
    return {};
}

} // namespace zentor
