// The monitor window and the level meter panel under the harness's X
// server: the texts of a reading, the clip and MIDI lamps, the columns, and
// the window's end when its module goes or its group changes channels.

#include "../DocumentFixture.h"

#include "app/windows/MonitorGUI.h"
#include "foundation/MidiActivityFlags.h"
#include "foundation/PeakMeterState.h"
#include "gui/panels/LevelMeterPanel.h"
#include "gui/widgets/LED2.h"
#include "model/editors/LevelMeterSource.h"
#include "model/groups/TrunelGroup.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/stattext.h>

#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// A module with the given channels and nothing to compute.
class Monitored : public Trunel
{
public:
    // The order here is audio in, MIDI in, audio out, while open() takes audio in, audio out, MIDI
    // in. A module made with (1, 2, 0) is therefore opened with (1, 0, 2).
    Monitored(int32_t audioInputs, int32_t midiInputs, int32_t audioOutputs)
    {
        setTypeId("com.zentor.test.Monitored");
        setTypeName("Monitored");
        setChannelCount(ChannelDirectionInput, ChannelKindAudio, audioInputs);
        setChannelCount(ChannelDirectionInput, ChannelKindMIDI, midiInputs);
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, audioOutputs);
    }
    void process() override {}
};

// One block whose largest magnitude is peak, with that sign.
void feed(PeakMeterState& state, float peak)
{
    // All samples but one are zero, so a peak of 0.0f gives a wholly silent block that still
    // counts as a reading.
    std::vector<float> block(64, 0.0f);
    block[10] = peak;
    // The last argument is the block's length in seconds, 64 / 44100, about 1.45 ms.
    state.update(block.data(), int(block.size()), 44100.0, 64.0 / 44100.0);
}

std::string label(wxStaticText* text)
{
    return text->GetLabel().utf8_string();
}

class MonitorGUITest : public ::testing::Test, public DocumentWorld
{
protected:
    MonitorGUITest() { startEmpty(); }
    ~MonitorGUITest() override
    {
        // Set only while the window has not closed itself; a test that sees it close must call
        // letItGo(), or Destroy() would run here on a deleted window. This body runs before the
        // DocumentWorld base is torn down, so the window goes first.
        if (window)
            window->Destroy();
        // wxWidgets defers the deletion of a top-level window to idle time, so events have to run
        // for it to happen.
        pumpEvents(20);
    }

    Trunel* add(Trunel* module)
    {
        // The window's title is later compared with this name.
        module->applyName("Watched");
        // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function that returns
        // void. A failure here is reported, but the test goes on with the module.
        EXPECT_TRUE(module->init(instance.get(), instance->getDSPInfo()));
        EXPECT_TRUE(root()->addTrunel(module));
        return module;
    }

    // Keeps the one pointer that the destructor cleans up, so a test opens one window at a time.
    // The returned reference is dead once the window has closed.
    MonitorGUI& open(Trunel& module, int audioInputs, int audioOutputs, int midiInputs)
    {
        int x = -1, y = -1;
        window = new MonitorGUI(nullptr, module, audioInputs, audioOutputs, midiInputs, 0, x, y);
        window->Show();
        pumpEvents(20);
        return *window;
    }

    // Runs until the window that destroyed itself is gone.
    void letItGo()
    {
        pumpEvents(50);
        window = nullptr;
    }

    MonitorGUI* window = nullptr;
};

TEST(MeterTexts, LevelAndValueTexts)
{
    struct LevelCase
    {
        float heldPeak;
        const char* text;
    };
    // The text is 20 * log10 of the peak, to one decimal and with its sign: 0.5 gives -6.02, so
    // "-6.0", and 2.0 gives "+6.0". A peak of 0.000001 would be -120 dB and already reads "-oo",
    // as zero does.
    for (const LevelCase& c : {LevelCase{1.0f, "+0.0"}, LevelCase{0.5f, "-6.0"}, LevelCase{0.000001f, "-oo"},
                               LevelCase{0.0f, "-oo"}, LevelCase{2.0f, "+6.0"}})
        EXPECT_EQ(meterLevelText(c.heldPeak), c.text) << c.heldPeak;

    struct ValueCase
    {
        float value;
        int decimals;
        const char* text;
    };
    // The value keeps its sign, unlike the level. The last two cases are the smallest normal and
    // the largest finite float; they give the infinity texts whatever the decimals, and the two
    // trailing spaces belong to the text.
    for (const ValueCase& c : {ValueCase{-0.25f, 3, "-0.250"}, ValueCase{-0.25f, 4, "-0.2500"},
                               ValueCase{1.1754944e-38f, 3, "-oo  "}, ValueCase{3.4028235e38f, 4, "+oo  "}})
        EXPECT_EQ(meterValueText(c.value, c.decimals), c.text) << c.value;
}

