// The strip mixers' panel and the transport's panel in real editor windows,
// through the program's panel factory: their layouts, controls, commands,
// meters and idle refreshes.

#include "ControlPanelFixture.h"

#include "gui/panels/control/MixerPanel.h"
#include "gui/panels/control/TransportPanel.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/Choice.h"
#include "gui/widgets/LED2.h"
#include "gui/widgets/PeakMeter.h"
#include "model/parameters/Parameter.h"
#include "modules/mixers/StripMixers.h"
#include "modules/sync/SyncTransport.h"

#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <wx/bmpbuttn.h>
#include <wx/sizer.h>
#include <wx/slider.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// The tests open real editors, drive their controls by setting a value and sending the event the
// toolkit would send, and then look at the module's parameters or the panel's controls. The event
// is sent by hand because setting a wxSlider from code sends none. In the other direction a test
// changes the module, runs blocks or cycles where the module needs them, and idles the editor so
// that the panel catches up. Idle time is passed in as milliseconds, so the timing tests do not
// depend on the clock. Each test closes its editor before its module bench goes away.
void slide(wxSlider* slider, int position)
{
    slider->SetValue(position);
    wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
    event.SetEventObject(slider);
    event.SetInt(position);
    slider->GetEventHandler()->ProcessEvent(event);
}

