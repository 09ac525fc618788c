#pragma once
// The media pool window: every file of the media pool in three lists (audio,
// MIDI, phase-vocoder) with the information columns of each file class. The
// user adds files through the media file chooser or by dropping them on a
// list, removes files no module references, sorts a list by any column
// (a second click on the column reverses), opens a waveform view of an audio
// file and reads the audio files' memory in the RAM label. The window
// follows the pool while hidden; closing it only hides it. GUI thread only;
// mediaFileUnloaded arrives with the pool's lock held and so never calls the
// pool.

#include "gui/timeline/WaveViewParent.h"
#include "media/MediaFile.h"
#include "media/MediaPool.h"
#include "media/MediaPoolWindow.h"

#include <wx/dnd.h>
#include <wx/frame.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxStaticText;

namespace zentor
{

class WaveViewFrame;
class ZButton;

// "Audio Files RAM Usage: " and the total in bytes, kilobytes or megabytes.
std::string mediaRAMUsageText(uint64_t bytes);
// Compares two cells of one column by the first one's kind: integers as
// unsigned numbers, reals as numbers, texts byte by byte; -1, 0 or 1.
int compareMediaInfo(const MediaInfoRow& first, const MediaInfoRow& second);

class MediaPoolGUI : public wxFrame, public MediaPoolUser, public WaveViewParent
{
public:
    enum
    {
        AddId = 1001,
        RemoveId = 1002,
        NotebookId = 1003,
        AudioListId = 1004,
        MIDIListId = 1005,
        PVOCListId = 1006,
        SelectAllId = 1007,
        ViewWaveformId = 1008,
    };

    MediaPoolGUI(wxWindow* parent, const wxPoint& position, const wxSize& size);
    ~MediaPoolGUI() override;

    // --- MediaPoolUser ---
    void mediaFileLoaded(const std::string& path, const std::string& name) override;
    void mediaFileUnloaded(const std::string& path, const std::string& name) override;

    // --- WaveViewParent ---
    void waveViewSelectionChanged(WaveViewBase*, int32_t, int32_t) override {}
    void waveViewClosing(WaveViewBase* view) override;

    // The chooser; each chosen file is loaded, failures reported one by one.
    void addFiles();
    // Unloads the selected files of the page shown; a referenced one stays,
    // deselected, with a notice.
    void removeSelectedFiles();
    void viewWaveform();
    void selectAll();
    // Loads each dropped path; a folder or special file is refused unread.
    void dropFiles(const std::vector<std::string>& paths);

    wxNotebook* getNotebook() const { return notebook; }
    // The list of a media type (MediaPool::kAudio ...).
    wxListCtrl* getList(int32_t type) const { return lists[size_t(type)]; }
    ZButton* getButton(int id) const;
    std::string getRAMText() const;
    uint64_t getAudioRAM() const { return audioRAM; }
    WaveViewFrame* getWaveFrame() const { return waveFrame; }
    const std::string& getWavePath() const { return wavePath; }

    // The drop target of each list.
    class DropTarget : public wxFileDropTarget
    {
    public:
        explicit DropTarget(MediaPoolGUI& window) : window(window) {}
        bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

    private:
        MediaPoolGUI& window;
    };

private:
    void buildLayout();
    int32_t typeOfList(const wxObject* list) const;
    wxListCtrl* currentList() const;
    void updateRAMUsage();
    void showInWaveFrame(const std::string& path);
    void onItemSelected(wxListEvent& event);
    void onItemDeselected(wxListEvent& event);
    void onColumnClick(wxListEvent& event);
    void onPageChanged();
    void enableButtons();

    wxNotebook* notebook = nullptr;
    std::array<wxListCtrl*, MediaPool::kTypes> lists{};
    // Per list: the columns whose next click sorts descending.
    std::array<std::map<int, bool>, MediaPool::kTypes> descending;
    std::vector<ZButton*> buttons;
    wxStaticText* ramLabel = nullptr;
    uint64_t audioRAM = 0;
    // Each row's item data is its key here; the cells it was listed with.
    std::map<long, std::vector<MediaInfoRow>> rowStore;
    long nextKey = 0;
    WaveViewFrame* waveFrame = nullptr;
    std::string wavePath;
    bool registered = false;
};

// The main window's media pool window as the media layer sees it: owns the
// frame and destroys it with itself.
class ProgramMediaPoolWindow : public MediaPoolWindow
{
public:
    explicit ProgramMediaPoolWindow(MediaPoolGUI* frame) : window(frame) {}
    ~ProgramMediaPoolWindow() override;
    void toggle() override;
    bool isShown() const override;
    MediaPoolGUI* frame() const { return window; }

private:
    MediaPoolGUI* window;
};

// The program's maker: a hidden MediaPoolGUI child of the given wxFrame.
class MediaPoolFrames : public MediaPoolWindowMaker
{
public:
    std::unique_ptr<MediaPoolWindow> make(void* parentFrame, int32_t width, int32_t height) override;
};

} // namespace zentor
