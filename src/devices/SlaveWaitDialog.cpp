#include "devices/SlaveWaitDialog.h"

#include "foundation/Log.h"

#include <chrono>
#include <thread>

namespace zentor
{

namespace
{

std::atomic<WaitDialog*> installed{nullptr};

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
    WaitDialog* dialog = installed.load(std::memory_order_acquire);
    return dialog != nullptr ? *dialog : headless;
}

void setWaitDialog(WaitDialog* dialog)
{
    installed.store(dialog, std::memory_order_release);
}

} // namespace zentor