// SetValue() on a check box sends no event either. The event's integer is what
// wxCommandEvent::IsChecked() reads, so it has to agree with the box.
void tick(CheckBox* box, bool on)
{
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(on ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
}

// The type of the local variable picks the getValue() overload. The id must exist, since the
// parameter is used without a check.
double numberOf(Trunel& module, int32_t id)
{
    double value = 0.0;
    module.getParameter(id)->getValue(value);
    return value;
}

bool flagOf(Trunel& module, int32_t id)
{
    bool value = false;
    module.getParameter(id)->getValue(value);
    return value;
}

TEST(MixerPanelText, HeldPeaksReadInDecibelsWithOneDecimalAndSilenceAsMinusInfinity)
{
    // Decibels are 20 times the base-ten logarithm of the peak: 0.5 gives -6.02 and reads "-6.0".
    // A peak of 0.000001 would be -120 dB and already counts as silence.
    const std::pair<float, const char*> rows[] = {
        {1.0f, "+0.0"}, {0.5f, "-6.0"}, {2.0f, "+6.0"}, {0.0f, "-oo"}, {0.000001f, "-oo"},
    };
    for (const auto& [peak, text] : rows)
        EXPECT_EQ(MixerGUI::peakText(peak), text) << peak;
}

TEST_F(ControlPanels, EachMixerLaysOutTheStripsAndMetersOfItsKind)
{
    struct Row
    {
        const char* type;
        int strips;
        int gap;
        bool pan;
        bool master;
        int meters;
    };
    // MultiGain4 has neither pan, solo nor master, and one meter per strip; the other kinds have a
    // master, and their meters do not follow the number of strips.
    const Row rows[] = {
        {"com.zentor.StereoMixer4", 4, 5, true, true, 2},
        {"com.zentor.StereoMixer16", 16, 5, true, true, 2},
        {"com.zentor.StereoMixer24", 24, 2, true, true, 2},
        {"com.zentor.MonoITUMixer4", 4, 5, true, true, 5},
        {"com.zentor.MultiGain4", 4, 5, false, false, 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.type);
        ModuleBench bench(48000, 64);
        Trunel& module = bench.create(row.type);
        auto* panel = open<MixerGUI>(module);
        ASSERT_NE(panel, nullptr) << "not the mixer panel";
        EXPECT_EQ(panel->getGap(), row.gap);
        EXPECT_EQ(panel->getMeterCount(), row.meters);
        // Strip s owns four consecutive ids starting at 4 * s: pan, mute, solo, fader. The master
        // follows the last strip, so with 4 strips it is id 16.
        for (int s = 0; s < row.strips; ++s)
        {
            // Compares presence with the row's flag, so a kind without pan must return null here
            // and not some other control.
            EXPECT_EQ(panel->control(4 * s) != nullptr, row.pan);
            EXPECT_NE(panel->control(4 * s + 1), nullptr) << "mute";
            EXPECT_EQ(panel->control(4 * s + 2) != nullptr, row.pan) << "solo";
            EXPECT_NE(panel->control(4 * s + 3), nullptr) << "fader";
            ASSERT_NE(panel->nameLabel(s), nullptr);
            EXPECT_EQ(panel->nameLabel(s)->GetLabel(), wxString::Format("Strip %d", s + 1));
        }
        EXPECT_EQ(panel->control(4 * row.strips) != nullptr, row.master);
        for (int i = 0; i < row.meters; ++i)
        {
            ASSERT_NE(panel->meter(i), nullptr);
            EXPECT_EQ(panel->peakLabel(i)->GetLabel(), "-oo");
            EXPECT_FALSE(panel->clipLamp(i)->isLit());
        }
        if (row.meters == 5)
            for (int i = 0; i < 5; ++i)
            {
                // The meter column's item in the master row.
                wxSizer* column = panel->meter(i)->GetContainingSizer();
                // The second argument makes the search go into nested sizers, as the column need
                // not be a direct child of the panel's sizer.
                wxSizerItem* item = panel->GetSizer()->GetItem(column, true);
                ASSERT_NE(item, nullptr);
                // The left border shrinks by 5 with each meter: 20, 15, 10, 5, 0.
                EXPECT_EQ(item->GetBorder(), 20 - 5 * i);
                EXPECT_TRUE(item->GetFlag() & wxLEFT);
            }
        module.closeGUI();
    }
}

TEST_F(ControlPanels, FadersPansAndSwitchesSetTheirParametersAndFollowChangesElsewhere)
{
    ModuleBench bench(48000, 64);
    Trunel& module = bench.create("com.zentor.StereoMixer4");
    auto* panel = open<MixerGUI>(module);
    ASSERT_NE(panel, nullptr);
    // Id 3 is the fader of the first strip, 4 * 0 + 3.
    auto* fader = dynamic_cast<wxSlider*>(panel->control(3));
    ASSERT_NE(fader, nullptr);
    EXPECT_TRUE(fader->GetWindowStyle() & wxSL_VERTICAL);
    const Parameter* volume = module.getParameter(3);

    // A vertical wxSlider has its smallest value at the top, so the scale is reversed: position 0
    // is the loudest and 255 the quietest.
    slide(fader, 0);
    EXPECT_DOUBLE_EQ(numberOf(module, 3), volume->getUserMax()) << "the top is the loudest";
    slide(fader, 255);
    EXPECT_DOUBLE_EQ(numberOf(module, 3), volume->getUserMin());
    EXPECT_EQ(status(module), "Volume Channel 1: -oo dB");

    // Id 5 is 4 * 1 + 1, the mute of the second strip; id 10 below is 4 * 2 + 2, the solo of the
    // third.
    tick(dynamic_cast<CheckBox*>(panel->control(5)), true);
    EXPECT_TRUE(flagOf(module, 5)) << "strip 2's mute";
    tick(dynamic_cast<CheckBox*>(panel->control(10)), true);
    EXPECT_TRUE(flagOf(module, 10)) << "strip 3's solo";

    // A pan through a link, and the master from a preset.
    module.setParameterDouble(module.getParameter(4), M_PI / 4);
    // Changes made through the module are checked after an idle, which is where the panel catches
    // up with them.
    idle(module);
    EXPECT_EQ(dynamic_cast<wxSlider*>(panel->control(4))->GetValue(), 127);
    EXPECT_EQ(status(module), "Pan Channel 2: Center");
    // Master and mute change before a single idle, so one refresh has to carry several parameters.
    // The master's maximum puts its slider at 0, as with the strip faders.
    module.setParameterDouble(module.getParameter(16), module.getParameter(16)->getUserMax());
    module.setParameterInt(module.getParameter(1), 1);
    idle(module);
    EXPECT_EQ(dynamic_cast<wxSlider*>(panel->control(16))->GetValue(), 0);
    EXPECT_TRUE(dynamic_cast<CheckBox*>(panel->control(1))->GetValue());
    // Label 2 belongs to the third strip, whose volume is id 4 * 2 + 3 = 11.
    EXPECT_EQ(panel->getControlParameter(panel->nameLabel(2)->GetId()), module.getParameter(11))
        << "a name label stands for its strip's volume";
    module.closeGUI();
}

TEST_F(ControlPanels, StripNamesAreRenamedByTheLabelAndRefreshedOnlyForStripsThatExist)
{
    ModuleBench bench(48000, 64);
    auto& mixer = dynamic_cast<Mixer&>(bench.create("com.zentor.StereoMixer4"));
    auto* panel = open<MixerGUI>(mixer);
    ASSERT_NE(panel, nullptr);
    // Enters where a finished edit of the label arrives. Strips count from 0, so this renames the
    // one labelled "Strip 2".
    panel->textChanged(panel->nameLabel(1)->GetId(), "Drums");
    std::string name;
    mixer.getStripName(1, name);
    EXPECT_EQ(name, "Drums");

    // Renaming in the module leaves the labels as they are; the loop below relies on that to show
    // that a refused command refreshed nothing.
    mixer.setStripName(2, "Bass");
    mixer.setStripName(3, "Keys");
    // Strip numbers 7 and -1 lie outside the four strips, and 99999999999 does not fit 32 bits.
    // The last two names lack the expected command or its prefix.
    for (const char* refused :
         {"MIXERGUI_StripNames_Refresh_7", "MIXERGUI_StripNames_Refresh_-1",
          "MIXERGUI_StripNames_Refresh_99999999999", "MIXERGUI_Other", "StripNames_Refresh_2"})
    {
        EXPECT_FALSE(panel->handleCommand(refused, "")) << refused;
        EXPECT_EQ(panel->nameLabel(2)->GetLabel(), "Strip 3") << refused;
    }
    // Sent to the module this time: the command reaches the panel from there, under a longer
    // prefix than the panel itself is given.
    EXPECT_TRUE(mixer.handleCommand("UI_CONTAINED_MIXERGUI_StripNames_Refresh_2", ""));
    EXPECT_EQ(panel->nameLabel(2)->GetLabel(), "Bass");
    // Only the named strip is refreshed. The module already holds "Keys" for this one, but the
    // label waits for the command that refreshes all.
    EXPECT_EQ(panel->nameLabel(3)->GetLabel(), "Strip 4");
    EXPECT_TRUE(panel->handleCommand("MIXERGUI_StripNames_Refresh_All", ""));
    EXPECT_EQ(panel->nameLabel(3)->GetLabel(), "Keys");
    mixer.closeGUI();
}

TEST_F(ControlPanels, MetersMoveOnlyOnIdlesWithANewReadingAndAClipLightsItsLampForHalfASecond)
{
    ModuleBench bench(48000, 64);
    auto& mixer = dynamic_cast<Mixer&>(bench.create("com.zentor.MultiGain4"));
    // An input of 2.0 is above full scale and must light the lamp, while 0.5 stays below it.
    // Inputs 2 and 3 are left unset.
    bench.setAudioInput(0, 2.0f);
    bench.setAudioInput(1, 0.5f);
    auto* panel = open<MixerGUI>(mixer);
    ASSERT_NE(panel, nullptr);
    // Past the fade-in of a new mixer.
    bench.run(8);
    idle(mixer, 50.0);
    EXPECT_TRUE(panel->clipLamp(0)->isLit());
    EXPECT_FALSE(panel->clipLamp(1)->isLit());
    EXPECT_EQ(panel->peakLabel(0)->GetLabel(), "+6.0");
    EXPECT_EQ(panel->peakLabel(1)->GetLabel(), "-6.0");
    EXPECT_EQ(panel->peakLabel(2)->GetLabel(), "-oo");

    // Without a new reading nothing is touched, the lamp's time included.
    panel->peakLabel(1)->SetLabel("x");
    // Two seconds of idle time with no block run in between, four times as long as the lamp's half
    // second. The lamp staying lit shows that idles without a reading do not use up its time.
    for (int i = 0; i < 20; ++i)
        idle(mixer, 100.0);
    EXPECT_EQ(panel->peakLabel(1)->GetLabel(), "x");
    EXPECT_TRUE(panel->clipLamp(0)->isLit());

    // Quiet blocks: the lamp stays lit for about 500 ms of idles with readings.
    bench.setAudioInput(0, 0.25f);
    int litFor = 0;
    // The count ends the loop after 1000 ms of idle time even if the lamp never goes out; the
    // checks below then fail and the test does not hang.
    for (int i = 0; i < 20 && panel->clipLamp(0)->isLit(); ++i)
    {
        // Each idle needs a block before it, otherwise there is no new reading and the lamp's time
        // stands still.
        bench.run(1);
        idle(mixer, 50.0);
        litFor += 50;
    }
    // Idles come in steps of 50 ms, so the bounds allow two steps either side of 500.
    EXPECT_GE(litFor, 400);
    EXPECT_LE(litFor, 600);
    EXPECT_FALSE(panel->clipLamp(0)->isLit());
    mixer.closeGUI();
}

// The processing thread asks the real editor host whether the editor is
// shown for every block while the GUI thread shows, hides and idles it; the
// host answers from its flag, so the meters still read once it is shown.
TEST_F(ControlPanels, BlocksOnTheirOwnThreadMeterWhileTheEditorIsShownAndHidden)
{
    ModuleBench bench(48000, 64);
    auto& mixer = dynamic_cast<Mixer&>(bench.create("com.zentor.StereoMixer4"));
    bench.setAudioInput(0, 0.5f);
    auto* panel = open<MixerGUI>(mixer);
    // The last ASSERT before the thread starts. Between there and the join only plain calls are
    // used, because returning early would destroy a joinable std::thread, which ends the program.
    ASSERT_NE(panel, nullptr);
    std::atomic<bool> done{false};
    // While this thread lives it alone runs the bench; the GUI thread must not run blocks until it
    // has joined.
    std::thread processing(
        [&]
        {
            while (!done.load())
                bench.run(1);
        });
    for (int round = 0; round < 10; ++round)
    {
        mixer.hideGUI();
        pumpEvents(5);
        mixer.showGUI(nullptr);
        pumpEvents(5);
        idle(mixer, 50.0);
    }
    // Has to come before the join, as the loop in the thread ends only on this flag.
    done.store(true);
    processing.join();
    // The last round left the editor shown, so these blocks, now run on the GUI thread, give a
    // reading that does not depend on how the rounds were timed.
    bench.run(8);
    idle(mixer, 50.0);
    EXPECT_NE(panel->peakLabel(0)->GetLabel(), "-oo") << "no reading while shown";
    mixer.closeGUI();
}

// Records the order in which the panel's changes reach the module.
class RecordingTransport : public SyncTransport
{
public:
    // The id is recorded after the base class has handled the update. Should that handling trigger
    // another update, the inner one would be listed first.
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        SyncTransport::parameterUpdate(id, parameter);
        updates.push_back(id);
    }
    std::vector<int32_t> updates;
};

