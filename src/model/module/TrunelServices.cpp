/*
 * Keeps the installed editor host, panel factories, preset file service and monitor window
 * service, and lets callers reach them through plain functions. Each setter hands its pointer to a
 * file-local seam, and the matching getter reads that same seam back. The five slots are
 * independent, so the setters may run in any order among themselves.
 */
#include "model/editors/EditorHost.h"
#include "model/parameters/PresetFileService.h"
#include "model/services/MonitorWindowService.h"
#include "platform/seams/Seam.h"

#include <atomic>

namespace zentor
{

namespace
{
// Internal linkage leaves the functions below as the only way other files reach these seams.
Seam<EditorHost> editorHost{"EditorHost"};
Seam<GenericPanelFactory> genericPanelFactory{"GenericPanelFactory"};
Seam<ModulePanelFactory> modulePanelFactory{"ModulePanelFactory"};
Seam<PresetFileService> presetFileService{"PresetFileService"};
Seam<MonitorWindowService> monitorWindowService{"MonitorWindowService"};
} // namespace

void setEditorHost(EditorHost* host)
{
    editorHost.set(host);
}
EditorHost* getEditorHost()
{
    return editorHost.get();
}
void setGenericPanelFactory(GenericPanelFactory* factory)
{
    genericPanelFactory.set(factory);
}
GenericPanelFactory* getGenericPanelFactory()
{
    return genericPanelFactory.get();
}
void setModulePanelFactory(ModulePanelFactory* factory)
{
    modulePanelFactory.set(factory);
}
ModulePanelFactory* getModulePanelFactory()
{
    return modulePanelFactory.get();
}
void setPresetFileService(PresetFileService* service)
{
    presetFileService.set(service);
}
PresetFileService* getPresetFileService()
{
    return presetFileService.get();
}
void setMonitorWindowService(MonitorWindowService* service)
{
    monitorWindowService.set(service);
}
MonitorWindowService* getMonitorWindowService()
{
    return monitorWindowService.get();
}

} // namespace zentor
