// The "Parameters" window and the links dialog over a patch built in code:
// "Osc" (5 parameters), "Env" (8) and a group "Voice" holding "Lfo", with
// the real trees, list and parameter pool.

#include "gui/dialogs/ParameterLinksManagementDialog.h"
#include "gui/dialogs/ParameterPoolGUI.h"
#include "gui/widgets/ZButton.h"

#include "engine_records/DSPInfo.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterServices.h"
#include "support/NullContext.h"

#include "GuiFixtures.h"
#include "ModalScript.h"

#include <gtest/gtest.h>
#include <wx/listctrl.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zentor
{
namespace
{

using test::pumpEvents;

// Keeps the errors the pool reports. The window's own messages go through a callback into
// Patch::messages, so a test can tell who complained.
class RecordingReporter : public ErrorReporter
{
public:
    void showError(const std::string& text, int, int) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

// A module with named slider parameters, ids 0, 2, 4, ... in the given order.
class PoolModule : public test::GainModule
{
public:
    // The ids go up in twos to leave room between neighbours: "Freq", "Shape" and "Gain" get 0, 2
    // and 4, and a test can later add one with id 3.
    PoolModule(const std::string& name, const std::vector<std::string>& names)
    {
        setName(name);
        int32_t id = 0;
        for (const std::string& parameterName : names)
        {
            add(id, parameterName);
            id += 2;
        }
    }
    // The module adopts the parameter, but the pool is not told. One added after the patch was
    // registered has to be passed to the pool by the test.
    Parameter* add(int32_t id, const std::string& name)
    {
        return &adoptParameter(std::make_unique<Parameter>(this, id, name, 0.5, GuiType::Slider, true,
                                                           std::string(), uint16_t(2), 0.0, 1.0, 0.1,
                                                           DisplayCurve::Linear, std::string("0.5")));
    }
    // Returns the first parameter with this name, or null when there is none.
    Parameter* named(const std::string& name)
    {
        for (auto& entry : parameters)
            if (entry.second->getName() == name)
                return entry.second;
        return nullptr;
    }
};

// The patch, registered with the pool, and the window over it.
class Patch
{
public:
    explicit Patch(const std::string& topName = std::string())
        : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
    {
        // Installed before anything is built, so errors raised during the building are recorded as
        // well.
        setErrorReporter(&reporter);
        root.setName(topName);
        // The root is initialised before it gets children, and each child is initialised with the
        // same context before it joins its group.
        root.init(&context, &dsp);
        osc = add(&root, new PoolModule("Osc", {"Freq", "Shape", "Gain", "Pan", "Tune"}));
        env = add(&root, new PoolModule("Env", {"Attack", "Decay", "Sustain", "Release", "Depth", "Delay",
                                                "Hold", "Curve"}));
        // The groups own what is added to them, hence the plain new. removeTrunel gives that
        // ownership back to the caller.
        voice = new TrunelGroup(&root);
        voice->setName("Voice");
        voice->init(&context, &dsp);
        root.addTrunel(voice);
        lfo = add(voice, new PoolModule("Lfo", {"Rate", "Amount"}));
        // The tree is registered in one go once it is complete. Anything added afterwards has to
        // be registered separately.
        ParameterPool::instance().addTrunelTree(&root, 0, false);
    }
    ~Patch()
    {
        // The window goes first, while the modules its items name still exist. The links are
        // removed next, before the root takes its modules with it, and the reporter is unhooked
        // because it is a member about to vanish.
        window.reset();
        ParameterPool::instance().removeTrunelLinks(&root, 0, true, false);
        setErrorReporter(nullptr);
    }

    // Returns the module so that the caller can keep a typed pointer to it; the group owns it from
    // here on.
    PoolModule* add(TrunelGroup* group, PoolModule* module)
    {
        module->init(&context, &dsp);
        group->addTrunel(module);
        return module;
    }

    // The window is made on request, so a test decides whether its links exist before the window
    // or arrive while it is open.
    ParameterPoolGUI& open()
    {
        window.reset(new ParameterPoolGUI(nullptr, wxPoint(40, 40), wxSize(600, 600), wxDEFAULT_FRAME_STYLE,
                                          [this](const std::string& text) { messages.push_back(text); }));
        window->Show();
        pumpEvents(50);
        return *window;
    }

    ParameterPool& pool() { return ParameterPool::instance(); }

    // dsp and context stand before root, so they are destroyed after the modules that were
    // initialised with them.
    DSPInfo dsp;
    test::NullContext context;
    TrunelGroup root;
    PoolModule* osc = nullptr;
    PoolModule* env = nullptr;
    TrunelGroup* voice = nullptr;
    PoolModule* lfo = nullptr;
    RecordingReporter reporter;
    std::vector<std::string> messages;
    struct Destroy
    {
        void operator()(ParameterPoolGUI* window) const
        {
            // The frame's close box only hides it.
            delete window;
        }
    };
    // Deleted directly and not through Destroy(), which defers the deletion of a frame. The window
    // is therefore really gone when reset() returns.
    std::unique_ptr<ParameterPoolGUI, Destroy> window;
};

std::string label(wxTreeCtrl* tree, const wxTreeItemId& item)
{
    return tree->GetItemText(item).ToStdString();
}

// "Env{~,Attack,Decay},Voice*{~,Lfo{~,Rate}}": children in order, groups
// marked with *, the run of a module's built-in parameters (negative ids,
// which come first) as one ~.
std::string shape(wxTreeCtrl* tree, const wxTreeItemId& item)
{
    std::string text;
    wxTreeItemIdValue cookie;
    // Starts anew at each level of the recursion, so each module gets its own ~.
    bool builtins = false;
    for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk();
         child = tree->GetNextChild(item, cookie))
    {
        // Null for modules and groups, so those are not taken for built-ins.
        const Parameter* parameter = ParameterPoolGUI::parameterOf(tree, child);
        // The first built-in leaves the ~ at its place and the others add nothing: five of them
        // followed by Freq give "~,Freq".
        if (parameter && parameter->getId() < 0)
        {
            if (!builtins)
                text += text.empty() ? "~" : ",~";
            builtins = true;
            continue;
        }
        if (!text.empty())
            text += ",";
        text += label(tree, child);
        // Group items are recognised by their italic font alone.
        if (const wxFont font = tree->GetItemFont(child);
            font.IsOk() && font.GetStyle() == wxFONTSTYLE_ITALIC)
            text += "*";
        // Only direct children are counted, which is enough to tell whether braces are needed.
        if (tree->GetChildrenCount(child, false) > 0)
            text += "{" + shape(tree, child) + "}";
    }
    return text;
}

// The item at a path of labels below the top item ("Voice/Lfo/Rate").
wxTreeItemId find(wxTreeCtrl* tree, const std::string& path)
{
    wxTreeItemId at = tree->GetRootItem();
    size_t start = 0;
    // Takes one label per round: "Voice/Lfo/Rate" goes to Voice, then Lfo, then Rate. An empty
    // path stays at the top item.
    while (at.IsOk() && start < path.size())
    {
        const size_t end = path.find('/', start);
        const std::string part =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        wxTreeItemIdValue cookie;
        wxTreeItemId next;
        for (wxTreeItemId child = tree->GetFirstChild(at, cookie); child.IsOk();
             child = tree->GetNextChild(at, cookie))
            if (label(tree, child) == part)
                next = child;
        // A part that matches no child leaves next invalid. That ends the loop and is returned, so
        // callers check IsOk(). Of several children with the same label the last one is taken.
        at = next;
        start = end == std::string::npos ? path.size() : end + 1;
    }
    return at;
}

// Replaces the selection of the tree; an empty path stands for the top item. A path that is not
// found is a fatal failure, but it leaves only this helper, not the test that called it.
void select(wxTreeCtrl* tree, const std::vector<std::string>& paths)
{
    tree->UnselectAll();
    for (const std::string& path : paths)
    {
        const wxTreeItemId item = path.empty() ? tree->GetRootItem() : find(tree, path);
        ASSERT_TRUE(item.IsOk()) << path;
        tree->SelectItem(item, true);
    }
}

// The rows in the order shown, source before target, written like poolLinks() so that the two can
// be compared directly.
std::vector<std::string> shownRows(wxListCtrl* list)
{
    std::vector<std::string> rows;
    for (long index = 0; index < list->GetItemCount(); ++index)
        rows.push_back(list->GetItemText(index, 0).ToStdString() + " -> " +
                       list->GetItemText(index, 1).ToStdString());
    return rows;
}

// The links in the order the pool keeps them, which is the order of creation and does not follow
// the sorting of the list.
std::vector<std::string> poolLinks()
{
    std::vector<std::string> links;
    for (const ParameterLinkPair& link : ParameterPool::instance().getLinks())
        links.push_back(ParameterPoolGUI::displayName(link.producer) + " -> " +
                        ParameterPoolGUI::displayName(link.listener));
    return links;
}

// The mask limits the change to the selection. The events are pumped so that the window has
// reacted, for instance by enabling its row buttons, before the test goes on.
void selectRow(wxListCtrl* list, long index)
{
    list->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    pumpEvents(10);
}

// Hands the list a ready-made key event, so neither keyboard focus nor a real key press is needed.
void sendListKey(wxListCtrl* list, int key)
{
    wxListEvent event(wxEVT_LIST_KEY_DOWN, list->GetId());
    event.SetEventObject(list);
    event.m_code = key;
    list->GetEventHandler()->ProcessEvent(event);
}

void clickColumn(wxListCtrl* list, int column)
{
    wxListEvent event(wxEVT_LIST_COL_CLICK, list->GetId());
    event.SetEventObject(list);
    event.m_col = column;
    list->GetEventHandler()->ProcessEvent(event);
}

// Sends the command to the window itself, so it runs whether or not the button is enabled. Tests
// that care about the button check its state separately.
void press(ParameterPoolGUI& window, int id)
{
    wxCommandEvent click(wxEVT_MENU, id);
    click.SetEventObject(window.FindWindow(id));
    window.GetEventHandler()->ProcessEvent(click);
}

// True only when all three are on. False does not mean that all three are off.
bool rowButtonsEnabled(ParameterPoolGUI& window)
{
    return window.FindWindow(ParameterPoolGUI::UnlinkButton)->IsEnabled() &&
           window.FindWindow(ParameterPoolGUI::ReplaceSourceButton)->IsEnabled() &&
           window.FindWindow(ParameterPoolGUI::ReplaceTargetButton)->IsEnabled();
}

// What another program reads from the clipboard, the toolkit serving it meanwhile.
std::string readClipboard()
{
    // This process owns the clipboard and answers a request from its event loop. Reading here
    // directly would block the loop that has to answer, so another thread waits for xclip while
    // this one pumps events.
    std::string text;
    bool done = false;
    std::thread reader(
        [&]
        {
            // When xclip is missing or has nothing to give, the text stays empty and the caller's
            // comparison fails.
            if (FILE* pipe = popen("xclip -o -selection clipboard 2>/dev/null", "r"))
            {
                char buffer[256];
                size_t count = 0;
                while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                    text.append(buffer, count);
                pclose(pipe);
            }
            done = true;
        });
    for (int i = 0; i < 100 && !__atomic_load_n(&done, __ATOMIC_ACQUIRE); ++i)
        pumpEvents(50);
    // The text is used only after the join, when the reader can no longer append to it.
    reader.join();
    return text;
}

class ParameterPoolWindowTest : public ::testing::Test
{
protected:
    // The patches are locals of the test bodies and gone by now. Destroying the pool gives the
    // next test an empty one.
    void TearDown() override { ParameterPool::destroy(); }
};

TEST_F(ParameterPoolWindowTest, TreesHoldModulesByNameGroupsFirstWithTheirOwnParametersThenLaterAdditions)
{
    Patch patch;
    ParameterPoolGUI& window = patch.open();
    // Osc was added before Env, so this order shows that the modules are sorted by name. Inside a
    // module the parameters follow their ids, not their names.
    const std::string expected = "Env{~,Attack,Decay,Sustain,Release,Depth,Delay,Hold,Curve},"
                                 "Osc{~,Freq,Shape,Gain,Pan,Tune},Voice*{~,Lfo{~,Rate,Amount}}";
    for (wxTreeCtrl* tree : {window.getSourceTree(), window.getTargetTree()})
    {
        EXPECT_EQ(label(tree, tree->GetRootItem()),
                  tree == window.getSourceTree() ? "Source Parameters" : "Target Parameters");
        EXPECT_EQ(shape(tree, tree->GetRootItem()), expected);
    }

    // A parameter registered later goes among its module's by id.
    patch.pool().addParameter(patch.osc->add(3, "Sync"));
    // A group added later: its own parameters, then its modules by name.
    auto* bank = new TrunelGroup(&patch.root);
    // Nothing of the group is registered until addTrunelTree below, so its name and modules are
    // settled by the time the trees hear of it.
    bank->setName("Bank");
    bank->init(&patch.context, &patch.dsp);
    patch.root.addTrunel(bank);
    patch.add(bank, new PoolModule("Zeta", {"Z"}));
    patch.add(bank, new PoolModule("Alpha", {"A"}));
    patch.pool().addTrunelTree(bank, 0, false);
    // Sync has id 3 and so stands between Shape (2) and Gain (4). Bank moves to the front, and
    // Alpha precedes Zeta although it was added second.
    for (wxTreeCtrl* tree : {window.getSourceTree(), window.getTargetTree()})
        EXPECT_EQ(shape(tree, tree->GetRootItem()),
                  "Bank*{~,Alpha{~,A},Zeta{~,Z}},Env{~,Attack,Decay,Sustain,Release,Depth,Delay,Hold,Curve},"
                  "Osc{~,Freq,Shape,Sync,Gain,Pan,Tune},Voice*{~,Lfo{~,Rate,Amount}}");
}

TEST_F(ParameterPoolWindowTest, LinkMakesTheLinksItCanAndNamesWhatIsMissing)
{
    // A module's built-in parameters come first in its list and link too.
    std::vector<std::string> builtins;
    // Both modules have the same built-ins in the same order, so pairing by position links each to
    // its namesake.
    for (const char* name : {"Open UI", "Preset Number", "Mutate", "Randomize", "Mode"})
        builtins.push_back(std::string("Osc [") + name + "] -> Env [" + name + "]");
    auto after = [](std::vector<std::string> first, const std::vector<std::string>& rest)
    {
        first.insert(first.end(), rest.begin(), rest.end());
        return first;
    };
    const std::string source = "Please select a source parameter";
    const std::string target = "Please select a target parameter";
    struct Case
    {
        const char* name;
        // Runs before the window is opened, so its links are already in the pool when the list is
        // first filled.
        std::function<void(Patch&)> before;
        // Tree paths, where an empty string selects the top item and an empty vector selects
        // nothing.
        std::vector<std::string> sources;
        std::vector<std::string> targets;
        // What the window itself says, as opposed to poolMessages, which the pool sends to the
        // error reporter.
        std::vector<std::string> messages;
        std::vector<std::string> poolMessages;
        std::vector<std::string> rows;
    };
    // Selected targets are linked in tree order: Sustain, Attack, Decay becomes Attack, Decay,
    // Sustain. Without a source there is one message per target, hence three. Two modules are
    // paired by position until the shorter one ends: five built-ins and Osc's five parameters make
    // ten links, and Env's Delay, Hold and Curve stay free. When a module meets a parameter, the
    // message asks for the side that holds the module.
    const std::vector<Case> cases = {
        {"one source, three targets",
         nullptr,
         {"Osc/Freq"},
         {"Env/Sustain", "Env/Attack", "Env/Decay"},
         {},
         {},
         {"Osc [Freq] -> Env [Attack]", "Osc [Freq] -> Env [Decay]", "Osc [Freq] -> Env [Sustain]"}},
        {"no source",
         nullptr,
         {},
         {"Env/Attack", "Env/Decay", "Env/Sustain"},
         {source, source, source},
         {},
         {}},
        {"the top item as source", nullptr, {""}, {"Env/Attack"}, {source}, {}, {}},
        {"module to module",
         nullptr,
         {"Osc"},
         {"Env"},
         {},
         {},
         after(builtins,
               {"Osc [Freq] -> Env [Attack]", "Osc [Shape] -> Env [Decay]", "Osc [Gain] -> Env [Sustain]",
                "Osc [Pan] -> Env [Release]", "Osc [Tune] -> Env [Depth]"})},
        {"module to module over a link made before",
         [](Patch& patch) {
             // This link is older and so stays in front. When the modules are paired, Shape ->
             // Decay is refused as a duplicate, and the pairs after it are still linked.
             patch.pool().linkParameters(patch.osc->named("Shape"), patch.env->named("Decay"), nullptr, true);
         },
         {"Osc"},
         {"Env"},
         {},
         {"Already linked\nOsc.Shape to Env.Decay"},
         after(after({"Osc [Shape] -> Env [Decay]"}, builtins),
               {"Osc [Freq] -> Env [Attack]", "Osc [Gain] -> Env [Sustain]", "Osc [Pan] -> Env [Release]",
                "Osc [Tune] -> Env [Depth]"})},
        {"the same module on both sides", nullptr, {"Osc"}, {"Osc"}, {source}, {}, {}},
        {"a module against a parameter", nullptr, {"Osc"}, {"Env/Attack"}, {source}, {}, {}},
        {"a parameter against a module", nullptr, {"Osc/Freq"}, {"Env"}, {target}, {}, {}},
        {"the top item as target", nullptr, {"Osc/Freq"}, {""}, {target}, {}, {}},
        {"a circle",
         [](Patch& patch) {
             // Attack already feeds Freq, so Freq -> Attack would close a ring. The pool refuses
             // it and the old link stays.
             patch.pool().linkParameters(patch.env->named("Attack"), patch.osc->named("Freq"), nullptr, true);
         },
         {"Osc/Freq"},
         {"Env/Attack"},
         {},
         {"Circular link detected\nWill not link parameters"},
         {"Env [Attack] -> Osc [Freq]"}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        Patch patch;
        if (row.before)
            row.before(patch);
        ParameterPoolGUI& window = patch.open();
        select(window.getSourceTree(), row.sources);
        if (row.sources.empty())
            window.getSourceTree()->UnselectAll();
        select(window.getTargetTree(), row.targets);
        press(window, ParameterPoolGUI::LinkButton);
        EXPECT_EQ(patch.messages, row.messages);
        EXPECT_EQ(patch.reporter.shown, row.poolMessages);
        // The list and the pool are held against the same rows, so a row without a link fails as
        // much as a link without a row.
        EXPECT_EQ(shownRows(window.getLinksList()), row.rows);
        EXPECT_EQ(poolLinks(), row.rows);
        // The window shows the pool's links, so it goes before the pool does. The next case then
        // starts with a pool of its own.
        patch.window.reset();
        ParameterPool::destroy();
    }
}

TEST_F(ParameterPoolWindowTest, RowCommandsRemoveOrMoveTheirOwnLink)
{
    enum Action
    {
        Unlink,
        Delete,
        Backspace,
        ReplaceSource,
        ReplaceTarget,
    };
    struct Case
    {
        const char* name;
        Action action;
        // The tree path to select before a replace; the three ways of removing do not use it.
        const char* replacement;
        std::vector<std::string> rows;
    };
    // Each case starts with Freq -> Attack, Shape -> Decay and Gain -> Sustain and acts on the
    // middle one. A replacement takes the old link away and makes a new one, so its row moves to
    // the end, even when the source is the same as before.
    const std::vector<Case> cases = {
        {"Unlink", Unlink, "", {"Osc [Freq] -> Env [Attack]", "Osc [Gain] -> Env [Sustain]"}},
        {"Delete", Delete, "", {"Osc [Freq] -> Env [Attack]", "Osc [Gain] -> Env [Sustain]"}},
        {"Backspace", Backspace, "", {"Osc [Freq] -> Env [Attack]", "Osc [Gain] -> Env [Sustain]"}},
        {"its own source again goes to the end",
         ReplaceSource,
         "Osc/Shape",
         {"Osc [Freq] -> Env [Attack]", "Osc [Gain] -> Env [Sustain]", "Osc [Shape] -> Env [Decay]"}},
        {"a new source",
         ReplaceSource,
         "Voice/Lfo/Rate",
         {"Osc [Freq] -> Env [Attack]", "Osc [Gain] -> Env [Sustain]", "Voice.Lfo [Rate] -> Env [Decay]"}},
        {"a new target",
         ReplaceTarget,
         "Env/Hold",
         {"Osc [Freq] -> Env [Attack]", "Osc [Gain] -> Env [Sustain]", "Osc [Shape] -> Env [Hold]"}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        Patch patch;
        ParameterPoolGUI& window = patch.open();
        for (auto [from, to] : {std::pair{"Freq", "Attack"}, {"Shape", "Decay"}, {"Gain", "Sustain"}})
            ASSERT_TRUE(
                patch.pool().linkParameters(patch.osc->named(from), patch.env->named(to), nullptr, false));
        wxListCtrl* list = window.getLinksList();
        ASSERT_EQ(list->GetItemCount(), 3);
        // The middle row, so a command that hits a neighbour leaves the wrong rows behind.
        selectRow(list, 1);
        EXPECT_TRUE(rowButtonsEnabled(window));
        switch (row.action)
        {
        case Unlink:
            press(window, ParameterPoolGUI::UnlinkButton);
            break;
        case Delete:
            sendListKey(list, WXK_DELETE);
            break;
        case Backspace:
            sendListKey(list, WXK_BACK);
            break;
        case ReplaceSource:
            // A replacement takes its new end from the tree of that side; the other end comes from
            // the selected row.
            select(window.getSourceTree(), {row.replacement});
            press(window, ParameterPoolGUI::ReplaceSourceButton);
            break;
        case ReplaceTarget:
            select(window.getTargetTree(), {row.replacement});
            press(window, ParameterPoolGUI::ReplaceTargetButton);
            break;
        }
        EXPECT_EQ(shownRows(list), row.rows);
        EXPECT_EQ(poolLinks(), row.rows);
        EXPECT_TRUE(patch.messages.empty());
        patch.window.reset();
        ParameterPool::destroy();
    }
}

TEST_F(ParameterPoolWindowTest, ARefusedReplacementKeepsTheLinkAndItsRow)
{
    Patch patch;
    ParameterPoolGUI& window = patch.open();
    Parameter* freq = patch.osc->named("Freq");
    Parameter* attack = patch.env->named("Attack");
    Parameter* decay = patch.env->named("Decay");
    // Freq -> Attack -> Decay, a chain in which either link can be turned into a ring by replacing
    // one end.
    ASSERT_TRUE(patch.pool().linkParameters(freq, attack, nullptr, false));
    ASSERT_TRUE(patch.pool().linkParameters(attack, decay, nullptr, false));
    wxListCtrl* list = window.getLinksList();

    // Decay as the first link's source would close Decay -> Attack -> Decay.
    selectRow(list, 0);
    select(window.getSourceTree(), {"Env/Decay"});
    press(window, ParameterPoolGUI::ReplaceSourceButton);
    EXPECT_EQ(patch.reporter.shown,
              std::vector<std::string>{"Circular link detected\nWill not link parameters"});
    // The refused link is made again as it was, but at the end, so Attack -> Decay now comes
    // first.
    EXPECT_EQ(poolLinks(),
              (std::vector<std::string>{"Env [Attack] -> Env [Decay]", "Osc [Freq] -> Env [Attack]"}));
    EXPECT_EQ(shownRows(list), poolLinks());

    // Freq as the target of Attack -> Decay would close Freq -> Attack -> Freq.
    selectRow(list, 0);
    // Row 0 is Attack -> Decay now, since the first refusal moved the other link behind it.
    select(window.getTargetTree(), {"Osc/Freq"});
    press(window, ParameterPoolGUI::ReplaceTargetButton);
    EXPECT_EQ(patch.reporter.shown.size(), 2u);
    // The order turns over once more, because this time Attack -> Decay was the link made again.
    EXPECT_EQ(poolLinks(),
              (std::vector<std::string>{"Osc [Freq] -> Env [Attack]", "Env [Attack] -> Env [Decay]"}));
    EXPECT_EQ(shownRows(list), poolLinks());
    // The modules keep records of their links as well. Two entries in all mean that the refused
    // attempts neither lost a link there nor left one behind.
    ParameterLinkList held;
    patch.osc->getParameterLinks(held);
    patch.env->getParameterLinks(held);
    EXPECT_EQ(held.size(), 2u);
}

TEST_F(ParameterPoolWindowTest, TheRowButtonsGoOffWithTheLastRowWhereverItGoes)
{
    // The only link goes once by the window's own button and once through the pool directly. In
    // the second case the window learns of it only from the pool.
    for (bool elsewhere : {false, true})
    {
        SCOPED_TRACE(elsewhere ? "unlinked elsewhere" : "Unlink");
        Patch patch;
        ParameterPoolGUI& window = patch.open();
        patch.pool().linkParameters(patch.osc->named("Freq"), patch.env->named("Attack"), nullptr, false);
        selectRow(window.getLinksList(), 0);
        ASSERT_TRUE(rowButtonsEnabled(window));
        if (elsewhere)
            patch.pool().unlinkParameters(patch.osc->named("Freq"), patch.env->named("Attack"), nullptr);
        else
            press(window, ParameterPoolGUI::UnlinkButton);
        EXPECT_EQ(window.getLinksList()->GetItemCount(), 0);
        EXPECT_TRUE(poolLinks().empty());
        // Each button is checked by itself, since rowButtonsEnabled() would already be false with
        // one of them off.
        for (int id : {ParameterPoolGUI::UnlinkButton, ParameterPoolGUI::ReplaceSourceButton,
                       ParameterPoolGUI::ReplaceTargetButton})
            EXPECT_FALSE(window.FindWindow(id)->IsEnabled());
        patch.window.reset();
        ParameterPool::destroy();
    }
}

TEST_F(ParameterPoolWindowTest, ColumnsSortDescendingThenAscendingAndCopyKeepsCreationOrder)
{
    Patch patch("Top");
    ParameterPoolGUI& window = patch.open();
    patch.pool().linkParameters(patch.osc->named("Tune"), patch.env->named("Attack"), nullptr, false);
    patch.pool().linkParameters(patch.lfo->named("Rate"), patch.env->named("Decay"), nullptr, false);
    patch.pool().linkParameters(patch.env->named("Hold"), patch.osc->named("Freq"), nullptr, false);
    // The root has a name here, so it leads each path; the patches with an unnamed root show "Osc"
    // without a prefix.
    const std::vector<std::string> made = {"Top.Osc [Tune] -> Top.Env [Attack]",
                                           "Top.Voice.Lfo [Rate] -> Top.Env [Decay]",
                                           "Top.Env [Hold] -> Top.Osc [Freq]"};
    wxListCtrl* list = window.getLinksList();
    EXPECT_EQ(shownRows(list), made);

    // The first click on a column sorts it descending: Top.Voice.Lfo, Top.Osc, Top.Env.
    clickColumn(list, 0);
    EXPECT_EQ(shownRows(list), (std::vector<std::string>{made[1], made[0], made[2]}));
    // The second click on the same column turns it round to Top.Env, Top.Osc, Top.Voice.Lfo.
    clickColumn(list, 0);
    EXPECT_EQ(shownRows(list), (std::vector<std::string>{made[2], made[0], made[1]}));
    // Another column starts descending again, whatever the last one did: Top.Osc [Freq], Top.Env
    // [Decay], Top.Env [Attack].
    clickColumn(list, 1);
    EXPECT_EQ(shownRows(list), (std::vector<std::string>{made[2], made[1], made[0]}));

    // The list is sorted by target at this point, yet the copy has the links as they were made,
    // each ended by a newline.
    sendListKey(list, 'c');
    EXPECT_EQ(readClipboard(), made[0] + "\n" + made[1] + "\n" + made[2] + "\n");
}

TEST_F(ParameterPoolWindowTest, RenamesRewriteTheItemsAndTheRowsTheyName)
{
    Patch patch;
    ParameterPoolGUI& window = patch.open();
    // Lfo is the source of one link and the target of the next, so a rename above it has to reach
    // both columns. The third link does not name it and must stay as it is.
    patch.pool().linkParameters(patch.lfo->named("Rate"), patch.env->named("Attack"), nullptr, false);
    patch.pool().linkParameters(patch.osc->named("Freq"), patch.lfo->named("Amount"), nullptr, false);
    patch.pool().linkParameters(patch.osc->named("Gain"), patch.env->named("Decay"), nullptr, false);
    wxListCtrl* list = window.getLinksList();
    wxTreeCtrl* sources = window.getSourceTree();
    const std::string before = shape(sources, sources->GetRootItem());

    // The group has no row of its own, but its name is part of the path of each parameter below
    // it.
    patch.voice->applyName("Choir");
    EXPECT_EQ(shownRows(list),
              (std::vector<std::string>{"Choir.Lfo [Rate] -> Env [Attack]",
                                        "Osc [Freq] -> Choir.Lfo [Amount]", "Osc [Gain] -> Env [Decay]"}));
    // The item keeps its place although "Choir" sorts before "Env".
    std::string renamed = before;
    renamed.replace(renamed.find("Voice"), 5, "Choir");
    EXPECT_EQ(shape(sources, sources->GetRootItem()), renamed);
    EXPECT_EQ(shape(window.getTargetTree(), window.getTargetTree()->GetRootItem()), renamed);

    // Without links only the items change.
    const std::vector<std::string> rows = shownRows(list);
    // Hold is in no link, so this rename may change only the tree items, while Saw changes its
    // items and two rows.
    patch.env->named("Hold")->setName("Keep");
    patch.osc->applyName("Saw");
    EXPECT_EQ(shownRows(list),
              (std::vector<std::string>{"Choir.Lfo [Rate] -> Env [Attack]",
                                        "Saw [Freq] -> Choir.Lfo [Amount]", "Saw [Gain] -> Env [Decay]"}));
    for (wxTreeCtrl* tree : {sources, window.getTargetTree()})
    {
        EXPECT_TRUE(find(tree, "Env/Keep").IsOk());
        EXPECT_TRUE(find(tree, "Saw/Freq").IsOk());
    }
    // A linked parameter renamed by itself rewrites its row at once, without events being pumped.
    patch.env->named("Attack")->setName("Rise");
    EXPECT_EQ(list->GetItemText(0, 1).ToStdString(), "Env [Rise]");

    // From another thread: shown at the next idle, not before.
    std::thread renamer([&] { patch.lfo->applyName("Wave"); });
    // After the join the rename is complete. The old label still stands only because the window
    // leaves the update to its own thread, and the pumped events give it the idle time for that.
    renamer.join();
    EXPECT_TRUE(find(sources, "Choir/Lfo").IsOk());
    pumpEvents(50);
    EXPECT_TRUE(find(sources, "Choir/Wave").IsOk());
    EXPECT_EQ(list->GetItemText(0, 0).ToStdString(), "Choir.Wave [Rate]");
}

TEST_F(ParameterPoolWindowTest, GoneModulesTakeTheirItemsAndRows)
{
    Patch patch;
    ParameterPoolGUI& window = patch.open();
    patch.pool().linkParameters(patch.lfo->named("Rate"), patch.env->named("Attack"), nullptr, false);
    patch.pool().linkParameters(patch.osc->named("Freq"), patch.env->named("Decay"), nullptr, false);
    patch.pool().linkParameters(patch.env->named("Hold"), patch.osc->named("Gain"), nullptr, false);
    wxListCtrl* list = window.getLinksList();

    // A group removed through the pool.
    patch.pool().removeTrunelLinks(patch.voice, 0, true, false);
    // The group is handed back and stays alive during the checks, so its rows and items must have
    // gone with the removal from the pool and not with its destructor.
    std::unique_ptr<Trunel> voice(patch.root.removeTrunel(patch.voice->getUID(), false, false));
    EXPECT_EQ(shownRows(list),
              (std::vector<std::string>{"Osc [Freq] -> Env [Decay]", "Env [Hold] -> Osc [Gain]"}));
    EXPECT_FALSE(find(window.getSourceTree(), "Voice").IsOk());
    EXPECT_FALSE(find(window.getTargetTree(), "Voice").IsOk());
    // Destroyed only now, after the window has let go of it.
    voice.reset();

    // A module that goes through its destructor alone.
    delete patch.root.removeTrunel(patch.osc->getUID(), false, false);
    // Both links that were left had an end in Osc, once as source and once as target, so the list
    // is empty. Env's items stay.
    EXPECT_EQ(list->GetItemCount(), 0);
    EXPECT_FALSE(find(window.getSourceTree(), "Osc").IsOk());
    EXPECT_FALSE(find(window.getTargetTree(), "Osc").IsOk());
    EXPECT_TRUE(find(window.getTargetTree(), "Env/Attack").IsOk());
    // Nothing of the module is touched afterwards.
    patch.env->applyName("Adsr");
    // Sorting and copying go over everything the window still keeps, so a leftover entry for a
    // deleted module would be used here.
    clickColumn(list, 0);
    sendListKey(list, 'C');
    EXPECT_TRUE(find(window.getSourceTree(), "Adsr/Hold").IsOk());
}

// A parameter owner that is no module.
class PlainSource : public ParameterSource
{
public:
    // Not part of a module tree, so a test registers it with addTrunelParameters instead of
    // addTrunelTree.
    PlainSource()
    {
        assignName("plain");
        adoptParameter(std::make_unique<Parameter>(this, 0, "p", 0.5, GuiType::Slider, true, std::string(),
                                                   uint16_t(2), 0.0, 1.0, 0.1, DisplayCurve::Linear,
                                                   std::string("0.5")));
    }
    const std::string& getUID() const override { return uid; }
    void parameterUpdate(int32_t, Parameter*) override {}

private:
    std::string uid = "UID_plain";
};

TEST_F(ParameterPoolWindowTest, ASourceTheDestructorForgetsLeavesNoItemOrRow)
{
    Patch patch;
    ParameterPoolGUI& window = patch.open();
    auto plain = std::make_unique<PlainSource>();
    patch.pool().addTrunelParameters(plain.get());
    // p is the source of one link and the target of the next, so both roles have to be cleaned up.
    // The third link does not involve it and has to survive.
    patch.pool().linkParameters(plain->getParameter(0), patch.env->named("Attack"), nullptr, false);
    patch.pool().linkParameters(patch.osc->named("Freq"), plain->getParameter(0), nullptr, false);
    patch.pool().linkParameters(patch.osc->named("Gain"), patch.env->named("Decay"), nullptr, false);
    wxListCtrl* list = window.getLinksList();
    EXPECT_EQ(shownRows(list),
              (std::vector<std::string>{"plain [p] -> Env [Attack]", "Osc [Freq] -> plain [p]",
                                        "Osc [Gain] -> Env [Decay]"}));
    EXPECT_TRUE(find(window.getSourceTree(), "plain/p").IsOk());

    // Nobody tells the pool beforehand: the destructor alone has to make the links, the rows and
    // the items in both trees disappear.
    plain.reset();
    EXPECT_EQ(shownRows(list), std::vector<std::string>{"Osc [Gain] -> Env [Decay]"});
    EXPECT_EQ(poolLinks(), shownRows(list));
    for (wxTreeCtrl* tree : {window.getSourceTree(), window.getTargetTree()})
        EXPECT_FALSE(find(tree, "plain").IsOk());
    // Copy, sort and rename each go through what is left, which shows that the remaining row still
    // works.
    sendListKey(list, 'C');
    clickColumn(list, 1);
    patch.osc->applyName("Saw");
    EXPECT_EQ(shownRows(list), std::vector<std::string>{"Saw [Gain] -> Env [Decay]"});
}

// ---- links dialog ----------------------------------------------------------

std::vector<std::string> dialogRows(ParameterLinksManagementDialog& dialog)
{
    // The dialog writes a link into one column as "Osc.Freq->Env.Attack", unlike the two columns
    // of the window.
    std::vector<std::string> rows;
    wxListCtrl* list = dialog.getLinkList();
    for (long index = 0; index < list->GetItemCount(); ++index)
        rows.push_back(list->GetItemText(index).ToStdString());
    return rows;
}

void removeRow(ParameterLinksManagementDialog& dialog, long index)
{
    // The row has to be selected and the events handled first, because the button is enabled only
    // with a selection. index counts the rows as they stand now, so rows below a removed one have
    // moved up.
    dialog.getLinkList()->SetItemState(index, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    pumpEvents(10);
    EXPECT_TRUE(dialog.FindWindow(ParameterLinksManagementDialog::RemoveButton)->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, ParameterLinksManagementDialog::RemoveButton);
    click.SetEventObject(dialog.FindWindow(ParameterLinksManagementDialog::RemoveButton));
    dialog.GetEventHandler()->ProcessEvent(click);
}

TEST_F(ParameterPoolWindowTest, TheLinksDialogListsBothRolesAndRemovesEachRowsOwnLink)
{
    Patch patch;
    Parameter* attack = patch.env->named("Attack");
    // Attack is the target of two links and the source of one. Gain -> Decay does not touch it, so
    // it must be missing from the dialog and outlast all the removals.
    patch.pool().linkParameters(patch.osc->named("Freq"), attack, nullptr, false);
    patch.pool().linkParameters(patch.osc->named("Gain"), patch.env->named("Decay"), nullptr, false);
    patch.pool().linkParameters(attack, patch.lfo->named("Rate"), nullptr, false);
    patch.pool().linkParameters(patch.lfo->named("Amount"), attack, nullptr, false);
    ParameterPoolGUI& window = patch.open();
    ParameterLinkList links;
    patch.pool().getLinksOfParameter(attack, links);

    ParameterLinksManagementDialog dialog(nullptr, links);
    // The dialog names only the module and its parameter: "Lfo.Rate", where the window shows
    // "Voice.Lfo [Rate]".
    EXPECT_EQ(dialogRows(dialog), (std::vector<std::string>{"Osc.Freq->Env.Attack", "Env.Attack->Lfo.Rate",
                                                            "Lfo.Amount->Env.Attack"}));
    EXPECT_FALSE(dialog.FindWindow(ParameterLinksManagementDialog::RemoveButton)->IsEnabled());

    removeRow(dialog, 0);
    EXPECT_EQ(poolLinks(),
              (std::vector<std::string>{"Osc [Gain] -> Env [Decay]", "Env [Attack] -> Voice.Lfo [Rate]",
                                        "Voice.Lfo [Amount] -> Env [Attack]"}));
    // Row 1 is Amount -> Attack now that the first row is gone. In the list the dialog was opened
    // with, index 1 was Attack -> Rate, so a dialog that kept the old positions would remove the
    // wrong link.
    removeRow(dialog, 1);
    EXPECT_EQ(dialogRows(dialog), std::vector<std::string>{"Env.Attack->Lfo.Rate"});
    EXPECT_EQ(poolLinks(),
              (std::vector<std::string>{"Osc [Gain] -> Env [Decay]", "Env [Attack] -> Voice.Lfo [Rate]"}));
    removeRow(dialog, 0);
    EXPECT_TRUE(dialogRows(dialog).empty());
    EXPECT_EQ(poolLinks(), std::vector<std::string>{"Osc [Gain] -> Env [Decay]"});
    // The window heard of each removal.
    EXPECT_EQ(shownRows(window.getLinksList()), poolLinks());
}

TEST_F(ParameterPoolWindowTest, TheLinksDialogUndoesNothingAtCancelAndOnlyDropsTheRowOfAGoneModule)
{
    Patch patch;
    patch.pool().linkParameters(patch.osc->named("Freq"), patch.env->named("Attack"), nullptr, false);
    // Freq feeds two modules, so one link can be removed by hand while the other loses its target.
    patch.pool().linkParameters(patch.osc->named("Freq"), patch.lfo->named("Rate"), nullptr, false);
    ParameterLinkList links;
    patch.pool().getLinksOfParameter(patch.osc->named("Freq"), links);

    ParameterLinksManagementDialog dialog(nullptr, links);
    // The script runs while ShowModal is waiting, which is the only time the test can act on the
    // open dialog.
    test::WhenModal script(
        [&](wxDialog&)
        {
            removeRow(dialog, 0);
            // The module goes while the dialog runs, past the pool.
            delete patch.voice->removeTrunel(patch.lfo->getUID(), false, false);
            // The module is deleted, so the patch must not keep its pointer.
            patch.lfo = nullptr;
            // The link died with Lfo but its row is still listed. "Remove" has nothing left to
            // unlink and may only drop the row.
            removeRow(dialog, 0);
            wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
            cancel.SetEventObject(dialog.FindWindow(wxID_CANCEL));
            dialog.FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(cancel);
        });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    // Without this check a script that never ran could go unnoticed among the other results.
    EXPECT_TRUE(script.ran());
    EXPECT_TRUE(dialogRows(dialog).empty());
    // Cancel does not bring back the removed link. Osc's own record, checked below, has to be
    // empty as well.
    EXPECT_TRUE(poolLinks().empty());
    ParameterLinkList held;
    patch.osc->getParameterLinks(held);
    EXPECT_TRUE(held.empty());
}

// The patch goes while the dialog runs and the next one's modules take its
// ids: "Remove" ends the dialog as Cancel and leaves the new patch's link.
TEST_F(ParameterPoolWindowTest, TheLinksDialogOfAPatchThatWentAwayEndsAtRemoveChangingNothing)
{
    auto first = std::make_unique<Patch>();
    first->pool().linkParameters(first->osc->named("Freq"), first->env->named("Attack"), nullptr, false);
    ParameterLinkList links;
    first->pool().getLinksOfParameter(first->osc->named("Freq"), links);
    // Copies of the ids, since the modules are gone by the time they are used.
    const std::string oscId = first->osc->getUID();
    const std::string envId = first->env->getUID();

    ParameterLinksManagementDialog dialog(nullptr, links);
    // Declared outside the script, so the second patch and its link still exist when the pool is
    // checked after the dialog.
    std::unique_ptr<Patch> next;
    bool ended = false;
    test::WhenModal script(
        [&](wxDialog&)
        {
            // The first patch is gone completely before the next one is built, so its links and
            // modules have left the pool.
            first.reset();
            next = std::make_unique<Patch>();
            // With the old ids and the same parameter names, a lookup by id would find the new
            // modules, and "Remove" would take away a link the dialog never listed.
            next->osc->setUID(oscId);
            next->env->setUID(envId);
            next->pool().linkParameters(next->osc->named("Freq"), next->env->named("Attack"), nullptr, false);
            removeRow(dialog, 0);
            // "Remove" should have ended the dialog already. If it has not, the script ends it
            // with OK, so that ShowModal returns and the test fails instead of hanging.
            ended = !dialog.IsModal();
            if (!ended)
                dialog.EndModal(wxID_OK);
        });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(script.ran());
    EXPECT_TRUE(ended) << "the dialog stayed open over the next patch";
    EXPECT_EQ(poolLinks(), std::vector<std::string>{"Osc [Freq] -> Env [Attack]"});
}

} // namespace
} // namespace zentor
