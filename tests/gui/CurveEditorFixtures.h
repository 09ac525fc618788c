#pragma once
// What the tests of the curve editors (the graph editors and the spectral
// ones) share: a fixture that installs the program's editor host and module
// panel factory and opens a module's editor window, mouse events at canvas
// points, the plot margin of the small stock font, and file dialogs
// answered with given paths.

#include "foundation/Singleton.h"
#include "gui/framework/GUIContainer.h"
#include "gui/graphs/PointCanvas.h"
#include "gui/panels/PanelFactories.h"
#include "media/MediaPool.h"
#include "model/editors/EditorHost.h"
#include "model/module/Trunel.h"
#include "platform/dialogs/FileDialogHost.h"

#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/statusbr.h>

#include <string>
#include <vector>

namespace zentor::test
{

// 7 average characters of the small stock font.
inline int smallFontMargin()
{
    wxBitmap bitmap(8, 8);
    wxMemoryDC dc(bitmap);
    dc.SetFont(*wxSMALL_FONT);
    return 7 * dc.GetCharWidth();
}

// A mouse event at a point of the canvas in unscrolled pixels.
inline void canvasMouse(PointCanvas* canvas, wxEventType type, const wxPoint& at, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetPosition(canvas->CalcScrolledPosition(at));
    event.m_leftDown = leftDown;
    event.SetEventObject(canvas);
    event.SetId(canvas->GetId());
    canvas->GetEventHandler()->ProcessEvent(event);
}

// Answers every file dialog with the paths.
class AnsweringFileDialogs : public platform::FileDialogHost
{
public:
    bool chooseFiles(const FileRequest& request, std::vector<std::string>* paths) override
    {
        requests.push_back(request);
        *paths = answer;
        return !answer.empty();
    }
    bool chooseFolder(const std::string&, std::string*) override { return false; }
    std::vector<std::string> answer;
    std::vector<FileRequest> requests;
};

class CurveEditorTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        setEditorHost(&host);
        setModulePanelFactory(&panels);
    }
    void TearDown() override
    {
        pumpEvents(20);
        setModulePanelFactory(nullptr);
        setEditorHost(nullptr);
        if (Singleton<MediaPool>::exists())
            Singleton<MediaPool>::destroy();
    }

    // Opens the module's editor window; its panel, null when none.
    template <typename Panel> Panel* open(Trunel& module)
    {
        module.showGUI(nullptr);
        auto* editor = dynamic_cast<GUIContainer*>(module.getGUI());
        if (!editor)
            return nullptr;
        settle();
        pumpEvents(50);
        return dynamic_cast<Panel*>(editor->getPanel());
    }
    static void idle(Trunel& module, double ms = 100.0)
    {
        if (auto* editor = dynamic_cast<GUIContainer*>(module.getGUI()))
            editor->onGuiIdle(ms);
    }
    // Field 0 of the editor window's status bar.
    static std::string status(Trunel& module)
    {
        auto* editor = dynamic_cast<GUIContainer*>(module.getGUI());
        return editor ? editor->GetStatusBar()->GetStatusText(0).utf8_string() : std::string();
    }

    ContainerEditorHost host{EditorWindowServices{}};
    ModulePanelMaker panels;
};

} // namespace zentor::test
