/*
 * Shows the files of the shared media pool in one list per media type and keeps those lists in
 * step through the pool's callbacks. The constructor registers for each type, then replays the
 * files already loaded through mediaFileLoaded, so old and new files take the same path. Adding,
 * dropping and removing only ask the pool; rows appear in mediaFileLoaded and go in
 * mediaFileUnloaded. Column 0 holds the path and is the key for every lookup back into the pool,
 * while each row's item data leads to its cells in rowStore, which sorting and the RAM total use.
 */
#include "app/windows/MediaPoolGUI.h"

#include "app/startup/ApplicationServices.h"
#include "app/startup/ApplicationState.h"
#include "app/windows/ToolWindowLayout.h"
#include "foundation/Singleton.h"
#include "foundation/Translation.h"
#include "gui/framework/MediaFileChooser.h"
#include "gui/timeline/WaveView.h"
#include "gui/widgets/ZButton.h"
#include "media/MIDIFile.h"
#include "media/PVOCFile.h"
#include "media/ZxAudioFile.h"

#include <wx/accel.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <filesystem>
#include <sstream>

namespace zentor
{

namespace
{

MediaPool& pool()
{
    return Singleton<MediaPool>::instance();
}

// What compareRows needs besides the two rows. It lives on the stack of onColumnClick, which is
// enough because SortItems has finished with it when it returns.
struct SortRequest
{
    const std::map<long, std::vector<MediaInfoRow>>* rows;
    size_t column;
    bool descending;
};

// The list control hands over the item data of two rows, not their positions, so the keys are
// looked up in the row store. A missing row or one too short for the column compares as equal.
// Negating the order is exact because compareMediaInfo gives only -1, 0 or 1.
int wxCALLBACK compareRows(wxIntPtr first, wxIntPtr second, wxIntPtr data)
{
    const auto* request = reinterpret_cast<const SortRequest*>(data);
    const auto a = request->rows->find(long(first));
    const auto b = request->rows->find(long(second));
    if (a == request->rows->end() || b == request->rows->end() || a->second.size() <= request->column ||
        b->second.size() <= request->column)
        return 0;
    const int order = compareMediaInfo(a->second[request->column], b->second[request->column]);
    return request->descending ? -order : order;
}

} // namespace

// The unit changes at 1024 and 1048576 bytes: 1023 stays in bytes, 1536 gives 1.5 kilobytes and
// 1048576 gives 1 megabytes. The stream's default six significant digits round the quotient, so
// 1048575 bytes read as 1024 kilobytes.
std::string mediaRAMUsageText(uint64_t bytes)
{
    std::ostringstream out;
    out << translate("Audio Files RAM Usage: ");
    if (bytes < 1024)
        out << bytes << " " << translate("bytes");
    else if (bytes < 1048576)
        out << double(bytes) / 1024.0 << " " << translate("kilobytes");
    else
        out << double(bytes) / 1048576.0 << " " << translate("megabytes");
    return out.str();
}

// The second cell's kind is not looked at, so both cells must come from the same column. The
// unsigned cast puts a negative integer after every non-negative one: -1 sorts above 5.
int compareMediaInfo(const MediaInfoRow& first, const MediaInfoRow& second)
{
    switch (first.kind)
    {
    case MediaInfoRow::kInteger:
    {
        const auto a = uint64_t(first.intValue);
        const auto b = uint64_t(second.intValue);
        return a < b ? -1 : a > b ? 1 : 0;
    }
    case MediaInfoRow::kReal:
        return first.realValue < second.realValue ? -1 : first.realValue > second.realValue ? 1 : 0;
    default:
    {
        const int order = first.sortText.compare(second.sortText);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    }
}

MediaPoolGUI::MediaPoolGUI(wxWindow* parent, const wxPoint& position, const wxSize& size)
    : wxFrame(parent, wxID_ANY, toolLabel("Media Pool"), position, size, ApplicationState::toolFrameStyle(),
              "MediaPool")
{
    wxAcceleratorEntry selectAllKey(wxACCEL_CTRL, 'A', SelectAllId);
    SetAcceleratorTable(wxAcceleratorTable(1, &selectAllKey));
    buildLayout();
    restoreFrameGeometry(this);

    // Registration comes before the replay below, and the flag tells the destructor that there is
    // something to undo.
    MediaPool& media = pool();
    for (int32_t type = 0; type < MediaPool::kTypes; ++type)
        media.addUser(this, type);
    registered = true;
    // Files loaded before this window existed are listed here. The empty name does no harm, since
    // mediaFileLoaded ignores that argument.
    for (int32_t type = 0; type < MediaPool::kTypes; ++type)
    {
        std::vector<std::string> paths;
        media.getPaths(type, paths);
        for (const std::string& path : paths)
            mediaFileLoaded(path, std::string());
    }

    // The event is not skipped, so the default handler, which would destroy the frame, does not
    // run and the lists go on following the pool.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { addFiles(); }, AddId);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { removeSelectedFiles(); }, RemoveId);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { viewWaveform(); }, ViewWaveformId);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { selectAll(); }, SelectAllId);
    // Skipping the event leaves it to the notebook's own handling as well; without that the page
    // change could be cut short.
    notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED,
                   [this](wxBookCtrlEvent& event)
                   {
                       onPageChanged();
                       event.Skip();
                   });
    for (wxListCtrl* list : lists)
    {
        list->Bind(wxEVT_LIST_ITEM_SELECTED, &MediaPoolGUI::onItemSelected, this);
        list->Bind(wxEVT_LIST_ITEM_DESELECTED, &MediaPoolGUI::onItemDeselected, this);
        list->Bind(wxEVT_LIST_COL_CLICK, &MediaPoolGUI::onColumnClick, this);
        // Delete is consumed here; other keys are passed on so that the list keeps its own
        // keyboard navigation.
        list->Bind(wxEVT_LIST_KEY_DOWN,
                   [this](wxListEvent& event)
                   {
                       if (event.GetKeyCode() == WXK_DELETE)
                           removeSelectedFiles();
                       else
                           event.Skip();
                   });
    }
}

MediaPoolGUI::~MediaPoolGUI()
{
    // The geometry is saved while the frame still exists. The pool may already be gone at
    // shutdown, so it is asked for only if it still exists.
    saveFrameGeometry(this);
    if (registered && Singleton<MediaPool>::exists())
        for (int32_t type = 0; type < MediaPool::kTypes; ++type)
            pool().removeUser(this, type);
    // The waveform frame is a child of this window and would otherwise be deleted by the base
    // class, after this class's members are gone. Its view is detached first so that it does not
    // call back into a window being destroyed.
    if (waveFrame)
    {
        waveFrame->getView()->forgetParent();
        delete waveFrame;
        waveFrame = nullptr;
    }
}

void MediaPoolGUI::buildLayout()
{
    auto* panel = new wxPanel(this);
    auto* column = new wxFlexGridSizer(1, 5, 5);
    column->AddGrowableRow(0);
    column->AddGrowableCol(0);

    notebook = new wxNotebook(panel, NotebookId, wxDefaultPosition, wxSize(650, 250));
    // Headings, page titles, list ids and the lists array are all indexed by media type. Pages
    // must be added in that same order, because currentList takes the page number as the type.
    std::array<std::vector<std::string>, MediaPool::kTypes> headings;
    ZxAudioFile::getInfoColumns(headings[MediaPool::kAudio]);
    MIDIFile::getInfoColumns(headings[MediaPool::kMIDI]);
    PVOCFile::getInfoColumns(headings[MediaPool::kPVOC]);
    const char* pages[] = {"Audio", "MIDI", "PVOC"};
    for (int32_t type = 0; type < MediaPool::kTypes; ++type)
    {
        // The page takes the notebook's size; one of its own would exceed it by the tabs.
        auto* list =
            new wxListCtrl(notebook, AudioListId + type, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
        int index = 0;
        for (const std::string& heading : headings[size_t(type)])
        {
            list->InsertColumn(index, toolText(heading), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);
            // False means that the first click on the column sorts ascending; onColumnClick flips
            // it after each sort.
            descending[size_t(type)][index] = false;
            ++index;
        }
        list->SetColumnWidth(0, 120);
        // The list control takes ownership of its drop target, hence a new one for each list.
        list->SetDropTarget(new DropTarget(*this));
        lists[size_t(type)] = list;
        notebook->AddPage(list, toolLabel(pages[type]), false);
    }
    column->Add(notebook, 1, wxEXPAND | wxALL, 5);
    column->Add(new wxStaticLine(panel), 0, wxEXPAND | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const std::pair<int, const char*> specs[] = {
        {AddId, "&Add file(s)"}, {RemoveId, "&Remove files"}, {ViewWaveformId, "View Waveform"}};
    for (const auto& [id, name] : specs)
    {
        // The program's buttons draw their label as it stands: no mnemonic mark.
        auto* button = new ZButton(panel, id, wxStripMenuCodes(toolLabel(name), wxStrip_Mnemonics), false);
        buttons.push_back(button);
        row->Add(button, 0, wxALIGN_BOTTOM | wxALL, 5);
    }
    // Nothing is selected yet, so the two buttons that act on a selection start disabled.
    getButton(RemoveId)->Enable(false);
    getButton(ViewWaveformId)->Enable(false);
    column->Add(row, 0, wxALIGN_CENTER | wxALL, 5);
    column->Add(new wxStaticLine(panel), 0, wxEXPAND | wxALL, 5);
    ramLabel = new wxStaticText(panel, wxID_ANY, toolText(translate("Audio Files RAM Usage: ") + "0 kb"));
    column->Add(ramLabel, 0, wxEXPAND | wxALL, 5);
    panel->SetSizer(column);
    column->Fit(panel);

    auto* frameSizer = new wxFlexGridSizer(1, 0, 0);
    frameSizer->AddGrowableRow(0);
    frameSizer->AddGrowableCol(0);
    frameSizer->Add(panel, 1, wxEXPAND);
    fitFrameToLayout(this, frameSizer);
}

ZButton* MediaPoolGUI::getButton(int id) const
{
    return buttonWithId(buttons, id);
}

std::string MediaPoolGUI::getRAMText() const
{
    return ramLabel->GetLabel().utf8_string();
}

// Finds the type by comparing pointers. An object that is none of the lists gives -1, which
// callers must rule out before indexing.
int32_t MediaPoolGUI::typeOfList(const wxObject* list) const
{
    for (int32_t type = 0; type < MediaPool::kTypes; ++type)
        if (lists[size_t(type)] == list)
            return type;
    return -1;
}

// The notebook reports -1 when it has no selected page; that becomes a null list instead of a bad
// index.
wxListCtrl* MediaPoolGUI::currentList() const
{
    const int page = notebook->GetSelection();
    return page >= 0 && page < MediaPool::kTypes ? lists[size_t(page)] : nullptr;
}

void MediaPoolGUI::updateRAMUsage()
{
    ramLabel->SetLabel(toolText(mediaRAMUsageText(audioRAM)));
}

// Appends one row at the end of the list for the file's type, whatever sort order is showing. A
// path the pool does not know, a type outside the range or a file without information adds
// nothing.
void MediaPoolGUI::mediaFileLoaded(const std::string& path, const std::string&)
{
    MediaFile* file = pool().getMediaFile(path);
    if (!file)
        return;
    const int32_t type = file->getType();
    if (type < 0 || type >= MediaPool::kTypes)
        return;
    std::vector<MediaInfoRow> rows;
    file->getInfo(rows);
    if (rows.empty())
        return;
    wxListCtrl* list = lists[size_t(type)];
    // The first information row becomes column 0 and must be the path, since unloading, removing
    // and viewing find the file by that text.
    const long row = list->InsertItem(list->GetItemCount(), toolText(rows[0].text));
    // Information rows beyond the list's columns are not shown, but they stay in the row store and
    // still count below.
    for (size_t cell = 1; cell < rows.size() && int(cell) < list->GetColumnCount(); ++cell)
        list->SetItem(row, int(cell), toolText(rows[cell].text));
    if (type == MediaPool::kAudio)
    {
        // The size is found by its translated label, not by position. mediaFileUnloaded searches
        // the stored rows in the same way, so a file subtracts what it added.
        const std::string ramUsage = translate("RAM Usage");
        for (const MediaInfoRow& info : rows)
            if (info.label == ramUsage)
                audioRAM += uint64_t(info.intValue);
        updateRAMUsage();
    }
    // Keys only count up and are not reused, so a row keeps its cells when sorting or deleting
    // moves it. The cells are moved into the store last, after the list and the RAM total have
    // read them.
    const long key = nextKey++;
    rowStore[key] = std::move(rows);
    list->SetItemData(row, key);
    list->EnsureVisible(row);
}

void MediaPoolGUI::mediaFileUnloaded(const std::string& path, const std::string&)
{
    // The pool's lock is held: the lists alone are searched.
    for (int32_t type = 0; type < MediaPool::kTypes; ++type)
    {
        wxListCtrl* list = lists[size_t(type)];
        // The row is found by its exact text in column 0. The first list that has it ends the
        // search, as a file is listed under one type only.
        const long row = list->FindItem(-1, toolText(path));
        if (row < 0)
            continue;
        const auto stored = rowStore.find(long(list->GetItemData(row)));
        if (stored != rowStore.end())
        {
            if (type == MediaPool::kAudio)
            {
                const std::string ramUsage = translate("RAM Usage");
                // The subtraction is capped at the current total, because an unsigned value would
                // wrap: with 100 held and 150 recorded the result is 0.
                for (const MediaInfoRow& info : stored->second)
                    if (info.label == ramUsage)
                        audioRAM -= std::min(audioRAM, uint64_t(info.intValue));
                updateRAMUsage();
            }
            rowStore.erase(stored);
        }
        list->DeleteItem(row);
        // The file is gone: a waveform frame showing it must not read it again.
        if (waveFrame && wavePath == path)
        {
            waveFrame->setAudioDataProvider(nullptr);
            wavePath.clear();
            waveFrame->SetTitle(wxEmptyString);
            waveFrame->refreshView();
        }
        // An emptied page has nothing left to act on, so its buttons are disabled here without
        // relying on a deselection event. A hidden page is left alone, since the buttons belong to
        // the page shown.
        if (currentList() == list && list->GetItemCount() == 0)
        {
            getButton(RemoveId)->Enable(false);
            if (type == MediaPool::kAudio)
                getButton(ViewWaveformId)->Enable(false);
        }
        return;
    }
}

void MediaPoolGUI::addFiles()
{
    chooseMediaFiles(MediaKind::Any,
                     [](const std::string& message) { showError(message, false, kErrorAutoCloseMs); });
}

// Each pass searches again from the top, because a deletion shifts the rows below: with rows 0, 1
// and 2 selected, removing row 0 leaves the others at 0 and 1. Every pass must remove or deselect
// its row, or the loop would find the same one for ever.
void MediaPoolGUI::removeSelectedFiles()
{
    wxListCtrl* list = currentList();
    if (!list)
        return;
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    {
        // The path is copied before unloading, since the row it came from is deleted by
        // mediaFileUnloaded during the call. The drop in the item count confirms that this
        // happened.
        const std::string path = list->GetItemText(row, 0).utf8_string();
        const long count = list->GetItemCount();
        if (pool().unload(path) && list->GetItemCount() < count)
            continue;
        // Referenced, or not the pool's: the row stays, deselected.
        list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        // Only a file the pool still holds is reported as in use; a row the pool does not know is
        // just deselected.
        if (pool().getMediaFile(path))
            showError(path + translate(" is used by a trunel."), true, kErrorAutoCloseMs);
    }
    enableButtons();
}

// Needs an existing waveFrame. The path is remembered so that mediaFileUnloaded can tell when the
// file on show goes away and clear the view.
void MediaPoolGUI::showInWaveFrame(const std::string& path)
{
    waveFrame->setAudioDataProvider(pool().getAudioFile(path));
    wavePath = path;
    waveFrame->SetTitle(toolText(pool().getName(path)));
    waveFrame->refreshView();
}

// With several audio files selected, a new frame shows the first. An open frame is only raised, as
// onItemSelected already keeps it on the latest selection.
void MediaPoolGUI::viewWaveform()
{
    if (!waveFrame)
    {
        wxListCtrl* audio = lists[MediaPool::kAudio];
        const long row = audio->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (row < 0)
            return;
        waveFrame = new WaveViewFrame(this, this, wxPoint(200, 200), wxSize(500, 250), wxEmptyString, false,
                                      ApplicationState::toolFrameStyle());
        showInWaveFrame(audio->GetItemText(row, 0).utf8_string());
        // One extra pixel of height makes a real size change, so the frame is laid out again with
        // the audio data in place.
        const wxSize size = waveFrame->GetSize();
        waveFrame->SetSize(wxSize(size.GetWidth(), size.GetHeight() + 1));
        waveFrame->Show();
    }
    waveFrame->Raise();
}

// The frame is closing by itself, so the pointer is dropped and not deleted. The next viewWaveform
// then builds a new frame.
void MediaPoolGUI::waveViewClosing(WaveViewBase*)
{
    waveFrame = nullptr;
    wavePath.clear();
}

void MediaPoolGUI::selectAll()
{
    if (wxListCtrl* list = currentList())
        for (long row = 0; row < list->GetItemCount(); ++row)
            list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void MediaPoolGUI::dropFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
    {
        // The error_code overload keeps an unreadable path from throwing. A path that does not
        // exist is not refused here; it goes on to the pool, whose result decides whether an error
        // is shown.
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        // A folder, FIFO or device is refused before anything opens it.
        const bool refused = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
        const int32_t result = refused ? MediaPool::kNotAudio : pool().load(path);
        if (result == MediaPool::kNotAudio || result == MediaPool::kLoadFailed)
            showError(translate("Unsupported file format") + " " + path, false, kErrorAutoCloseMs);
    }
}

// Works out both buttons from the selection of the page shown, for changes that come without a
// selection event of their own, such as a page switch.
void MediaPoolGUI::enableButtons()
{
    wxListCtrl* list = currentList();
    const bool selected = list && list->GetSelectedItemCount() > 0;
    getButton(RemoveId)->Enable(selected);
    getButton(ViewWaveformId)->Enable(selected && list == lists[MediaPool::kAudio]);
}

void MediaPoolGUI::onItemSelected(wxListEvent& event)
{
    getButton(RemoveId)->Enable(true);
    const int32_t type = typeOfList(event.GetEventObject());
    getButton(ViewWaveformId)->Enable(type == MediaPool::kAudio);
    // An open waveform frame follows the selection; without one, selecting a file opens nothing.
    if (type == MediaPool::kAudio && waveFrame)
        showInWaveFrame(lists[MediaPool::kAudio]->GetItemText(event.GetIndex(), 0).utf8_string());
}

// The lists allow several selected rows, so the buttons are disabled only when the last one is
// deselected.
void MediaPoolGUI::onItemDeselected(wxListEvent& event)
{
    const int32_t type = typeOfList(event.GetEventObject());
    if (type >= 0 && lists[size_t(type)]->GetSelectedItemCount() == 0)
    {
        getButton(RemoveId)->Enable(false);
        getButton(ViewWaveformId)->Enable(false);
    }
}

void MediaPoolGUI::onColumnClick(wxListEvent& event)
{
    const int32_t type = typeOfList(event.GetEventObject());
    const int column = event.GetColumn();
    if (type < 0 || column < 0)
        return;
    // The request takes the flag's present value and the flip comes after the sort: the first
    // click sorts ascending, the second descending, the third ascending again. Each column keeps
    // its own flag while others are sorted.
    bool& flag = descending[size_t(type)][column];
    SortRequest request{&rowStore, size_t(column), flag};
    lists[size_t(type)]->SortItems(compareRows, reinterpret_cast<wxIntPtr>(&request));
    flag = !flag;
}

void MediaPoolGUI::onPageChanged()
{
    enableButtons();
}

bool MediaPoolGUI::DropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files)
{
    std::vector<std::string> paths;
    for (const wxString& file : files)
        paths.push_back(file.utf8_string());
    window.dropFiles(paths);
    return true;
}

ProgramMediaPoolWindow::~ProgramMediaPoolWindow()
{
    // Destroy lets the toolkit delete the frame once its pending events are handled, which a plain
    // delete would not wait for.
    window->Destroy();
}

void ProgramMediaPoolWindow::toggle()
{
    if (window->IsShown())
    {
        window->Hide();
        return;
    }
    window->Show();
    window->Raise();
}

bool ProgramMediaPoolWindow::isShown() const
{
    return window->IsShown();
}

// The void pointer must have been made from a wxFrame pointer, because the cast back is unchecked.
// The returned object takes over the hidden frame and destroys it.
std::unique_ptr<MediaPoolWindow> MediaPoolFrames::make(void* parentFrame, int32_t width, int32_t height)
{
    auto* frame =
        new MediaPoolGUI(static_cast<wxFrame*>(parentFrame), wxDefaultPosition, wxSize(width, height));
    frame->Hide();
    return std::make_unique<ProgramMediaPoolWindow>(frame);
}

} // namespace zentor
