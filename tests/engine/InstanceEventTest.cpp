/*
 * Pins down the byte layout of InstanceEvent and the numbers of its kinds. The payload is one
 * block of 512 bytes that the setters read and write in different forms: one text, two texts, four
 * integers, or an integer followed by a text. The tests write through a setter, read back through
 * the matching getter, and also look at the raw bytes, so that a setter and getter changed
 * together still fail if the layout moves. Overlong and unterminated texts are covered at the end.
 */
#include "engine_records/InstanceEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zentor
{
namespace
{

// Looks at every byte rather than stopping at a terminator, so leftovers behind a short text are
// found too.
bool allZero(const char* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Posters and peers keep these numbers.
static_assert(InstanceEventRedrawCanvas == 0 && InstanceEventPatchModified == 1 &&
                  InstanceEventProcessingCrashed == 2 && InstanceEventStopProcessing == 3 &&
                  InstanceEventApplyDSPSettings == 4 && InstanceEventShowError == 5 &&
                  InstanceEventLoadMediaFile == 6 && InstanceEventShowEditor == 7 &&
                  InstanceEventHideEditor == 8 && InstanceEventRenameTrunel == 9 &&
                  InstanceEventReplaceTrunel == 11 && InstanceEventTrunelCommand == 12 &&
                  InstanceEventChannelsChanged == 13 && InstanceEventShowGroup == 14 &&
                  InstanceEventShowTopGroup == 15 && InstanceEventSettingChanged == 16 &&
                  InstanceEventStartProcessing == 17 && InstanceEventMidiDeviceAdded == 18 &&
                  InstanceEventMidiDeviceRemoved == 19,
              "instance event kind numbers");

// A fresh record has its kind set and all other bytes checked here at zero. The copy keeps its own
// texts when the source is cleared afterwards.
TEST(InstanceEvent, StartsZeroedAndCopiesByValue)
{
    InstanceEvent event(InstanceEventRenameTrunel);
    EXPECT_EQ(event.kind, 9);
    EXPECT_TRUE(allZero(event.trunelId, sizeof(event.trunelId)));
    EXPECT_TRUE(allZero(event.payload, sizeof(event.payload)));

    event.setTrunelId("UID_1700000000");
    event.setText("Filter 2");
    InstanceEvent copy = event;
    event.clear();
    // clear wipes the id and payload but leaves the kind, so a record can be refilled for the same
    // event.
    EXPECT_EQ(event.kind, 9);
    EXPECT_EQ(event.getTrunelId(), "");
    EXPECT_EQ(copy.getTrunelId(), "UID_1700000000");
    EXPECT_EQ(copy.getText(), "Filter 2");

    // A kind the table does not list is carried like any other.
    InstanceEvent odd(20);
    EXPECT_EQ(odd.kind, 20);
}

TEST(InstanceEvent, PayloadForms)
{
    InstanceEvent command(InstanceEventTrunelCommand);
    command.setTexts("UI_CONTAINED_choice_reset", "-3");
    EXPECT_EQ(command.getFirstText(), "UI_CONTAINED_choice_reset");
    EXPECT_EQ(command.getSecondText(), "-3");
    // The payload is split into two halves of 256 bytes, so the second text starts at a fixed
    // place whatever the length of the first.
    EXPECT_EQ(std::string(command.payload + 256), "-3"); // second text at the middle

    InstanceEvent channels(InstanceEventChannelsChanged);
    const int32_t counts[] = {2, 4, 2, 6};
    for (size_t i = 0; i < 4; ++i)
        channels.setInt(i, counts[i]);
    // Integer slots are 0 to 3. Writing slot 4 is ignored and reading it gives 0, and the zero
    // check below shows that nothing landed behind byte 15.
    channels.setInt(4, 99); // no fifth value
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(channels.getInt(i), counts[i]);
    EXPECT_EQ(channels.getInt(4), 0);
    int32_t first = 0;
    // Copied out with memcpy because payload is a char array; this shows that slot 0 is a plain
    // 4-byte integer in the machine's own byte order.
    std::memcpy(&first, channels.payload, 4);
    EXPECT_EQ(first, 2);
    EXPECT_TRUE(allZero(channels.payload + 16, 512 - 16));

    InstanceEvent mixed(30);
    mixed.setIntAndText(-7, "device");
    EXPECT_EQ(mixed.getInt(0), -7);
    EXPECT_EQ(mixed.getTextAfterInt(), "device");
    // The text follows directly after the 4-byte integer in slot 0.
    EXPECT_EQ(std::string(mixed.payload + 4), "device");
}

TEST(InstanceEvent, TextsAreCutToTheirRoom)
{
    const std::string longText(1000, 'x');
    InstanceEvent event;

    event.setTrunelId(longText);
    // The id field has 64 bytes and the last one is kept for the terminator, which leaves 63
    // characters.
    EXPECT_EQ(event.getTrunelId().size(), 63u);
    EXPECT_EQ(event.trunelId[63], 0);

    event.setText(longText);
    EXPECT_EQ(event.getText().size(), 511u);
    EXPECT_EQ(event.payload[511], 0);

    event.setTexts(longText, longText);
    // Each half of the payload keeps a terminator of its own, at bytes 255 and 511, so a long
    // first text cannot run into the second.
    EXPECT_EQ(event.getFirstText().size(), 255u);
    EXPECT_EQ(event.getSecondText().size(), 255u);
    EXPECT_EQ(event.payload[255], 0);
    EXPECT_EQ(event.payload[511], 0);

    event.clear();
    event.setIntAndText(1, longText);
    // This text is limited to 255 characters although more of the payload is free behind it; its
    // terminator then falls on byte 4 + 255 = 259.
    EXPECT_EQ(event.getTextAfterInt().size(), 255u);
    EXPECT_EQ(event.payload[4 + 255], 0);

    // A record filled without terminators is still read within its room.
    std::memset(event.trunelId, 'a', sizeof(event.trunelId));
    std::memset(event.payload, 'b', sizeof(event.payload));
    // With no zero byte anywhere, the getters must stop at the same limits the setters use instead
    // of reading on past the field.
    EXPECT_EQ(event.getTrunelId().size(), 63u);
    EXPECT_EQ(event.getText().size(), 511u);
    EXPECT_EQ(event.getFirstText().size(), 255u);
    EXPECT_EQ(event.getSecondText().size(), 255u);
    EXPECT_EQ(event.getTextAfterInt().size(), 255u);
}

} // namespace
} // namespace zentor
