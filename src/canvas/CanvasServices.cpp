/*
 * Keeps the one installed set of program services and passes error and information texts to its
 * callbacks, or to the log when there is no such callback.
 */
#include "canvas/CanvasServices.h"

#include "foundation/Log.h"
#include "platform/seams/Seam.h"

namespace zentor::canvas
{

namespace
{
Seam<const CanvasServices> installed{"canvas::CanvasServices"};
}

void setCanvasServices(const CanvasServices* services)
{
    installed.set(services);
}

const CanvasServices* getCanvasServices()
{
    return installed.get();
}

void showApplicationError(const std::string& text)
{
    const CanvasServices* services = installed.get();
    // Services may be installed with this callback left empty, and calling an empty std::function
    // throws.
    if (services && services->showError)
        services->showError(text);
    else
        logError(text);
}

void showApplicationInformation(const std::string& text)
{
    const CanvasServices* services = installed.get();
    if (services && services->showInformation)
        services->showInformation(text);
    else
        logInfo(text);
}

} // namespace zentor::canvas
