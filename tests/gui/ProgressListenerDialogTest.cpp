// The progress window of the application: its abort button answers the
// next update with "cancelled", an empty message keeps the one shown, and
// the window hides itself at the end of its range.

#include "gui/framework/ProgressListenerDialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>

namespace zentor
{
namespace
{

TEST(ProgressListenerDialog, AbortAnswersTheNextUpdateAndTheEndHidesTheWindow)
{
    WxProgressWindowService off(false);
    EXPECT_EQ(off.openProgress("t", "m", 10), nullptr);

    WxProgressWindowService service;
    std::unique_ptr<ProgressWindow> window = service.openProgress("MediaPool loading...", "/a/b.wav", 100);
    ASSERT_NE(window, nullptr);
    ProgressListenerDialog* dialog = progressDialogOf(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->progressStyle() & (wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_APP_MODAL),
              wxPD_CAN_ABORT | wxPD_AUTO_HIDE | wxPD_APP_MODAL);
    EXPECT_EQ(dialog->GetTitle(), "MediaPool loading...");
    EXPECT_TRUE(window->updateProgress(40, ""));
    EXPECT_EQ(dialog->GetMessage(), "/a/b.wav") << "an empty message keeps the one shown";
    EXPECT_EQ(dialog->GetValue(), 40);
    wxCommandEvent abort(wxEVT_BUTTON, wxID_CANCEL);
    abort.SetEventObject(dialog);
    dialog->GetEventHandler()->ProcessEvent(abort);
    EXPECT_FALSE(window->updateProgress(50, ""));
    window.reset();

    std::unique_ptr<ProgressWindow> second = service.openProgress("Polyphonize", "Creating voice 0 of 4", 4);
    ProgressListenerDialog* shown = progressDialogOf(*second);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->IsShown());
    second->setProgress(2, "Creating voice 2 of 4");
    EXPECT_EQ(shown->GetMessage(), "Creating voice 2 of 4");
    EXPECT_TRUE(second->updateProgress(4, ""));
    EXPECT_FALSE(shown->IsShown()) << "auto-hide at the end of the range";
}

} // namespace
} // namespace zentor
