#pragma once
// The entry points by which a module plug-in library lists its module types.
// A library exports, as plain C functions:
//
//   uint32_t getNumTrunels(void);
//   int32_t fillTrunelInfo(uint32_t index, TrunelInfo* info);  // 0: success
//
// fillTrunelInfo writes the three texts of type `index` (from 0) into a record
// that lives in the caller's memory for the duration of the call. Each text
// is 8-bit characters ended by a zero byte within its field; the menu path is
// the level names each followed by a tab, then the display name. The module
// made from a library uses further entry points of its own.
//
// Plain C so that a library written in C can include it.

#include <stdint.h>

#ifdef __cplusplus
namespace zentor
{
#endif

enum
{
    kTrunelInfoFieldSize = 512
};

typedef struct TrunelInfo
{
    char identifier[kTrunelInfoFieldSize];
    char displayName[kTrunelInfoFieldSize];
    char menuPath[kTrunelInfoFieldSize];
} TrunelInfo;

typedef uint32_t (*GetNumTrunelsFunction)(void);
typedef int32_t (*FillTrunelInfoFunction)(uint32_t index, TrunelInfo* info);

#ifdef __cplusplus
static_assert(sizeof(TrunelInfo) == 1536, "the record is three fields of 512 bytes");
} // namespace zentor
#endif
