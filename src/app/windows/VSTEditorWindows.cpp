/*
 * Opens the editor window of a VST 2 plug-in: a frame around the plug-in's own view when its flags
 * announce one, otherwise a generic frame with parameter rows. The module holds a VSTWindowHandle
 * while the toolkit owns the frame, and the two point at each other. Whichever goes first clears
 * the link, so neither calls into the other afterwards. For an own view the size is asked before
 * the frame is built and again once the plug-in has opened in it.
 */
#include "app/windows/VSTEditorWindows.h"

#include "engine_records/TrunelContext.h"
#include "foundation/Log.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/plugins/NativeWindow.h"
#include "gui/plugins/PluginEditorFrame.h"
#include "gui/plugins/PluginEditorKeys.h"
#include "gui/plugins/PluginParameterRows.h"
#include "model/parameters/Parameter.h"
#include "plugins/vst2/TrunelVST.h"
#include "plugins/vst2/Vst2Abi.h"

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <cstdio>

namespace zentor
{
namespace
{

constexpr int kEditorPanelId = 206;
constexpr int kGenericSyncLabelId = 206;
constexpr int kUpperBarId = 10005;
constexpr int kLowerBarId = 10006;
// Largest side, in pixels, that is believed when a plug-in reports its size; see editorDimension.
constexpr int kLargestEditor = 5280;
constexpr int kDefaultEditor = 400;

const PluginFileKinds kFxFiles{"Bank files (*.fxb)|*.fxb|Program files (*.fxp)|*.fxp", {"fxb", "fxp"}};

// Passes the frame's requests on to the module. Here the files are FX banks and programs, both
// loaded and saved by path.
class VSTModuleAccess : public PluginEditorModule
{
public:
    explicit VSTModuleAccess(TrunelVST& module) : module(module) {}
    Trunel& trunel() override { return module; }
    void renameProgram(const std::string& name) override { module.setProgramName(name); }
    void loadFile(const std::string& path) override { module.loadFx(path); }
    void saveFile(const std::string& path) override { module.saveFx(path); }
    void setAutomationCallback(ParameterUpdateCallback* callback) override
    {
        module.setParameterCallback(callback);
    }

    TrunelVST& module;
};

class VSTWindowHandle;

// Both frames: the module's access, the program list and the handle.
class VSTFrameParts : public VSTGUIBase
{
public:
    VSTFrameParts(TrunelVST& module) : access(module) {}
    // This class stands before PluginEditorFrame among VSTFrame's bases, so the access object is
    // built before that constructor receives it and is destroyed after it.
    VSTModuleAccess access;
    // Set by the handle's constructor; null once either side has let go.
    VSTWindowHandle* handle = nullptr;
};

class VSTFrame : public VSTFrameParts, public PluginEditorFrame
{
public:
    VSTFrame(TrunelVST& module, wxWindow* parent, const wxPoint& position, const wxSize& size,
             const EditorWindowServices& services, const PluginEditorLook& look)
        : VSTFrameParts(module), PluginEditorFrame(access, parent, position, size, services, kFxFiles, look)
    {
    }

    // In these overrides the base is named on purpose: an unqualified call would find the override
    // itself and never return.
    void addProgramName(const std::string& name) override { PluginEditorFrame::addProgramName(name); }
    void clearPrograms() override { PluginEditorFrame::clearPrograms(); }
    void enablePrograms(bool enabled) override { PluginEditorFrame::enablePrograms(enabled); }
    void selectProgram(int32_t index) override { PluginEditorFrame::selectProgram(index); }
    void renameCurrentProgram(const std::string& name) override
    {
        PluginEditorFrame::renameCurrentProgram(name);
    }
    int32_t getSelectedProgram() const override { return PluginEditorFrame::getSelectedProgram(); }
    std::string getSelectedProgramText() const override
    {
        return PluginEditorFrame::getSelectedProgramText();
    }
    void markParameterChanged(int32_t id) override { PluginEditorFrame::markParameterChanged(id); }

