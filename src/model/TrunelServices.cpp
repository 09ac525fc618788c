#include "model/EditorHost.h"
#include "model/PresetFileService.h"

#include <atomic>

namespace zentor
{

namespace
{
std::atomic<EditorHost*> editorHost{nullptr};
std::atomic<GenericPanelFactory*> genericPanelFactory{nullptr};
std::atomic<PresetFileService*> presetFileService{nullptr};
} // namespace

void setEditorHost(EditorHost* host)
{
    editorHost.store(host);
}
EditorHost* getEditorHost()
{
    return editorHost.load();
}
void setGenericPanelFactory(GenericPanelFactory* factory)
{
    genericPanelFactory.store(factory);
}
GenericPanelFactory* getGenericPanelFactory()
{
    return genericPanelFactory.load();
}
void setPresetFileService(PresetFileService* service)
{
    presetFileService.store(service);
}
PresetFileService* getPresetFileService()
{
    return presetFileService.load();
}

} // namespace zentor
