#pragma once
// A request for the GUI thread, posted to the running instance through
// TrunelContext::pushEvent and applied on GUI idle. Copied by value into the
// instance's queue: a kind, the unique id of the module concerned and a
// payload read according to the kind.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace zentor
{

// Payloads are given after each kind. Any other value (10, 20 and above) has
// no meaning and is reported as unhandled.
enum InstanceEventKind : int32_t
{
    InstanceEventRedrawCanvas = 0,      // none
    InstanceEventPatchModified = 1,     // none
    InstanceEventProcessingCrashed = 2, // none; posted without a record
    InstanceEventStopProcessing = 3,    // none
    InstanceEventApplyDSPSettings = 4,  // ints: sample rate, block size, start after (0 or 1)
    InstanceEventShowError = 5,         // text: the message
    InstanceEventLoadMediaFile = 6,     // text: the file path
    InstanceEventShowEditor = 7,        // id
    InstanceEventHideEditor = 8,        // id
    InstanceEventRenameTrunel = 9,      // id; text: the new name
    InstanceEventReplaceTrunel = 11,    // id; text: the new type identifier
    InstanceEventTrunelCommand = 12,    // id; two texts: command, argument
    InstanceEventChannelsChanged = 13,  // id; ints: old inputs, old outputs, new inputs, new outputs
    InstanceEventShowGroup = 14,        // id of a group
    InstanceEventShowTopGroup = 15,     // none
    InstanceEventSettingChanged = 16,   // two texts: key, value
    InstanceEventStartProcessing = 17,  // none
    InstanceEventMidiDeviceAdded = 18,  // int: device number
    InstanceEventMidiDeviceRemoved = 19 // int: device number
};

// The setters cut texts to the room their form has and keep them
// zero-terminated; the getters never read past that room, whatever a poster
// left in the record. No allocation: any thread may fill one.
struct InstanceEvent
{
    static constexpr size_t idSize = 64;
    static constexpr size_t payloadSize = 512;
    static constexpr size_t secondTextOffset = 256;
    static constexpr size_t intCount = 4;

    InstanceEvent() { clear(); }
    explicit InstanceEvent(int32_t eventKind)
    {
        clear();
        kind = eventKind;
    }

    // Zeroes the id and the payload (the kind stays).
    void clear();

    void setTrunelId(std::string_view id); // at most 63 characters
    std::string_view getTrunelId() const;

    // One text of at most 511 characters.
    void setText(std::string_view text);
    std::string_view getText() const;

    // Two texts of at most 255 characters; the second at byte 256.
    void setTexts(std::string_view first, std::string_view second);
    std::string_view getFirstText() const;
    std::string_view getSecondText() const;

    // Up to four int32 at the start; index 0 to 3 (others are ignored / read 0).
    void setInt(size_t index, int32_t value);
    int32_t getInt(size_t index) const;

    // One int32 followed by a text of at most 255 characters.
    void setIntAndText(int32_t value, std::string_view text);
    std::string_view getTextAfterInt() const;

    int32_t kind = 0;
    char trunelId[idSize];
    char payload[payloadSize];
};

static_assert(std::is_standard_layout<InstanceEvent>::value &&
                  std::is_trivially_copyable<InstanceEvent>::value,
              "InstanceEvent is copied by value");
static_assert(offsetof(InstanceEvent, kind) == 0, "InstanceEvent layout");
static_assert(offsetof(InstanceEvent, trunelId) == 4, "InstanceEvent layout");
static_assert(offsetof(InstanceEvent, payload) == 68, "InstanceEvent layout");
static_assert(sizeof(InstanceEvent) == 580, "InstanceEvent layout");

} // namespace zentor
