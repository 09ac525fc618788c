// The About box under the harness's X server: the memory report, the skin
// line with or without its link, and the OK button's return code.

#include "canvas/SkinFixture.h"

#include "app/mainwindow/AboutDialog.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/stattext.h>

#include <sstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Checks the memory report as text and the About dialog as real windows. The report is built from
// fixed figures and cut into lines by linesOf, so a failure shows which line differs. The dialog
// tests create a skin before the dialog, whose labels are then read from child windows found by
// name.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

TEST(MemoryFootprint, FiguresInMegabytesRightAligned)
{
    platform::MemoryFigures figures;
    figures.totalPhysical = 8ull << 30;
    // The extra is one byte short of a megabyte, so rounding to nearest would give 3073 where 3072
    // is expected.
    figures.availablePhysical = (3ull << 30) + 1048575; // the division truncates
    figures.totalPageFile = 10ull << 30;
    figures.availablePageFile = 5ull << 30;
    figures.totalVirtual = 128ull << 40;
    figures.availableVirtual = 1ull << 20;
    std::string text;
    memoryFootprintText(text, figures);
    // Padding plus digits make 30 columns in each figure line: 26 + 4 for 8192, 25 + 5 for 10240,
    // 21 + 9 for 134217728 and 29 + 1 for 1.
    const std::vector<std::string> expected = {
        "",
        "Current Memory footprint: ",
        std::string(26, ' ') + "8192 total Mbytes of physical memory.",
        std::string(26, ' ') + "3072 free Mbytes of physical memory.",
        "",
        std::string(25, ' ') + "10240 total Mbytes of paging file.",
        std::string(26, ' ') + "5120 free Mbytes of paging file.",
        "",
        std::string(21, ' ') + "134217728 total Mbytes of virtual memory.",
        std::string(29, ' ') + "1 free Mbytes of virtual memory.",
    };
    EXPECT_EQ(linesOf(text), expected);
}

class AboutDialogTest : public SkinFixture
{
protected:
    std::string skinLine(AboutDialog& dialog)
    {
        auto* line = dynamic_cast<wxStaticText*>(dialog.FindWindow("skinLine"));
        // The substitute text makes a missing label fail the comparison instead of dereferencing a
        // null pointer.
        return line ? line->GetLabel().utf8_string() : "(none)";
    }
};

TEST_F(AboutDialogTest, ASkinWithoutAuthorAddressShowsNoLink)
{
    makeSkin();
    AboutDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "About Zentor Trunel");
    EXPECT_EQ(skinLine(dialog), "Skin: Unknown Skin by Unknown Skinner");
    EXPECT_EQ(dialog.FindWindow("skinLink"), nullptr);
}

TEST_F(AboutDialogTest, ASkinWithAnAuthorAddressShowsItAsALink)
{
    // The skin file has to be written before makeSkin, which the dialog then depends on.
    writeSkin(base, "default",
              std::string(kDefaultSkin) +
                  "name = Night\nauthor = Ann\nauthor.url = https://example.org/ann\n");
    makeSkin();
    AboutDialog dialog(nullptr);
    EXPECT_EQ(skinLine(dialog), "Skin: Night by Ann");
    wxWindow* link = dialog.FindWindow("skinLink");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetLabel().utf8_string(), "https://example.org/ann");
}

TEST_F(AboutDialogTest, OkEndsTheDialogWith5100)
{
    makeSkin();
    AboutDialog dialog(nullptr);
    // Queued now and run by the modal loop that ShowModal starts; sent directly, the command would
    // arrive before there was a loop to end.
    dialog.CallAfter(
        [&dialog]
        {
            // The command is sent as a menu event carrying the OK id, without a click on the
            // button.
            wxCommandEvent ok(wxEVT_MENU, kAboutOkId);
            dialog.ProcessWindowEvent(ok);
        });
    EXPECT_EQ(dialog.ShowModal(), 5100);
}

} // namespace
} // namespace zentor::test
