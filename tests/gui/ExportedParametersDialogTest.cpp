// The exported group parameters dialog over a group holding "Osc"
// (parameters 0 to 3) and "Gain" (parameter 0 only): what the tree and the
// list hold, what each button does to the rows, and what OK does to the
// group, its links and its exports. The dialog runs modally; the steps are
// its own events and the X server's keys.

#include "gui/dialogs/VirtualParametersDialog.h"

#include "engine_records/DSPInfo.h"
#include "engine_records/InstanceEvent.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterPool.h"
#include "model/parameters/ParameterServices.h"
#include "model/parameters/VirtualParameter.h"
#include "support/RecordingContext.h"
#include "support/TestModules.h"

#include "GuiFixtures.h"
#include "ModalScript.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

using test::WhenModal;

// A module with parameters of those names, ids from 0.
class NamedParameters : public test::GainModule
{
public:
    // The base constructor has already filled its own parameters by now. Just the ids from 0 to
    // names.size() - 1 are replaced here, so the built-in parameters with negative ids stay in the
    // module.
    explicit NamedParameters(const std::vector<std::string>& names)
    {
        for (size_t i = 0; i < names.size(); ++i)
        {
            const auto id = int32_t(i);
            // The entry is freed before it is overwritten, as the base may have put a parameter at
            // this id. Deleting a null pointer does nothing.
            delete parameters[id];
            parameters[id] = new Parameter(this, id, names[i], 0.5, GuiType::Slider, true, "", 2, 0.0, 1.0,
                                           0.1, DisplayCurve::Linear, std::string());
        }
    }
};

