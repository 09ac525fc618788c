// The parameter menu of each bound control: its entries, ids and greying
// for each state of the parameter's links, the ids each control routes,
// and when no menu shows.

#include "gui/widgets/ParameterMenu.h"

#include "GuiFixtures.h"
#include "ParameterControls.h"
#include "ParameterFakes.h"

#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

namespace zentor
{
namespace
{

using test::BoundParameters;
using test::controlKinds;
using test::RecordingSource;
using test::ScriptedDialogs;
using test::ShownFrame;
using Entries = std::vector<ParameterMenuEntry>;

// Records the menus that would pop up.
class RecordedMenus
{
public:
    RecordedMenus()
    {
        // A real popup would block until somebody picks an entry, so this hook takes its place. It
        // captures this object, and the destructor therefore has to take it out again.
        setParameterMenuPopup(
            [this](wxWindow&, wxMenu& menu, const wxPoint&)
            {
                // The entries are copied out as plain values, so they can be compared after the
                // menu itself is gone.
                Entries entries;
                for (wxMenuItem* item : menu.GetMenuItems())
                    entries.push_back(
                        {item->GetId(), item->GetItemLabelText().utf8_string(), item->IsEnabled()});
                shown.push_back(entries);
            });
    }
    ~RecordedMenus() { setParameterMenuPopup(nullptr); }

    std::vector<Entries> shown;
};

// Sends the event straight to the control's handler, placed at its centre, without moving the
// pointer. ProcessEvent returns only after the handlers have run, so a menu that was due is
// recorded by then.
void rightClick(wxWindow* control)
{
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, control->GetId(), test::screenCentre(control));
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

// The layout of the controls with five entries, in display order, which is not the order of the
// ids. links enables or greys the three link entries together.
const Entries knobEntries(bool links)
{
    return {{4001, "Set value", true},
            {4000, "Reset to default value", true},
            {4003, "Remove all parameter links (to)", links},
            {4004, "Remove all parameter links (from)", links},
            {4002, "Manage parameter links", links}};
}

// The layout with four entries has no "Set value", and its ids shift: 4002 removes the links (to)
// here, but manages the links in knobEntries. Only 4000 means the same in both.
const Entries listEntries(bool links)
{
    return {{4000, "Reset to default value", true},
            {4002, "Remove all parameter links (to)", links},
            {4003, "Remove all parameter links (from)", links},
            {4001, "Manage parameter links", links}};
}

// Unlinks every link of the pool, which the modules hold as well.
void clearLinks()
{
    ParameterPool& pool = ParameterPool::instance();
    // A copy, because each unlink changes the pool's own list while the loop runs.
    const ParameterLinkList links = pool.getLinks();
    for (const ParameterLinkPair& link : links)
        pool.unlinkParameters(link.producer, link.listener, nullptr);
}

// in.x -> M.p -> out.y, as each case asks.
class ParameterMenuTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The sources hold the links as well and live until the fixture is destroyed, so the links
        // are taken apart while both sides still exist.
        clearLinks();
        ParameterPool::destroy();
    }

    RecordedMenus menus;
    ScriptedDialogs dialogs;
    RecordingSource module{"M"};
    RecordingSource in{"IN"};
    RecordingSource out{"OUT"};
    // The value 2 differs from the default text "4", so a reset has something to change. It
    // reaches the log as a text set.
    Parameter* p = module.number(5, "p", 2.0, 0.0, 10.0, DisplayCurve::Linear, true, "4");
    Parameter* x = in.number(1, "x", 0, 0, 10);
    Parameter* y = out.number(1, "y", 0, 0, 10);
    BoundParameters listener;
};

TEST_F(ParameterMenuTest, EntriesAndGreyingOfEachControlForEachLinkState)
{
    const struct
    {
        const char* what;
        bool bound;
        bool from;
        bool to;
    } cases[] = {
        {"no links", true, false, false},      {"only from", true, true, false},
        {"only to", true, false, true},        {"both", true, true, true},
        {"no parameter", false, false, false},
    };
    // Each of the five controls meets each of the five states, with the links and the binding
    // rebuilt for each pair.
    for (const test::ControlKind& kind : controlKinds())
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.what);
            clearLinks();
            ParameterPool& pool = ParameterPool::instance();
            if (c.from)
            {
                ASSERT_TRUE(pool.linkParameters(p, y, nullptr, true));
            }
            if (c.to)
            {
                ASSERT_TRUE(pool.linkParameters(x, p, nullptr, true));
            }
            // Without an entry for 300 the listener answers null, which is the "no parameter"
            // case. The menu still shows then, with its link entries greyed.
            listener.bound.clear();
            if (c.bound)
                listener.bound[300] = p;
            ShownFrame shown;
            wxWindow* control = kind.make(shown.panel, 300, &listener);
            menus.shown.clear();
            rightClick(control);
            ASSERT_EQ(1u, menus.shown.size());
            // A link in either direction enables all three link entries. With only p -> y, "Remove
            // all parameter links (to)" is enabled too, although nothing leads to p.
            const bool links = c.from || c.to;
            EXPECT_EQ(kind.entries == 5 ? knobEntries(links) : listEntries(links), menus.shown[0]);
        }
}

