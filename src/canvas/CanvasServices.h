#pragma once
// What the canvas asks of the program that shows it: a monitor window of a
// module and the application's error and information boxes. The program installs its own at
// start-up (app/startup/ProgramSeams.h), before the skin is read; without one no
// monitor window opens and an error is only logged. GUI thread.

#include "canvas/menus/MenuCommands.h"

#include <functional>
#include <string>

class wxWindow;

namespace zentor
{
class Trunel;
}

namespace zentor::canvas
{

struct CanvasServices
{
    // Opens a monitor window of the module over parent at (x, y) (-1 for the
    // default place) and writes its place back.
    std::function<void(wxWindow* parent, Trunel& module, const MonitorChannels& counts, int& x, int& y)>
        openMonitor;
    // The application's error box (the skin's missing files and fonts).
    std::function<void(const std::string& text)> showError;
    // The application's information box (what a learn linked).
    std::function<void(const std::string& text)> showInformation;
};

// services must outlive its installation; null removes it.
void setCanvasServices(const CanvasServices* services);
const CanvasServices* getCanvasServices();

// Through the installed services, else an error line.
void showApplicationError(const std::string& text);
// Through the installed services, else a log line.
void showApplicationInformation(const std::string& text);

} // namespace zentor::canvas
