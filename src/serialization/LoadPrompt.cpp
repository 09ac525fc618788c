/*
 * Routes the core's questions and messages to the installed prompt, or to a headless one that
 * answers at once. Each call looks the prompt up again through getLoadPrompt, so installing or
 * removing one takes effect from the next call.
 */
#include "serialization/LoadPrompt.h"

#include "foundation/Log.h"
#include "platform/seams/Seam.h"

namespace zentor
{

namespace
{

class HeadlessPrompt : public LoadPrompt
{
public:
    void showMessage(const std::string&, bool) override {}
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    bool chooseFile(const std::string&, const std::string&, const std::string&, const std::string&,
                    std::string&) override
    {
        return false;
    }
    void beginProgress(const std::string&, const std::string&, int) override {}
    // True lets the work go on; false would mean that the user asked to stop.
    bool updateProgress(int, const std::string&) override { return true; }
    void endProgress() override {}
};

HeadlessPrompt headless;
Seam<LoadPrompt> installed{"LoadPrompt"};

} // namespace

void setLoadPrompt(LoadPrompt* prompt)
{
    installed.set(prompt);
}

LoadPrompt& getLoadPrompt()
{
    return installed.get() != nullptr ? *installed.get() : headless;
}

void showError(const std::string& text, bool quiet)
{
    if (!quiet)
        logError(text);
    getLoadPrompt().showMessage(text, !quiet);
}

} // namespace zentor
