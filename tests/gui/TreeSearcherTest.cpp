// The tree search bar on a real tree: matches in tree order in any case,
// the root after the last match and the first match after the root, an
// empty text walking every item into collapsed branches, and Enter and
// Ctrl+F in the field acting as the button.

#include "gui/dialogs/TreeSearcher.h"
#include "gui/widgets/TextBox.h"

#include "GuiFixtures.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

namespace zentor
{
namespace
{

// A small tree in a frame, with the searcher above it, is built anew for each test. searches()
// sets the field's text once, calls findNext() the given number of times and records the selected
// label after each call, so a test compares whole sequences. The selection carries over from one
// searches() call to the next, so each expected list starts from where the previous one ended.
class SearchedTree : public ::testing::Test
{
public:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "search");
        tree = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 300));
        const wxTreeItemId root = tree->AddRoot("Trunels");
        sources = tree->AppendItem(root, "Sources");
        tree->AppendItem(sources, "Oscillator");
        tree->AppendItem(sources, "Noise");
        filters = tree->AppendItem(root, "Filters");
        tree->AppendItem(filters, "Sub OSC");
        tree->AppendItem(filters, "Low Pass");
        tree->AppendItem(root, "Mixer");
        // Both branches start closed, so the matches inside them show that the search also reaches
        // hidden items.
        tree->Collapse(sources);
        tree->Collapse(filters);
        searcher = new TreeSearcher(frame, tree);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(searcher, 0, wxEXPAND);
        sizer->Add(tree, 1, wxEXPAND);
        frame->SetSizerAndFit(sizer);
    }
    void TearDown() override
    {
        // Destroy() only queues the frame for deletion, and the pump lets that happen before the
        // next test builds its own.
        frame->Destroy();
        test::pumpEvents(20);
    }
    std::string selected() const
    {
        const wxTreeItemId item = tree->GetSelection();
        return item.IsOk() ? tree->GetItemText(item).utf8_string() : "none";
    }
    std::vector<std::string> searches(const char* text, int count)
    {
        searcher->getTextBox()->SetValue(text);
        std::vector<std::string> found;
        for (int i = 0; i < count; ++i)
        {
            searcher->findNext();
            found.push_back(selected());
        }
        return found;
    }

    wxFrame* frame = nullptr;
    wxTreeCtrl* tree = nullptr;
    TreeSearcher* searcher = nullptr;
    wxTreeItemId sources;
    wxTreeItemId filters;
};

TEST_F(SearchedTree, EachSearchSelectsTheNextMatchInTreeOrder)
{
    // Two items match, and the unmatched root comes between rounds. Five calls cover one round of
    // three and two steps of the next.
    EXPECT_EQ((std::vector<std::string>{"Oscillator", "Sub OSC", "Trunels", "Oscillator", "Sub OSC"}),
              searches("osc", 5));
    tree->SetItemText(tree->GetRootItem(), "Osc Bank");
    // The last search ended on "Sub OSC", so this one begins with the root.
    EXPECT_EQ((std::vector<std::string>{"Osc Bank", "Oscillator", "Sub OSC", "Osc Bank", "Oscillator"}),
              searches("OSC", 5))
        << "a matching root label is one stop a round";
    // Collapsing the selected item's branch leaves nothing selected.
    tree->Collapse(sources);
    // "Oscillator" was selected, so closing its branch cleared the selection and the walk below
    // starts at the root.
    tree->Collapse(filters);
    // The tree has eight items, so the ninth call is back at the root.
    EXPECT_EQ((std::vector<std::string>{"Osc Bank", "Sources", "Oscillator", "Noise", "Filters", "Sub OSC",
                                        "Low Pass", "Mixer", "Osc Bank"}),
              searches("", 9))
        << "every item depth first, into collapsed branches";
    // With no match anywhere, each call lands on the root.
    EXPECT_EQ((std::vector<std::string>{"Osc Bank", "Osc Bank"}), searches("drum", 2));
}

TEST_F(SearchedTree, EnterAndCtrlFInTheFieldActAsTheButton)
{
    frame->Show();
    test::pumpEvents(200);
    TextBox* field = searcher->getTextBox();
    field->SetFocus();
    test::focusWindow(*field);
    field->SetFocus();
    test::pumpEvents(100);
    wxUIActionSimulator keys;
    // Simulated keys go to whichever window has the focus, hence the shown frame and focused
    // field, and they arrive only once events are pumped.
    keys.Text("osc");
    test::pumpEvents(100);
    EXPECT_EQ("osc", field->GetValue());
    keys.Char(WXK_RETURN);
    test::pumpEvents(100);
    EXPECT_EQ("Oscillator", selected());
    keys.Char('f', wxMOD_CONTROL);
    test::pumpEvents(100);
    EXPECT_EQ("Sub OSC", selected());
    // Ctrl+F must neither type an "f" nor change the text.
    EXPECT_EQ("osc", field->GetValue());
}

} // namespace
} // namespace zentor
