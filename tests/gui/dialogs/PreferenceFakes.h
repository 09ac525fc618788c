#pragma once
// Doubles for the preferences pages: a settings store that records every
// write and flush, and recorders of what "Apply" starts.

#include "gui/dialogs/PreferenceSettings.h"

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
        writes.push_back(key + "=" + std::to_string(value));
    }
    void writeString(const std::string& key, const std::string& value) override
    {
        strings[key] = value;
        writes.push_back(key + "=" + value);
    }
    void flush() override { ++flushes; }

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

} // namespace zentor::test