TEST_F(MonitorGUITest, ColumnsFollowTheChannelCounts)
{
    Trunel* module = add(new Monitored(2, 1, 0));
    MonitorGUI& monitor = open(*module, 2, 0, 1);
    // Audio columns come before MIDI ones, and each kind is numbered from 1.
    EXPECT_EQ(monitor.inputColumns(), (std::vector<std::string>{"Chn 1", "Chn 2", "MIDI 1"}));
    EXPECT_TRUE(monitor.outputColumns().empty());
    EXPECT_EQ(monitor.GetTitle().utf8_string(), "Watched");
    EXPECT_TRUE(module->isMonitoring());
}

TEST_F(MonitorGUITest, AReadingShowsItsTextsAndSilenceKeepsTheFirstOnes)
{
    Trunel* module = add(new Monitored(2, 0, 0));
    MonitorGUI& monitor = open(*module, 2, 0, 0);
    MeterRow& loud = monitor.getAudioInRows()[0];
    MeterRow& silent = monitor.getAudioInRows()[1];

    // The magnitude 0.25 is -12.04 dB, hence "-12.0", while the value column shows the signed
    // sample, "-0.250".
    feed(*module->getAudioMeter(ChannelDirectionInput, 0), -0.25f);
    feed(*module->getAudioMeter(ChannelDirectionInput, 1), 0.0f);
    // Called by hand with the elapsed milliseconds, so the test sets the pace of the readings.
    monitor.onGuiIdle(66.0);
    EXPECT_EQ(label(loud.value), "-0.250");
    EXPECT_EQ(label(loud.level), "-12.0");
    // The silent block was read too, but a peak of zero leaves the initial "-" in place.
    EXPECT_EQ(label(silent.value), "-");
    EXPECT_EQ(label(silent.level), "-oo");
    EXPECT_FALSE(loud.clip->isLit());
}

TEST_F(MonitorGUITest, AClippingBlockLightsTheLampForHalfASecond)
{
    Trunel* module = add(new Monitored(1, 0, 0));
    MonitorGUI& monitor = open(*module, 1, 0, 0);
    MeterRow& row = monitor.getAudioInRows()[0];
    PeakMeterState& state = *module->getAudioMeter(ChannelDirectionInput, 0);

    feed(state, 1.5f);
    monitor.onGuiIdle(100.0);
    EXPECT_TRUE(row.clip->isLit());
    // The lamp advances only with readings, the clipping one included: one
    // quiet block per idle call; after 400 ms it is still lit, at 500 dark.
    for (double elapsed = 100.0; elapsed < 400.0; elapsed += 100.0)
    {
        feed(state, 0.1f);
        monitor.onGuiIdle(100.0);
    }
    EXPECT_TRUE(row.clip->isLit());
    feed(state, 0.1f);
    monitor.onGuiIdle(100.0);
    EXPECT_FALSE(row.clip->isLit());
}

TEST_F(MonitorGUITest, ANoteOnChannelTenOfTheSecondInputLightsItsTenthLamp)
{
    Trunel* module = add(new Monitored(1, 2, 0));
    MonitorGUI& monitor = open(*module, 1, 0, 2);
    MIDIEvent note{};
    // A note-on: the high nibble 9 is the message, the low nibble 9 is the channel counted from 0,
    // so channel 10 as players count it and index 9 among the lamps.
    note.status = 0x99;
    note.data1 = 60;
    note.data2 = 100;
    markMidiChannelsUsed(*module->getMIDIActivity(ChannelDirectionInput, 1), &note, 1);
    monitor.onGuiIdle(50.0);
    for (int channel = 0; channel < 16; ++channel)
    {
        // All 32 lamps are checked, so a mark on the wrong input or a neighbouring channel would
        // show.
        EXPECT_EQ(monitor.getMIDIInRows()[1].lights[channel]->isLit(), channel == 9) << channel;
        EXPECT_FALSE(monitor.getMIDIInRows()[0].lights[channel]->isLit()) << channel;
    }
    // No new event comes in, and this single step of 500 ms is enough to darken the lamp.
    monitor.onGuiIdle(500.0);
    EXPECT_FALSE(monitor.getMIDIInRows()[1].lights[9]->isLit());
}