// Collects error texts instead of showing boxes for as long as the object lives. The destructor
// sets the reporter to null and not to the one before, so two of these must not be nested: the end
// of the inner one would also disconnect the outer one.
class RecordedErrorBoxes : public ErrorReporter
{
public:
    RecordedErrorBoxes() { setErrorReporter(this); }
    ~RecordedErrorBoxes() override { setErrorReporter(nullptr); }
    void showError(const std::string& text, int, int) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

// Sends the command straight to the dialog's event handler, without a mouse. ProcessEvent runs the
// handlers before it returns, so a test can check the rows on the next line.
void pressId(wxDialog& dialog, int id)
{
    wxCommandEvent click(wxEVT_MENU, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(click);
}

class ExportedParameters : public ::testing::Test
{
protected:
    // Builds root > Voice > Osc and Gain. Voice is initialised and added to the root before the
    // modules go into it, and each level's parameters are put into the pool once it is in place,
    // so that links and exports can be made from the first line of a test.
    ExportedParameters() : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
    {
        root.init(&context, &dsp);
        group = new TrunelGroup(&root);
        group->applyName("Voice");
        group->init(&context, &dsp);
        root.addTrunel(group);
        osc = add(new NamedParameters({"Freq", "Shape", "Width", "Level"}), "Osc");
        gain = add(new NamedParameters({"Amount"}), "Gain");
        ParameterPool::instance().addTrunelParameters(group);
        // Drops the events the set-up itself caused, so that a test counts just those of its own
        // steps.
        context.takeKinds();
    }
    // The body runs before the members are destroyed, so the pool goes while the root, the group
    // and the modules still exist. The kind chooser is static and would outlive the test whose
    // locals it refers to.
    ~ExportedParameters() override
    {
        VirtualParametersDialog::setKindChooser(nullptr);
        ParameterPool::destroy();
    }

    // Uses EXPECT and not ASSERT because gtest's ASSERT macros return without a value, which a
    // function returning a pointer can't do. A failed init is therefore reported, but the module
    // is still added and returned.
    Trunel* add(Trunel* module, const std::string& name)
    {
        module->applyName(name);
        EXPECT_TRUE(module->init(&context, &dsp));
        EXPECT_TRUE(group->addTrunel(module));
        ParameterPool::instance().addTrunelParameters(module);
        return module;
    }

    // Makes an export without the dialog, named after its target. The caller picks the id, and it
    // has to be one that is still free in the group; the tests use 0, 1, 2 in order, which is also
    // the order of the dialog's rows.
    VirtualParameter* exportParameter(int32_t id, Parameter* target)
    {
        auto* exported = new VirtualParameter(group, id, target, target->getName(), GuiType::Slider);
        ParameterPool::instance().addParameter(exported);
        group->addExportedParameter(exported);
        return exported;
    }

    // Runs the dialog modally with the steps; its result.
    int run(const std::function<void(VirtualParametersDialog&)>& steps)
    {
        VirtualParametersDialog dialog(nullptr, *group);
        // ShowModal blocks, so the steps have to be handed over before it is called. Every script
        // here ends by pressing OK or Cancel, which closes the dialog and gives this function its
        // result.
        WhenModal act([&](wxDialog&) { steps(dialog); });
        return dialog.ShowModal();
    }

    // The result of FindWindow is cast and dereferenced unchecked, so the dialog must already have
    // built its controls under these ids.
    static wxTreeCtrl& treeOf(wxDialog& dialog)
    {
        return *static_cast<wxTreeCtrl*>(dialog.FindWindow(VirtualParametersDialog::treeId));
    }
    static wxListCtrl& listOf(wxDialog& dialog)
    {
        return *static_cast<wxListCtrl*>(dialog.FindWindow(VirtualParametersDialog::listId));
    }

    // The item of the module, or of its parameter of that name.
    static wxTreeItemId itemOf(wxDialog& dialog, const std::string& module, const std::string& parameter = "")
    {
        // Walks the modules directly below the root item and, if a parameter is named, the
        // children of the matching one. When that child is not found the walk goes on to later
        // modules of the same name, and an invalid item comes back at the end.
        wxTreeCtrl& tree = treeOf(dialog);
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(tree.GetRootItem(), cookie); item.IsOk();
             item = tree.GetNextChild(tree.GetRootItem(), cookie))
        {
            if (tree.GetItemText(item) != module)
                continue;
            if (parameter.empty())
                return item;
            // The inner walk needs a cookie of its own, since the outer one holds the place among
            // the modules.
            wxTreeItemIdValue inner;
            for (wxTreeItemId child = tree.GetFirstChild(item, inner); child.IsOk();
                 child = tree.GetNextChild(item, inner))
                if (tree.GetItemText(child) == parameter)
                    return child;
        }
        return wxTreeItemId();
    }

    // The module's own parameters under its item (the built-in ones of
    // the test modules, negative ids, left out).
    static std::vector<std::string> childrenOf(wxDialog& dialog, const std::string& module)
    {
        // The built-in parameters are told apart by their text alone, so a test parameter with one
        // of these names would be left out of the result too.
        static const std::vector<std::string> builtIn = {"Open UI", "Preset Number", "Mutate", "Randomize",
                                                         "Mode"};
        wxTreeCtrl& tree = treeOf(dialog);
        std::vector<std::string> names;
        const wxTreeItemId item = itemOf(dialog, module);
        // A module missing from the tree gives a text no test expects, which keeps it distinct
        // from a module that is there but has no children left.
        if (!item.IsOk())
            return {"no item"};
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
             child = tree.GetNextChild(item, cookie))
            if (std::find(builtIn.begin(), builtIn.end(), tree.GetItemText(child).utf8_string()) ==
                builtIn.end())
                names.push_back(tree.GetItemText(child).utf8_string());
        return names;
    }

    // Selects the item and presses Add, which works on the tree's selection. The ASSERT leaves
    // just this helper: the calling steps go on after a failure.
    static void addFromTree(VirtualParametersDialog& dialog, const std::string& module,
                            const std::string& parameter)
    {
        const wxTreeItemId item = itemOf(dialog, module, parameter);
        ASSERT_TRUE(item.IsOk()) << module << "." << parameter;
        treeOf(dialog).SelectItem(item);
        pressId(dialog, VirtualParametersDialog::addId);
    }

    // Leaves exactly the given rows selected. The old selection is cleared first, because the list
    // may hold several selected rows and the buttons act on all of them.
    static void selectRows(wxDialog& dialog, const std::vector<long>& rows)
    {
        wxListCtrl& list = listOf(dialog);
        for (long row = 0; row < list.GetItemCount(); ++row)
            list.SetItemState(row, 0, wxLIST_STATE_SELECTED);
        for (long row : rows)
            list.SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }

