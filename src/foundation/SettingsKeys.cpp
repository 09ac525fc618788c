/*
 * Forms run-time setting keys from a name and fixed words, decides whether a stored integer turns
 * a switch on, and holds two constant tables, one of setting kinds and defaults and one of integer
 * bounds. The tables are tied together by nothing but the key text, so a key may stand in one
 * without the other, and a new integer setting may need a row in both. Each table is built by the
 * first call that asks for it and is not changed afterwards. Nothing here reads or writes a stored
 * setting; callers bring the value or take the key away.
 */
#include "foundation/SettingsKeys.h"

#include <algorithm>

namespace zentor
{

namespace SettingsKeys
{

// The title goes into the key unchanged, so a frame whose title changes gets a different key and
// no longer finds the geometry stored under the old one.
std::string frameGeometryKey(const std::string& frameTitle, char coordinate)
{
    // The coordinate is a char and is appended as one character: the title "Mixer" with 'x' gives
    // "Mixer.x".
    return frameTitle + separator + coordinate;
}

// Escapes the name in one pass and sets it between the two fixed words. "USB MIDI 1/2" gives
// "MIDICCSources.USB MIDI 1\s2.DefaultCCType". Changing the escapes would make values already
// stored under such names unreachable.
std::string midiSourceDefaultCCTypeKey(const std::string& sourceName)
{
    // The settings file reads "/" as a group path; port names carry it
    // ("USB MIDI 1/2"). "\\" escapes itself, so two names never share a key.
    std::string name;
    // Room for a name without escapes; each escaped character adds one more, and the string then
    // grows by itself if it must.
    name.reserve(sourceName.size());
    // Works byte by byte, which is enough for UTF-8 names too, since the bytes of a multi-byte
    // character never equal "/" or a backslash.
    for (const char c : sourceName)
    {
        // The backslash must be escaped as well as the slash. Without this branch a name holding a
        // backslash followed by "s" would give the same text as one holding "/"; with it the first
        // has two backslashes before the "s" and the second has one. The tests look at the source
        // character, so a backslash just added is not escaped again.
        if (c == '\\')
            name += "\\\\";
        else if (c == '/')
            name += "\\s";
        else
            name += c;
    }
    // The first word is made a std::string because two character arrays cannot be joined with "+".
    return std::string(MIDICCSources) + separator + name + separator + DefaultCCType;
}

// Unlike a MIDI source name, the device name is not escaped here, so a "/" in it reaches the key
// as it is. The word must be a null-terminated string and not null.
std::string reWireDeviceKey(const std::string& deviceName, const char* word)
{
    // For a device "Synth" and the word AutoLaunch this gives "ReWireDevices.Synth.AutoLaunch".
    return std::string(ReWireDevices) + separator + deviceName + separator + word;
}

} // namespace SettingsKeys

// The kinds differ only for values other than 0 and 1. A stored 2 is off for SwitchOnWhenOne and
// on for the others; a stored -1 is on only under the not-zero rule. Changing a setting's kind can
// therefore flip what an existing settings file means.
bool switchIsOn(SettingKind kind, int value)
{
    // Each case returns, so none falls through to the next.
    switch (kind)
    {
    // Compares with 1 exactly; testing for any non-zero value would turn on settings stored as 2
    // or -1.
    case SettingKind::SwitchOnWhenOne:
        return value == 1;
    // Negative values count as off here, where the default branch would take them as on.
    case SettingKind::SwitchOnWhenAboveZero:
        return value > 0;
    // Takes SwitchOnWhenNotZero and plain Switch, and also Text and Integer, for which the answer
    // has little meaning. A kind added to the enum lands here without a compiler warning until it
    // gets its own case.
    default:
        return value != 0;
    }
}

// The fields of a row are key, kind, whether the default is fixed, integer default and text
// default. Text rows carry 0 and a non-null text; all other rows carry a null text, so look at the
// kind before using textDefault. Where hasFixedDefault is false, the default in the row is a
// placeholder and not to be relied on: "GL.antialiasedlines" holds 0 there although its default
// follows "GL.accelerated".
const std::vector<SettingKeyInfo>& settingsKeyTable()
{
    // A function-local static is initialized once, even when several threads make the first call
    // together. The rows hold pointers, not copies, so their texts must have static storage, as
    // the constants and literals used here do.
    static const std::vector<SettingKeyInfo> table = {
        {SettingsKeys::Application_baseDir_x64, SettingKind::Text, false, 0, ""},
        {SettingsKeys::Application_audioDir, SettingKind::Text, true, 0, ""},
        {SettingsKeys::Application_midiDir, SettingKind::Text, true, 0, ""},
        {SettingsKeys::Application_tmsdDir, SettingKind::Text, true, 0, ""},
        {SettingsKeys::Application_vstBanksDir, SettingKind::Text, true, 0, ""},
        {SettingsKeys::Application_pvocDir, SettingKind::Text, true, 0, ""},
        {SettingsKeys::Application_mediaDir, SettingKind::Text, true, 0, ""},
        {SettingsKeys::Application_trunelDir, SettingKind::Text, true, 0, ""},
        {SettingsKeys::ReWireDevice_ReWireMIDIPorts, SettingKind::Integer, true,
         SettingsDefaults::ReWireDevice_ReWireMIDIPorts, nullptr},
        {SettingsKeys::ReWireDevice_ReWireChannels, SettingKind::Integer, true,
         SettingsDefaults::ReWireDevice_ReWireChannels, nullptr},
        {SettingsKeys::ReWireDevice_ReWireStereoChannels, SettingKind::Switch, true,
         SettingsDefaults::ReWireDevice_ReWireStereoChannels, nullptr},
        {SettingsKeys::ReWireDevice_AlwaysUseAdapter, SettingKind::Switch, true,
         SettingsDefaults::ReWireDevice_AlwaysUseAdapter, nullptr},
        {SettingsKeys::ReWireMixer_enabled, SettingKind::SwitchOnWhenNotZero, true,
         SettingsDefaults::ReWireMixer_enabled, nullptr},
        {SettingsKeys::Application_floatOnparent, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::Application_floatOnparent, nullptr},
        {SettingsKeys::Application_userLocale, SettingKind::SwitchOnWhenNotZero, true,
         SettingsDefaults::Application_userLocale, nullptr},
        {SettingsKeys::Application_showTips, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::Application_showTips, nullptr},
        {SettingsKeys::Application_lastTip, SettingKind::Integer, true, SettingsDefaults::Application_lastTip,
         nullptr},
        {SettingsKeys::Application_autoProcess, SettingKind::SwitchOnWhenNotZero, true,
         SettingsDefaults::Application_autoProcess, nullptr},
        {SettingsKeys::Application_refreshRate, SettingKind::Integer, true,
         SettingsDefaults::Application_refreshRate, nullptr},
        {SettingsKeys::ReWireDevice_useAlternateBridge, SettingKind::Switch, true,
         SettingsDefaults::ReWireDevice_useAlternateBridge, nullptr},
        {SettingsKeys::Application_skinName, SettingKind::Text, true, 0,
         SettingsDefaults::Application_skinName},
        {SettingsKeys::Application_autoSaveTime, SettingKind::Integer, true,
         SettingsDefaults::Application_autoSaveTime, nullptr},
        {SettingsKeys::Application_keepAutosaveSetting, SettingKind::SwitchOnWhenNotZero, true,
         SettingsDefaults::Application_keepAutosaveSetting, nullptr},
        {SettingsKeys::Application_autosave, SettingKind::SwitchOnWhenNotZero, true,
         SettingsDefaults::Application_autosave, nullptr},
        {SettingsKeys::Application_restartAudioOnResume, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::Application_restartAudioOnResume, nullptr},
        {SettingsKeys::AudioFilePlayer_displaySRMismatchWarning, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::AudioFilePlayer_displaySRMismatchWarning, nullptr},
        {SettingsKeys::DSP_bypassControlPanel, SettingKind::SwitchOnWhenNotZero, true,
         SettingsDefaults::DSP_bypassControlPanel, nullptr},
        {SettingsKeys::DSP_ditherAudioOutput, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::DSP_ditherAudioOutput, nullptr},
        {SettingsKeys::DSP_sampleRate, SettingKind::Integer, true, SettingsDefaults::DSP_sampleRate, nullptr},
        {SettingsKeys::DSP_bufferSize, SettingKind::Integer, true, SettingsDefaults::DSP_bufferSize, nullptr},
        {SettingsKeys::DSP_FFTSize, SettingKind::Integer, true, SettingsDefaults::DSP_FFTSize, nullptr},
        {SettingsKeys::DSP_FFTOverlap, SettingKind::Integer, true, SettingsDefaults::DSP_FFTOverlap, nullptr},
        {SettingsKeys::DSP_FFTHigherPrecision, SettingKind::Integer, true,
         SettingsDefaults::DSP_FFTHigherPrecision, nullptr},
        {SettingsKeys::DSP_alwaysUseDeviceSampleRate, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::DSP_alwaysUseDeviceSampleRate, nullptr},
        {SettingsKeys::DSP_cpuOverloadWarning, SettingKind::Integer, true,
         SettingsDefaults::DSP_cpuOverloadWarning, nullptr},
        {SettingsKeys::DSP_resamplerQuality, SettingKind::Integer, true,
         SettingsDefaults::DSP_resamplerQuality, nullptr},
        {SettingsKeys::Application_timerMethod, SettingKind::Integer, true,
         SettingsDefaults::Application_timerMethod, nullptr},
        {SettingsKeys::DSP_enableConnectedIOOnly, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::DSP_enableConnectedIOOnly, nullptr},
        {SettingsKeys::DSP_useOldResetDSP, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::DSP_useOldResetDSP, nullptr},
        {SettingsKeys::MIDICCSources_advancedCCTypes, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::MIDICCSources_advancedCCTypes, nullptr},
        {SettingsKeys::VST_alwaysScan, SettingKind::Integer, true, SettingsDefaults::VST_alwaysScan, nullptr},
        {SettingsKeys::VST_sortCompanyNames, SettingKind::SwitchOnWhenAboveZero, true,
         SettingsDefaults::VST_sortCompanyNames, nullptr},
        {SettingsKeys::VST_sortInternalNames, SettingKind::SwitchOnWhenAboveZero, true,
         SettingsDefaults::VST_sortInternalNames, nullptr},
        {SettingsKeys::VST_debug, SettingKind::Integer, true, SettingsDefaults::VST_debug, nullptr},
        {SettingsKeys::VST_path, SettingKind::Text, true, 0, ""},
        {SettingsKeys::VST_path_x64, SettingKind::Text, true, 0, ""},
        {SettingsKeys::OSC_client, SettingKind::SwitchOnWhenOne, true, SettingsDefaults::OSC_client, nullptr},
        {SettingsKeys::OSC_server, SettingKind::SwitchOnWhenOne, true, SettingsDefaults::OSC_server, nullptr},
        {SettingsKeys::OSC_servers, SettingKind::Text, true, 0, ""},
        {SettingsKeys::OSC_serverPort, SettingKind::Integer, true, SettingsDefaults::OSC_serverPort, nullptr},
        {SettingsKeys::OSC_normalizeParameterValuesIn, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::OSC_normalizeParameterValuesIn, nullptr},
        {SettingsKeys::OSC_normalizeParameterValuesOut, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::OSC_normalizeParameterValuesOut, nullptr},
        {SettingsKeys::OSC_alternateTimestamps, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::OSC_alternateTimestamps, nullptr},
        {SettingsKeys::OSC_updateOnLoad, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::OSC_updateOnLoad, nullptr},
        {SettingsKeys::MainWindow_maximized, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::MainWindow_maximized, nullptr},
        {SettingsKeys::GL_cableSteps, SettingKind::Integer, true, SettingsDefaults::GL_cableSteps, nullptr},
        {SettingsKeys::MainWindow_onlyShowFilename, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::MainWindow_onlyShowFilename, nullptr},
        {SettingsKeys::MIDI_reduceJitter, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::MIDI_reduceJitter, nullptr},
        {SettingsKeys::MIDI_neverSubstituteDevice, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::MIDI_neverSubstituteDevice, nullptr},
        {SettingsKeys::MIDI_roundMIDIFilesToNextBar, SettingKind::SwitchOnWhenNotZero, true,
         SettingsDefaults::MIDI_roundMIDIFilesToNextBar, nullptr},
        {SettingsKeys::Palette_shown, SettingKind::SwitchOnWhenNotZero, true, SettingsDefaults::Palette_shown,
         nullptr},
        {SettingsKeys::GL_timedRefresh, SettingKind::SwitchOnWhenOne, true, SettingsDefaults::GL_timedRefresh,
         nullptr},
        {SettingsKeys::GL_maxFPS, SettingKind::Integer, true, SettingsDefaults::GL_maxFPS, nullptr},
        {SettingsKeys::GL_maxMouseFPS, SettingKind::Integer, true, SettingsDefaults::GL_maxMouseFPS, nullptr},
        {SettingsKeys::GL_accelerated, SettingKind::SwitchOnWhenNotZero, true,
         SettingsDefaults::GL_accelerated, nullptr},
        {SettingsKeys::GL_fontSize, SettingKind::Integer, true, SettingsDefaults::GL_fontSize, nullptr},
        {SettingsKeys::GL_italicSize, SettingKind::Integer, true, SettingsDefaults::GL_italicSize, nullptr},
        {SettingsKeys::GL_hudSize, SettingKind::Integer, true, SettingsDefaults::GL_hudSize, nullptr},
        {SettingsKeys::GL_antialiasedlines, SettingKind::SwitchOnWhenNotZero, false, 0, nullptr},
        {SettingsKeys::DiskIO_wavex, SettingKind::Integer, true, SettingsDefaults::DiskIO_wavex, nullptr},
        {SettingsKeys::Catalog_URL, SettingKind::Text, true, 0, ""},
        {SettingsKeys::Application_neverAskAboutChanges, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::Application_neverAskAboutChanges, nullptr},
        {SettingsKeys::StepSequencer_showCursor, SettingKind::SwitchOnWhenNotZero, true,
         SettingsDefaults::StepSequencer_showCursor, nullptr},
        {SettingsKeys::Parameter_presetUsesIntegerScaling, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::Parameter_presetUsesIntegerScaling, nullptr},
        {SettingsKeys::Parameter_useRoundBehavior, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::Parameter_useRoundBehavior, nullptr},
        {SettingsKeys::Parameter_useMutateOverRange, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::Parameter_useMutateOverRange, nullptr},
        {SettingsKeys::AudioDevices_userDuplexes, SettingKind::Text, true, 0, ""},
        {SettingsKeys::UI_mouseWheelAsZoom, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::UI_mouseWheelAsZoom, nullptr},
        {SettingsKeys::UI_preventIdleSleep, SettingKind::SwitchOnWhenOne, true,
         SettingsDefaults::UI_preventIdleSleep, nullptr},
        {SettingsKeys::UI_showProgressDialogs, SettingKind::SwitchOnWhenNotZero, true,
         SettingsDefaults::UI_showProgressDialogs, nullptr},
    };
    // Returned by reference, so a call copies no rows and row addresses stay the same between
    // calls.
    return table;
}

// Each row gives key, lowest and highest value. The bounds say nothing about values between them:
// 1000 lies within 16 to 65536 for "DSP.FFTSize" although it is no power of two. A row's range
// should contain the setting's default, as 44100 lies within 1000 to 768000. The products and
// shifts come to 604800, 1048576 and 16777216, which fit an int, but 1048576 MiB is 2^40 bytes, so
// a reader that turns such a size into bytes needs 64-bit arithmetic.
const std::vector<SettingRange>& integerSettingRanges()
{
    namespace K = SettingsKeys;
    // Keys whose readers correct and log a value out of range themselves
    // ("DSP.resamplerQuality") have none here.
    static const std::vector<SettingRange> ranges = {
        {K::ReWireDevice_ReWireMIDIPorts, 0, 64},
        {K::ReWireDevice_ReWireChannels, 0, 256},
        {K::Application_lastTip, 0, 100000},
        {K::Application_refreshRate, 1, 1000},
        {K::Application_autoSaveTime, 1, 7 * 24 * 3600},
        {K::DSP_sampleRate, 1000, 768000},
        {K::DSP_bufferSize, 1, 32768},
        {K::DSP_FFTSize, 16, 65536},
        {K::DSP_FFTOverlap, 1, 64},
        {K::DSP_FFTHigherPrecision, 0, 16},
        {K::DSP_cpuOverloadWarning, 0, 1000},
        {K::Application_timerMethod, 0, 16},
        {K::VST_alwaysScan, 0, 16},
        {K::VST_debug, 0, 16},
        {K::OSC_serverPort, 0, 65535},
        {K::GL_cableSteps, 1, 1000},
        {K::GL_maxFPS, 1, 1000},
        {K::GL_maxMouseFPS, 1, 1000},
        {K::GL_fontSize, 4, 200},
        {K::GL_italicSize, 4, 200},
        {K::GL_hudSize, 4, 200},
        {K::DiskIO_wavex, 0, 16},
        {K::Serializer_maxDocumentSize, 0, 4096},
        {K::Log_rotateMegabytes, 1, 1024},
        {"DiskIO.maxLoadMegabytes", 0, 1 << 20},
        {"DiskIO.maxMediaMegabytes", 0, 1 << 20},
        {"DiskIO.maxStreamSlots", 0, 1 << 24},
        {"Network.connectTimeout", 0, 3600},
        {"Network.lowSpeedTime", 0, 3600},
    };
    // integerSettingRange hands out pointers into this vector, so it must stay unchanged once
    // built; adding a row later could move the others.
    return ranges;
}

// Searches the rows in order, which is cheap for a list this short. The caller does not own the
// result and must not delete it.
const SettingRange* integerSettingRange(std::string_view key)
{
    // Bound by reference so that the address returned is that of the row in the static vector; a
    // copy would be gone after the return. The comparison is by whole text and case, so
    // "DSP.FFTSiz" finds nothing, and the view need not be null-terminated. If a key stood twice,
    // the first row would win.
    for (const SettingRange& range : integerSettingRanges())
        if (key == range.key)
            return &range;
    // Null is an ordinary answer, not a failure: switches such as "OSC.client", text settings and
    // "DSP.resamplerQuality" end here, so callers must test for it before reading the bounds.
    return nullptr;
}

} // namespace zentor
