// The MIDI learn dialog over a real control-change source fed from a second
// thread, its timer handler run by the test: what is learned with each
// encoding, the link and the message, a refused link, Cancel and the close
// box, the kept encoding, and a source or target that goes while it waits.

#include "gui/dialogs/LearnDialog.h"
#include "gui/dialogs/CCChoiceDialogs.h"

#include "support/TempSettings.h"

#include "GuiFixtures.h"

#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/midi/MIDIParamsSource.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterServices.h"

#include <gtest/gtest.h>
#include <wx/choice.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

// A source with one parameter per controller, where the id is the controller number: a message for
// controller 7 leads to getParameter(7). Its name is part of the settings key under which the
// encoding is kept.
class LearnSource : public MIDICCSource
{
public:
    LearnSource()
    {
        assignName("Keys In");
        createCCParameters(0);
    }
    void process() override {}
};

class LearnTarget : public Trunel
{
public:
    LearnTarget()
    {
        assignName("Tone");
        addNumber(0, "Level").range(0.0, 1.0);
    }
    void process() override {}
};

class RecordedBoxes : public ErrorReporter
{
public:
    void showError(const std::string& text, int, int) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// Status 0xB0 is a control change on the first MIDI channel.
MIDIEvent cc(uint8_t controller, uint8_t value)
{
    MIDIEvent event;
    event.status = 0xB0;
    event.data1 = controller;
    event.data2 = value;
    return event;
}

// One block from the MIDI thread.
void feed(MIDICCSource& source, std::vector<MIDIEvent> events)
{
    std::thread midi(
        [&source, events]
        {
            MIDIEventBuffer block(events.begin(), events.end());
            source.handleCCEvents(block);
        });
    // Joining makes sure the source has handled the block before the test goes on, so the next
    // poll sees all of it and the outcome does not depend on thread timing.
    midi.join();
}

wxChoice* firstChoice(wxWindow& window)
{
    for (wxWindow* child : window.GetChildren())
        if (auto* choice = dynamic_cast<wxChoice*>(child))
            return choice;
    return nullptr;
}

class LearnDialogTest : public ::testing::Test
{
public:
    // Tests with a table call this and TearDown() themselves for each row, in addition to the
    // framework's calls, so both must bear being repeated. The settings are not renewed here: an
    // encoding stored by one row is still there in the next.
    void SetUp() override
    {
        setErrorReporter(&boxes);
        boxes.texts.clear();
        told.clear();
        source = std::make_unique<LearnSource>();
        target = std::make_unique<LearnTarget>();
    }
    void TearDown() override
    {
        // The dialog goes first because it was given references to the source and to the target's
        // parameter. The reporter is taken away last, so errors raised during the cleanup still
        // land in the recorded boxes.
        dialog.reset();
        source.reset();
        target.reset();
        setErrorReporter(nullptr);
    }
    // The dialog is never run modally; tests call poll() in place of its timer and read the result
    // from hasEnded() and endResult(). A second call replaces the dialog, so a reference from an
    // earlier call must no longer be used.
    LearnDialog& open()
    {
        dialog = std::make_unique<LearnDialog>(nullptr, *target->getParameter(0), *source,
                                               [this](const std::string& text) { told.push_back(text); });
        return *dialog;
    }
    // The links into the target's parameter, by source controller row.
    std::vector<int32_t> linksIn() const
    {
        std::vector<int32_t> rows;
        for (const ParameterLinkPair& link : ParameterPool::instance().getLinks())
            if (target && link.listener == target->getParameter(0))
                rows.push_back(link.producer->getId());
        return rows;
    }
    // Every link with an end on the source or the target.
    size_t linksOfBoth() const
    {
        size_t count = 0;
        for (const ParameterLinkPair& link : ParameterPool::instance().getLinks())
            for (const Parameter* end : {link.producer, link.listener})
                if (end && ((source && end->getSource() == source.get()) ||
                            (target && end->getSource() == target.get())))
                {
                    ++count;
                    // A link between source and target matches at both ends, and leaving the loop
                    // here counts it once.
                    break;
                }
        return count;
    }
    int storedType() const
    {
        // -1 is no encoding, so a value that was never read cannot pass for a stored one.
        int32_t type = -1;
        Prefs::readInt(SettingsKeys::midiSourceDefaultCCTypeKey("Keys In"), &type);
        return type;
    }