// Adds a transport that records its updates, and helpers that send the toolkit's events to its
// panel. The module comes from the bench, and the tests keep a reference to it.
class TransportPanel : public ControlPanels
{
public:
    TransportPanel()
        : transport(static_cast<RecordingTransport&>(bench.adopt(std::make_unique<RecordingTransport>())))
    {
    }
    SyncTransportGUI* openPanel() { return open<SyncTransportGUI>(transport); }
    // Looks the button up through the panel and sends the click to the button's own handler, so
    // the event takes the route of a real one.
    void click(SyncTransportGUI* panel, SyncTransportGUI::Button which)
    {
        wxBitmapButton* button = panel->button(which);
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }
    // The slider is moved first, as the toolkit does before it reports a scroll. The event type
    // tells the panel whether the thumb is still held, let go or moved by a key.
    void scroll(SyncTransportGUI* panel, wxEventType type, int position)
    {
        wxSlider* slider = panel->positionSlider();
        slider->SetValue(position);
        wxScrollEvent event(type, slider->GetId(), position, wxHORIZONTAL);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
    }

    // Must stay declared before transport: members are initialised in this order, and the
    // constructor takes the reference from the bench.
    ModuleBench bench{48000, 64};
    RecordingTransport& transport;
};

TEST_F(TransportPanel, TempoTextsInsideTheRangeAreTakenAndOthersLoggedAndShownAgain)
{
    auto* panel = openPanel();
    ASSERT_NE(panel, nullptr) << "not the transport panel";
    struct Row
    {
        const char* typed;
        bool taken;
        double tempo;
    };
    // The rows build on each other. The third sets 999.999, and each refused row after it must
    // find that tempo untouched. 0.001 and 999.999 are taken, 0 and 1000 are not.
    const Row rows[] = {
        {"140", true, 140.0},     {"0.001", true, 0.001},  {"999.999", true, 999.999}, {"0", false, 999.999},
        {"1000", false, 999.999}, {"abc", false, 999.999}, {"", false, 999.999},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.typed);
        // One capture per row, so the count below covers this entry alone.
        LogCapture log;
        // The parameter's text before the entry, which the field has to show again after a
        // refusal.
        std::string before;
        transport.getParameter(6)->getValue(before);
        enter(panel->tempoField(), row.typed);
        EXPECT_DOUBLE_EQ(numberOf(transport, 6), row.tempo);
        size_t errors = 0;
        // Counts lines that start with the error mark and name the tempo handler; rfind() with
        // position 0 is a test for a prefix. A refused entry must log exactly once.
        for (const std::string& line : log.lines())
            errors +=
                line.rfind("E:0x", 0) == 0 && line.find("SyncTransportGUI::bpm: error") != std::string::npos;
        EXPECT_EQ(errors, row.taken ? 0u : 1u) << log.text();
        EXPECT_EQ(textOf(panel->tempoField()), row.taken ? std::string(row.typed) : before);
    }
    transport.closeGUI();
}

