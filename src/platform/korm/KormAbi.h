#pragma once
/* The nine entry points of the second audio-file library, which the front
   binds at run time by name. Fixed widths throughout; paths are UTF-16.
   A handle is 64 bits, 0 when an open fails. Plain C, so that the library
   itself (written in C) is compiled against the same declarations. */

#include <stdint.h>
#ifdef __cplusplus
#include <cstdint>
typedef char16_t KormChar;
extern "C"
{
#else
#include <uchar.h>
typedef char16_t KormChar;
#endif

    /* Text and level: 0 information, 1 detail (not logged), 3 error. */
    typedef void (*KormLogCallback)(const char* text, int32_t level);

    /* Fills the first fields of the 832-byte file information record (frames,
       sample rate, channels, format, sections, seekable); mode 65537 reads. */
    uint64_t Open(const KormChar* path, void* info, int32_t mode);
    int32_t Close(uint64_t handle);
    int64_t Seek(uint64_t handle, int64_t frame, int32_t whence);
    /* Interleaved frames; floats are full scale at +-1.0. Each returns the
       frames read. */
    int64_t Reads(uint64_t handle, int16_t* buffer, int64_t frames);
    int64_t Readi(uint64_t handle, int32_t* buffer, int64_t frames);
    int64_t Readf(uint64_t handle, float* buffer, int64_t frames);
    int64_t Readd(uint64_t handle, double* buffer, int64_t frames);
    /* Fills the library's own 256-byte format block. */
    int32_t GetFormatInfo(uint64_t handle, void* block);
    void SetLogCallback(KormLogCallback callback);

    typedef uint64_t (*KormOpenFunction)(const KormChar*, void*, int32_t);
    typedef int32_t (*KormCloseFunction)(uint64_t);
    typedef int64_t (*KormSeekFunction)(uint64_t, int64_t, int32_t);
    typedef int64_t (*KormReadsFunction)(uint64_t, int16_t*, int64_t);
    typedef int64_t (*KormReadiFunction)(uint64_t, int32_t*, int64_t);
    typedef int64_t (*KormReadfFunction)(uint64_t, float*, int64_t);
    typedef int64_t (*KormReaddFunction)(uint64_t, double*, int64_t);
    typedef int32_t (*KormGetFormatInfoFunction)(uint64_t, void*);
    typedef void (*KormSetLogCallbackFunction)(KormLogCallback);

#ifdef __cplusplus
}
#endif
