#pragma once
// What a long step on the GUI thread needs of a progress window, which lives
// in the GUI library; the polyphonic module shows one while it makes its
// voices, an audio file while it loads into memory. The application shell installs the service; it opens no
// window when progress windows were switched off at start-up or the running instance has no window of its
// own. Tests install recording fakes. GUI thread.

#include <cstdint>
#include <memory>
#include <string>

namespace zentor
{

class ProgressWindow
{
public:
    // Closes the window.
    virtual ~ProgressWindow() = default;
    virtual void setProgress(uint32_t value, const std::string& message) = 0;
    // An update that answers false once the user has cancelled (the window's
    // abort button); an empty message keeps the one shown.
    virtual bool updateProgress(uint32_t value, const std::string& message)
    {
        setProgress(value, message);
        return true;
    }
};

class ProgressWindowService
{
public:
    virtual ~ProgressWindowService() = default;
    // A window without parent, modal to the application, with the title,
    // the message, the range 0 .. maximum and an abort button, that hides
    // itself when it reaches the end of its range; null when none is shown.
    virtual std::unique_ptr<ProgressWindow> openProgress(const std::string& title, const std::string& message,
                                                         uint32_t maximum) = 0;
};

// The installed service, null when none.
void setProgressWindowService(ProgressWindowService* service);
ProgressWindowService* getProgressWindowService();

} // namespace zentor
