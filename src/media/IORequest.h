#pragma once
// One request of a streamed file to the streaming thread: read or free one
// buffer slot, write samples, or close and delete the file. Requests live in
// pools of spare ones (RequestPool) and travel through RequestRing; a write
// request keeps its sample buffer when it goes back to its pool.

#include <cstdint>

namespace zentor
{

class AudioFile;

enum IORequestKind : int32_t
{
    IO_READ = 0,
    IO_FREE = 1,
    IO_WRITE = 2,
    IO_CLOSE = 3
};

struct IORequest
{
    // Samples to write (write requests).
    int32_t count = 0;
    // Bytes of data.
    int32_t capacity = 0;
    // The buffer slot of a read or free request.
    int32_t slot = 0;
    AudioFile* file = nullptr;
    // 16-byte aligned samples (write requests).
    float* data = nullptr;
    int32_t kind = IO_READ;

    // Frees the request and its data.
    static void destroy(IORequest* request);
};

} // namespace zentor
