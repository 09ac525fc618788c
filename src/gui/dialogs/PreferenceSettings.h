#pragma once
// What the pages of the preferences dialog decide, without the toolkit: the
// values a page shows when it is built, which of them the user changed, what
// "Apply" writes and what it starts at once (a DSP reset, a plug-in rescan
// or re-sort, a skin reload, the cable style, the wheel zoom). The dialog's
// pages (PreferencesDialog.h) copy their controls into these settings and
// call apply; the settings are read once, when a page is built, and written
// only by apply, only where a value changed. GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

// The settings store as the pages use it; the program's is Prefs.
class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;
    // False, value untouched, when the key is absent.
    virtual bool readInt(const std::string& key, int32_t* value) = 0;
    virtual bool readString(const std::string& key, std::string* value) = 0;
    virtual void writeInt(const std::string& key, int32_t value) = 0;
    virtual void writeString(const std::string& key, const std::string& value) = 0;
    virtual void flush() = 0;
};

// The program's settings store.
class PrefsStore : public PreferenceStore
{
public:
    bool readInt(const std::string& key, int32_t* value) override;
    bool readString(const std::string& key, std::string* value) override;
    void writeInt(const std::string& key, int32_t value) override;
    void writeString(const std::string& key, const std::string& value) override;
    void flush() override;
};

// A check box: 1 ticked, 0 clear.
struct CheckSetting
{
    int initial = 0;
    int current = 0;

    // Ticked when the stored value is exactly 1.
    static CheckSetting fromStored(int32_t stored) { return fromTicked(stored == 1); }
    static CheckSetting fromTicked(bool ticked) { return {ticked ? 1 : 0, ticked ? 1 : 0}; }
    bool changed() const { return current != initial; }
    bool ticked() const { return current == 1; }
    void setTicked(bool on) { current = on ? 1 : 0; }
};

// A drop-down list: values as stored (decimal text), texts as shown.
struct ChoiceSetting
{
    std::vector<std::string> values;
    std::vector<std::string> texts;
    int initial = 0;
    int current = 0;

    // The selection is the first value equal to currentValue, else 0.
    static ChoiceSetting make(std::vector<std::string> values, std::vector<std::string> texts,
                              const std::string& currentValue);
    bool changed() const { return current != initial; }
    // The selected item's text as shown; empty when nothing is selected.
    std::string selectedText() const;
    // The selected text's leading decimal number ("44100 Hz" reads 44100; 0 when none).
    int intValue() const;
    // Adds a shown item; the value list is not extended.
    void append(const std::string& text) { texts.push_back(text); }
};

struct TextSetting
{
    std::string initial;
    std::string current;

    bool changed() const { return current != initial; }
};

// "Add Folder": the chosen folder alone into an empty list, else after the
// list and one "|".
std::string addFolderToList(const std::string& list, const std::string& chosen);

// A page's part of "Apply".
class PaneSettings
{
public:
    virtual ~PaneSettings() = default;
    // Writes what changed, starts what it needs; true when the page counts
    // a write as a change.
    virtual bool apply() = 0;
};

// Every page in order, each asked whatever the others answered; when one
// counted a change, "Preferences.apply change detected" and one flush.
bool applyPreferences(const std::vector<PaneSettings*>& panes, PreferenceStore& store);

// --- DSP ---

class DSPResetter
{
public:
    virtual ~DSPResetter() = default;
    virtual void resetStaticDSP(int sampleRate, int blockSize, int fftSize, int overlap, int higherPrecision,
                                bool pause) = 0;
};

class DSPSettings : public PaneSettings
{
public:
    // The instance's current rate and block size: used for rows the user
    // left alone, and for both in ReWire slave mode (which has no such rows,
    // nor the audio device's options).
    DSPSettings(PreferenceStore& store, DSPResetter& resetter, bool slaveMode, int currentSampleRate,
                int currentBlockSize);

    bool apply() override;
    bool isSlaveMode() const { return slaveMode; }