    // Each row as "source/parameter/control/original".
    static std::vector<std::string> rowsOf(wxDialog& dialog)
    {
        wxListCtrl& list = listOf(dialog);
        std::vector<std::string> rows;
        for (long row = 0; row < list.GetItemCount(); ++row)
        {
            std::string text;
            // The separator goes before every column but the first, so Gain's exported Amount
            // reads "Gain/Gain/Slider/Amount".
            for (int column = 0; column < 4; ++column)
                text += (column ? "/" : "") + list.GetItemText(row, column).utf8_string();
            rows.push_back(text);
        }
        return rows;
    }

    // Reads the dialog's entries and not the list control, so it tells the ids and names the
    // dialog holds whatever the rows show.
    static std::vector<std::pair<int32_t, std::string>> idsOf(const VirtualParametersDialog& dialog)
    {
        std::vector<std::pair<int32_t, std::string>> ids;
        for (const auto& entry : dialog.getEntries())
            ids.push_back({entry->id, entry->name});
        return ids;
    }

    // The hint has no id of its own here and is found by its first word among the children of the
    // dialog's first child. If the label moves to another parent or starts differently, the result
    // is an empty string.
    static std::string hintOf(wxDialog& dialog)
    {
        for (wxWindow* window : dialog.GetChildren().front()->GetChildren())
            if (window->GetLabel().StartsWith("Defaults"))
                return window->GetLabel().utf8_string();
        return std::string();
    }

    // The simulated key goes to whichever window has the focus, so the dialog and then the control
    // are focused first. The first pump lets the focus change arrive, the second lets the key be
    // handled before the caller looks at the result.
    static void typeKey(wxDialog& dialog, wxWindow& into, char key)
    {
        test::focusWindow(dialog);
        into.SetFocus();
        test::pumpEvents(100);
        wxUIActionSimulator keys;
        keys.Char(key);
        test::pumpEvents(150);
    }

    // The listeners of the producer's links.
    static std::vector<Parameter*> listenersOf(Parameter* producer)
    {
        // The source's links of a parameter can name it at either end. The filter keeps those it
        // feeds, in the order the source gives them.
        ParameterLinkList links;
        producer->getSource()->getParameterLinksOf(producer->getId(), links);
        std::vector<Parameter*> listeners;
        for (const ParameterLinkPair& link : links)
            if (link.producer == producer)
                listeners.push_back(link.listener);
        return listeners;
    }

    // The order of these members matters: the context takes the address of dsp when it is
    // constructed, and the root is destroyed before both.
    DSPInfo dsp;
    test::RecordingContext context;
    TrunelGroup root;
    TrunelGroup* group = nullptr;
    Trunel* osc = nullptr;
    Trunel* gain = nullptr;
};

TEST_F(ExportedParameters, AddsNumberAndNameTheExportsByTheNameMode)
{
    std::vector<std::pair<int32_t, std::string>> ids;
    std::vector<std::string> hints;
    const int result = run(
        [&](VirtualParametersDialog& dialog)
        {
            // Freq gets its own name before any key is typed, but Amount, the one parameter
            // NamedParameters gave Gain, is named after its module. After s, Shape becomes "Osc";
            // after p, Width is "Width" again.
            addFromTree(dialog, "Osc", "Freq");
            addFromTree(dialog, "Gain", "Amount");
            typeKey(dialog, treeOf(dialog), 's');
            hints.push_back(hintOf(dialog));
            addFromTree(dialog, "Osc", "Shape");
            typeKey(dialog, treeOf(dialog), 'p');
            hints.push_back(hintOf(dialog));
            addFromTree(dialog, "Osc", "Width");
            ids = idsOf(dialog);
            EXPECT_EQ(childrenOf(dialog, "Osc"), (std::vector<std::string>{"Level"}));
            EXPECT_EQ(childrenOf(dialog, "Gain"), std::vector<std::string>{}) << "the item stays, empty";
            // The second column shows the export's name, the last one the name of the parameter
            // behind it.
            EXPECT_EQ(rowsOf(dialog)[1], "Gain/Gain/Slider/Amount");
            pressId(dialog, wxID_OK);
        });
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(ids, (std::vector<std::pair<int32_t, std::string>>{
                       {0, "Freq"}, {1, "Gain"}, {2, "Osc"}, {3, "Width"}}));
    EXPECT_EQ(hints, (std::vector<std::string>{"Defaults to source names, press p for parameter names",
                                               "Defaults to parameter names, press s for source names"}));
    for (int32_t id : {0, 1, 2, 3})
        ASSERT_NE(dynamic_cast<VirtualParameter*>(group->getParameter(id)), nullptr) << id;
    EXPECT_EQ(static_cast<VirtualParameter*>(group->getParameter(1))->getTarget(), gain->getParameter(0));
    EXPECT_EQ(group->getParameter(3)->getName(), "Width");
    // Four adds and one OK make a single modification event.
    EXPECT_EQ(context.takeKinds(), std::vector<int32_t>{InstanceEventPatchModified}) << "once";
}

