#pragma once
// The recorder bundle's module on a module bench, and the bundle's own
// handles: what it recorded, the callbacks its controller makes, its state.

#include "VST3ModuleFixture.h"
#include "VST3RecorderRecord.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{

inline MIDIEvent midiMessage(uint8_t status, uint8_t data1, uint8_t data2)
{
    MIDIEvent event;
    event.status = status;
    event.data1 = data1;
    event.data2 = data2;
    return event;
}

struct RecorderBench
{
    explicit RecorderBench(const std::string& shape = "Recorder", int blockSize = 64)
        : bench(48000, blockSize), path(testBundlePath(shape))
    {
        module = static_cast<TrunelVST3*>(
            &bench.adopt(std::make_unique<TrunelVST3>(kModuleClass, shape, "Test Vendor", path)));
        bundle = std::make_unique<LoadedBundle>(path);
        shared = call<RecorderShared* (*)()>("trunelTestRecorder")();
    }
    ~RecorderBench()
    {
        if (bundle && bundle->isLoaded())
            call<void (*)(const char*, int)>("trunelTestFaultCall")("", 0);
        bundle.reset();
    }
    template <class F> F call(const char* name) const
    {
        void* found = bundle->find(name);
        EXPECT_NE(found, nullptr) << name;
        return reinterpret_cast<F>(found);
    }
    vst3::tresult performEdit(vst3::uint32 id, double value) const
    {
        return call<vst3::tresult (*)(vst3::uint32, double)>("trunelTestPerformEdit")(id, value);
    }
    vst3::tresult restart(vst3::int32 flags) const
    {
        return call<vst3::tresult (*)(vst3::int32)>("trunelTestRestart")(flags);
    }
    void faultAt(const char* callName, int how) const
    {
        call<void (*)(const char*, int)>("trunelTestFaultCall")(callName, how);
    }
    void setState(int role, const std::string& bytes, vst3::tresult result = vst3::kResultOk) const
    {
        call<void (*)(int, const char*, int64_t, vst3::tresult)>("trunelTestSetState")(
            role, bytes.data(), int64_t(bytes.size()), result);
    }
    // The bytes the role received last; "<none>" before any.
    std::string receivedState(int role) const
    {
        auto read = call<int64_t (*)(int, char*, int64_t)>("trunelTestReceivedState");
        const int64_t size = read(role, nullptr, 0);
        if (size < 0)
            return "<none>";
        std::string bytes(size_t(size), '\0');
        read(role, bytes.data(), size);
        return bytes;
    }
    static double valueOf(const std::atomic<uint64_t>& slot)
    {
        const uint64_t bits = slot.load();
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return bits == ~uint64_t(0) ? -1.0 : value;
    }
    double processorValue(vst3::uint32 id) const { return valueOf(shared->processorValues[id]); }
    double controllerValue(vst3::uint32 id) const { return valueOf(shared->controllerValues[id]); }
    // The recorded changes of one id in the last block.
    const RecordedChange* change(vst3::uint32 id) const
    {
        for (vst3::int32 i = 0; i < shared->changeCount && i < RecorderShared::kChanges; ++i)
            if (shared->changes[i].id == id)
                return &shared->changes[i];
        return nullptr;
    }

    ModuleBench bench;
    std::string path;
    TrunelVST3* module = nullptr;
    std::unique_ptr<LoadedBundle> bundle;
    RecorderShared* shared = nullptr;
};

} // namespace zentor::test