TEST_F(TransportPanel, InAndOutAreTypedAsMusicTimeOrQuarterNotesAndTheOtherPointFollows)
{
    auto* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // Bar, beat and ticks, with bars and beats counted from 1. In four-beat bars this is 2 * 4 + 1
    // + 0.5 = 9.5 quarter notes, as 60 ticks make half a quarter note. The field then shows the
    // beat with two digits.
    enter(panel->inField(), "3.2.060");
    EXPECT_DOUBLE_EQ(transport.getInPPQ(), 9.5);
    EXPECT_EQ(textOf(panel->inField()), "3.02.060");
    EXPECT_EQ(textOf(panel->inQuarterNotesField()), "9.500000");
    // Sixteen quarter notes fill four bars, so In falls on the first beat of bar 5, and both In
    // fields are rewritten at once.
    enter(panel->inQuarterNotesField(), "16");
    EXPECT_EQ(textOf(panel->inField()), "5.01.000");
    EXPECT_EQ(textOf(panel->inQuarterNotesField()), "16.0");
    enter(panel->inField(), "3.9.000");
    EXPECT_DOUBLE_EQ(transport.getInPPQ(), 16.0) << "a beat above the numerator";
    EXPECT_EQ(textOf(panel->inField()), "5.01.000");

    // In is then moved past this Out. Out must stay behind In, so it is pushed to 25, one quarter
    // note after the new In.
    enter(panel->outQuarterNotesField(), "20");
    enter(panel->inQuarterNotesField(), "24");
    EXPECT_DOUBLE_EQ(transport.getOutPPQ(), 25.0);
    // The module has moved Out already, but its fields are rewritten only by the idle below, which
    // passes 60 ms.
    EXPECT_EQ(textOf(panel->outQuarterNotesField()), "20.0") << "not before the next refresh";
    idle(transport, 60.0);
    EXPECT_EQ(textOf(panel->outQuarterNotesField()), "25.0");
    // Quarter note 25 is six full bars plus one beat, hence bar 7, beat 2.
    EXPECT_EQ(textOf(panel->outField()), "7.02.000");
    transport.closeGUI();
}

