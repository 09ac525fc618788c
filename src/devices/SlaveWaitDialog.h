#pragma once
// The wait of the slave device for the master application: shows a message
// until a flag that another thread sets becomes true, or until the user
// gives up. The GUI installs a modal dialog; without one the headless wait
// polls the flag and gives up after a set time. GUI thread.

#include <atomic>
#include <cstdint>
#include <string>

namespace zentor
{

class WaitDialog
{
public:
    virtual ~WaitDialog() = default;
    // Returns once the flag is true (true) or the wait was cancelled (false).
    virtual bool waitFor(const std::atomic<bool>& flag, const std::string& title,
                         const std::string& message) = 0;
};

// Polls the flag every few milliseconds and cancels after timeoutMs.
class HeadlessWaitDialog : public WaitDialog
{
public:
    static constexpr uint32_t kDefaultTimeoutMs = 10000;

    explicit HeadlessWaitDialog(uint32_t timeoutMs = kDefaultTimeoutMs) : timeoutMs(timeoutMs) {}
    bool waitFor(const std::atomic<bool>& flag, const std::string& title,
                 const std::string& message) override;

private:
    uint32_t timeoutMs;
};

// The installed wait, or the process's headless one. Not owned; null
// restores the headless wait.
WaitDialog& getWaitDialog();
void setWaitDialog(WaitDialog* dialog);

} // namespace zentor
