/*
 * Gives instance code the documents, undoable commands and message boxes that the application and
 * canvas layers build. The object registers itself as the current services on construction, and
 * callers such as the main window's Parent command fetch it through getInstanceServices().
 * Commands are only made here; the caller submits them to its history.
 */
#include "app/AppInstanceServices.h"

#include "app/ApplicationServices.h"
#include "app/MessageDialog.h"
#include "app/TrunelDocument.h"
#include "canvas/commands/ChangeGroupCommand.h"
#include "canvas/commands/ReplaceTrunelCommand.h"
#include "foundation/Log.h"

namespace zentor
{

AppInstanceServices::AppInstanceServices(const ApplicationState& state) : state(state)
{
    setInstanceServices(this);
}

AppInstanceServices::~AppInstanceServices()
{
    // Clears the registration only while it is still this object's, so destroying an older object
    // does not unregister one made after it.
    if (getInstanceServices() == this)
        setInstanceServices(nullptr);
}

std::unique_ptr<InstanceDocument> AppInstanceServices::createDocument(TrunelInstance& instance)
{
    return std::make_unique<TrunelDocument>(instance, state);
}

std::unique_ptr<UndoableCommand> AppInstanceServices::createReplaceTrunelCommand(TrunelGroup* parent,
                                                                                 Trunel* module,
                                                                                 const std::string& typeId,
                                                                                 TrunelInstance& instance)
{
    return canvas::makeReplaceTrunelCommand(parent, module, typeId, instance);
}

std::unique_ptr<UndoableCommand> AppInstanceServices::createChangeGroupCommand(TrunelGroup* shown,
                                                                               TrunelGroup* target,
                                                                               TrunelInstance& instance)
{
    return canvas::makeChangeGroupCommand(shown, target, instance);
}

void AppInstanceServices::showCrashMessage(const std::string& caption, const std::string& text)
{
    trunel::MessageDialog box(nullptr, caption, text, trunel::MessageDialog::Error);
    box.showModal();
}

void AppInstanceServices::showError(const std::string& text, int kind, int)
{
    // The member hides the free function of the same name, so the namespace must be spelled out.
    // Kind 0 gives false, any other value true.
    zentor::showError(text, kind != 0);
}

void AppInstanceServices::loadMediaFile(const std::string& path)
{
    logInfo("loadMediaFile: no media pool for " + path);
}

bool AppInstanceServices::applyIOChange(Trunel*)
{
    return false;
}

void AppInstanceServices::setReWireAudioInfo(int, int) {}

} // namespace zentor
