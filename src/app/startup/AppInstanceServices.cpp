/*
 * Answers the running instance's requests to the application by handing each on to the code that
 * does the work: documents and commands are made anew per call and given to the caller, errors go
 * to message boxes, and media files, plug-in changes and ReWire figures go to their own
 * subsystems. The constructor registers the object globally and adds a media pool entry to the
 * shared patch services; the destructor takes both back, each only while it is still its own.
 */
#include "app/startup/AppInstanceServices.h"

#include "app/documents/TrunelDocument.h"
#include "app/mainwindow/MessageDialog.h"
#include "app/startup/ApplicationServices.h"
#include "canvas/commands/ChangeGroupCommand.h"
#include "canvas/commands/ReplaceTrunelCommand.h"
#include "devices/ReWireManager.h"
#include "foundation/Log.h"
#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "plugins/vst2/TrunelVST.h"
#include "serialization/PatchServices.h"

namespace zentor
{

namespace
{
// The patch files' door to the media pool.
class PoolForPatches : public PatchMediaPool
{
public:
    void getAllPaths(std::vector<std::string>& out) override
    {
        Singleton<MediaPool>::instance().getAllPaths(out);
    }
    int32_t load(const std::string& path) override { return Singleton<MediaPool>::instance().load(path); }
    std::string lastLoadProblem() override { return Singleton<MediaPool>::instance().lastLoadProblem(); }
};
// One object serves the whole program: it holds no state, and its fixed address lets the
// destructor recognise its own entry.
PoolForPatches poolForPatches;
} // namespace

AppInstanceServices::AppInstanceServices(const ApplicationState& state) : state(state)
{
    setInstanceServices(this);
    // The patch services are one record that others fill too, so it is read, changed in one field
    // and written back; setting a fresh record would clear the other entries.
    PatchServices services = getPatchServices();
    services.mediaPool = &poolForPatches;
    setPatchServices(services);
}

AppInstanceServices::~AppInstanceServices()
{
    // Another object may have been installed since, and its registration must stay.
    if (getInstanceServices() == this)
        setInstanceServices(nullptr);
    if (getPatchServices().mediaPool == &poolForPatches)
    {
        PatchServices services = getPatchServices();
        services.mediaPool = nullptr;
        setPatchServices(services);
    }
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
    // The qualified name is needed, since inside the class the plain name means this member. The
    // box closes after the default time; the last argument is ignored.
    zentor::showError(text, kind != 0);
}

void AppInstanceServices::loadMediaFile(const std::string& path)
{
    Singleton<MediaPool>::instance().load(path);
}

bool AppInstanceServices::applyIOChange(Trunel* module)
{
    // Null or a module of another type fails the cast and is answered with false.
    auto* plugin = dynamic_cast<TrunelVST*>(module);
    if (!plugin)
        return false;
    plugin->applyIOChange();
    return true;
}

// Zero and negative figures are dropped because of the conversion to unsigned: a rate of -1 would
// become 4294967295.
void AppInstanceServices::setReWireAudioInfo(int sampleRate, int blockSize)
{
    // Nothing before the mixer side started (or when it never starts).
    if (ReWireManager::exists() && sampleRate > 0 && blockSize > 0)
        ReWireManager::instance().setAudioInfo(uint32_t(sampleRate), uint32_t(blockSize));
}

} // namespace zentor
