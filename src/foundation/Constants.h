#pragma once
// Process-wide names and numbers shared by the whole system: module command
// and OSC method names, parameter attribute keys and values, device labels,
// a few fixed texts, the numeric constants of the signal code and the module
// unique-id counter. Every user takes the text from here, so all use the same.
//
// Identifiers spell the text they stand for.

#include <cstdint>
#include <string>

namespace zentor
{

// A module's string commands are this prefix followed by a command name:
// "TRU_presets_save" is handled like the OSC method "presets_save".
inline constexpr char kStringCommandPrefix[] = "TRU_";

// Names of the commands and OSC methods of every module.
namespace TrunelCommands
{
inline constexpr char presets_save[] = "presets_save";
inline constexpr char presets_load[] = "presets_load";
inline constexpr char preset_add[] = "preset_add";
inline constexpr char preset_slot_add[] = "preset_slot_add";
inline constexpr char parameter_min_set[] = "parameter_min_set"; // OSC only
inline constexpr char parameter_max_set[] = "parameter_max_set"; // OSC only
inline constexpr char name_set[] = "name_set";                   // OSC only
inline constexpr char monitor[] = "monitor";
inline constexpr char parameters_osc_update[] = "parameters_osc_update";
inline constexpr char syncable_state_change[] = "syncable_state_change"; // string command only
} // namespace TrunelCommands

// "TRU_" + name.
std::string stringCommand(const char* name);

// OSC methods of particular module types; one constant per name, shared by
// every type that registers it.
namespace OscMethods
{
inline constexpr char bank_save[] = "bank_save";
inline constexpr char patch_save[] = "patch_save";
inline constexpr char bank_load[] = "bank_load";
inline constexpr char patch_load[] = "patch_load";
inline constexpr char constant_value_set[] = "constant_value_set";
inline constexpr char constant_type_set[] = "constant_type_set";
inline constexpr char min_set[] = "min_set";
inline constexpr char max_set[] = "max_set";
inline constexpr char function_set[] = "function_set";
inline constexpr char value_list_set[] = "value_list_set";
inline constexpr char wheel_range_set[] = "wheel_range_set";
inline constexpr char zeroes_set[] = "zeroes_set";
inline constexpr char buffersize_set[] = "buffersize_set";
inline constexpr char buffer_clear[] = "buffer_clear";
inline constexpr char filename_set[] = "filename_set";
inline constexpr char audiofile_set[] = "audiofile_set";
inline constexpr char audiofile_seek[] = "audiofile_seek";
inline constexpr char input_name_set[] = "input_name_set";
inline constexpr char output_name_set[] = "output_name_set";
inline constexpr char midifile_seek[] = "midifile_seek";
inline constexpr char position_set[] = "position_set";
inline constexpr char in_set[] = "in_set";
inline constexpr char out_set[] = "out_set";
inline constexpr char strip_name_set[] = "strip_name_set";
inline constexpr char comment_set[] = "comment_set";
inline constexpr char map_save[] = "map_save";
inline constexpr char map_load[] = "map_load";
inline constexpr char delay_size_set[] = "delay_size_set";
inline constexpr char delay_clear[] = "delay_clear";
inline constexpr char address_set[] = "address_set";
inline constexpr char osc_parameter_set[] = "osc_parameter_set";
inline constexpr char MIDI[] = "MIDI";
} // namespace OscMethods

// Keys of the attributes that tell editors how to treat a parameter.
namespace ParameterAttributes
{
inline constexpr char fileOperation[] = "fileOperation";
inline constexpr char fileType[] = "fileType";
inline constexpr char isFilename[] = "isFilename";
inline constexpr char isMediaPoolAudio[] = "isMediaPoolAudio";
inline constexpr char isMediaPoolMIDI[] = "isMediaPoolMIDI";
inline constexpr char isMediaPoolPVOC[] = "isMediaPoolPVOC";
inline constexpr char useCachedChoice[] = "useCachedChoice";
inline constexpr char cachedChoiceName[] = "cachedChoiceName";
inline constexpr char useLargeTextBox[] = "useLargeTextBox";
inline constexpr char isDynamicChoice[] = "isDynamicChoice";
inline constexpr char isDisabled[] = "isDisabled";
inline constexpr char isMutableSaveable[] = "isMutableSaveable";
} // namespace ParameterAttributes

// Values of those attributes.
namespace ParameterAttributeValues
{
inline constexpr char load[] = "load"; // fileOperation
inline constexpr char save[] = "save";
inline constexpr char audio[] = "audio"; // fileType
inline constexpr char MIDI[] = "MIDI";
inline constexpr char PVOC[] = "PVOC";
inline constexpr char on[] = "1"; // the flag keys
inline constexpr char off[] = "0";
} // namespace ParameterAttributeValues

// Appended by the device manager to device names; the same in every language.
namespace DeviceLabels
{
inline constexpr char in[] = "(in)";
inline constexpr char out[] = "(out)";
inline constexpr char duplex[] = "(duplex)";
} // namespace DeviceLabels

// Column header of the MIDI monitor module's event list.
inline constexpr char kMidiMonitorHeader[] = "Tick     BO  ST D1 D2 CH Event";
// Information text of a ReWire device module before the device has reported.
inline constexpr char kNoReWireInfoText[] = "No ReWire info from device yet!";
// Information text of the HID-to-MIDI module before a device is chosen.
inline constexpr char kNoHidDeviceText[] = "no info yet, device not chosen";
// The standard base64 alphabet (RFC 4648), values 0 to 63 in order.
inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The shared empty text, for code that must return a reference to a text.
const std::string& emptyString();

// Numbers of the signal code; each is the double result of its formula.
inline constexpr double kSqrtTen = 3.1622776601683795;             // 10^0.5, about +10 dB of amplitude
inline constexpr double kPi = 3.141592653589793;                   // 4 atan(1)
inline constexpr double kHalfPi = 1.5707963267948966;              // 2 atan(1)
inline constexpr double kQuarterPi = 0.7853981633974483;           // atan(1)
inline constexpr double kTwoPi = 6.283185307179586;                // 8 atan(1)
inline constexpr double kSemitonesPerLogUnit = 17.312340490667548; // 1 / ln(2^(1/12))
inline constexpr double kLogOneHundredth = -4.605170185988091;     // ln(0.01)

// The module unique-id counter: it starts at the local epoch seconds taken
// before main, so later runs number their modules higher. GUI thread.
int64_t uniqueIdCounterStart();
// The counter's value, incremented after it is taken.
int64_t takeUniqueIdNumber();

} // namespace zentor
