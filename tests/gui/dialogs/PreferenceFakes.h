/*
 * Keeps settings in memory and notes effects instead of carrying them out, so a test can compare
 * what a page wrote and started with what it expects. The resetter shares the store and reads it
 * during each reset, which shows whether a setting was written before the reset began. It holds
 * the store by reference, so the store must outlive it. The device directory records nothing and
 * answers from a list fixed by the test.
 */
#pragma once
// Doubles for the preferences pages: a settings store that records every
// write and flush, and recorders of what "Apply" starts.

#include "factory_binder/ReWireDirectory.h"
#include "gui/dialogs/PreferenceSettings.h"

#include <array>
#include <cstring>

#include <map>
#include <string>
#include <vector>

namespace zentor::test
{

class FakeStore : public PreferenceStore
{
public:
    bool readInt(const std::string& key, int32_t* value) override
    {
        // A missing key returns false and leaves the caller's value alone, which the resetter
        // relies on for its -1.
        auto found = ints.find(key);
        if (found == ints.end())
            return false;
        *value = found->second;
        return true;
    }
    bool readString(const std::string& key, std::string* value) override
    {
        auto found = strings.find(key);
        if (found == strings.end())
            return false;
        *value = found->second;
        return true;
    }
    void writeInt(const std::string& key, int32_t value) override
    {
        ints[key] = value;
        // Repeated writes are all logged, even with an unchanged value, while the map keeps just
        // the last one.
        writes.push_back(key + "=" + std::to_string(value));
    }
    void writeString(const std::string& key, const std::string& value) override
    {
        strings[key] = value;
        writes.push_back(key + "=" + value);
    }
    void flush() override { ++flushes; }

    // Filling the maps directly sets up stored values without adding to the write log. Integers
    // and strings are separate, so a key stored as one type is not found as the other.
    std::map<std::string, int32_t> ints;
    std::map<std::string, std::string> strings;
    // "key=value" in the order written.
    std::vector<std::string> writes;
    int flushes = 0;
};

struct ResetCall
{
    int sampleRate, blockSize, fftSize, overlap, precision;
    bool pause;
    // "DSP.useOldResetDSP" as the store held it at the call; -1 when absent.
    int oldMethod;
};

class RecordingResetter : public DSPResetter
{
public:
    explicit RecordingResetter(FakeStore& store) : store(store) {}
    void resetStaticDSP(int sampleRate, int blockSize, int fftSize, int overlap, int precision,
                        bool pause) override
    {
        int32_t method = -1;
        store.readInt("DSP.useOldResetDSP", &method);
        // The values must follow the member order of ResetCall; most are plain integers, so a swap
        // would still compile.
        calls.push_back({sampleRate, blockSize, fftSize, overlap, precision, pause, method});
    }
    FakeStore& store;
    std::vector<ResetCall> calls;
};

class RecordingPlugins : public PluginLists
{
public:
    void rescanPlugins() override { ++rescans; }
    void relistVSTPlugins() override { ++relists; }
    int rescans = 0;
    int relists = 0;
};

// All effects share one list, so a test can also check their order, such as a skin loaded before a
// redraw.
class RecordingUI : public UIEffects
{
public:
    void showInformation(const std::string& text) override { steps.push_back("info:" + text); }
    void loadSkin(const std::string& name) override { steps.push_back("load:" + name); }
    void reloadSkin() override { steps.push_back("reload"); }
    void redraw() override { steps.push_back("redraw"); }
    void setCableSegments(int count) override { steps.push_back("segments:" + std::to_string(count)); }
    void setWheelZoom(bool on) override { steps.push_back(std::string("wheel:") + (on ? "1" : "0")); }
    void setRestartAudioOnResume(bool on) override
    {
        steps.push_back(std::string("resume:") + (on ? "1" : "0"));
    }
    std::vector<std::string> steps;
};

// Devices with an information record of their own: the channel count at byte 36.
class FakeReWireDirectory : public ReWireDirectory
{
public:
    struct Device
    {
        std::string name;
        int channels;
        bool offered;
    };
    explicit FakeReWireDirectory(std::vector<Device> list) : devices(std::move(list))
    {
        // Loops over the member, since the parameter has already been moved from.
        for (const Device& device : devices)
        {
            // The braces zero the whole record, so only bytes 36 to 39 can differ from zero.
            std::array<unsigned char, 64> record{};
            const int32_t count = device.channels;
            std::memcpy(record.data() + 36, &count, sizeof count);
            records.push_back(record);
        }
    }
    uint32_t getNumDevices() override { return static_cast<uint32_t>(devices.size()); }
    bool isDeviceOffered(uint32_t index) override { return devices.at(index).offered; }
    std::string getDeviceName(uint32_t index) override { return devices.at(index).name; }
    bool isDeviceFree(uint32_t) override { return true; }
    // Points into the records built by the constructor, so it is valid only while that vector is
    // left alone. An index past the end throws.
    const void* getDeviceInfo(uint32_t index) override { return records.at(index).data(); }
    void* getDeviceContext(uint32_t) override { return nullptr; }
    void setDeviceModule(uint32_t, Trunel*) override {}
    // Claims are ignored, so a device still reports itself free afterwards.
    void claimDevice(uint32_t) override {}

    std::vector<Device> devices;
    std::vector<std::array<unsigned char, 64>> records;
};

} // namespace zentor::test