TEST_F(TransportPanel, OpenedWhilePlayingItShowsThePlayingLookAndStopWhilePausedUnpausesFirst)
{
    // Play and Pause are set before the editor opens, so the panel has to take its first look from
    // the parameters and not from change notices.
    bench.setParameter(SyncTransport::ParameterPlay, 1.0);
    bench.setParameter(SyncTransport::ParameterPause, 1.0);
    double in = 0.0;
    transport.setIn("", "8", in, false);
    auto* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->button(SyncTransportGUI::Stop)->IsEnabled());
    EXPECT_TRUE(panel->button(SyncTransportGUI::Pause)->IsEnabled());
    EXPECT_FALSE(panel->button(SyncTransportGUI::Play)->IsEnabled());
    EXPECT_TRUE(panel->isPaused());

    // Forgets the updates made while setting up, so the list below holds just what the click
    // caused.
    transport.updates.clear();
    click(panel, SyncTransportGUI::Stop);
    // The order is the point here: Pause is released before Play is switched off.
    EXPECT_EQ(transport.updates,
              (std::vector<int32_t>{SyncTransport::ParameterPause, SyncTransport::ParameterPlay}));
    EXPECT_FALSE(flagOf(transport, SyncTransport::ParameterPlay));
    EXPECT_FALSE(panel->isPaused());
    EXPECT_EQ(status(transport), "Stopped");
    EXPECT_FALSE(panel->button(SyncTransportGUI::Stop)->IsEnabled());
    EXPECT_TRUE(panel->button(SyncTransportGUI::Play)->IsEnabled());
    // The return to In takes effect when the module next runs, so the position is read only after
    // a cycle.
    bench.runCycles(1);
    double at = 0.0;
    transport.getPosition(at);
    EXPECT_DOUBLE_EQ(at, 8.0) << "back at In";

    click(panel, SyncTransportGUI::Play);
    EXPECT_TRUE(flagOf(transport, SyncTransport::ParameterPlay));
    EXPECT_EQ(status(transport), "Playing");
    click(panel, SyncTransportGUI::Pause);
    EXPECT_TRUE(flagOf(transport, SyncTransport::ParameterPause));
    EXPECT_EQ(status(transport), "Paused");
    transport.closeGUI();
}

