#pragma once
// The settings of the installed ReWire devices that the ReWire devices
// window edits, without the window: per device name, its module's audio
// outputs ("AudioChannels", 1 to the device's channel count, else the
// count), MIDI inputs ("MIDIChannels", 0 to 256, else 0) and whether the
// device's application is launched with it ("AutoLaunch", 0 or 1). The
// devices listed are those the directory offers (not the program's own).
// GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

class PreferenceStore;
class ReWireDirectory;

struct ReWireDeviceValues
{
    int audioChannels = 0;
    int midiChannels = 0;
    int autoLaunch = 1;
};

// The device numbers to list, in the directory's order.
std::vector<uint32_t> offeredReWireDevices(ReWireDirectory& directory);

// The stored values, each brought into its range.
ReWireDeviceValues readReWireDeviceValues(PreferenceStore& store, const std::string& deviceName,
                                          int channelCount);

// Apply: the typed texts (a text that is no decimal number keeps the stored
// value), brought into range and written; returns what was written.
ReWireDeviceValues applyReWireDeviceValues(PreferenceStore& store, const std::string& deviceName,
                                           int channelCount, const std::string& audioText,
                                           const std::string& midiText, bool autoLaunch);

} // namespace zentor
