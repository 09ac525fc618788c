#include "canvas/CanvasServices.h"

#include "foundation/Log.h"

namespace zentor::canvas
{

namespace
{
const CanvasServices* installed = nullptr;
}

void setCanvasServices(const CanvasServices* services)
{
    installed = services;
}

const CanvasServices* getCanvasServices()
{
    return installed;
}

void showApplicationError(const std::string& text)
{
    if (installed && installed->showError)
        installed->showError(text);
    else
        logError(text);
}

void showApplicationInformation(const std::string& text)
{
    if (installed && installed->showInformation)
        installed->showInformation(text);
    else
        logInfo(text);
}

} // namespace zentor::canvas