TEST_F(TransportPanel, ChangesElsewhereShowTheParametersAsTheyAre)
{
    auto* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    Parameter* pause = transport.getParameter(SyncTransport::ParameterPause);
    // Both changes arrive before one idle. A panel that toggled per notice or kept only the first
    // would be wrong; reading the parameter's present value gives unpaused.
    transport.setParameterInt(pause, 1);
    transport.setParameterInt(pause, 0);
    idle(transport, 10.0);
    EXPECT_FALSE(panel->isPaused()) << "two changes in one idle";
    transport.setParameterInt(pause, 1);
    idle(transport, 10.0);
    EXPECT_TRUE(panel->isPaused());
    EXPECT_EQ(status(transport), "Paused");

    // The parameter values are the selections themselves, so 3 and 6 come back below as positions
    // in the lists.
    transport.setParameterInt(transport.getParameter(SyncTransport::ParameterDenominator), 3);
    transport.setParameterInt(transport.getParameter(SyncTransport::ParameterNumerator), 6);
    transport.setParameterInt(transport.getParameter(SyncTransport::ParameterLoopMode), 1);
    transport.setParameterDouble(transport.getParameter(SyncTransport::ParameterBPM), 90.0);
    transport.setParameterInt(transport.getParameter(SyncTransport::ParameterPlay), 1);
    idle(transport, 10.0);
    EXPECT_EQ(panel->denominatorChoice()->GetSelection(), 3);
    EXPECT_EQ(panel->numeratorChoice()->GetSelection(), 6);
    EXPECT_TRUE(panel->loopBox()->GetValue());
    std::string tempo;
    // Compared with the parameter's own text, so the check does not depend on how 90 is formatted.
    transport.getParameter(SyncTransport::ParameterBPM)->getValue(tempo);
    EXPECT_EQ(textOf(panel->tempoField()), tempo);
    EXPECT_TRUE(panel->button(SyncTransportGUI::Stop)->IsEnabled());
    EXPECT_EQ(panel->getControlParameter(panel->denominatorChoice()->GetId()),
              transport.getParameter(SyncTransport::ParameterDenominator));
    // The tempo field is tied to no parameter in the panel's table, unlike the denominator's
    // drop-down just above.
    EXPECT_EQ(panel->getControlParameter(panel->tempoField()->GetId()), nullptr);
    transport.closeGUI();
}