TEST_F(ExportedParameters, RemovingPutsTheParameterBackInIdOrder)
{
    exportParameter(0, osc->getParameter(1));
    exportParameter(1, osc->getParameter(3));
    exportParameter(2, gain->getParameter(0));
    run(
        [&](VirtualParametersDialog& dialog)
        {
            EXPECT_EQ(childrenOf(dialog, "Osc"), (std::vector<std::string>{"Freq", "Width"}));
            EXPECT_EQ(childrenOf(dialog, "Gain"), std::vector<std::string>{});
            // The rows are Shape, Level and Amount. Removing row 1 returns Level, id 3, to the end
            // of Osc's children.
            selectRows(dialog, {1});
            pressId(dialog, VirtualParametersDialog::removeId);
            EXPECT_EQ(childrenOf(dialog, "Osc"), (std::vector<std::string>{"Freq", "Width", "Level"}));
            // The rows have moved up: Amount was row 2 and is now row 1. Shape, id 1, has to come
            // back between Freq and Width and not at the end.
            selectRows(dialog, {0, 1});
            pressId(dialog, VirtualParametersDialog::removeId);
            EXPECT_EQ(childrenOf(dialog, "Osc"),
                      (std::vector<std::string>{"Freq", "Shape", "Width", "Level"}));
            EXPECT_EQ(childrenOf(dialog, "Gain"), (std::vector<std::string>{"Amount"}));
            EXPECT_TRUE(rowsOf(dialog).empty());
            pressId(dialog, wxID_OK);
        });
    for (int32_t id : {0, 1, 2})
        EXPECT_EQ(group->getParameter(id), nullptr) << id;
}

TEST_F(ExportedParameters, UpExchangesTheIdsAndEveryLinkEndsOnItsNewIdOnce)
{
    // This module sits in the root, beside the group, so that links can cross the group's border.
    auto* outside = new NamedParameters({"In", "Out"});
    outside->applyName("Outside");
    ASSERT_TRUE(outside->init(&context, &dsp));
    ASSERT_TRUE(root.addTrunel(outside));
    ParameterPool& pool = ParameterPool::instance();
    pool.addTrunelParameters(outside);
    exportParameter(0, osc->getParameter(0));
    exportParameter(1, osc->getParameter(1));
    // The three links cover each position an export can have: as producer, as listener, and at
    // both ends of one link, where both ids change at once.
    ASSERT_TRUE(pool.linkParameters(group->getParameter(0), outside->getParameter(0), nullptr, true));
    ASSERT_TRUE(pool.linkParameters(outside->getParameter(1), group->getParameter(1), nullptr, true));
    ASSERT_TRUE(pool.linkParameters(group->getParameter(0), group->getParameter(1), nullptr, true));
    RecordedErrorBoxes errors;

    const int result = run(
        [&](VirtualParametersDialog& dialog)
        {
            selectRows(dialog, {1});
            // Up on row 1 swaps it with row 0: Shape goes from id 1 to 0 and Freq from 0 to 1.
            pressId(dialog, VirtualParametersDialog::upId);
            EXPECT_EQ(idsOf(dialog),
                      (std::vector<std::pair<int32_t, std::string>>{{0, "Shape"}, {1, "Freq"}}));
            pressId(dialog, wxID_OK);
        });
    ASSERT_EQ(result, wxID_OK);
    // The exports are looked up again by their new ids, as pointers taken before OK are not relied
    // on.
    auto* shape = dynamic_cast<VirtualParameter*>(group->getParameter(0));
    auto* freq = dynamic_cast<VirtualParameter*>(group->getParameter(1));
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(freq, nullptr);
    EXPECT_EQ(shape->getTarget(), osc->getParameter(1));
    EXPECT_EQ(freq->getTarget(), osc->getParameter(0));
    // Freq kept its links: out to Outside.In and to Shape; Shape is still fed by Outside.Out.
    EXPECT_EQ(listenersOf(freq), (std::vector<Parameter*>{outside->getParameter(0), shape}));
    EXPECT_EQ(listenersOf(outside->getParameter(1)), std::vector<Parameter*>{shape});
    EXPECT_TRUE(listenersOf(shape).empty());
    // Counts a link once even if both its ends are exports, so the three links give 3. A link left
    // behind or made twice would change the number.
    size_t poolLinks = 0;
    for (const ParameterLinkPair& link : pool.getLinks())
        if (link.producer == freq || link.listener == freq || link.producer == shape ||
            link.listener == shape)
            ++poolLinks;
    EXPECT_EQ(poolLinks, 3u);
    // The streamed text is evaluated when the check fails, and then the vector is not empty, so
    // front() is valid there.
    EXPECT_TRUE(errors.shown.empty())
        << "a carried-over link is not asked for again: " << errors.shown.front();
}