TEST_F(ParameterMenuTest, EachControlRoutesOnlyTheIdsOfItsLayout)
{
    // What a command did to the parameter, its links or the dialogs.
    const auto effect = [&](size_t dialogsBefore, size_t linkDialogsBefore, size_t logBefore) -> std::string
    {
        // Compares the state after a command with the sizes noted before it. A reset is recognised
        // by a setText entry, since the default is stored as text.
        std::string seen;
        if (module.log.size() > logBefore && module.log[logBefore].rfind("setText", 0) == 0)
            seen += "reset ";
        if (dialogs.opened.size() > dialogsBefore)
            seen += "set ";
        if (dialogs.linkDialogs.size() > linkDialogsBefore)
            seen += "manage ";
        ParameterLinkList links;
        ParameterPool::instance().getLinksOfParameter(p, links);
        // Both directions are linked before each command, so a missing one was removed by it. On a
        // knob, 4003 takes away x -> p and keeps p -> y, which gives "to ".
        bool hasTo = false;
        bool hasFrom = false;
        for (const ParameterLinkPair& link : links)
        {
            hasTo = hasTo || link.listener == p;
            hasFrom = hasFrom || link.producer == p;
        }
        if (!hasTo)
            seen += "to ";
        if (!hasFrom)
            seen += "from ";
        return seen;
    };
    // What each id has to do in either layout. 4003 means "to" here and "from" in the list layout,
    // and 4004 is no command of the list layout, so nothing may happen there.
    const std::map<int, std::string> knob = {
        {4000, "reset "}, {4001, "set "}, {4002, "manage "}, {4003, "to "}, {4004, "from "}};
    const std::map<int, std::string> list = {
        {4000, "reset "}, {4001, "manage "}, {4002, "to "}, {4003, "from "}, {4004, ""}};
    listener.bound[300] = p;
    for (const test::ControlKind& kind : controlKinds())
        for (int id = 4000; id <= 4004; ++id)
        {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(id));
            clearLinks();
            ASSERT_TRUE(ParameterPool::instance().linkParameters(p, y, nullptr, true));
            ASSERT_TRUE(ParameterPool::instance().linkParameters(x, p, nullptr, true));
            ShownFrame shown;
            wxWindow* control = kind.make(shown.panel, 300, &listener);
            const size_t opened = dialogs.opened.size();
            const size_t managed = dialogs.linkDialogs.size();
            const size_t logged = module.log.size();
            // A single Cancel, so "Set value" opens its dialog but changes nothing. Assigning the
            // whole queue drops an answer left over from an id that opened no dialog.
            dialogs.answers = {std::nullopt};
            wxCommandEvent command(wxEVT_MENU, id);
            command.SetEventObject(control);
            control->GetEventHandler()->ProcessEvent(command);
            EXPECT_EQ((kind.entries == 5 ? knob : list).at(id), effect(opened, managed, logged));
        }
}

TEST_F(ParameterMenuTest, NoMenuWhenDisabledOrWithoutListener)
{
    listener.bound[300] = p;
    for (const test::ControlKind& kind : controlKinds())
    {
        SCOPED_TRACE(kind.name);
        ShownFrame shown;
        // Both controls have id 300. That does no harm, because the events go to each control's
        // own handler.
        wxWindow* unbound = kind.make(shown.panel, 300, nullptr);
        wxWindow* disabled = kind.make(shown.panel, 300, &listener);
        disabled->Enable(false);
        menus.shown.clear();
        rightClick(unbound);
        rightClick(disabled);
        EXPECT_TRUE(menus.shown.empty());
        // Without a listener the commands do nothing either.
        wxCommandEvent reset(wxEVT_MENU, 4000);
        // The parameter is bound to this id, so only the missing listener can stop the reset.
        unbound->GetEventHandler()->ProcessEvent(reset);
        EXPECT_TRUE(module.log.empty());
    }
}

TEST_F(ParameterMenuTest, WithoutAParameterEveryCommandDoesNothing)
{
    // The one link that the commands must not remove. It is made directly in the pool, not through
    // a control.
    ASSERT_TRUE(ParameterPool::instance().linkParameters(p, y, nullptr, true));
    for (const test::ControlKind& kind : controlKinds())
    {
        SCOPED_TRACE(kind.name);
        ShownFrame shown;
        // This test binds nothing, so the lookup of 301 gives null although a listener is there.
        wxWindow* control = kind.make(shown.panel, 301, &listener);
        for (int id = 4000; id <= 4004; ++id)
        {
            wxCommandEvent command(wxEVT_MENU, id);
            control->GetEventHandler()->ProcessEvent(command);
        }
        EXPECT_TRUE(module.log.empty());
        EXPECT_TRUE(dialogs.opened.empty());
        EXPECT_TRUE(dialogs.linkDialogs.empty());
        // The records are never reset between controls, so a single stray call fails this round
        // and the ones after it.
        EXPECT_EQ(1u, ParameterPool::instance().getLinks().size());
    }
}

} // namespace
} // namespace zentor
