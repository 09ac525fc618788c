// The preferences dialog over a recording store: its pages in order, the
// rows each page shows, "Apply" against Cancel, Escape and the close box,
// and "Add Folder" through the dialog host.

#include "gui/dialogs/PreferencesDialog.h"
#include "gui/dialogs/PreferenceFakes.h"
#include "gui/widgets/CheckBox.h"
#include "gui/widgets/TextBox.h"
#include "platform/dialogs/DialogHost.h"

#include "GuiFixtures.h"
#include "ModalScript.h"

#include <gtest/gtest.h>

#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>

namespace zentor
{
namespace
{

using test::WhenModal;

// Replaces the folder chooser during a test: it hands back the preset answer and records the title
// it was asked with. An empty answer plays the user cancelling, since chooseFolder then returns
// false.
class AnsweringDialogHost : public platform::DialogHost
{
public:
    void showMessage(void*, const std::string&, const std::string&) override {}
    bool chooseFolder(const std::string& title, std::string* folder) override
    {
        titles.push_back(title);
        *folder = answer;
        return !answer.empty();
    }
    std::string answer;
    std::vector<std::string> titles;
};

// Builds the dialog over fakes that the test reads afterwards. The services hold plain pointers to
// the fixture's own members, so a dialog has to be gone before the fixture is.
class PreferencesWindow : public ::testing::Test
{
protected:
    PreferencesWindow() : resetter(store)
    {
        services.store = &store;
        services.dsp = &resetter;
        services.plugins = &plugins;
        services.ui = &effects;
        services.skinNames = {"default"};
    }

    // Returns the first page of that name, or nullptr when the dialog has none.
    PrefPane* pane(PrefDialog& dialog, const std::string& name)
    {
        for (PrefPane* page : dialog.getPanes())
            if (page->getName() == name)
                return page;
        return nullptr;
    }

    // Runs the dialog; the action runs once it shows modally.
    int run(std::function<void(PrefDialog&)> action)
    {
        PrefDialog* dialog = makePreferencesDialog(nullptr, services);
        // Must exist before ShowModal, which blocks until the dialog ends. The action therefore
        // has to end the dialog itself, or run does not return. The cast holds because the dialog
        // shown is the one made just above.
        WhenModal script([&](wxDialog& shown) { action(static_cast<PrefDialog&>(shown)); });
        const int result = dialog->ShowModal();
        dialog->Destroy();
        // wxWidgets defers the deletion of a top-level window, so events are pumped here to let it
        // happen before the next dialog or the end of the test.
        test::pumpEvents(20);
        return result;
    }