TEST_F(ExportedParameters, ColumnsAndControlKindsApplyOnlyAtOK)
{
    struct Row
    {
        const char* name;
        int stored;
        int chosen; // chooser position, -1 cancelled
        bool ok;
        const char* shownColumns;
        int writtenColumns;
        int32_t kind;
    };
    // The choice shows the stored number brought into 1 to 32, and OK writes the shown one: 0
    // becomes 1 and 40 becomes 32. Position 7 of the chooser stands for kind 13, so the position
    // must not be stored as the kind.
    const Row rows[] = {
        {"0 columns, OK", 0, -1, true, "1", 1, GuiType::Slider},
        {"40 columns, OK", 40, -1, true, "32", 32, GuiType::Slider},
        {"position 7, OK", 3, 7, true, "3", 3, 13},
        {"position 7, Cancel", 3, 7, false, "3", 3, GuiType::Slider},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The rows share one group, so the export is made in the first pass and used again
        // afterwards.
        if (!group->getParameter(0))
            exportParameter(0, osc->getParameter(0));
        // The third row leaves kind 13 behind, which the fourth must not start with.
        static_cast<VirtualParameter*>(group->getParameter(0))->setGuiType(GuiType::Slider);
        // Parameter -9 holds the group's column count. It is set before takeKinds, so that an
        // event from this write is not counted as the dialog's.
        group->getParameter(-9)->setValue(row.stored);
        context.takeKinds();
        VirtualParametersDialog::setKindChooser(
            [&](wxWindow*, const wxString& message, const wxString& caption, const wxArrayString& choices)
            {
                EXPECT_EQ(message, "Select GUI Control for Freq");
                EXPECT_EQ(caption, "GUI Control Selection");
                EXPECT_EQ(choices.size(), 16u);
                return row.chosen;
            });
        std::string shown;
        std::vector<std::string> control;
        run(
            [&](VirtualParametersDialog& dialog)
            {
                auto* list = static_cast<wxChoice*>(dialog.FindWindow(VirtualParametersDialog::columnsId));
                shown = list->GetStringSelection().utf8_string();
                // Room for the number it shows.
                EXPECT_GE(list->GetSize().GetWidth(), list->GetBestSize().GetWidth());
                EXPECT_GE(list->GetSize().GetHeight(), list->GetBestSize().GetHeight());
                selectRows(dialog, {0});
                pressId(dialog, VirtualParametersDialog::controlId);
                // Read before the closing button: the list shows the new kind at once, also in the
                // row that is then cancelled, while the group keeps Slider until OK.
                control = rowsOf(dialog);
                pressId(dialog, row.ok ? wxID_OK : wxID_CANCEL);
            });
        EXPECT_EQ(shown, row.shownColumns);
        int columns = 0;
        group->getParameter(-9)->getValue(columns);
        EXPECT_EQ(columns, row.ok ? row.writtenColumns : row.stored);
        EXPECT_EQ(group->getParameter(0)->getGuiType(), row.kind);
        if (row.chosen == 7)
        {
            EXPECT_EQ(control.at(0), "Osc/Freq/Label (Large)/Freq");
        }
        // An event is due if OK changes either value. In the third row the columns stay 3 and the
        // chosen kind alone makes the change; Cancel never makes one.
        const bool changes = row.ok && (row.stored != row.writtenColumns || row.chosen >= 0);
        EXPECT_EQ(context.takeKinds(),
                  changes ? std::vector<int32_t>{InstanceEventPatchModified} : std::vector<int32_t>{});
    }
}

