/*
 * Puts a panel for the plug-in's view below the two tool bars and sizes the window around both.
 * Presets are gathered by addPresetEntry and become visible only when rebuildPresetMenu turns them
 * into a menu with nested folders. That rebuild also fills the maps from item id to entry and
 * label, which otherCommand and showPresetLabel read. Picking an item sets the preset number
 * parameter, while Load and Save go to the plug-in module through dialogs of their own.
 */
#include "gui/plugins/VST3GUI.h"

#include "foundation/Translation.h"
#include "gui/plugins/NativeWindow.h"
#include "gui/widgets/EntryDialogs.h"
#include "gui/widgets/ZPullUpButton.h"
#include "model/module/Trunel.h"
#include "model/parameters/Parameter.h"
#include "platform/dialogs/FileDialogHost.h"

#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <algorithm>
#include <filesystem>

namespace zentor
{
namespace
{

constexpr int kViewPanelId = 206;
constexpr int kUpperBarId = 10005;
constexpr int kLowerBarId = 10006;

wxString tr(const char* text)
{
    return wxString::FromUTF8(translate(text));
}

PluginEditorLook vst3Look()
{
    PluginEditorLook look;
    look.upperBarId = kUpperBarId;
    look.lowerBarId = kLowerBarId;
    look.syncWidth = 150;
    look.loudLinks = false;
    // With this set the base frame has a preset button in place of the program list. The preset
    // methods below use presetButton() without a null check and depend on it.
    look.presetMenu = true;
    look.learnedSeparator = " : ";
    return look;
}

bool isFolder(const std::string& path)
{
    // The error code overload reports a failed lookup as false instead of throwing.
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path, error);
}

} // namespace

