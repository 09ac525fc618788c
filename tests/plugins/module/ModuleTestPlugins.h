#pragma once
// What the test module plug-ins (plugins/TestModulePlugin.cpp) record for
// the tests, reached through their exported "testRecord".

#include "plugins/module/TrunelPluginSDK.h"

#include <cstdint>

namespace zentor::test
{

enum ModuleTestPluginKind
{
    KindGain = 1,
    KindBiquad = 2,
    KindAllTypes = 3,
    KindMIDIEcho = 4,
    KindTransportSource = 5,
    KindFollower = 6,
    KindNoOutputs = 7,
    KindRefusesInit = 8,
    KindNullInstance = 9,
    KindState10 = 10,
    KindState0 = 11,
    KindLiar = 12,
    KindCrashInFill = 13,
    KindHangInFill = 14,
    KindNoEntries = 15,
    KindSpectral = 16,
};

struct ModuleTestRecord
{
    static constexpr int kLogRoom = 1024;
    // Dispatcher calls in order: opcode and, for opcode 14, the id (else -100).
    int32_t opcodes[kLogRoom];
    int32_t ids[kLogRoom];
    int32_t calls;
    int32_t processCalls;
    int32_t instances;
    int32_t deleted;
    TrunelPluginHost* host;
    TrunelPluginInstance* instance;
    TrunelDSP dsp;
    // The follower's last time record, and whether it had one.
    TrunelTime seenTime;
    int32_t sawTime;
    // Opcode 17's bytes.
    unsigned char stateIn[64];
    int32_t stateInCount;
    // The liar's output events per block.
    int32_t liarEvents;
    // What the last process call got for the MIDI input block.
    uint32_t midiInCount;
};

using TestRecordFunction = ModuleTestRecord* (*)();

} // namespace zentor::test
