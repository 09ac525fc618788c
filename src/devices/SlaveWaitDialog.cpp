#include "devices/SlaveWaitDialog.h"

#include "foundation/Log.h"
#include "platform/seams/Seam.h"

#include <chrono>
#include <thread>

namespace zentor
{

namespace
{

Seam<WaitDialog> installed{"WaitDialog"};

} // namespace

bool HeadlessWaitDialog::waitFor(const std::atomic<bool>& flag, const std::string& title,
                                 const std::string& message)
{
    logInfoLine() << title << ": " << message;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!flag.load(std::memory_order_acquire))
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

WaitDialog& getWaitDialog()
{
    static HeadlessWaitDialog headless;
    WaitDialog* dialog = installed.get();
    return dialog != nullptr ? *dialog : headless;
}

void setWaitDialog(WaitDialog* dialog)
{
    installed.set(dialog);
}

} // namespace zentor
