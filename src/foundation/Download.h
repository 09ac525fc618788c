#pragma once
// Pieces shared by the HTTP transfers (version notice, group catalog): a
// growable buffer with the libcurl write callback that fills it, a write
// callback into an open file, and the system proxy. Callers hand a non-empty
// proxy to libcurl (CURLOPT_PROXY), logging "Proxy detected: " and the value.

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

// The proxy named by the environment (https_proxy, HTTPS_PROXY, http_proxy,
// HTTP_PROXY, all_proxy, ALL_PROXY, first one set); empty when none.
std::string getSystemProxy();

} // namespace zentor