    // The module lets the window go: nothing more of the module is touched.
    virtual void releasedByModule() { shutDown(); }
    // Here only the client area changes; the frame with the plug-in's own view overrides this to
    // size its panel too.
    virtual void resizeTo(int32_t clientWidth, int32_t clientHeight, int32_t panelWidth, int32_t panelHeight)
    {
        (void)panelWidth;
        (void)panelHeight;
        SetClientSize(clientWidth, clientHeight);
    }
};

// What the module holds: deleting it destroys the frame, a frame the
// toolkit destroys deletes it.
class VSTWindowHandle : public VSTEditorWindow
{
public:
    // Links both ways, so each side can cut the link when it goes first.
    explicit VSTWindowHandle(VSTFrame* frame) : frame(frame) { frame->handle = this; }
    ~VSTWindowHandle() override
    {
        // The frame went first and cleared this pointer, so there is nothing left to destroy.
        if (!frame)
            return;
        VSTFrame* going = frame;
        // Both pointers are cleared before anything else. The frame's destructor, which may run
        // only later in idle time, then finds no handle and neither deletes this one again nor
        // reports the editor closed.
        frame = nullptr;
        going->handle = nullptr;
        going->releasedByModule();
        going->Hide();
        going->Destroy();
    }
    void show() override
    {
        if (frame)
            frame->setShown(true);
    }
    void hide() override
    {
        if (frame)
            frame->setShown(false);
    }
    bool isShown() const override { return frame && frame->IsShown(); }
    void close(bool) override {}
    Geometry getRect() const override
    {
        // Without a frame the caller gets a default Geometry.
        Geometry rect;
        if (frame)
        {
            const WindowRect& now = frame->getRect();
            rect.x = now.x;
            rect.y = now.y;
            rect.w = now.width;
            rect.h = now.height;
        }
        return rect;
    }
    void retitle(const std::string& title) override
    {
        if (frame)
            frame->SetTitle(wxString::FromUTF8(title));
    }
    void resize(int32_t clientWidth, int32_t clientHeight, int32_t panelWidth, int32_t panelHeight) override
    {
        if (frame)
            frame->resizeTo(clientWidth, clientHeight, panelWidth, panelHeight);
    }
    void markParameter(int32_t index) override
    {
        if (frame)
            frame->markParameterChanged(index);
    }
    // Null once the frame is gone, as is asGUIBase.
    TrunelGUI* asTrunelGUI() override { return frame; }
    VSTGUIBase* asGUIBase() override { return frame; }

    VSTFrame* frame;
};

std::string rectText(const ERect& rect)
{
    char text[96];
    // The sides are signed 16-bit values printed as unsigned: -1 shows as 65535, and a plain 400
    // by 300 editor as (l:0 r:400 t:0 b:300). Four values of five digits fit the buffer easily.
    std::snprintf(text, sizeof text, "(l:%u r:%u t:%u b:%u)", unsigned(uint16_t(rect.left)),
                  unsigned(uint16_t(rect.right)), unsigned(uint16_t(rect.top)),
                  unsigned(uint16_t(rect.bottom)));
    return text;
}

// The frame around the plug-in's own view.
class VSTGui : public VSTFrame
{
public:
    VSTGui(TrunelVST& module, wxWindow* parent, const wxPoint& position, const wxSize& editorSize,
           bool scrolled, const EditorWindowServices& services)
        : VSTFrame(module, parent, position, editorSize, services, editorLook()), module(module)
    {
        // Scrolling is chosen by the caller when the editor would reach beyond the displays;
        // otherwise a plain panel holds the view.
        if (scrolled)
        {
            auto* scrolling = new wxScrolledWindow(this, kEditorPanelId, wxDefaultPosition, editorSize,
                                                   wxHSCROLL | wxVSCROLL);
            scrolling->EnableScrolling(true, true);
            // Scrolls in steps of 10 pixels: a 640 by 480 editor gets 64 by 48 steps.
            scrolling->SetScrollbars(10, 10, editorSize.GetWidth() / 10, editorSize.GetHeight() / 10, 0, 0);
            editorPanel = scrolling;
        }
        else
            editorPanel = new wxPanel(this, kEditorPanelId, wxDefaultPosition, editorSize,
                                      wxTAB_TRAVERSAL | wxNO_BORDER);
        editorPanel->SetMinSize(editorSize);
        frameSizer()->Add(editorPanel, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 0);
        CreateStatusBar(1);
        SetSizer(frameSizer());
        frameSizer()->Fit(this);
        // Character events end here, since the handler does not skip them; the plug-in gets its
        // keys from the down and up events below.
        editorPanel->Bind(wxEVT_CHAR, [](wxKeyEvent&) {});
        editorPanel->Bind(wxEVT_KEY_DOWN, &VSTGui::onKey, this);
        editorPanel->Bind(wxEVT_KEY_UP, &VSTGui::onKey, this);
        // Focus given to the frame goes on to the panel, where the key handlers are bound.
        Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { focusBody(); });
    }

    ~VSTGui() override
    {
        // No handle means the module released the window first, and releasedByModule has already
        // shut it down.
        if (!handle)
            return;
        // Closed by the toolkit: the module lets go of the handle.
        VSTWindowHandle* own = handle;
        handle = nullptr;
        // Cut before the delete below, so the handle's destructor returns at once instead of
        // destroying this frame a second time.
        own->frame = nullptr;
        shutDown();
        // Comes before the delete, so the module hears of the closing while the handle it holds
        // still exists.
        module.editorClosed();
        delete own;
    }