// The base gets empty file kinds because fileCommand is overridden here and does not use them.
VST3GUI::VST3GUI(VST3EditorModule& module, wxWindow* parent, const wxPoint& position, const wxSize& viewSize,
                 const EditorWindowServices& services)
    : PluginEditorFrame(module, parent, position, viewSize, services, PluginFileKinds{}, vst3Look()),
      access(module)
{
    panel = new wxPanel(this, kViewPanelId, wxDefaultPosition, viewSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    panel->SetMinSize(viewSize);
    frameSizer()->Add(panel, 0, wxALL, 0);
    CreateStatusBar(1);
    SetSizer(frameSizer());
    // Fit has to come before the client size is set, because barsHeight reads the bars' actual
    // sizes and these need a layout first.
    frameSizer()->Fit(this);
    // A view narrower than the bars leaves them whole.
    SetClientSize(std::max(viewSize.GetWidth(), barsWidth()), barsHeight() + viewSize.GetHeight());
}

VST3GUI::~VST3GUI()
{
    // The button lets go of the menu before it is deleted, so that it is not left with a dangling
    // pointer. Deleting the menu deletes its submenus too.
    if (presetButton())
        presetButton()->setMenu(nullptr);
    delete menu;
}

int VST3GUI::barsHeight() const
{
    int height = 0;
    if (wxWindow* upper = FindWindow(kUpperBarId))
        height += upper->GetSize().GetHeight();
    if (wxWindow* lower = FindWindow(kLowerBarId))
        height += lower->GetSize().GetHeight();
    return height;
}

// The wider bar decides, by its minimum width and not its current one. With bars of 420 and a view
// of 300 the client area becomes 420 wide.
int VST3GUI::barsWidth() const
{
    int width = 0;
    for (int id : {kUpperBarId, kLowerBarId})
        if (wxWindow* bar = FindWindow(id))
            width = std::max(width, bar->GetMinSize().GetWidth());
    return width;
}

void VST3GUI::setViewSize(int width, int height)
{
    // The minimum size makes the sizer keep the new view size; without it the closing Layout could
    // give the panel its old size again.
    panel->SetMinSize(wxSize(width, height));
    panel->SetSize(width, height);
    SetClientSize(std::max(width, barsWidth()), barsHeight() + height);
    Layout();
}

unsigned long VST3GUI::nativeWindow()
{
    return nativeWindowOf(panel);
}

void VST3GUI::focusBody()
{
    if (panel)
        panel->SetFocus();
}

// --- Presets ---

void VST3GUI::enablePresetButton(bool enabled)
{
    presetButton()->Enable(enabled);
}

void VST3GUI::addPresetEntry(const std::string& text, int32_t entry, bool current)
{
    // A text already listed keeps its first entry, whose item then stands
    // for the current one (a preset saved again under its name).
    const auto listed = presetEntries.emplace(text, entry).first;
    if (current)
        currentPresetEntry = listed->second;
}

// Call it after the entries have been added. The old menu is detached before it is deleted, and
// subMenus is cleared because its pointers die with that menu. The button's label changes only if
// the current entry is among the listed ones.
void VST3GUI::rebuildPresetMenu()
{
    presetButton()->setMenu(nullptr);
    delete menu;
    itemEntries.clear();
    itemLabels.clear();
    subMenus.clear();
    menu = new wxMenu;
    // The root stands under the empty path, so a text with a leading slash, such as "/Init", lands
    // in the root menu and not in a nameless submenu.
    subMenus[std::string()] = menu;
    for (const auto& [text, entry] : presetEntries)
    {
        const size_t slash = text.rfind('/');
        wxMenu* into = slash == std::string::npos ? menu : presetSubMenu(text);
        const std::string label = slash == std::string::npos ? text : text.substr(slash + 1);
        // A menu takes a single & as a mnemonic mark, so "&Bell" is written as "&&Bell" to show
        // its ampersand. itemLabels keeps the plain label for the button.
        const bool singleAmpersand = label.size() > 1 && label[0] == '&' && label[1] != '&';
        const std::string itemText = singleAmpersand ? "&" + label : label;
        const int id = kPresetItemIds + entry;
        into->Append(id, wxString::FromUTF8(itemText));
        itemEntries[id] = entry;
        itemLabels[id] = label;
        if (entry == currentPresetEntry)
            setPresetLabel(label);
    }
    presetButton()->setMenu(menu);
}

// Finds or creates the chain of submenus for the folder part of the text. "Bass/Deep/Sub" goes
// through "Bass" and then "Bass/Deep", and returns the latter's menu. Submenus are keyed by their
// full path, so "Lead/Deep" gets a menu of its own.
wxMenu* VST3GUI::presetSubMenu(const std::string& text)
{
    const size_t slash = text.rfind('/');
    const std::string folder = slash == std::string::npos ? text : text.substr(0, slash);
    wxMenu* parent = menu;
    std::string path;
    size_t start = 0;
    while (start <= folder.size())
    {
        // When no slash is left, find gives npos and min cuts it to the folder's length. The last
        // part is then taken, and start moves past the end, which stops the loop.
        const size_t end = std::min(folder.find('/', start), folder.size());
        const std::string part = folder.substr(start, end - start);
        const bool topLevel = path.empty();
        path = topLevel ? part : path + "/" + part;
        auto found = subMenus.find(path);
        if (found == subMenus.end())
        {
            auto* sub = new wxMenu;
            parent->Append(topLevel ? 1 : 2, wxString::FromUTF8(part), sub);
            found = subMenus.emplace(path, sub).first;
        }
        parent = found->second;
        start = end + 1;
    }
    return parent;
}

void VST3GUI::setPresetLabel(const std::string& label)
{
    shownLabel = label;
    presetButton()->setLabelText(wxString::FromUTF8(label));
}

// Changes only the label and sets no parameter. An entry without a menu item leaves the label as
// it was.
void VST3GUI::showPresetLabel(int32_t entry)
{
    auto found = itemLabels.find(kPresetItemIds + entry);
    if (found != itemLabels.end())
        setPresetLabel(found->second);
}

bool VST3GUI::otherCommand(int id)
{
    auto found = itemEntries.find(id);
    if (found == itemEntries.end())
        return false;
    // The label shows at once, before the module reacts.
    setPresetLabel(itemLabels[id]);
    setBuiltin(BuiltinParameter::PresetNumber, found->second);
    return true;
}

void VST3GUI::fileCommand(bool save)
{
    if (save)
    {
        // The shown preset's name is proposed while the button is enabled, otherwise a generic
        // one. What saveFile receives here is the typed name, not a path chosen in a file dialog.
        const wxString proposed =
            presetButton()->IsEnabled() ? wxString::FromUTF8(shownLabel) : tr("New Preset");
        SelectedTextEntryDialog dialog(this, tr("Preset Name"), tr("Save VST3 Preset"), proposed);
        if (dialog.ShowModal() == wxID_OK)
            plugin.saveFile(dialog.getValue().utf8_string());
        return;
    }
    platform::FileDialogHost* dialogs = platform::fileDialogHost();
    if (!dialogs)
        return;
    platform::FileDialogHost::FileRequest request;
    request.dialog = platform::FileDialogHost::FileDialog::Open;
    request.title = translate("Select a file");
    std::string folder;
    // The dialog gets a start folder only if the module names one that exists.
    if (access.userPresetFolder(folder) && isFolder(folder))
        request.folder = folder;
    request.filter = "VST3 Preset files (*.vstpreset)|*.vstpreset";
    std::vector<std::string> paths;
    if (dialogs->chooseFiles(request, &paths) && !paths.empty())
        plugin.loadFile(paths.front());
}

} // namespace zentor