TEST_F(TransportPanel, TheSliderLocatesOnReleaseAndIdleMovesItOnlyWhenNotHeldNorPending)
{
    auto* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // Out at 512: a tenth of the way is 51.2 quarter notes.
    scroll(panel, wxEVT_SCROLL_THUMBTRACK, 100);
    EXPECT_TRUE(panel->isDragging());
    // Moves the transport while the thumb is held. The idle that follows must not pull the slider
    // from 100 to the new place.
    transport.locate(0.5);
    idle(transport, 60.0);
    EXPECT_EQ(panel->positionSlider()->GetValue(), 100) << "moved while held";
    // Letting go ends the drag and sends the locate. The slider's scale is thousandths, so 100
    // becomes the fraction 0.1.
    scroll(panel, wxEVT_SCROLL_CHANGED, 100);
    EXPECT_FALSE(panel->isDragging());
    // A locate is only a request until the module runs a cycle; before that the fraction would not
    // show it.
    bench.runCycles(1);
    EXPECT_DOUBLE_EQ(transport.getPositionFraction(), 0.1);

    // A key step sends no end-of-scroll event on every toolkit.
    scroll(panel, wxEVT_SCROLL_LINEDOWN, 200);
    EXPECT_FALSE(panel->isDragging());
    bench.runCycles(1);
    EXPECT_DOUBLE_EQ(transport.getPositionFraction(), 0.2);

    // A move from elsewhere, with the thumb free and the cycle done, is followed by the next idle:
    // 0.25 puts the slider at 250.
    transport.locate(0.25);
    bench.runCycles(1);
    idle(transport, 60.0);
    EXPECT_EQ(panel->positionSlider()->GetValue(), 250);

    // Playing with a move not yet taken: the slider stays.
    bench.setParameter(SyncTransport::ParameterPlay, 1.0);
    bench.runCycles(1);
    transport.locate(0.75);
    // While playing, a fraction of -1 stands for a move not yet taken. This is an ASSERT because
    // the rest of the test means nothing without that state.
    ASSERT_DOUBLE_EQ(transport.getPositionFraction(), -1.0);
    // Matches neither the old position of 250 nor the requested 750, so any write by the idle
    // would be seen.
    panel->positionSlider()->SetValue(300);
    idle(transport, 60.0);
    EXPECT_EQ(panel->positionSlider()->GetValue(), 300);
    transport.closeGUI();
}

TEST_F(TransportPanel, ThePositionIsShownEveryFiftyMillisecondsWhileShownAndOnlyWhenItChanged)
{
    auto* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // Opening the panel may already have written the position, so the counts below are taken
    // relative to this one.
    const int writes = panel->positionWrites();
    transport.locate(0.5);
    bench.runCycles(1);
    idle(transport, 30.0);
    EXPECT_EQ(panel->positionWrites(), writes) << "before 50 ms";
    // Elapsed times add up across idles: 30 and 30 make 60 ms, which passes the 50 ms limit.
    idle(transport, 30.0);
    EXPECT_EQ(panel->positionWrites(), writes + 1);
    double at = 0.0;
    EXPECT_EQ(panel->positionLabel()->GetLabel().utf8_string(), transport.getPosition(at));
    // Enough time has passed again, but the transport has not moved, so the same text is not
    // written a second time.
    idle(transport, 60.0);
    EXPECT_EQ(panel->positionWrites(), writes + 1) << "the same text again";

    transport.hideGUI();
    // The position really changes here and the idle is long enough, so being hidden is the only
    // reason left for no write.
    transport.locate(0.0);
    bench.runCycles(1);
    idle(transport, 60.0);
    EXPECT_EQ(panel->positionWrites(), writes + 1) << "while hidden";
    transport.closeGUI();
}

} // namespace
} // namespace zentor::test
