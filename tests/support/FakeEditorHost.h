/*
 * Lets a test drive module editors without a GUI, with one object taking both the host and the
 * generic panel role. Queries cast the handle back to its record and answer from what the
 * creating, showing and hiding calls last stored there. A handle stays valid until
 * destroyContainer() or the end of the host, whichever comes first.
 */
#pragma once
// A recording editor host: containers are plain records behind the opaque
// handle, and every call is written into a log of texts.

#include "foundation/IdleListeners.h"
#include "model/editors/EditorHost.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zentor::test
{

class FakeEditorHost : public EditorHost, public GenericPanelFactory
{
public:
    // Derives from the idle listener so that idleListenerOf() has an object to return; its idle
    // call does nothing.
    struct Container : GuiIdleListener
    {
        Trunel* module = nullptr;
        Geometry rect;
        wxWindow* parent = nullptr;
        bool shown = false;
        std::string title;
        std::vector<int> changedParameters;
        void onGuiIdle(double) override {}
    };

    // Installs itself for its lifetime.
    FakeEditorHost();
    ~FakeEditorHost() override;

    GUIContainer* createContainer(Trunel& module, const Geometry& windowRect, wxWindow* parent) override;
    GuiIdleListener* idleListenerOf(GUIContainer* container) override { return of(container); }
    void destroyContainer(GUIContainer* container) override;
    void showContainer(GUIContainer* container) override;
    void hideContainer(GUIContainer* container) override;
    bool isShown(GUIContainer* container) override { return of(container)->shown; }
    wxWindow* holdingWindowOf(GUIContainer* container) override { return of(container)->parent; }
    Geometry windowRectOf(GUIContainer* container) override { return of(container)->rect; }
    TrunelGUI* windowOf(GUIContainer* container) override
    {
        // The record's address again, not a window: it differs for each live container and can be
        // compared, but nothing may be called through it.
        return reinterpret_cast<TrunelGUI*>(of(container));
    }
    void setModuleName(GUIContainer* container, const std::string& name) override;
    void markParameterChanged(GUIContainer* container, int parameterId) override;
    bool handleCommand(GUIContainer* container, const std::string& command,
                       const std::string& argument) override;
    void refreshPresetChoice(GUIContainer* container) override;
    ContainedGUI* createGenericPanel(Trunel& module, wxWindow* window) override;

    // Valid only for handles that createContainer() returned and that have not been destroyed;
    // nothing is checked.
    static Container* of(GUIContainer* container) { return reinterpret_cast<Container*>(container); }
    size_t liveContainers() const { return live.size(); }

    // Grows for the host's whole life. Plain queries such as isShown() and windowRectOf() leave no
    // entry, nor does markParameterChanged().
    std::vector<std::string> calls;

private:
    // Owned: whatever is still here when the host ends is deleted by it.
    std::set<Container*> live;
};

} // namespace zentor::test
