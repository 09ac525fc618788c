#pragma once
// Names of every persistent setting, the defaults their readers supply, the
// words from which run-time keys are formed, and the start-up option names.
//
// The store keeps no defaults: a reader puts the default into its variable,
// then reads (a missing value leaves it), and never writes the default back:
//   int rate = SettingsDefaults::DSP_sampleRate;
//   Prefs::readInt(SettingsKeys::DSP_sampleRate, &rate);
// Each constant is named after its key with "." written as "_".

#include <string>
#include <string_view>
#include <vector>

namespace zentor
{

namespace SettingsKeys
{

inline constexpr char Application_baseDir_x64[] = "Application.baseDir_x64";
inline constexpr char Application_audioDir[] = "Application.audioDir";
inline constexpr char Application_midiDir[] = "Application.midiDir";
inline constexpr char Application_tmsdDir[] = "Application.tmsdDir";
inline constexpr char Application_vstBanksDir[] = "Application.vstBanksDir";
inline constexpr char Application_pvocDir[] = "Application.pvocDir";
inline constexpr char Application_mediaDir[] = "Application.mediaDir";
inline constexpr char Application_trunelDir[] = "Application.trunelDir";
inline constexpr char ReWireDevice_ReWireMIDIPorts[] = "ReWireDevice.ReWireMIDIPorts";
inline constexpr char ReWireDevice_ReWireChannels[] = "ReWireDevice.ReWireChannels";
inline constexpr char ReWireDevice_ReWireStereoChannels[] = "ReWireDevice.ReWireStereoChannels";
inline constexpr char ReWireDevice_AlwaysUseAdapter[] = "ReWireDevice.AlwaysUseAdapter";
inline constexpr char ReWireMixer_enabled[] = "ReWireMixer.enabled";
inline constexpr char Application_floatOnparent[] = "Application.floatOnparent";
inline constexpr char Application_userLocale[] = "Application.userLocale";
inline constexpr char Application_showTips[] = "Application.showTips";
inline constexpr char Application_lastTip[] = "Application.lastTip";
inline constexpr char Application_autoProcess[] = "Application.autoProcess";
inline constexpr char Application_refreshRate[] = "Application.refreshRate";
inline constexpr char ReWireDevice_useAlternateBridge[] = "ReWireDevice.useAlternateBridge";
inline constexpr char Application_skinName[] = "Application.skinName";
inline constexpr char Application_autoSaveTime[] = "Application.autoSaveTime";
inline constexpr char Application_keepAutosaveSetting[] = "Application.keepAutosaveSetting";
inline constexpr char Application_autosave[] = "Application.autosave";
inline constexpr char Application_restartAudioOnResume[] = "Application.restartAudioOnResume";
inline constexpr char AudioFilePlayer_displaySRMismatchWarning[] = "AudioFilePlayer.displaySRMismatchWarning";
inline constexpr char DSP_bypassControlPanel[] = "DSP.bypassControlPanel";
inline constexpr char DSP_ditherAudioOutput[] = "DSP.ditherAudioOutput";
inline constexpr char DSP_sampleRate[] = "DSP.sampleRate";
inline constexpr char DSP_bufferSize[] = "DSP.bufferSize";
inline constexpr char DSP_FFTSize[] = "DSP.FFTSize";
inline constexpr char DSP_FFTOverlap[] = "DSP.FFTOverlap";
inline constexpr char DSP_FFTHigherPrecision[] = "DSP.FFTHigherPrecision";
inline constexpr char DSP_alwaysUseDeviceSampleRate[] = "DSP.alwaysUseDeviceSampleRate";
inline constexpr char DSP_cpuOverloadWarning[] = "DSP.cpuOverloadWarning";
inline constexpr char DSP_resamplerQuality[] = "DSP.resamplerQuality";
inline constexpr char Application_timerMethod[] = "Application.timerMethod";
inline constexpr char DSP_enableConnectedIOOnly[] = "DSP.enableConnectedIOOnly";
inline constexpr char DSP_useOldResetDSP[] = "DSP.useOldResetDSP";
inline constexpr char MIDICCSources_advancedCCTypes[] = "MIDICCSources.advancedCCTypes";
inline constexpr char VST_alwaysScan[] = "VST.alwaysScan";
inline constexpr char VST_sortCompanyNames[] = "VST.sortCompanyNames";
inline constexpr char VST_sortInternalNames[] = "VST.sortInternalNames";
inline constexpr char VST_debug[] = "VST.debug";
inline constexpr char VST_path[] = "VST.path";
inline constexpr char VST_path_x64[] = "VST.path_x64";
inline constexpr char OSC_client[] = "OSC.client";
inline constexpr char OSC_server[] = "OSC.server";
inline constexpr char OSC_servers[] = "OSC.servers";
inline constexpr char OSC_serverPort[] = "OSC.serverPort";
inline constexpr char OSC_normalizeParameterValuesIn[] = "OSC.normalizeParameterValuesIn";
inline constexpr char OSC_normalizeParameterValuesOut[] = "OSC.normalizeParameterValuesOut";
inline constexpr char OSC_alternateTimestamps[] = "OSC.alternateTimestamps";
inline constexpr char OSC_updateOnLoad[] = "OSC.updateOnLoad";
inline constexpr char MainWindow_maximized[] = "MainWindow.maximized";
inline constexpr char GL_cableSteps[] = "GL.cableSteps";
inline constexpr char MainWindow_onlyShowFilename[] = "MainWindow.onlyShowFilename";
inline constexpr char MIDI_reduceJitter[] = "MIDI.reduceJitter";
inline constexpr char MIDI_neverSubstituteDevice[] = "MIDI.neverSubstituteDevice";
inline constexpr char MIDI_roundMIDIFilesToNextBar[] = "MIDI.roundMIDIFilesToNextBar";
inline constexpr char Palette_shown[] = "Palette.shown";
inline constexpr char GL_timedRefresh[] = "GL.timedRefresh";
inline constexpr char GL_maxFPS[] = "GL.maxFPS";
inline constexpr char GL_maxMouseFPS[] = "GL.maxMouseFPS";
inline constexpr char GL_accelerated[] = "GL.accelerated";
inline constexpr char GL_fontSize[] = "GL.fontSize";
inline constexpr char GL_italicSize[] = "GL.italicSize";
inline constexpr char GL_hudSize[] = "GL.hudSize";
inline constexpr char GL_antialiasedlines[] = "GL.antialiasedlines";
inline constexpr char DiskIO_wavex[] = "DiskIO.wavex";
inline constexpr char Catalog_URL[] = "Catalog.URL";
inline constexpr char Application_neverAskAboutChanges[] = "Application.neverAskAboutChanges";
inline constexpr char StepSequencer_showCursor[] = "StepSequencer.showCursor";
inline constexpr char Parameter_presetUsesIntegerScaling[] = "Parameter.presetUsesIntegerScaling";
inline constexpr char Parameter_useRoundBehavior[] = "Parameter.useRoundBehavior";
inline constexpr char Parameter_useMutateOverRange[] = "Parameter.useMutateOverRange";
inline constexpr char AudioDevices_userDuplexes[] = "AudioDevices.userDuplexes";
inline constexpr char UI_mouseWheelAsZoom[] = "UI.mouseWheelAsZoom";
inline constexpr char UI_preventIdleSleep[] = "UI.preventIdleSleep";
inline constexpr char UI_showProgressDialogs[] = "UI.showProgressDialogs";
// Folder of the 32-bit program; read only when looking for the host program.
inline constexpr char Application_baseDir[] = "Application.baseDir";
// When 1, presets files named in OSC messages may lie anywhere the user can
// write or read; otherwise only inside the presets folders. Read by each
// such message; not offered by the preferences.
inline constexpr char OSC_allowAnyPresetPath[] = "OSC.allowAnyPresetPath";
// When 1, OSC send targets read from documents (or from older settings) may
// name other machines; otherwise such a target is kept but sends nothing
// until the user chooses to send to it in the OSC client window. Not offered
// by the preferences.
inline constexpr char OSC_allowRemoteTargets[] = "OSC.allowRemoteTargets";
// The ids of the OSC targets that send, each followed by ";"; the others are
// kept without sending. Written by the OSC client; absent in older settings.
inline constexpr char OSC_sendingServers[] = "OSC.sendingServers";
// The largest document, in MiB, that the patch, selection and preset readers
// accept: a file, a clipboard selection or an inflated preset block. Not
// offered by the preferences.
inline constexpr char Serializer_maxDocumentSize[] = "Serializer.maxDocumentSize";
// "jack" takes the machine's MIDI ports from JACK, anything else (the
// default, "alsa") from the ALSA sequencer. Read once, when the MIDI port
// list is first used; not offered by the preferences.
inline constexpr char MIDI_backend[] = "MIDI.backend";
// The size in MiB past which the log file is moved to "<name>.1" and begun
// again. Not offered by the preferences.
inline constexpr char Log_rotateMegabytes[] = "Log.rotateMegabytes";
// Older keys that a reader copies from when its own key is unset.
inline constexpr char old_useAlternateBridge[] = "/useAlternateBridge";
inline constexpr char old_VST_Path[] = "/VST/Path";

// The separator of run-time keys and the words they are formed from.
inline constexpr char separator[] = ".";
inline constexpr char MIDICCSources[] = "MIDICCSources";
inline constexpr char DefaultCCType[] = "DefaultCCType";
inline constexpr char ReWireDevices[] = "ReWireDevices";
inline constexpr char AudioChannels[] = "AudioChannels";
inline constexpr char MIDIChannels[] = "MIDIChannels";
inline constexpr char AutoLaunch[] = "AutoLaunch";

// The skin loaded when "Application.skinName" is unset.
inline constexpr char defaultSkinName[] = "default";

// frame title + "." + "x", "y", "w" or "h" (default -1 each).
std::string frameGeometryKey(const std::string& frameTitle, char coordinate);
// "MIDICCSources.<source>.DefaultCCType" (default 0); in the source's name
// "\\" becomes "\\\\" and "/" becomes "\\s", the rest stays. Readers and
// writers of the key all build it here.
std::string midiSourceDefaultCCTypeKey(const std::string& sourceName);
// "ReWireDevices.<device>.<word>" for AudioChannels, MIDIChannels or AutoLaunch.
std::string reWireDeviceKey(const std::string& deviceName, const char* word);

} // namespace SettingsKeys

// The defaults that readers supply. Text settings without an entry default to
// the empty text; "GL.antialiasedlines" defaults to whether "GL.accelerated" is
// on; "Application.baseDir_x64" is written at every start.
namespace SettingsDefaults
{

inline constexpr int ReWireDevice_ReWireMIDIPorts = 1;
inline constexpr int ReWireDevice_ReWireChannels = 16;
inline constexpr int ReWireDevice_ReWireStereoChannels = 0;
inline constexpr int ReWireDevice_AlwaysUseAdapter = 0;
inline constexpr int ReWireMixer_enabled = 1;
inline constexpr int Application_floatOnparent = 1;
inline constexpr int Application_userLocale = 0;
inline constexpr int Application_showTips = 1;
inline constexpr int Application_lastTip = 0;
inline constexpr int Application_autoProcess = 1;
inline constexpr int Application_refreshRate = 35;
inline constexpr int ReWireDevice_useAlternateBridge = 0;
inline constexpr char Application_skinName[] = "default";
inline constexpr int Application_autoSaveTime = 300;
inline constexpr int Application_keepAutosaveSetting = 0;
inline constexpr int Application_autosave = 0;
inline constexpr int Application_restartAudioOnResume = 0;
inline constexpr int AudioFilePlayer_displaySRMismatchWarning = 1;
inline constexpr int DSP_bypassControlPanel = 0;
inline constexpr int DSP_ditherAudioOutput = 0;
inline constexpr int DSP_sampleRate = 44100;
inline constexpr int DSP_bufferSize = 256;
inline constexpr int DSP_FFTSize = 512;
inline constexpr int DSP_FFTOverlap = 2;
inline constexpr int DSP_FFTHigherPrecision = 0;
inline constexpr int DSP_alwaysUseDeviceSampleRate = 0;
inline constexpr int DSP_cpuOverloadWarning = 100;
inline constexpr int DSP_resamplerQuality = 4;
inline constexpr int Application_timerMethod = 0;
inline constexpr int DSP_enableConnectedIOOnly = 0;
inline constexpr int DSP_useOldResetDSP = 1;
inline constexpr int MIDICCSources_advancedCCTypes = 0;
inline constexpr int VST_alwaysScan = 2;
inline constexpr int VST_sortCompanyNames = 1;
inline constexpr int VST_sortInternalNames = 1;
inline constexpr int VST_debug = 2;
inline constexpr int OSC_client = 0;
inline constexpr int OSC_server = 0;
inline constexpr int OSC_serverPort = 3210;
inline constexpr int OSC_normalizeParameterValuesIn = 0;
inline constexpr int OSC_normalizeParameterValuesOut = 0;
inline constexpr int OSC_alternateTimestamps = 0;
inline constexpr int OSC_updateOnLoad = 0;
inline constexpr int MainWindow_maximized = 0;
inline constexpr int GL_cableSteps = 30;
inline constexpr int MainWindow_onlyShowFilename = 0;
inline constexpr int MIDI_reduceJitter = 0;
inline constexpr int MIDI_neverSubstituteDevice = 0;
inline constexpr int MIDI_roundMIDIFilesToNextBar = 0;
inline constexpr int Palette_shown = 1;
inline constexpr int GL_timedRefresh = 0;
inline constexpr int GL_maxFPS = 30;
inline constexpr int GL_maxMouseFPS = 30;
inline constexpr int GL_accelerated = 0;
inline constexpr int GL_fontSize = 12;
inline constexpr int GL_italicSize = 12;
inline constexpr int GL_hudSize = 12;
inline constexpr int DiskIO_wavex = 1;
inline constexpr int Application_neverAskAboutChanges = 0;
inline constexpr int StepSequencer_showCursor = 1;
inline constexpr int Parameter_presetUsesIntegerScaling = 0;
inline constexpr int Parameter_useRoundBehavior = 1;
inline constexpr int Parameter_useMutateOverRange = 0;
inline constexpr int UI_mouseWheelAsZoom = 1;
inline constexpr int UI_preventIdleSleep = 0;
inline constexpr int UI_showProgressDialogs = 1;
inline constexpr int OSC_allowAnyPresetPath = 0;
inline constexpr int OSC_allowRemoteTargets = 0;
inline constexpr int Serializer_maxDocumentSize = 64;
inline constexpr int Log_rotateMegabytes = 16;
inline constexpr int frameGeometry = -1;
inline constexpr int midiSourceDefaultCCType = 0;
inline constexpr int reWireDeviceMIDIChannels = 2;
inline constexpr int reWireDeviceAutoLaunch = 1;

} // namespace SettingsDefaults

// How a reader takes a stored integer.
enum class SettingKind
{
    Text,
    Integer,
    Switch,                // read only by the preferences and the device library
    SwitchOnWhenOne,       // on exactly when the value is 1 (2 is off)
    SwitchOnWhenNotZero,   // on for any value but 0 (2 is on)
    SwitchOnWhenAboveZero, // on for values above 0
};

// Whether a stored value turns a switch of that kind on.
bool switchIsOn(SettingKind kind, int value);

struct SettingKeyInfo
{
    const char* key;
    SettingKind kind;
    // False where the default depends on other state (see SettingsDefaults).
    bool hasFixedDefault;
    int intDefault;
    const char* textDefault; // text settings only
};

// Every fixed key, in the order the constants are listed above.
const std::vector<SettingKeyInfo>& settingsKeyTable();

// The values an integer setting may take; Prefs::readInt brings a stored
// value outside into the range, so that no reader sizes memory, loops or
// timers from a hostile number. Switches take any value and have none.
struct SettingRange
{
    const char* key;
    int lowest;
    int highest;
};

// The range of the key, or null when it has none.
const SettingRange* integerSettingRange(std::string_view key);
// Every range, for the tests that set each setting to its extremes.
const std::vector<SettingRange>& integerSettingRanges();

// Names of the entries of the start-up options file (not settings keys).
namespace StartupOptionNames
{
inline constexpr char SampleRate[] = "SampleRate";
inline constexpr char BufferSize[] = "BufferSize";
inline constexpr char FFTSize[] = "FFTSize";
inline constexpr char FFTOverlap[] = "FFTOverlap";
inline constexpr char OSCServerPort[] = "OSCServerPort";
inline constexpr char DefaultLayout[] = "DefaultLayout";
inline constexpr char MainWindowTitle[] = "MainWindowTitle";
} // namespace StartupOptionNames

} // namespace zentor