    ChoiceSetting sampleRate;
    ChoiceSetting bufferSize;
    ChoiceSetting fftSize;
    ChoiceSetting fftOverlap;
    CheckSetting higherPrecision;
    CheckSetting bypassControlPanel;
    CheckSetting ditherAudioOutput;
    CheckSetting connectedIOOnly;
    // Ticked when "DSP.useOldResetDSP" is 0.
    CheckSetting fasterChanges;

private:
    PreferenceStore& store;
    DSPResetter& resetter;
    bool slaveMode;
    int currentSampleRate;
    int currentBlockSize;
};

// --- ReWire ---

class ReWireSettings : public PaneSettings
{
public:
    // Outside slave mode reads the six settings and moves a set older
    // "/useAlternateBridge" into "ReWireDevice.useAlternateBridge" at once.
    ReWireSettings(PreferenceStore& store, bool slaveMode);

    bool apply() override;
    bool isSlaveMode() const { return slaveMode; }

    CheckSetting mixerEnabled;
    CheckSetting alternateBridge;
    // Ticked when unset: the device library pairs the channels then.
    CheckSetting stereoChannels;
    ChoiceSetting midiPorts;
    ChoiceSetting channels;
    CheckSetting alwaysUseAdapter;

private:
    PreferenceStore& store;
    bool slaveMode;
};

// --- VST, MIDI, disk ---

class PluginLists
{
public:
    virtual ~PluginLists() = default;
    // The plug-in folders were changed: scan them again.
    virtual void rescanPlugins() = 0;
    // Only the sorting changed: list the known VST 2 plug-ins again.
    virtual void relistVSTPlugins() = 0;
};

class VSTSettings : public PaneSettings
{
public:
    VSTSettings(PreferenceStore& store, PluginLists& plugins);
    bool apply() override;

    // "VST.path_x64", or "VST.path" when that is absent or empty.
    TextSetting folders;
    CheckSetting sortCompanyNames;
    CheckSetting sortInternalNames;

private:
    PreferenceStore& store;
    PluginLists& plugins;
};

class MIDISettings : public PaneSettings
{
public:
    explicit MIDISettings(PreferenceStore& store);
    bool apply() override;

    CheckSetting neverSubstitute;
    CheckSetting roundToNextBar;

private:
    PreferenceStore& store;
};

class DiskSettings : public PaneSettings
{
public:
    explicit DiskSettings(PreferenceStore& store);
    bool apply() override;

    // "never", "adaptive", "always" (translated) for 0, 1, 2.
    ChoiceSetting waveFormatExtensible;

private:
    PreferenceStore& store;
};

// --- User interface ---

// What the user-interface page changes at once.
class UIEffects
{
public:
    virtual ~UIEffects() = default;
    // The application's message routine in its information form.
    virtual void showInformation(const std::string& text) = 0;
    // The skin service loads the skin; then the patch window reloads its
    // fonts and skin colours.
    virtual void loadSkin(const std::string& name) = 0;
    virtual void reloadSkin() = 0;
    virtual void redraw() = 0;
    virtual void setCableSegments(int count) = 0;
    virtual void setWheelZoom(bool on) = 0;
    virtual void setRestartAudioOnResume(bool on) = 0;
};

class UISettings : public PaneSettings
{
public:
    // skinNames: every installed skin, in name order.
    UISettings(PreferenceStore& store, UIEffects& effects, const std::vector<std::string>& skinNames);
    bool apply() override;

    CheckSetting showTips;
    CheckSetting autoProcess;
    CheckSetting restartAudioOnResume;
    CheckSetting keepAutosave;
    CheckSetting floatingFrames;
    CheckSetting regionalOptions;
    CheckSetting advancedCCTypes;
    CheckSetting glAccelerated;
    CheckSetting wheelZoom;
    ChoiceSetting skin;
    // "Lines" (1 segment) and "Curves" (30); any stored count but 1 shows "Curves".
    ChoiceSetting cableStyle;

private:
    PreferenceStore& store;
    UIEffects& effects;
};

} // namespace zentor
