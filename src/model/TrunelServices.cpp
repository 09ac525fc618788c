/*
 * Keeps one process-wide slot per service: a setter stores a raw pointer, the matching getter
 * loads it, and nothing here deletes what it points to. Each slot is atomic by itself, so a reader
 * sees the old pointer or the new one, but two slots set in a row can be seen half updated.
 */
#include "model/EditorHost.h"
#include "model/MonitorWindowService.h"
#include "model/PresetFileService.h"

#include <atomic>

namespace zentor
{

namespace
{
// Constant-initialised, so a getter called during another file's static initialisation already
// reads null.
std::atomic<EditorHost*> editorHost{nullptr};
std::atomic<GenericPanelFactory*> genericPanelFactory{nullptr};
std::atomic<ModulePanelFactory*> modulePanelFactory{nullptr};
std::atomic<PresetFileService*> presetFileService{nullptr};
std::atomic<MonitorWindowService*> monitorWindowService{nullptr};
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
void setModulePanelFactory(ModulePanelFactory* factory)
{
    modulePanelFactory.store(factory);
}
ModulePanelFactory* getModulePanelFactory()
{
    return modulePanelFactory.load();
}
void setPresetFileService(PresetFileService* service)
{
    presetFileService.store(service);
}
PresetFileService* getPresetFileService()
{
    return presetFileService.load();
}
void setMonitorWindowService(MonitorWindowService* service)
{
    monitorWindowService.store(service);
}
MonitorWindowService* getMonitorWindowService()
{
    return monitorWindowService.load();
}

} // namespace zentor