    // Declared before the resetter, which is constructed from it; members are initialised in
    // declaration order.
    test::FakeStore store;
    test::RecordingResetter resetter;
    test::RecordingPlugins plugins;
    test::RecordingUI effects;
    PreferencesServices services;
};

// Sends the button's command as a menu event, straight to the dialog's handler. It is handled
// before this function returns, without a pointer or a focused window.
void pressPreferencesButton(wxDialog& dialog, int id)
{
    wxCommandEvent click(wxEVT_MENU, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(click);
}

// Flips the box of the page's first row, which must exist because front() is taken unchecked. A
// failed ASSERT leaves this helper but not the calling test.
void tickFirstBox(PrefPane& pane)
{
    auto* box = dynamic_cast<CheckBox*>(pane.getFields().front()->getControl());
    ASSERT_NE(box, nullptr);
    box->SetValue(!box->GetValue());
}

TEST_F(PreferencesWindow, SixPagesInOrderTheFirstShown)
{
    std::vector<std::string> names;
    std::vector<size_t> rows;
    // Starts at -1, which no open page gives, so an action that did not run cannot pass for page
    // 0.
    int shown = -1;
    run(
        [&](PrefDialog& dialog)
        {
            shown = dialog.getNotebook()->GetSelection();
            for (PrefPane* page : dialog.getPanes())
            {
                names.push_back(page->getName());
                rows.push_back(page->getFields().size());
                // Every row of every page is inside the page the book shows.
                const wxSize room = page->GetSize();
                const wxSize needed = page->GetBestSize();
                EXPECT_GE(room.x, needed.x) << page->getName();
                EXPECT_GE(room.y, needed.y) << page->getName();
            }
            pressPreferencesButton(dialog, wxID_CANCEL);
        });
    EXPECT_EQ(names,
              (std::vector<std::string>{"User Interface", "VST", "ReWire", "Disk I/O", "DSP", "MIDI"}));
    EXPECT_EQ(rows, (std::vector<size_t>{11, 3, 6, 1, 9, 2}));
    EXPECT_EQ(shown, 0);

    // The same services now describe slave mode, and a new dialog reads them. ReWire drops from 6
    // rows to 0 and DSP from 9 to 4, yet both pages stay in the list, which is why six counts are
    // still expected.
    services.slaveMode = true;
    rows.clear();
    run(
        [&](PrefDialog& dialog)
        {
            for (PrefPane* page : dialog.getPanes())
                rows.push_back(page->getFields().size());
            pressPreferencesButton(dialog, wxID_OK);
        });
    EXPECT_EQ(rows, (std::vector<size_t>{11, 3, 0, 1, 4, 2}));
    // wxID_OK on an untouched dialog writes nothing: values are stored because they changed, not
    // because they were shown.
    EXPECT_EQ(store.writes, std::vector<std::string>{});
}

TEST_F(PreferencesWindow, CancelEscapeAndTheCloseBoxWriteNothingApplyWritesTheChange)
{
    struct Case
    {
        const char* what;
        std::function<void(PrefDialog&)> end;
        int result;
    };
    const Case cases[] = {
        {"Cancel", [](PrefDialog& dialog) { pressPreferencesButton(dialog, wxID_CANCEL); }, wxID_CANCEL},
        {"Escape",
         [](PrefDialog& dialog)
         {
             // Simulated keys go to the focused window, so the dialog must have the focus before
             // Escape is typed.
             test::focusWindow(dialog);
             wxUIActionSimulator keys;
             keys.Char(WXK_ESCAPE);
         },
         wxID_CANCEL},
        {"close box", [](PrefDialog& dialog) { dialog.Close(); }, wxID_CANCEL},
        {"Apply", [](PrefDialog& dialog) { pressPreferencesButton(dialog, wxID_OK); }, wxID_OK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one store, so the record of the previous case is emptied first.
        store.writes.clear();
        store.flushes = 0;
        const int result = run(
            [&](PrefDialog& dialog)
            {
                tickFirstBox(*pane(dialog, "MIDI"));
                c.end(dialog);
            });
        EXPECT_EQ(result, c.result);
        if (c.result == wxID_OK)
        {
            // The store has no value for this setting, so the box starts unticked and one flip
            // gives 1.
            EXPECT_EQ(store.writes, std::vector<std::string>{"MIDI.neverSubstituteDevice=1"});
            EXPECT_EQ(store.flushes, 1);
            // Forgets the applied 1, so that a case placed after this one would again start from
            // an unticked box.
            store.ints.clear();
        }
        else
        {
            EXPECT_EQ(store.writes, std::vector<std::string>{});
            EXPECT_EQ(store.flushes, 0);
        }
    }
}

TEST_F(PreferencesWindow, AddFolderAsksTheDialogHostAndAppendsToTheList)
{
    AnsweringDialogHost host;
    // The host is global and points at a local object, so it is reset to nullptr below before the
    // test returns.
    platform::setDialogHost(&host);
    // The folder is stored under VST.path, while the change is written under VST.path_x64: the
    // older key is read here but left alone.
    store.strings = {{"VST.path", "/a"}};
    std::vector<std::string> texts;
    run(
        [&](PrefDialog& dialog)
        {
            auto* vst = static_cast<VSTPane*>(pane(dialog, "VST"));
            DirButton* button = vst->getFolderField()->getButton();
            // The first pass appends, turning "/a" into "/a|/b". In the second the host returns
            // false and the text stays as it was, although the title is still recorded.
            for (const char* answer : {"/b", ""})
            {
                host.answer = answer;
                wxCommandEvent click(wxEVT_BUTTON, DirButton::buttonId);
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
                texts.push_back(vst->getFolderField()->getTextBox()->GetValue().utf8_string());
            }
            pressPreferencesButton(dialog, wxID_OK);
        });
    platform::setDialogHost(nullptr);
    EXPECT_EQ(texts, (std::vector<std::string>{"/a|/b", "/a|/b"}));
    EXPECT_EQ(host.titles, (std::vector<std::string>{"Select VST Directory", "Select VST Directory"}));
    EXPECT_EQ(store.writes, std::vector<std::string>{"VST.path_x64=/a|/b"});
    // Two clicks but one Apply, hence a single rescan of the plugins.
    EXPECT_EQ(plugins.rescans, 1);
}

// The text field: a box holding the setting's text, changed once its
// text differs from the first.
class FieldPage : public PrefPane
{
public:
    using PrefPane::PrefPane;

protected:
    // This page has no settings object; the test adds its one field by hand.
    PaneSettings* settings() override { return nullptr; }
};

TEST(PreferenceFields, TheTextFieldHoldsTheTextAndTellsAChange)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "fields");
    auto* page = new FieldPage(frame, wxID_ANY, "Page");
    // Both texts start equal, so the field begins unchanged. store() copies the box into current,
    // and the other text remains as the one to compare with.
    TextSetting setting{"first", "first"};
    auto* field = new StringPrefField(page, "Name", setting, "The name");
    page->addField(field);
    auto* box = dynamic_cast<TextBox*>(field->getControl());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetValue(), "first");
    EXPECT_EQ(field->getLabel(), "Name");
    field->store();
    EXPECT_FALSE(field->hasChanged());
    box->ChangeValue(wxString::FromUTF8("second \u00e9"));
    EXPECT_EQ(field->getValue(), "second \u00e9");
    field->store();
    EXPECT_TRUE(field->hasChanged());
    EXPECT_EQ(setting.current, "second \u00e9");
    // Typing the first text again clears the change, which shows that hasChanged compares with the
    // initial text and not with the one stored last.
    box->ChangeValue("first");
    field->store();
    EXPECT_FALSE(field->hasChanged());
    frame->Destroy();
    test::pumpEvents(20);
}

TEST_F(PreferencesWindow, StereoChannelsShowTickedWhenUnset)
{
    // Starts false, so the test also fails when no row carries the label.
    bool ticked = false;
    run(
        [&](PrefDialog& dialog)
        {
            PrefPane* rewire = pane(dialog, "ReWire");
            for (const auto& field : rewire->getFields())
                if (field->getLabel() == "ReWire stereo channels")
                    ticked = static_cast<CheckBox*>(field->getControl())->GetValue();
            pressPreferencesButton(dialog, wxID_OK);
        });
    EXPECT_TRUE(ticked);
    // The tick shown for an unset value is a default and not an edit, so confirming the dialog
    // does not store it.
    EXPECT_EQ(store.writes, std::vector<std::string>{});
}

} // namespace
} // namespace zentor
