/*
 * Holds the values behind the preference panes, apart from the controls that show them. Each
 * settings class reads its rows from a PreferenceStore when constructed, as a check box state or a
 * list with a selected index, and keeps the value it started from beside the current one. Its
 * apply() writes the rows that changed and starts what has to follow, such as a DSP reset, a
 * plug-in scan or a skin reload. applyPreferences() runs the panes in order and flushes the store
 * once at the end if one of them reported a change.
 */
#include "gui/dialogs/PreferenceSettings.h"

#include "foundation/Log.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Translation.h"

#include <cctype>
#include <cstdlib>

namespace zentor
{

namespace
{

int32_t readIntOr(PreferenceStore& store, const char* key, int32_t fallback)
{
    // The fallback goes in first, so it is what remains when the store has no value to put there;
    // the result of readInt() is not needed.
    int32_t value = fallback;
    store.readInt(key, &value);
    return value;
}

CheckSetting readCheck(PreferenceStore& store, const char* key, int32_t fallback)
{
    return CheckSetting::fromStored(readIntOr(store, key, fallback));
}

std::string decimal(int32_t value)
{
    return std::to_string(value);
}

// The suffix makes the visible texts: 44100 with " Hz" gives "44100 Hz", while the values used for
// matching are made without it.
std::vector<std::string> numbers(std::initializer_list<int> list, const char* suffix = "")
{
    std::vector<std::string> texts;
    for (int value : list)
        texts.push_back(std::to_string(value) + suffix);
    return texts;
}

ChoiceSetting readChoice(PreferenceStore& store, const char* key, int32_t fallback,
                         std::vector<std::string> values, std::vector<std::string> texts)
{
    // Values are compared as text, so the stored number is turned into decimal digits first: 512
    // matches the entry "512".
    return ChoiceSetting::make(std::move(values), std::move(texts), decimal(readIntOr(store, key, fallback)));
}

ChoiceSetting readChoice(PreferenceStore& store, const char* key, int32_t fallback,
                         std::vector<std::string> values)
{
    // For lists whose texts equal their values. The copy must be made before values is moved from.
    std::vector<std::string> texts = values;
    return readChoice(store, key, fallback, std::move(values), std::move(texts));
}

// Writes the box's state when it changed; true when it wrote.
bool writeCheck(PreferenceStore& store, const char* key, const CheckSetting& setting)
{
    if (!setting.changed())
        return false;
    store.writeInt(key, setting.current);
    return true;
}

} // namespace

bool PrefsStore::readInt(const std::string& key, int32_t* value)
{
    // The PrefsStore methods only pass on to the static Prefs functions. The settings classes know
    // just the PreferenceStore interface, so they work on another store as well.
    return Prefs::readInt(key, value);
}

bool PrefsStore::readString(const std::string& key, std::string* value)
{
    return Prefs::readString(key, value);
}

void PrefsStore::writeInt(const std::string& key, int32_t value)
{
    Prefs::writeInt(key, value);
}

void PrefsStore::writeString(const std::string& key, const std::string& value)
{
    Prefs::writeString(key, value);
}

void PrefsStore::flush()
{
    Prefs::flush();
}

ChoiceSetting ChoiceSetting::make(std::vector<std::string> values, std::vector<std::string> texts,
                                  const std::string& currentValue)
{
    ChoiceSetting setting;
    // The first match wins. Without a match the index keeps its starting value, the first item: a
    // stored rate of 44056 is not in the list and shows as 8000 Hz. The search has to finish
    // before values is moved into the setting.
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == currentValue)
        {
            setting.initial = static_cast<int>(i);
            break;
        }
    setting.current = setting.initial;
    setting.values = std::move(values);
    setting.texts = std::move(texts);
    return setting;
}

std::string ChoiceSetting::selectedText() const
{
    // The index can be outside the list, for example when the list is empty; the result is then an
    // empty text, and intValue() makes 0 of it.
    if (current < 0 || static_cast<size_t>(current) >= texts.size())
        return std::string();
    return texts[static_cast<size_t>(current)];
}

