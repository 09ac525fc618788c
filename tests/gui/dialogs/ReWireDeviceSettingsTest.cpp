// The ReWire devices' settings: the values read and written for a device
// of 64 channels, the devices listed, and names with "/" through the real
// settings store.

#include "PreferenceFakes.h"

#include "gui/dialogs/ReWireDeviceSettings.h"

#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <wx/init.h>

namespace zentor::test
{

// Typed text has three outcomes. A number in range is taken; a number out of range becomes the
// device's 64 channels for audio and 0 for MIDI, so "100" and "300" give 64 and 0; text that is no
// number, or empty, keeps the stored 20 and 7.
TEST(ReWireDeviceSettings, TypedValuesComeIntoRangeAndLettersKeepTheStoredOne)
{
    struct Case
    {
        const char* audio;
        const char* midi;
        int writtenAudio;
        int writtenMIDI;
    };
    const Case cases[] = {
        {"100", "300", 64, 0}, {"0", "-1", 64, 0}, {"12", "256", 12, 256},
        {"abc", "x1", 20, 7},  {"", "", 20, 7},    {"64", "0", 64, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.audio) + " / " + c.midi);
        FakeStore store;
        // Neither 20 nor 7 is a default, so a row that keeps them cannot be mistaken for one that
        // fell back.
        store.ints = {{"ReWireDevices.Synth.AudioChannels", 20}, {"ReWireDevices.Synth.MIDIChannels", 7}};
        const ReWireDeviceValues written =
            applyReWireDeviceValues(store, "Synth", 64, c.audio, c.midi, false);
        EXPECT_EQ(written.audioChannels, c.writtenAudio);
        EXPECT_EQ(written.midiChannels, c.writtenMIDI);
        EXPECT_EQ(store.ints["ReWireDevices.Synth.AudioChannels"], c.writtenAudio);
        EXPECT_EQ(store.ints["ReWireDevices.Synth.MIDIChannels"], c.writtenMIDI);
        EXPECT_EQ(store.ints["ReWireDevices.Synth.AutoLaunch"], 0);
    }
    FakeStore empty;
    // With no stored value to keep, letters give 2 MIDI channels and as many audio channels as the
    // device has.
    EXPECT_EQ(applyReWireDeviceValues(empty, "Synth", 64, "letters", "letters", true).midiChannels, 2)
        << "nothing stored: the defaults";
    EXPECT_EQ(empty.ints["ReWireDevices.Synth.AudioChannels"], 64);
}

// Reading applies the same ranges as typing: audio 0 becomes 64, MIDI 300 becomes 0 while 256 is
// still allowed, and any launch value such as 5 counts as 1.
TEST(ReWireDeviceSettings, StoredValuesReadIntoRange)
{
    struct Case
    {
        std::map<std::string, int32_t> stored;
        int audio, midi, launch;
    };
    for (const Case& c : {Case{{}, 64, 2, 1},
                          Case{{{"ReWireDevices.S.AudioChannels", 0},
                                {"ReWireDevices.S.MIDIChannels", 300},
                                {"ReWireDevices.S.AutoLaunch", 5}},
                               64,
                               0,
                               1},
                          Case{{{"ReWireDevices.S.AudioChannels", 3},
                                {"ReWireDevices.S.MIDIChannels", 256},
                                {"ReWireDevices.S.AutoLaunch", 0}},
                               3,
                               256,
                               0}})
    {
        FakeStore store;
        store.ints = c.stored;
        const ReWireDeviceValues values = readReWireDeviceValues(store, "S", 64);
        EXPECT_EQ(values.audioChannels, c.audio);
        EXPECT_EQ(values.midiChannels, c.midi);
        EXPECT_EQ(values.autoLaunch, c.launch);
        // Values are corrected only in the result; reading must not write them back.
        EXPECT_EQ(store.writes, std::vector<std::string>{});
    }
}

TEST(ReWireDeviceSettings, TheProgramsOwnDeviceIsNotListedAndTheCountComesFromTheRecord)
{
    // The results are positions in the directory, not in the offered list: with the program's own
    // entry 0 left out, they begin at 1.
    FakeReWireDirectory directory({{"Trunel", 96, false}, {"Synth A", 4, true}, {"Drums", 64, true}});
    EXPECT_EQ(offeredReWireDevices(directory), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(directory.getDeviceChannelCount(1), 4);
    EXPECT_EQ(directory.getDeviceChannelCount(2), 64);
}

TEST(ReWireDeviceSettings, ANameWithASlashRoundTripsThroughTheSettingsStore)
{
    // Declared first, so the toolkit is up before the settings are opened and goes down after
    // them.
    wxInitializer toolkit;
    TempSettings settings;
    PrefsStore store;
    applyReWireDeviceValues(store, "Out/Put", 8, "5", "9", false);
    // This name is the part of the other one before the slash. Values that differ for each device
    // show that the two don't run into each other.
    applyReWireDeviceValues(store, "Out", 8, "2", "1", true);
    // Reopened before reading, so the check covers the way through the stored settings and not
    // just the values in hand.
    settings.reopen();
    const ReWireDeviceValues values = readReWireDeviceValues(store, "Out/Put", 8);
    EXPECT_EQ(values.audioChannels, 5);
    EXPECT_EQ(values.midiChannels, 9);
    EXPECT_EQ(values.autoLaunch, 0);
    EXPECT_EQ(readReWireDeviceValues(store, "Out", 8).audioChannels, 2);
}

} // namespace zentor::test
