// The slave device's wait as a modal dialog: a flag set by another thread
// ends it with the flag true; the close box and Cancel end it with the flag
// false, telling the listener when there is one.

#include "gui/dialogs/WaitDialogBox.h"

#include "GuiFixtures.h"
#include "ModalScript.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zentor
{
namespace
{

using test::WhenModal;

class CountedCancels : public WaitDialogCancelListener
{
public:
    void waitCancelled() override { ++count; }
    int count = 0;
};

TEST(WaitDialogBox, EndsWhenAnotherThreadSetsTheFlag)
{
    std::atomic<bool> running{false};
    std::thread server(
        [&running]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            running.store(true, std::memory_order_release);
        });
    WindowWaitDialog wait;
    EXPECT_TRUE(wait.waitFor(running, "Trunel Slave Device", "Waiting for the master"));
    server.join();

    std::atomic<bool> already{true};
    WaitDialogBox dialog(nullptr, "Trunel Slave Device", "Waiting", nullptr, &already);
    dialog.poll();
    EXPECT_TRUE(dialog.hasEnded()) << "a flag already set ends it at the first look";
}

TEST(WaitDialogBox, TheCloseBoxAndCancelGiveUp)
{
    for (bool closeBox : {true, false})
    {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        std::atomic<bool> running{false};
        CountedCancels cancels;
        WaitDialogBox dialog(nullptr, "Trunel Slave Device", "Waiting", &cancels, &running);
        WhenModal script(
            [closeBox](wxDialog& shown)
            {
                if (closeBox)
                {
                    shown.Close();
                    return;
                }
                wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
                click.SetEventObject(shown.FindWindow(wxID_CANCEL));
                shown.FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(click);
            });
        EXPECT_EQ(wxID_CANCEL, dialog.ShowModal());
        EXPECT_FALSE(running.load());
        EXPECT_EQ(1, cancels.count);
    }
    std::atomic<bool> never{false};
    WindowWaitDialog wait;
    WhenModal closeIt([](wxDialog& shown) { shown.Close(); });
    EXPECT_FALSE(wait.waitFor(never, "Trunel Slave Device", "Waiting"));
}

} // namespace
} // namespace zentor