    test::TempSettings settings;
    RecordedBoxes boxes;
    std::unique_ptr<LearnSource> source;
    std::unique_ptr<LearnTarget> target;
    std::unique_ptr<LearnDialog> dialog;
    std::vector<std::string> told;
};

// Each row first sends blocks that do not fit its encoding, and then one that does. As a 7-bit
// second complement, 127 is a step of -1. A 14-bit value is a pair of controllers 32 apart, 7 and
// 39, and has to arrive in one block: the same two messages in separate blocks teach nothing. In
// absolute mode any value will do, even 0.
TEST_F(LearnDialogTest, LearnsTheFirstControllerThatFitsTheKeptEncoding)
{
    const struct
    {
        const char* what;
        int type;
        std::vector<std::vector<MIDIEvent>> waiting;
        std::vector<MIDIEvent> learning;
        int32_t learned;
    } cases[] = {
        {"relative 2nd complement", 1, {{cc(7, 64)}}, {cc(7, 127)}, 7},
        {"14 bit pair in one block", 4, {{cc(40, 10)}, {cc(7, 10)}, {cc(39, 3)}}, {cc(7, 10), cc(39, 3)}, 7},
        {"absolute 7 bit", 0, {}, {cc(12, 0)}, 12},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        // Stored before the dialog is opened, because the dialog takes its first selection from
        // the settings.
        Prefs::writeInt(SettingsKeys::midiSourceDefaultCCTypeKey("Keys In"), c.type);
        LearnDialog& learn = open();
        EXPECT_EQ(c.type, firstChoice(learn)->GetSelection());
        EXPECT_FALSE(source->isLearning()) << "the dialog arms at its first poll";
        learn.poll();
        EXPECT_TRUE(source->isLearning());
        for (const auto& block : c.waiting)
        {
            feed(*source, block);
            learn.poll();
        }
        EXPECT_FALSE(learn.hasEnded()) << "nothing that fits came";
        feed(*source, c.learning);
        learn.poll();
        EXPECT_TRUE(learn.hasEnded());
        EXPECT_EQ(std::vector<int32_t>{c.learned}, linksIn());
        EXPECT_FALSE(source->isLearning());
        ASSERT_EQ(1u, told.size());
        EXPECT_EQ("MIDI Learn\nParameter Level controlled by " + source->getParameter(c.learned)->getName(),
                  told[0]);
        EXPECT_TRUE(boxes.texts.empty());
        EXPECT_EQ(c.type, storedType());
        learn.poll();
        EXPECT_EQ(1u, linksIn().size()) << "once learned, polls do nothing";
        TearDown();
    }
}

TEST_F(LearnDialogTest, AMessageBeforeTheFirstPollIsNotLearned)
{
    LearnDialog& learn = open();
    // Value 100 would fit the default absolute encoding, so only its timing keeps it from being
    // learned. The first poll arms the source, and the second would find the message if it had
    // been held back.
    feed(*source, {cc(7, 100)});
    learn.poll();
    learn.poll();
    EXPECT_FALSE(learn.hasEnded());
    EXPECT_TRUE(linksIn().empty());
}

TEST_F(LearnDialogTest, ARefusedLinkLeavesThePoolsBoxAsTheOnlyMessage)
{
    const struct
    {
        const char* what;
        bool circle;
        const char* box;
    } cases[] = {{"already linked", false, "Already linked"},
                 {"would close a circle", true, "Circular link"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        Parameter* controller = source->getParameter(7);
        Parameter* level = target->getParameter(0);
        // linkParameters takes the producer first. With Level already driving controller 7, the
        // learned link from controller 7 to Level would close the loop; in the other row that very
        // link exists already.
        if (c.circle)
            ASSERT_TRUE(ParameterPool::instance().linkParameters(level, controller, nullptr, true));
        else
            ASSERT_TRUE(ParameterPool::instance().linkParameters(controller, level, nullptr, true));
        LearnDialog& learn = open();
        learn.poll();
        feed(*source, {cc(7, 90)});
        learn.poll();
        EXPECT_TRUE(learn.hasEnded());
        EXPECT_FALSE(source->isLearning());
        ASSERT_EQ(1u, boxes.texts.size());
        // Position 0 means that the box text starts with the expected words.
        EXPECT_EQ(0u, boxes.texts[0].find(c.box)) << boxes.texts[0];
        EXPECT_TRUE(told.empty()) << "no \"controlled by\" after a refusal";
        // Nothing was added in either row. The circle's one link leaves Level instead of entering
        // it, so linksIn() finds none, while linksOfBoth() still counts it.
        EXPECT_EQ(c.circle ? 0u : 1u, linksIn().size());
        EXPECT_EQ(1u, linksOfBoth());
        TearDown();
    }
}

// The text shows whole, with a margin from the dialog's edges.
TEST_F(LearnDialogTest, ItsTextKeepsAMarginFromTheEdges)
{
    LearnDialog& learn = open();
    wxWindow* text = nullptr;
    for (wxWindow* child : learn.GetChildren())
        if (child->GetLabel().StartsWith("Learning parameter: "))
            text = child;
    ASSERT_NE(text, nullptr);
    const wxRect inside(wxPoint(0, 0), learn.GetClientSize());
    const wxRect shown = text->GetRect();
    EXPECT_GE(shown.GetWidth(), text->GetBestSize().GetWidth()) << "the text is cut";
    EXPECT_GE(shown.GetLeft() - inside.GetLeft(), 10);
    // Both right edges are the last pixel inside their rectangle, so the difference is the number
    // of free pixels beside the text.
    EXPECT_GE(inside.GetRight() - shown.GetRight(), 10);
    EXPECT_GE(shown.GetTop() - inside.GetTop(), 10);
}

TEST_F(LearnDialogTest, CancelAndTheCloseBoxDisarmWithoutALink)
{
    for (bool closeBox : {false, true})
    {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        SetUp();
        LearnDialog& learn = open();
        learn.poll();
        ASSERT_TRUE(source->isLearning());
        if (closeBox)
        {
            learn.Close();
        }
        else
        {
            // The click is sent to the button itself and climbs to the dialog from there, as a
            // real one would.
            wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
            click.SetEventObject(learn.FindWindow(wxID_CANCEL));
            learn.FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(click);
        }
        EXPECT_TRUE(learn.hasEnded());
        EXPECT_EQ(wxID_CANCEL, learn.endResult());
        EXPECT_FALSE(source->isLearning());
        // This message fits the default encoding, so a source that was still armed would learn it
        // and make a link.
        feed(*source, {cc(7, 90)});
        learn.poll();
        EXPECT_TRUE(linksIn().empty());
        EXPECT_TRUE(told.empty());
        TearDown();
    }
}

TEST_F(LearnDialogTest, AChangedEncodingIsKeptThroughACancel)
{
    {
        LearnDialog& learn = open();
        wxChoice* types = firstChoice(learn);
        ASSERT_NE(nullptr, types);
        EXPECT_EQ(5u, types->GetCount());
        EXPECT_EQ(0, types->GetSelection());
        types->SetSelection(2);
        // SetSelection() sends no event, so the choice event is made by hand. The selection is set
        // first, so the control and the event agree on 2 when the handler runs.
        wxCommandEvent chosen(wxEVT_CHOICE, LearnDialog::kCCTypeChoiceId);
        chosen.SetEventObject(types);
        chosen.SetInt(2);
        types->GetEventHandler()->ProcessEvent(chosen);
        EXPECT_EQ(2, storedType()) << "stored at once";
        learn.poll();
        // The absolute encoding would have taken this message, so the wait that follows shows that
        // the new choice already governs the learning.
        feed(*source, {cc(9, 127)});
        learn.poll();
        EXPECT_FALSE(learn.hasEnded()) << "127 is no binary offset step";
        learn.Close();
    }
    settings.reopen();
    EXPECT_EQ(2, firstChoice(open())->GetSelection());

    // The list has five entries, 0 to 4, so 9 is outside it. Opening the dialog must only fall
    // back for display and must not write the 0 to the settings.
    Prefs::writeInt(SettingsKeys::midiSourceDefaultCCTypeKey("Keys In"), 9);
    EXPECT_EQ(0, firstChoice(open())->GetSelection()) << "a damaged kept type shows as 0";
    EXPECT_EQ(9, storedType()) << "and is left as it is";
}

TEST_F(LearnDialogTest, ASourceOrTargetThatGoesEndsItAsCancel)
{
    for (bool sourceGoes : {true, false})
    {
        SCOPED_TRACE(sourceGoes ? "source deleted" : "target deleted");
        SetUp();
        LearnDialog& learn = open();
        learn.poll();
        if (sourceGoes)
        {
            // No poll follows on this path: the dialog has to end as soon as the source is
            // deleted. The later poll then runs without a source and must change nothing.
            source.reset();
        }
        else
        {
            target.reset();
            // A fitting message arrives for a parameter that is gone. By the end of this poll the
            // dialog must have cancelled and disarmed the source without trying to link.
            feed(*source, {cc(7, 90)});
            learn.poll();
            EXPECT_FALSE(source->isLearning());
        }
        EXPECT_TRUE(learn.hasEnded());
        EXPECT_EQ(wxID_CANCEL, learn.endResult());
        learn.poll();
        EXPECT_EQ(0u, linksOfBoth());
        EXPECT_TRUE(told.empty());
        TearDown();
    }
}

} // namespace
} // namespace zentor