    // The native window the plug-in draws into; 0 when there is none.
    unsigned long nativeWindow() { return nativeWindowOf(editorPanel); }

    wxWindow* getEditorPanel() const { return editorPanel; }

    void resizeTo(int32_t clientWidth, int32_t clientHeight, int32_t panelWidth, int32_t panelHeight) override
    {
        // The sizer lays the panel out by its minimum size, so without this the Layout at the end
        // would go back to the former size.
        editorPanel->SetMinSize(wxSize(panelWidth, panelHeight));
        editorPanel->SetClientSize(panelWidth, panelHeight);
        SetClientSize(clientWidth, clientHeight);
        Layout();
    }

protected:
    void focusBody() override
    {
        if (editorPanel)
            editorPanel->SetFocus();
    }

private:
    // Static because its result is an argument to the base constructor, which runs before any
    // member of this class exists.
    static PluginEditorLook editorLook()
    {
        PluginEditorLook look;
        look.upperBarId = kUpperBarId;
        look.lowerBarId = kLowerBarId;
        look.syncWidth = 150;
        look.loudLinks = false;
        look.focusBodyAfterCommand = true;
        look.learnFromAutomation = true;
        return look;
    }

    void onKey(wxKeyEvent& event)
    {
        // Serves key down and key up alike; the last argument of sendEditorKey tells the plug-in
        // which one it was.
        const PluginEditorKey key =
            toPluginEditorKey(event.GetKeyCode(), event.ControlDown(), event.ShiftDown(), event.AltDown());
        module.sendEditorKey(key.character, key.virtualKey, key.modifier,
                             event.GetEventType() == wxEVT_KEY_DOWN);
    }

    TrunelVST& module;
    wxWindow* editorPanel = nullptr;
};

// The generic window: a row per parameter.
class VSTGUIGeneric : public VSTFrame
{
public:
    VSTGUIGeneric(TrunelVST& module, wxWindow* parent, const EditorWindowServices& services)
        : VSTFrame(module, parent, wxDefaultPosition, wxDefaultSize, services, genericLook()), module(module)
    {
        applySkinBackground(this);
        rows = new PluginParameterRows(this, access);
        CreateStatusBar(1);
        frameSizer()->Add(rows, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 0);
        // The layout's least height is raised by 20 pixels before the frame is fitted: rows and
        // bars needing 500 give 520.
        const wxSize least = frameSizer()->CalcMin();
        frameSizer()->SetMinSize(least.GetWidth(), least.GetHeight() + 20);
        SetSizer(frameSizer());
        frameSizer()->Fit(this);
        Bind(wxEVT_CLOSE_WINDOW, &VSTGUIGeneric::onClose, this);
        placeAtSaved(this, module.getWindowRect());
    }

    ~VSTGUIGeneric() override
    {
        // The handle is not deleted here but stays behind with a null frame: its show and hide
        // then do nothing, and isShown returns false.
        if (handle)
        {
            handle->frame = nullptr;
            handle = nullptr;
        }
        shutDown();
    }

    void releasedByModule() override
    {
        // The rectangle is kept while the frame still stands. The close handler is then unbound
        // because it uses the module, and the frame can live on until the toolkit deletes it.
        keepRectIn(this, module);
        Unbind(wxEVT_CLOSE_WINDOW, &VSTGUIGeneric::onClose, this);
        shutDown();
    }

    Parameter* getControlParameter(int controlId) override
    {
        // The rows' sliders are asked first; an id that is none of theirs falls through to the
        // controls of the frame itself.
        if (Parameter* row = rows->parameterOfSlider(controlId))
            return row;
        return PluginEditorFrame::getControlParameter(controlId);
    }

protected:
    std::string refreshBody(Parameter* parameter) override { return rows->refresh(parameter); }

private:
    static PluginEditorLook genericLook()
    {
        PluginEditorLook look;
        look.syncLabelId = kGenericSyncLabelId;
        return look;
    }

    void onClose(wxCloseEvent& event)
    {
        // The close box switches the OpenUI parameter off and announces the change instead of
        // destroying the window. A close that can be vetoed stops there; any other is skipped on
        // to the default handling, which destroys the frame.
        if (Parameter* openUI = module.getParameter(BuiltinParameter::OpenUI))
        {
            module.setParameterBool(openUI, false);
            module.fireParameterUpdate(openUI, true);
        }
        if (event.CanVeto())
            event.Veto();
        else
            event.Skip();
    }

