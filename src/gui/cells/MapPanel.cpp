/*
 * Puts a load and a save button on the editor window's tool bar and handles both in onButton,
 * which tells them apart by id, asks for a path through the file dialog host and calls the map.
 * Outside an editor window no buttons are made and the panel does nothing.
 */
#include "gui/cells/MapPanel.h"

#include "foundation/Translation.h"
#include "gui/cells/CellPanelIds.h"
#include "gui/framework/TrunelGUI.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZToolBar.h"
#include "model/editors/EditorPorts.h"
#include "platform/dialogs/FileDialogHost.h"

namespace zentor
{

MapGUI::MapGUI(wxWindow* window, BaseMap& map)
    : wxPanel(window, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER), map(map)
{
    CellPanelIds ids(window);
    const int loadId = ids.next();
    const int saveId = ids.next();
    applySkinBackground(this);
    ZToolBar* toolBar = ids.toolBar();
    if (!toolBar)
        return;
    // bar is set only on the path that also makes both buttons, so a non-null bar means load and
    // save can be used. The destructor relies on this.
    bar = toolBar;
    load = toolBar->addButton(new ZButton(toolBar, loadId, wxString::FromUTF8(translate("Load Map")), false));
    save = toolBar->addButton(new ZButton(toolBar, saveId, wxString::FromUTF8(translate("Save Map")), false));
    toolBar->Bind(wxEVT_MENU, &MapGUI::onButton, this, loadId);
    toolBar->Bind(wxEVT_MENU, &MapGUI::onButton, this, saveId);
    ids.refitToolBar();
}

MapGUI::~MapGUI()
{
    if (bar)
    {
        // Removes the handlers from the tool bar, which may live longer than the panel they point
        // to.
        bar->Unbind(wxEVT_MENU, &MapGUI::onButton, this, load->GetId());
        bar->Unbind(wxEVT_MENU, &MapGUI::onButton, this, save->GetId());
    }
}

void MapGUI::onButton(wxCommandEvent& event)
{
    const bool loading = event.GetId() == load->GetId();
    // Events with any other id are passed on, so other handlers still see them.
    if (!loading && event.GetId() != save->GetId())
    {
        event.Skip();
        return;
    }
    platform::FileDialogHost* dialogs = platform::fileDialogHost();
    if (!dialogs)
        return;
    platform::FileDialogHost::FileRequest request;
    request.dialog =
        loading ? platform::FileDialogHost::FileDialog::Open : platform::FileDialogHost::FileDialog::Save;
    request.title = translate("Select a file");
    request.filter = "*";
    request.overwritePrompt = !loading;
    std::vector<std::string> paths;
    // A cancelled dialog or an empty choice leaves the map untouched.
    if (!dialogs->chooseFiles(request, &paths) || paths.empty())
        return;
    if (loading)
        map.loadMap(paths.front());
    else
        map.saveMap(paths.front());
}

} // namespace zentor