TEST_F(ExportedParameters, CancelOrAGroupGoneAppliesNothing)
{
    exportParameter(0, osc->getParameter(0));
    exportParameter(1, osc->getParameter(1));
    struct Row
    {
        const char* name;
        bool deleteGroup;
        int button;
    };
    // The deleting row has to be last, since it leaves no group for another pass. The first row
    // applies nothing, so the second starts from the same two exports.
    const Row rows[] = {{"Cancel after edits", false, wxID_CANCEL}, {"the group deleted, OK", true, wxID_OK}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const int result = run(
            [&](VirtualParametersDialog& dialog)
            {
                selectRows(dialog, {1});
                // The edits use every kind of change: Up puts Shape first, Remove takes Shape
                // away, and Amount is added. The checks below would notice any of them in the
                // group.
                pressId(dialog, VirtualParametersDialog::upId);
                selectRows(dialog, {0});
                pressId(dialog, VirtualParametersDialog::removeId);
                addFromTree(dialog, "Gain", "Amount");
                if (row.deleteGroup)
                {
                    // The pool's links are removed while the group still exists. The root then
                    // hands the group back and it is deleted here, with the dialog still open.
                    ParameterPool::instance().removeTrunelLinks(group, 0, true, false);
                    delete root.removeTrunel(group->getUID(), false, false);
                    group = nullptr;
                }
                pressId(dialog, row.button);
            });
        // With the group gone, even OK ends the dialog with the result of Cancel.
        EXPECT_EQ(result, wxID_CANCEL);
        if (!group)
            continue;
        EXPECT_EQ(static_cast<VirtualParameter*>(group->getParameter(0))->getTarget(), osc->getParameter(0));
        EXPECT_EQ(static_cast<VirtualParameter*>(group->getParameter(1))->getTarget(), osc->getParameter(1));
        EXPECT_EQ(group->getParameter(2), nullptr);
        EXPECT_TRUE(context.takeKinds().empty());
    }
}

TEST_F(ExportedParameters, UpOnTheTopRowDoesNothingAndActivatingAddsWithoutExpanding)
{
    exportParameter(0, osc->getParameter(0));
    exportParameter(1, osc->getParameter(1));
    run(
        [&](VirtualParametersDialog& dialog)
        {
            // The top row is part of the selection, so nothing moves: Shape in row 1 doesn't
            // change places with Freq either.
            selectRows(dialog, {0, 1});
            pressId(dialog, VirtualParametersDialog::upId);
            EXPECT_EQ(idsOf(dialog),
                      (std::vector<std::pair<int32_t, std::string>>{{0, "Freq"}, {1, "Shape"}}));

            wxTreeCtrl& tree = treeOf(dialog);
            const wxTreeItemId item = itemOf(dialog, "Osc", "Width");
            ASSERT_TRUE(item.IsOk());
            tree.SelectItem(item);
            wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, &tree, item);
            tree.GetEventHandler()->ProcessEvent(activated);
            EXPECT_EQ(idsOf(dialog).back(), (std::pair<int32_t, std::string>{2, "Width"}));
            // The same item is then asked to expand. The event is allowed unless a handler vetoes
            // it, which is what IsAllowed tells afterwards.
            wxTreeEvent expanding(wxEVT_TREE_ITEM_EXPANDING, &tree, item);
            tree.GetEventHandler()->ProcessEvent(expanding);
            EXPECT_FALSE(expanding.IsAllowed()) << "the activated item does not expand";
            pressId(dialog, wxID_CANCEL);
        });
}

} // namespace
} // namespace zentor