    TrunelVST& module;
    PluginParameterRows* rows = nullptr;
};

int editorDimension(int value)
{
    // Sizes that cannot be right fall back to the default: 0, -20 and 5281 give 400, while 5280 is
    // kept. A plug-in that reports no rectangle arrives here as 0.
    return value <= 0 || value > kLargestEditor ? kDefaultEditor : value;
}

bool sameRect(const ERect& a, const ERect& b)
{
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The order matters: the frame has to exist before effEditOpen, which needs its native window, and
// the second size query makes sense only after that call.
VSTWindowHandle* openOwnEditor(TrunelVST& module, wxWindow* parent, const EditorWindowServices& services)
{
    ERect* reported = nullptr;
    module.dispatch(effEditGetRect, 0, 0, &reported);
    ERect first{};
    const bool hadRect = reported != nullptr;
    // Copied because the rectangle belongs to the plug-in, which may rewrite the same one after
    // opening; the comparison below would then compare it with itself.
    if (hadRect)
        first = *reported;
    const Geometry saved = module.getWindowRect();
    const int x = int(saved.x);
    const int y = int(saved.y);
    const int width = editorDimension(hadRect ? first.right - first.left : 0);
    const int height = editorDimension(hadRect ? first.bottom - first.top : 0);
    // Only the lower right corner is tested: an 800 by 600 editor saved at 1500, 700 ends at 2300,
    // 1300, outside a single 1920 by 1080 display, and gets scrollbars.
    const bool scrolled = !isPointOnDisplay(x + width, y + height);
    if (scrolled)
        logInfoLine() << "point outside of available screens, using scrolledwindow";
    auto* frame = new VSTGui(module, parent, wxPoint(x, y), wxSize(width, height), scrolled, services);
    auto* handle = new VSTWindowHandle(frame);
    module.fillProgramList(*frame);
    const unsigned long xid = frame->nativeWindow();
    void* display = nativeDisplay();
    // The display travels in the value argument and the window id in the pointer argument.
    module.dispatch(effEditOpen, 0, reinterpret_cast<intptr_t>(display), reinterpret_cast<void*>(xid));
    module.editorOpened();

    ERect* again = nullptr;
    // Asked again because a plug-in may settle its size only once its view is open.
    module.dispatch(effEditGetRect, 0, 0, &again);
    const wxPoint now = frame->GetPosition();
    if (!again || (hadRect && sameRect(*again, first)))
    {
        // With no news about the size, the saved one is used at the frame's current position. A
        // saved side of -1, 0 or less leaves the frame as it was built.
        if (saved.w != -1.0f && saved.h != -1.0f && saved.w > 0.0f && saved.h > 0.0f)
        {
            WindowRect rect;
            rect.x = float(now.x);
            rect.y = float(now.y);
            rect.width = saved.w;
            rect.height = saved.h;
            frame->setRect(rect);
        }
    }
    else
    {
        const int newWidth = again->right - again->left;
        const int newHeight = again->bottom - again->top;
        // A rectangle that only moved needs no resize: left and right going from 0 and 400 to 10
        // and 410 is still 400 wide. Without a first rectangle the new size is applied in any
        // case.
        if (!hadRect || newWidth != first.right - first.left || newHeight != first.bottom - first.top)
        {
            module.reportOnce("mysteriously resized from" + rectText(first) + " to " + rectText(*again));
            // The panel gets exactly the plug-in's size, the client area the height of the tool
            // strip on top of it.
            frame->resizeTo(newWidth, newHeight + VSTEditorWindow::kToolStripHeight, newWidth, newHeight);
            WindowRect rect;
            rect.x = float(now.x);
            rect.y = float(now.y);
            // The frame's rectangle is larger than the view: 400 by 300 gives 410 by 400.
            rect.width = float(newWidth + 10);
            rect.height = float(newHeight + 100);
            frame->setRect(rect);
        }
    }
    // Uses the rectangle read before the frame was made, not one changed during opening.
    frame->placeAtSaved(frame, saved);
    return handle;
}

} // namespace

VSTEditorWindow* VSTProgramEditorWindows::open(TrunelVST& module)
{
    AEffect* effect = module.getEffect();
    // Without a loaded effect there is nothing to edit, and the caller gets null.
    if (!effect)
        return nullptr;
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    VSTWindowHandle* window = nullptr;
    if (effect->flags & effFlagsHasEditor)
        window = openOwnEditor(module, parent, services);
    else
    {
        auto* frame = new VSTGUIGeneric(module, parent, services);
        // Paired with its handle before the program list is filled, as in openOwnEditor.
        window = new VSTWindowHandle(frame);
        module.fillProgramList(*frame);
    }
    if (TrunelContext* context = module.getContext())
        context->addGuiIdleListener(window->frame);
    // Shown last, when the program list is filled and, for an own view, the size is settled.
    window->show();
    return window;
}

} // namespace zentor
