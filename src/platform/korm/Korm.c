/* The second audio-file library as the program ships it: all nine entry
   points, none of which reads a format yet, so every open fails and the
   front keeps to libsndfile. Built as <program folder>/libKORM.so. */

#include "platform/korm/KormAbi.h"

#include <stddef.h>

static KormLogCallback logTo = NULL;

uint64_t Open(const KormChar* path, void* info, int32_t mode)
{
    (void)path;
    (void)info;
    (void)mode;
    return 0;
}

int32_t Close(uint64_t handle)
{
    (void)handle;
    return 0;
}

int64_t Seek(uint64_t handle, int64_t frame, int32_t whence)
{
    (void)handle;
    (void)frame;
    (void)whence;
    return -1;
}

int64_t Reads(uint64_t handle, int16_t* buffer, int64_t frames)
{
    (void)handle;
    (void)buffer;
    (void)frames;
    return 0;
}

int64_t Readi(uint64_t handle, int32_t* buffer, int64_t frames)
{
    (void)handle;
    (void)buffer;
    (void)frames;
    return 0;
}

int64_t Readf(uint64_t handle, float* buffer, int64_t frames)
{
    (void)handle;
    (void)buffer;
    (void)frames;
    return 0;
}

int64_t Readd(uint64_t handle, double* buffer, int64_t frames)
{
    (void)handle;
    (void)buffer;
    (void)frames;
    return 0;
}

int32_t GetFormatInfo(uint64_t handle, void* block)
{
    (void)handle;
    (void)block;
    return 0;
}

void SetLogCallback(KormLogCallback callback)
{
    logTo = callback;
}
