#pragma once
// What the module base needs of the editor framework, which lives in the GUI
// library. The core sees editor windows only as opaque types; the GUI
// library implements EditorHost and the panel factories and installs them at
// start-up. Without them no editor opens (showGUI does nothing), which is
// what a program without a GUI wants. Tests install recording fakes.
//
// Every operation runs on the GUI thread.

#include "model/module/Geometry.h"

#include <string>

// The toolkit's window class; only passed through.
class wxWindow;

namespace zentor
{

class ContainedGUI;
class GUIContainer;
class GuiIdleListener;
class Trunel;
class TrunelGUI;

class EditorHost
{
public:
    virtual ~EditorHost() = default;

    // Builds a module's editor container (presets menu, parameters, learning
    // and mode menus, and the panel from the module's createGUI) with the
    // editor window rectangle and the parent window; the module owns it.
    virtual GUIContainer* createContainer(Trunel& module, const Geometry& windowRect, wxWindow* parent) = 0;
    // The container as a GUI-idle listener, which the module registers with
    // its engine context.
    virtual GuiIdleListener* idleListenerOf(GUIContainer* container) = 0;
    // Deletes a container the module holds.
    virtual void destroyContainer(GUIContainer* container) = 0;

    virtual void showContainer(GUIContainer* container) = 0;
    virtual void hideContainer(GUIContainer* container) = 0;
    virtual bool isShown(GUIContainer* container) = 0;
    // The window that holds the container; a module's showGUI with it
    // reopens the editor in the same place.
    virtual wxWindow* holdingWindowOf(GUIContainer* container) = 0;
    // The container window's current rectangle.
    virtual Geometry windowRectOf(GUIContainer* container) = 0;
    // The container's top-level window part.
    virtual TrunelGUI* windowOf(GUIContainer* container) = 0;
    // Retitles the window and tells the panel.
    virtual void setModuleName(GUIContainer* container, const std::string& name) = 0;
    // Records a parameter id for a refresh of its control on the next GUI
    // idle. May be called from any thread; lock-free. The module's setters
    // call it only for a container that opened no marks table of the
    // module's (Trunel::openEditorMarks); the program's windows open one.
    virtual void markParameterChanged(GUIContainer* container, int parameterId) = 0;
    // The container's command handler ("CONTAINER_..." and "CONTAINED_...").
    virtual bool handleCommand(GUIContainer* container, const std::string& command,
                               const std::string& argument) = 0;
    // Refills the preset choice with the module's preset names.
    virtual void refreshPresetChoice(GUIContainer* container) = 0;
};

// Makes the generic parameter panel that lists a module's visible
// parameters: the panel a module shows unless its class has its own.
class GenericPanelFactory
{
public:
    virtual ~GenericPanelFactory() = default;
    virtual ContainedGUI* createGenericPanel(Trunel& module, wxWindow* window) = 0;
};

// Makes the editor panels of their own that module classes show, by the
// panel's name ("MatrixGUI2"; "GraphGUI2" is a graph of `points` point
// parameters, other panels take no count); the GUI library implements it.
// Null when it has no such panel.
class ModulePanelFactory
{
public:
    virtual ~ModulePanelFactory() = default;
    virtual ContainedGUI* createModulePanel(const std::string& panel, Trunel& module, wxWindow* window,
                                            int points = 0) = 0;
};

// The installed services, null when none. Install at start-up before the
// first editor opens; remove before destroying them.
void setEditorHost(EditorHost* host);
EditorHost* getEditorHost();
void setGenericPanelFactory(GenericPanelFactory* factory);
GenericPanelFactory* getGenericPanelFactory();
void setModulePanelFactory(ModulePanelFactory* factory);
ModulePanelFactory* getModulePanelFactory();

} // namespace zentor
