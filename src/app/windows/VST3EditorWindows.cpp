/*
 * Opens VST 3 editor windows for their modules and runs the views' timers and file handlers on
 * GLib. A window reaches its module through an access object, and ends either by closeAndDestroy
 * or by its destructor; the released flag makes sure the shutdown runs once. The run loop driver
 * hands out its own ids, maps them to GLib sources and removes the remaining sources when it is
 * destroyed.
 */
#include "app/windows/VST3EditorWindows.h"

#include "engine_records/TrunelContext.h"
#include "foundation/Translation.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/plugins/VST3GUI.h"
#include "plugins/vst3/TrunelVST3.h"

#include <glib-unix.h>
#include <glib.h>
#include <wx/app.h>

namespace zentor
{
namespace
{

// Passes the window's requests on to the module. Program renames and the automation callback are
// accepted and dropped.
class VST3ModuleAccess : public VST3EditorModule
{
public:
    explicit VST3ModuleAccess(TrunelVST3& module) : module(module) {}
    Trunel& trunel() override { return module; }
    void renameProgram(const std::string&) override {}
    void loadFile(const std::string& path) override { module.loadPreset(path); }
    // A user preset of the name, in the user's folder.
    void saveFile(const std::string& name) override { module.savePreset(name); }
    void setAutomationCallback(ParameterUpdateCallback*) override {}
    bool userPresetFolder(std::string& path) override { return module.presetFolder(0, path, false); }

    TrunelVST3& module;
};

// A base rather than a member of the window: bases are built in the order listed, so the access
// object is complete before VST3GUI receives it and outlives VST3GUI.
struct VST3WindowParts
{
    explicit VST3WindowParts(TrunelVST3& module) : moduleAccess(module) {}
    VST3ModuleAccess moduleAccess;
};

// The window the module holds: closeAndDestroy lets go of the module at
// once; a window the toolkit destroys tells the module while it goes.
class VST3ProgramWindow : public VST3WindowParts, public VST3GUI, public VST3EditorFrame
{
public:
    VST3ProgramWindow(TrunelVST3& module, wxWindow* parent, const wxPoint& position, const wxSize& viewSize,
                      const EditorWindowServices& services)
        : VST3WindowParts(module), VST3GUI(moduleAccess, parent, position, viewSize, services), module(module)
    {
    }
    ~VST3ProgramWindow() override
    {
        // After closeAndDestroy the shutdown is done, so the module is not told a second time.
        if (released)
            return;
        released = true;
        shutDown();
        module.editorClosed();
    }

    unsigned long nativeWindow() override { return VST3GUI::nativeWindow(); }
    void setViewSize(int32_t width, int32_t height) override { VST3GUI::setViewSize(width, height); }
    void placeAndShow() override
    {
        // The saved place counts for the first showing only; later ones leave the window where the
        // user put it.
        if (!placed)
        {
            placed = true;
            placeAtSaved(this, module.getWindowRect());
        }
        setShown(true);
    }
    void markParameter(int32_t parameterId) override { markParameterChanged(parameterId); }
    void show(bool shown) override { setShown(shown); }
    bool shownRect(Geometry& rect) override
    {
        // A hidden window returns false and leaves the caller's rectangle untouched.
        if (!TrunelGUI::isShown())
            return false;
        const WindowRect& now = getRect();
        rect.x = now.x;
        rect.y = now.y;
        rect.w = now.width;
        rect.h = now.height;
        return true;
    }
    void closeAndDestroy() override
    {
        if (released)
            return;
        released = true;
        shutDown();
        // Destroy may delete the frame only later, in idle time; Hide takes it off the screen now.
        Hide();
        Destroy();
    }
    void retitle(const std::string& title) override { SetTitle(wxString::FromUTF8(title)); }
    void enablePresets() override { enablePresetButton(true); }
    void addPreset(const std::string& name, int32_t entry, bool current) override
    {
        addPresetEntry(name, entry, current);
    }
    void rebuildPresetMenu() override { VST3GUI::rebuildPresetMenu(); }
    TrunelGUI* asTrunelGUI() override { return this; }

private:
    TrunelVST3& module;
    bool released = false;
    bool placed = false;
};

// What a GLib source calls. Each source has its own heap copy, which GLib releases through
// freeCall when the source goes.
struct GLibCall
{
    VST3RunLoopDriver::Callback callback;
    void* context;
};

gboolean onTimer(gpointer data)
{
    // Works on a copy, so nothing here depends on the source's data if the callback removes its
    // own timer. The timer repeats until it is removed.
    const GLibCall call = *static_cast<GLibCall*>(data);
    call.callback(call.context);
    return G_SOURCE_CONTINUE;
}

gboolean onFile(gint, GIOCondition, gpointer data)
{
    const GLibCall call = *static_cast<GLibCall*>(data);
    call.callback(call.context);
    return G_SOURCE_CONTINUE;
}

void freeCall(gpointer data)
{
    delete static_cast<GLibCall*>(data);
}

} // namespace

void VST3ProgramEditorFrames::tellNoView(const std::string& title)
{
    // Without an error callback the message is dropped.
    if (services.showError)
        services.showError(title + ": " + translate("the plug-in has no editor view"));
}

VST3EditorFrame* VST3ProgramEditorFrames::open(TrunelVST3& module, const std::string&, int32_t x, int32_t y,
                                               int32_t width, int32_t height)
{
    // The parent is null when there is no application object or no top window.
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    auto* window = new VST3ProgramWindow(module, parent, wxPoint(x, y), wxSize(width, height), services);
    if (TrunelContext* context = module.getContext())
        context->addGuiIdleListener(window);
    return window;
}

GLibRunLoopDriver::~GLibRunLoopDriver()
{
    // Removing a source also frees its GLibCall. The map is not changed while it is walked.
    for (const auto& [id, source] : sources)
        g_source_remove(source);
}

uint64_t GLibRunLoopDriver::addTimer(uint32_t milliseconds, Callback callback, void* context)
{
    const unsigned source = g_timeout_add_full(G_PRIORITY_DEFAULT, milliseconds, &onTimer,
                                               new GLibCall{callback, context}, &freeCall);
    // GLib's source ids are above 0, so 0 means failure. The driver's own ids start at 1, which
    // lets 0 tell the caller the same.
    if (source == 0)
        return 0;
    sources[next] = source;
    return next++;
}

uint64_t GLibRunLoopDriver::addFileHandler(int fd, Callback callback, void* context)
{
    // Hang-up and error are watched along with input, so the handler also runs when the other end
    // closes.
    const unsigned source =
        g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &onFile,
                           new GLibCall{callback, context}, &freeCall);
    if (source == 0)
        return 0;
    sources[next] = source;
    return next++;
}

void GLibRunLoopDriver::remove(uint64_t id)
{
    auto found = sources.find(id);
    // An unknown id is ignored, which covers the 0 of a failed add and a second removal.
    if (found == sources.end())
        return;
    g_source_remove(found->second);
    sources.erase(found);
}

} // namespace zentor
