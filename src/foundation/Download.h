#pragma once
// Pieces shared by the HTTP transfers (version notice, group catalog, group
// downloads): a growable buffer with the libcurl write callback that fills
// it, a write callback into an open file, the bounds every transfer runs
// under, and the system proxy. Callers hand a non-empty proxy to libcurl
// (CURLOPT_PROXY), logging "Proxy detected: " and the value.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zentor
{

// The received bytes, always followed by a zero byte, so a text download can
// be used as a C string at once. Owns its data.
struct DownloadBuffer
{
    char* data;
    uint64_t size;
    // Bytes the data may hold before it grows again (doubling, so a long
    // download is copied a bounded number of times).
    uint64_t capacity;

    DownloadBuffer();
    ~DownloadBuffer();
    DownloadBuffer(const DownloadBuffer&) = delete;
    DownloadBuffer& operator=(const DownloadBuffer&) = delete;
};

// CURLOPT_WRITEFUNCTION for memory downloads (CURLOPT_WRITEDATA: a
// DownloadBuffer*). Appends itemSize * itemCount bytes and returns that
// number, or 0 when the buffer cannot grow, which makes libcurl stop.
size_t appendToDownloadBuffer(char* bytes, size_t itemSize, size_t itemCount, void* buffer);
// CURLOPT_WRITEFUNCTION for file downloads (CURLOPT_WRITEDATA: an open FILE*).
// Returns the number of items written.
size_t appendToFile(char* bytes, size_t itemSize, size_t itemCount, void* file);

// The bounds of one transfer: the bytes it may receive and the seconds it may
// take, checked as it runs, in its write callback (bytes, and time while data
// flows) and in its progress callback (time while none does), whatever the
// server declares. A bound that ends the transfer leaves its message in
// failure(); libcurl then reports a write error or an abort.
class TransferBounds
{
public:
    using Sink = size_t (*)(char* bytes, size_t itemSize, size_t itemCount, void* data);
    // A progress function of the caller's: nonzero stops the transfer.
    using Progress = int (*)(void* data, int64_t expected, int64_t received);

    // what: the transfer's name in the messages ("The group download ...").
    TransferBounds(std::string what, uint64_t maxBytes, long maxSeconds, Sink sink, void* sinkData);
    TransferBounds(const TransferBounds&) = delete;
    TransferBounds& operator=(const TransferBounds&) = delete;

    // Installs the callbacks on the easy handle (a CURL*), with CURLOPT_TIMEOUT
    // as a backstop; a declared length above the bound ends it once known.
    void install(void* transfer);
    void setProgress(Progress progress, void* data);

    // Why a bound ended the transfer; empty when none did.
    const std::string& failure() const { return reason; }
    uint64_t received() const { return bytes; }

    // The seconds of the setting "Network.transferTimeout" (fallback when
    // unset or below 1).
    static long transferSeconds(long fallback);

private:
    static size_t write(char* bytes, size_t itemSize, size_t itemCount, void* self);
    static int progressOf(void* self, int64_t expected, int64_t received, int64_t, int64_t);
    bool overTime();

    std::string what;
    uint64_t maxBytes;
    long maxSeconds;
    Sink sink;
    void* sinkData;
    Progress progress = nullptr;
    void* progressData = nullptr;
    uint64_t bytes = 0;
    int64_t started = 0;
    std::string reason;
};

// The proxy named by the environment (https_proxy, HTTPS_PROXY, http_proxy,
// HTTP_PROXY, all_proxy, ALL_PROXY, first one set); empty when none.
std::string getSystemProxy();

} // namespace zentor