int ChoiceSetting::intValue() const
{
    const std::string text = selectedText();
    size_t end = 0;
    // Only the leading digits count: "44100 Hz" gives 44100, and "Lines" or an empty text gives 0.
    // The cast is needed because std::isdigit is undefined for negative char values.
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    return end == 0 ? 0 : std::atoi(text.substr(0, end).c_str());
}

std::string addFolderToList(const std::string& list, const std::string& chosen)
{
    if (chosen.empty())
        return list;
    if (list.empty())
        return chosen;
    // Folders are separated by "|", and a separator already at the end is not doubled: both "A"
    // and "A|" with "B" added give "A|B".
    return list + (list.back() == '|' ? "" : "|") + chosen;
}

bool applyPreferences(const std::vector<PaneSettings*>& panes, PreferenceStore& store)
{
    bool changed = false;
    // The loop does not stop at the first change, as every pane has to write its own rows. Null
    // entries are skipped.
    for (PaneSettings* pane : panes)
        if (pane && pane->apply())
            changed = true;
    if (changed)
    {
        logInfo("Preferences.apply change detected");
        store.flush();
    }
    return changed;
}

// --- DSP ---

DSPSettings::DSPSettings(PreferenceStore& store, DSPResetter& resetter, bool slaveMode, int currentSampleRate,
                         int currentBlockSize)
    : store(store), resetter(resetter), slaveMode(slaveMode), currentSampleRate(currentSampleRate),
      currentBlockSize(currentBlockSize)
{
    namespace K = SettingsKeys;
    namespace D = SettingsDefaults;
    // In slave mode the rate, the buffer size and the audio output boxes are not read here, and
    // apply() does not look at them either. The FFT rows and the reset method are available in
    // both modes.
    if (!slaveMode)
    {
        const std::initializer_list<int> rates = {8000,  9600,   11025,  12000,  16000,  19200, 22050,
                                                  24000, 32000,  38400,  44100,  48000,  64000, 88200,
                                                  96000, 128000, 176400, 192000, 352800, 384000};
        // Values and texts are built from the same list and must keep the same order, since one
        // index serves both.
        sampleRate =
            readChoice(store, K::DSP_sampleRate, D::DSP_sampleRate, numbers(rates), numbers(rates, " Hz"));
        bufferSize = readChoice(store, K::DSP_bufferSize, D::DSP_bufferSize,
                                numbers({32, 64, 128, 256, 512, 1024, 2048, 4096}));
    }
    fftSize =
        readChoice(store, K::DSP_FFTSize, D::DSP_FFTSize, numbers({512, 1024, 2048, 4096, 8192, 16384}));
    fftOverlap = readChoice(store, K::DSP_FFTOverlap, D::DSP_FFTOverlap, numbers({1, 2, 4, 8, 16}));
    higherPrecision = readCheck(store, K::DSP_FFTHigherPrecision, D::DSP_FFTHigherPrecision);
    if (!slaveMode)
    {
        bypassControlPanel = readCheck(store, K::DSP_bypassControlPanel, D::DSP_bypassControlPanel);
        ditherAudioOutput = readCheck(store, K::DSP_ditherAudioOutput, D::DSP_ditherAudioOutput);
        connectedIOOnly = readCheck(store, K::DSP_enableConnectedIOOnly, D::DSP_enableConnectedIOOnly);
    }
    // The box is the reverse of the stored flag: 0 for the old method shows as ticked, and apply()
    // turns it round again when writing.
    fasterChanges =
        CheckSetting::fromTicked(readIntOr(store, K::DSP_useOldResetDSP, D::DSP_useOldResetDSP) == 0);
}

