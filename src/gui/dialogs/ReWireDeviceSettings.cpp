/*
 * Reads and writes the per-device ReWire values through the preference store, under keys made from
 * the device name and a setting word. Reading and applying share the same range helpers, so a
 * value outside its range is corrected on both paths. Applying takes typed text first and falls
 * back to the stored value, then to a default.
 */
#include "gui/dialogs/ReWireDeviceSettings.h"

#include "factory_binder/ReWireDirectory.h"
#include "foundation/SettingsKeys.h"
#include "gui/dialogs/PreferenceSettings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace zentor
{

namespace
{

// With 8 channels, 0, -3 and 12 all become 8, while 5 stays.
int audioInRange(int value, int channelCount)
{
    return value <= 0 || value > channelCount ? channelCount : value;
}

// Too large a value falls to 0 and not to the upper limit: 256 stays, 300 becomes 0.
int midiInRange(int value)
{
    return value < 0 || value > 256 ? 0 : value;
}

bool parseDecimal(const std::string& text, int* value)
{
    if (text.empty())
        return false;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // The whole text must be used up: "12" and " 12" pass, "12 " and "12a" do not. The INT limits
    // matter where long is wider than int.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    *value = static_cast<int>(parsed);
    return true;
}

int32_t stored(PreferenceStore& store, const std::string& deviceName, const char* word, int32_t fallback)
{
    // Starts as the fallback, which is returned if readInt leaves it alone.
    int32_t value = fallback;
    store.readInt(SettingsKeys::reWireDeviceKey(deviceName, word), &value);
    return value;
}

} // namespace

// Returns directory indices, which can have gaps: if 0 and 2 of three devices are offered, the
// result is {0, 2}, so a list position is not a device number.
std::vector<uint32_t> offeredReWireDevices(ReWireDirectory& directory)
{
    std::vector<uint32_t> devices;
    const uint32_t count = directory.getNumDevices();
    for (uint32_t index = 0; index < count; ++index)
        if (directory.isDeviceOffered(index))
            devices.push_back(index);
    return devices;
}

ReWireDeviceValues readReWireDeviceValues(PreferenceStore& store, const std::string& deviceName,
                                          int channelCount)
{
    namespace K = SettingsKeys;
    ReWireDeviceValues values;
    values.audioChannels =
        audioInRange(stored(store, deviceName, K::AudioChannels, channelCount), channelCount);
    values.midiChannels =
        midiInRange(stored(store, deviceName, K::MIDIChannels, SettingsDefaults::reWireDeviceMIDIChannels));
    const int32_t launch = stored(store, deviceName, K::AutoLaunch, SettingsDefaults::reWireDeviceAutoLaunch);
    // Any stored value other than 0 counts as on.
    values.autoLaunch = launch == 0 ? 0 : 1;
    return values;
}

ReWireDeviceValues applyReWireDeviceValues(PreferenceStore& store, const std::string& deviceName,
                                           int channelCount, const std::string& audioText,
                                           const std::string& midiText, bool autoLaunch)
{
    namespace K = SettingsKeys;
    ReWireDeviceValues values;
    int audio = 0;
    // Only unparsable text, an empty one included, falls back to the stored value. A number out of
    // range does not: "300" for MIDI writes 0.
    if (!parseDecimal(audioText, &audio))
        audio = stored(store, deviceName, K::AudioChannels, channelCount);
    values.audioChannels = audioInRange(audio, channelCount);
    store.writeInt(K::reWireDeviceKey(deviceName, K::AudioChannels), values.audioChannels);
    int midi = 0;
    if (!parseDecimal(midiText, &midi))
        midi = stored(store, deviceName, K::MIDIChannels, SettingsDefaults::reWireDeviceMIDIChannels);
    values.midiChannels = midiInRange(midi);
    store.writeInt(K::reWireDeviceKey(deviceName, K::MIDIChannels), values.midiChannels);
    values.autoLaunch = autoLaunch ? 1 : 0;
    store.writeInt(K::reWireDeviceKey(deviceName, K::AutoLaunch), values.autoLaunch);
    return values;
}

} // namespace zentor