TEST_F(MonitorGUITest, DeletingTheModuleClosesItsWindowAndTouchesItNoMore)
{
    Trunel* module = add(new Monitored(1, 0, 0));
    // Copied now, because the module is deleted before the id is looked up again.
    const std::string id = module->getUID();
    MonitorGUI& monitor = open(*module, 1, 0, 0);
    EXPECT_EQ(&monitor, window);
    // removeTrunel() hands the module back and the caller deletes it. The window is let go only
    // afterwards, so it runs its last events with the module already gone.
    delete root()->removeTrunel(id, true, true);
    EXPECT_EQ(Trunel::findTrunelById(id), nullptr);
    letItGo();
    // The root group no longer lists the window.
    EXPECT_TRUE(root()->getGroupListeners().empty());
}

TEST_F(MonitorGUITest, AGroupThatChangesItsChannelsClosesItsMonitor)
{
    auto* group = new TrunelGroup(root());
    add(group);
    // Set before the window opens, so that only the later step from 2 to 3 channels can close it.
    group->setChannels(2, 0, 0, 0, 0, 0, 0, 0);
    open(*group, 2, 0, 0);
    EXPECT_TRUE(group->isMonitoring());
    group->setChannels(3, 0, 0, 0, 0, 0, 0, 0);
    letItGo();
    EXPECT_FALSE(group->isMonitoring());
    // Neither group keeps the window: a further change reaches nothing gone.
    EXPECT_TRUE(group->getGroupListeners().empty());
    EXPECT_TRUE(root()->getGroupListeners().empty());
    group->setChannels(1, 0, 0, 0, 0, 0, 0, 0);
}

TEST_F(MonitorGUITest, TheCloseButtonEndsMonitoring)
{
    Trunel* module = add(new Monitored(1, 0, 0));
    MonitorGUI& monitor = open(*module, 1, 0, 0);
    // Sends the command with the close id straight to the window, so no mouse click has to be
    // simulated.
    wxCommandEvent close(wxEVT_MENU, kMonitorCloseId);
    monitor.ProcessWindowEvent(close);
    letItGo();
    EXPECT_FALSE(module->isMonitoring());
    EXPECT_TRUE(root()->getGroupListeners().empty());
}

// The level meter panel over a source of two meters.
class TwoMeters : public LevelMeterSource
{
public:
    int32_t getMeterCount() const override { return 2; }
    PeakMeterState* getMeterState(int32_t channel) override
    {
        // The pointers lead into this object, so the source has to outlive the panel that reads
        // them.
        return channel >= 0 && channel < 2 ? &states[channel] : nullptr;
    }
    PeakMeterState states[2];
};

TEST_F(MonitorGUITest, ThePanelShowsFourDecimalsPerChannel)
{
    // Lives on the stack, so the frame, which owns the panel as its child, is destroyed and its
    // events pumped before the test returns.
    TwoMeters source;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Level Meter");
    auto* panel = new AudioLevelMeterGUI(source, frame);
    frame->Show();
    // Stops the test here if a row is lacking, since both are indexed below.
    ASSERT_EQ(panel->getRows().size(), 2u);
    EXPECT_EQ(label(panel->getRows()[1].name), "Channel 2");
    // Only the first channel gets a block; the second has never had one and keeps its initial
    // texts.
    feed(source.states[0], -0.25f);
    panel->idle(66.0);
    EXPECT_EQ(label(panel->getRows()[0].value), "-0.2500");
    EXPECT_EQ(label(panel->getRows()[0].level), "-12.0");
    EXPECT_EQ(label(panel->getRows()[1].value), "-");
    EXPECT_EQ(label(panel->getRows()[1].level), "-oo");
    frame->Destroy();
    pumpEvents(20);
}

} // namespace
} // namespace zentor::test