bool DSPSettings::apply()
{
    namespace K = SettingsKeys;
    // Starts from what the instance runs at, and only a changed row replaces it. Running at 48000
    // with blocks of 512, a new buffer size of 256 resets to 48000 and 256.
    int rate = currentSampleRate;
    int block = currentBlockSize;
    // Two flags, because only some rows need a DSP reset: dspChange asks for one, while written
    // only reports that something was stored.
    bool dspChange = false;
    bool written = false;
    if (!slaveMode)
    {
        // A row the user left alone keeps what the instance runs at: a
        // stored value that is not listed shows the first item, which is
        // no rate to reset to.
        if (bufferSize.changed())
        {
            block = bufferSize.intValue();
            store.writeInt(K::DSP_bufferSize, block);
            dspChange = true;
        }
        if (sampleRate.changed())
        {
            rate = sampleRate.intValue();
            store.writeInt(K::DSP_sampleRate, rate);
            dspChange = true;
        }
        // The |= form calls writeCheck() each time; with || the boxes after the first changed one
        // would not be written.
        written |= writeCheck(store, K::DSP_bypassControlPanel, bypassControlPanel);
        written |= writeCheck(store, K::DSP_ditherAudioOutput, ditherAudioOutput);
        written |= writeCheck(store, K::DSP_enableConnectedIOOnly, connectedIOOnly);
    }
    if (fftOverlap.changed())
    {
        store.writeInt(K::DSP_FFTOverlap, fftOverlap.intValue());
        dspChange = true;
    }
    if (fftSize.changed())
    {
        store.writeInt(K::DSP_FFTSize, fftSize.intValue());
        dspChange = true;
    }
    if (higherPrecision.changed())
    {
        store.writeInt(K::DSP_FFTHigherPrecision, higherPrecision.current);
        dspChange = true;
    }
    // Before the reset, which reads the method.
    if (fasterChanges.changed())
    {
        store.writeInt(K::DSP_useOldResetDSP, fasterChanges.ticked() ? 0 : 1);
        written = true;
    }
    // One reset covers all the changed rows together. The FFT settings are passed from the rows
    // whether or not they changed, and in slave mode an FFT change resets at the instance's own
    // rate and block size.
    if (dspChange)
        resetter.resetStaticDSP(rate, block, fftSize.intValue(), fftOverlap.intValue(),
                                higherPrecision.current, true);
    return written || dspChange;
}

// --- ReWire ---

ReWireSettings::ReWireSettings(PreferenceStore& store, bool slaveMode) : store(store), slaveMode(slaveMode)
{
    namespace K = SettingsKeys;
    namespace D = SettingsDefaults;
    // In slave mode nothing is read and the rows keep their default state; apply() returns early
    // to match.
    if (slaveMode)
        return;
    mixerEnabled = readCheck(store, K::ReWireMixer_enabled, D::ReWireMixer_enabled);
    int32_t bridge = readIntOr(store, K::ReWireDevice_useAlternateBridge, D::ReWireDevice_useAlternateBridge);
    if (bridge == 0)
    {
        int32_t older = 0;
        if (store.readInt(K::old_useAlternateBridge, &older) && older != 0)
        {
            store.writeInt(K::ReWireDevice_useAlternateBridge, older);
            bridge = older;
        }
    }
    alternateBridge = CheckSetting::fromStored(bridge);
    int32_t stereo = -1;
    const bool stereoStored = store.readInt(K::ReWireDevice_ReWireStereoChannels, &stereo);
    // A missing entry counts as ticked, and a stored one only when it is exactly 1: both 0 and 2
    // show as not ticked.
    stereoChannels = CheckSetting::fromTicked(!stereoStored || stereo == 1);
    midiPorts = readChoice(store, K::ReWireDevice_ReWireMIDIPorts, D::ReWireDevice_ReWireMIDIPorts,
                           numbers({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    channels = readChoice(store, K::ReWireDevice_ReWireChannels, D::ReWireDevice_ReWireChannels,
                          numbers({16, 24, 32, 48, 64, 96}));
    alwaysUseAdapter = readCheck(store, K::ReWireDevice_AlwaysUseAdapter, D::ReWireDevice_AlwaysUseAdapter);
}

bool ReWireSettings::apply()
{
    namespace K = SettingsKeys;
    // The rows were not filled from the store in this mode, so they must not be written to it.
    if (slaveMode)
        return false;
    bool written = false;
    written |= writeCheck(store, K::ReWireMixer_enabled, mixerEnabled);
    written |= writeCheck(store, K::ReWireDevice_useAlternateBridge, alternateBridge);
    written |= writeCheck(store, K::ReWireDevice_ReWireStereoChannels, stereoChannels);
    if (midiPorts.changed())
    {
        logInfoLine() << "Rewire.numMIDIPortsField modified to " << midiPorts.intValue();
        store.writeInt(K::ReWireDevice_ReWireMIDIPorts, midiPorts.intValue());
        written = true;
    }
    if (channels.changed())
    {
        logInfoLine() << "Rewire._numChannelsField modified to " << channels.intValue();
        store.writeInt(K::ReWireDevice_ReWireChannels, channels.intValue());
        written = true;
    }
    written |= writeCheck(store, K::ReWireDevice_AlwaysUseAdapter, alwaysUseAdapter);
    return written;
}

// --- VST, MIDI, disk ---

VSTSettings::VSTSettings(PreferenceStore& store, PluginLists& plugins) : store(store), plugins(plugins)
{
    namespace K = SettingsKeys;
    namespace D = SettingsDefaults;
    std::string text;
    // The x64 entry comes first; when it is missing or empty, the VST_path entry supplies the
    // folders. apply() writes only to the x64 entry, so a changed list is found there the next
    // time.
    if (!store.readString(K::VST_path_x64, &text) || text.empty())
    {
        text.clear();
        store.readString(K::VST_path, &text);
    }
    // The starting and the current text are the same until the user edits the list.
    folders = {text, text};
    sortCompanyNames = readCheck(store, K::VST_sortCompanyNames, D::VST_sortCompanyNames);
    sortInternalNames = readCheck(store, K::VST_sortInternalNames, D::VST_sortInternalNames);
}

bool VSTSettings::apply()
{
    namespace K = SettingsKeys;
    // Both sort boxes are written before the folders are looked at, so they are stored on either
    // path below.
    bool sorting = writeCheck(store, K::VST_sortCompanyNames, sortCompanyNames);
    sorting |= writeCheck(store, K::VST_sortInternalNames, sortInternalNames);
    if (folders.changed())
    {
        store.writeString(K::VST_path_x64, folders.current);
        // A changed folder list needs a new scan, and the return skips the relisting even when a
        // sort box changed too. Changed sort boxes alone only relist the plug-ins already known.
        plugins.rescanPlugins();
        return true;
    }
    if (sorting)
        plugins.relistVSTPlugins();
    return sorting;
}

MIDISettings::MIDISettings(PreferenceStore& store) : store(store)
{
    neverSubstitute = readCheck(store, SettingsKeys::MIDI_neverSubstituteDevice,
                                SettingsDefaults::MIDI_neverSubstituteDevice);
    roundToNextBar = readCheck(store, SettingsKeys::MIDI_roundMIDIFilesToNextBar,
                               SettingsDefaults::MIDI_roundMIDIFilesToNextBar);
}

bool MIDISettings::apply()
{
    // These two boxes are only stored; nothing else has to be told about them here.
    bool written = writeCheck(store, SettingsKeys::MIDI_neverSubstituteDevice, neverSubstitute);
    written |= writeCheck(store, SettingsKeys::MIDI_roundMIDIFilesToNextBar, roundToNextBar);
    return written;
}

DiskSettings::DiskSettings(PreferenceStore& store) : store(store)
{
    // The values 0, 1 and 2 equal their positions in the list, and apply() relies on that when it
    // stores the index itself. A value added out of that order would be stored wrongly.
    waveFormatExtensible =
        readChoice(store, SettingsKeys::DiskIO_wavex, SettingsDefaults::DiskIO_wavex, {"0", "1", "2"},
                   {translate("never"), translate("adaptive"), translate("always")});
}

bool DiskSettings::apply()
{
    if (!waveFormatExtensible.changed())
        return false;
    store.writeInt(SettingsKeys::DiskIO_wavex, waveFormatExtensible.current);
    return true;
}

// --- User interface ---

UISettings::UISettings(PreferenceStore& store, UIEffects& effects, const std::vector<std::string>& skinNames)
    : store(store), effects(effects)
{
    namespace K = SettingsKeys;
    namespace D = SettingsDefaults;
    showTips = readCheck(store, K::Application_showTips, D::Application_showTips);
    autoProcess = readCheck(store, K::Application_autoProcess, D::Application_autoProcess);
    floatingFrames = readCheck(store, K::Application_floatOnparent, D::Application_floatOnparent);
    regionalOptions = readCheck(store, K::Application_userLocale, D::Application_userLocale);
    advancedCCTypes = readCheck(store, K::MIDICCSources_advancedCCTypes, D::MIDICCSources_advancedCCTypes);
    glAccelerated = readCheck(store, K::GL_accelerated, D::GL_accelerated);
    const int32_t steps = readIntOr(store, K::GL_cableSteps, D::GL_cableSteps);
    keepAutosave = readCheck(store, K::Application_keepAutosaveSetting, D::Application_keepAutosaveSetting);
    wheelZoom = readCheck(store, K::UI_mouseWheelAsZoom, D::UI_mouseWheelAsZoom);
    restartAudioOnResume =
        readCheck(store, K::Application_restartAudioOnResume, D::Application_restartAudioOnResume);
    // The default name goes in first and stays when the store has none.
    std::string skinName = D::Application_skinName;
    store.readString(K::Application_skinName, &skinName);
    // The names serve both as values and as texts. A stored skin that is not among them shows the
    // first one, and it is not written back unless the user changes the row.
    skin = ChoiceSetting::make(skinNames, skinNames, skinName);
    // Only a step count of 1 shows as "Lines"; any other number, 12 for instance, shows as
    // "Curves" and stays stored as 12 until the user changes the row.
    cableStyle =
        ChoiceSetting::make({"1", "30"}, {translate("Lines"), translate("Curves")}, steps == 1 ? "1" : "30");
}

bool UISettings::apply()
{
    namespace K = SettingsKeys;
    bool result = false;
    result |= writeCheck(store, K::Application_showTips, showTips);
    result |= writeCheck(store, K::Application_autoProcess, autoProcess);
    result |= writeCheck(store, K::Application_floatOnparent, floatingFrames);
    // This setting takes effect at the next start, so the user is told when it changes and not on
    // every apply. The graphics setting below works the same way.
    if (writeCheck(store, K::Application_userLocale, regionalOptions))
    {
        effects.showInformation(
            translate("The new regional settings will be activated the next time you run Trunel"));
        result = true;
    }
    result |= writeCheck(store, K::MIDICCSources_advancedCCTypes, advancedCCTypes);
    if (writeCheck(store, K::GL_accelerated, glAccelerated))
    {
        effects.showInformation(
            translate("The new graphics settings will be activated the next time you run Trunel"));
        result = true;
    }
    result |= writeCheck(store, K::Application_keepAutosaveSetting, keepAutosave);
    if (skin.changed())
    {
        // The name is stored first, then the skin is loaded and applied, and the redraw comes last
        // so that it shows the new skin.
        const std::string name = skin.selectedText();
        store.writeString(K::Application_skinName, name);
        effects.loadSkin(name);
        effects.reloadSkin();
        effects.redraw();
        result = true;
    }
    if (cableStyle.changed())
    {
        // Index 0 is "Lines" and means one segment per cable; the other item means 30. The numbers
        // must match the values given to the list in the constructor.
        const int steps = cableStyle.current == 0 ? 1 : 30;
        store.writeInt(K::GL_cableSteps, steps);
        effects.setCableSegments(steps);
        effects.redraw();
        result = true;
    }
    if (writeCheck(store, K::UI_mouseWheelAsZoom, wheelZoom))
        effects.setWheelZoom(wheelZoom.ticked());
    if (restartAudioOnResume.changed())
    {
        effects.setRestartAudioOnResume(restartAudioOnResume.ticked());
        store.writeInt(K::Application_restartAudioOnResume, restartAudioOnResume.current);
    }
    return result;
}

} // namespace zentor
