// The media pool window in the running program: Ctrl+M and the tool bar's
// "Media" button show and hide it; a WAV, a MIDI and a phase-vocoder file
// added with "Add file(s)" and a WAV dragged from a file window of the
// test's own onto the MIDI list are listed with their information columns;
// a click on "Sample Rate" sorts and a second reverses; the RAM label adds
// up the audio files; "View Waveform" shows the selected file; a file that
// a player uses stays, an unused one goes; a dropped folder and FIFO are
// refused unread.
//
//   tone.wav  22050 Hz stereo 1000 frames (added)
//   drop.wav  44100 Hz mono   3000 frames (dropped)
//   [Player] (0, 0), a Basic Audio File Player on tone.wav

#include "ProgramHarness.h"
#include "ScreenGrab.h"

#include "app/mainwindow/MainCommands.h"
#include "app/mainwindow/MainWindow.h"
#include "app/windows/MediaPoolGUI.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "gui/timeline/WaveView.h"
#include "gui/widgets/ZButton.h"
#include "gui/widgets/ZToolBar.h"
#include "media/MediaPool.h"
#include "support/PvanalFiles.h"

#include <gtest/gtest.h>

#include <wx/dataobj.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zentor::test
{
namespace
{

// Writes the low byte first, the byte order WAV files use: 0x1234 becomes 34 12. Bits above the
// lowest 16 are dropped by the masks.
void put16(std::string& bytes, uint32_t value)
{
    bytes += char(value & 0xff);
    bytes += char((value >> 8) & 0xff);
}

// Low half first, so all four bytes come out little-endian: 44100, which is 0xAC44, becomes 44 AC
// 00 00.
void put32(std::string& bytes, uint32_t value)
{
    put16(bytes, value & 0xffff);
    put16(bytes, value >> 16);
}

// A 16-bit PCM WAV of a ramp.
void writeWav(const std::string& path, uint32_t rate, uint32_t channels, uint32_t frames)
{
    // Two bytes for each 16-bit sample: 1000 stereo frames take 1000 * 2 * 2 = 4000 bytes, 3000
    // mono frames take 6000.
    const uint32_t dataBytes = frames * channels * 2;
    std::string bytes = "RIFF";
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk with
    // its header, 8 of the data chunk's header, then the samples. With 4000 bytes of samples that
    // is 4036.
    put32(bytes, 36 + dataBytes);
    bytes += "WAVEfmt ";
    // Length of the format chunk's body, the six fields written next: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    put32(bytes, 16);
    // Format tag 1 means uncompressed PCM.
    put16(bytes, 1);
    put16(bytes, channels);
    put32(bytes, rate);
    // Bytes per second, then bytes per frame, both derived from the 16-bit sample size: 88200 and
    // 4 for 22050 Hz stereo. They must agree with the channel count and the rate above.
    put32(bytes, rate * channels * 2);
    put16(bytes, channels * 2);
    put16(bytes, 16);
    bytes += "data";
    put32(bytes, dataBytes);
    // The ramp climbs by 37 a frame from -10000 and starts over before it reaches 10000: frame 540
    // gives 19980 - 10000 = 9980, frame 541 gives 20017 % 20000 - 10000 = -9983. Each channel gets
    // the same value, and the mask keeps the two's complement bits of a negative one.
    for (uint32_t frame = 0; frame < frames; ++frame)
        for (uint32_t channel = 0; channel < channels; ++channel)
            put16(bytes, uint32_t(int32_t((frame * 37) % 20000) - 10000) & 0xffff);
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// One track, one note.
void writeMidi(const std::string& path)
{
    // The explicit length matters: the data starts with a zero byte, and without the length the
    // string would end there and be empty. The header below has zero bytes too and is built the
    // same way.
    const std::string track = std::string("\x00\x90\x3c\x40\x60\x80\x3c\x00\x00\xff\x2f\x00", 12);
    std::string bytes = std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14) + "MTrk";
    // A MIDI chunk length is four bytes, high byte first, unlike the WAV fields. Three zeros and
    // one byte are enough only while the track stays under 256 bytes; here it has 12.
    bytes += std::string("\x00\x00\x00", 3) + char(track.size()) + track;
    std::ofstream(path, std::ios::binary) << bytes;
}

// Compares the text of column 0 with the full path and returns -1 if no row has it. Sorting and
// removing move rows, so callers look a row up again before each use instead of keeping its
// number.
long rowOf(wxListCtrl* list, const std::string& path)
{
    for (long row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItemText(row, 0).utf8_string() == path)
            return row;
    return -1;
}

std::vector<std::string> headings(wxListCtrl* list)
{
    std::vector<std::string> texts;
    for (int column = 0; column < list->GetColumnCount(); ++column)
    {
        wxListItem item;
        // GetColumn fills in only the fields that the mask asks for; without this the text would
        // stay empty.
        item.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(column, item);
        texts.push_back(item.GetText().utf8_string());
    }
    return texts;
}

// The position in the list of headings is the column's index, as headings() reads the columns in
// order. -1 means that no column has this heading.
int columnNamed(wxListCtrl* list, const std::string& heading)
{
    const std::vector<std::string> texts = headings(list);
    const auto found = std::find(texts.begin(), texts.end(), heading);
    return found == texts.end() ? -1 : int(found - texts.begin());
}

// A missing row or heading gives an empty string, so a comparison with the expected text fails
// instead of the list being asked for index -1.
std::string cell(wxListCtrl* list, const std::string& path, const std::string& heading)
{
    const long row = rowOf(list, path);
    const int column = columnNamed(list, heading);
    return row < 0 || column < 0 ? std::string() : list->GetItemText(row, column).utf8_string();
}

// Returns the values in the order the rows have now, which is what the sorting checks look at.
// std::stol throws on a cell that doesn't start with a number, so this suits numeric columns only.
std::vector<long> numbers(wxListCtrl* list, int column)
{
    std::vector<long> values;
    for (long row = 0; row < list->GetItemCount(); ++row)
        values.push_back(std::stol(list->GetItemText(row, column).utf8_string()));
    return values;
}

// The list's column header: its one short child window.
wxWindow* headerOf(wxListCtrl* list)
{
    // Height and width tell the header from the other children. A header 50 pixels high or more,
    // or no more than 100 wide, isn't found; the null result then stops clickHeading().
    for (wxWindow* child : list->GetChildren())
        if (child->GetSize().y > 0 && child->GetSize().y < 50 && child->GetSize().x > 100)
            return child;
    return nullptr;
}

// Pixels of the frame's wave view on the screen that differ from its
// commonest colour: the strokes of the waveform.
size_t inkOf(Program& program, WaveViewFrame* frame)
{
    // The pixels are read from the screen and not from the window, so the frame has to be on top
    // and painted before the grab. It is left on top; callers raise the pool again before they
    // click in it.
    frame->Raise();
    program.pump(300);
    const wxRect rect = frame->getView()->GetScreenRect();
    const wxImage screen = program.screen();
    // Counts the pixels of each colour, packed as 0xRRGGBB. The loops stop at the right and bottom
    // edges of the screen, as a window may reach beyond the image.
    std::map<uint32_t, size_t> counts;
    for (int y = rect.GetTop(); y < rect.GetBottom() && y < screen.GetHeight(); ++y)
        for (int x = rect.GetLeft(); x < rect.GetRight() && x < screen.GetWidth(); ++x)
            ++counts[(uint32_t(screen.GetRed(x, y)) << 16) | (uint32_t(screen.GetGreen(x, y)) << 8) |
                     screen.GetBlue(x, y)];
    size_t total = 0;
    size_t commonest = 0;
    for (const auto& [colour, count] : counts)
    {
        total += count;
        commonest = std::max(commonest, count);
    }
    // With 10000 pixels of which 9200 share the background colour, the result is 800. A view of
    // one single colour gives 0.
    return total - commonest;
}

// A file manager of the test's own: a press on its window starts dragging
// the files, and the steps move the pointer and release it while the drag
// runs.
class FileDragSource : public wxFrame
{
public:
    FileDragSource(const std::vector<std::string>& paths)
        : wxFrame(nullptr, wxID_ANY, "Files", wxPoint(1000, 650), wxSize(120, 80)), paths(paths)
    {
        panel = new wxPanel(this);
        // Inside the handler the member needs "this->paths", because the constructor's parameter
        // has the same name and isn't captured.
        panel->Bind(wxEVT_LEFT_DOWN,
                    [this](wxMouseEvent&)
                    {
                        wxFileDataObject data;
                        for (const std::string& path : this->paths)
                            data.AddFile(wxString::FromUTF8(path));
                        wxDropSource source(data, panel);
                        // Started before DoDragDrop, which returns only when the drag is over. The
                        // timer's events are handled while it runs, and they are what moves and
                        // releases the pointer.
                        steps.Start(150);
                        result = source.DoDragDrop(wxDrag_CopyOnly);
                        steps.Stop();
                        // Set whatever the outcome was; dragTo() waits for this, and "result"
                        // tells whether the files were taken.
                        ended = true;
                    });
        steps.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { step(); });
    }

    // Drags onto the window's point; whether the drag ended.
    bool dragTo(Program& program, wxWindow* target, const wxPoint& point)
    {
        // Kept in screen coordinates and set before the press, since step() reads it from the
        // first tick on.
        destination = target->ClientToScreen(point);
        Show();
        Raise();
        program.pump(300);
        // The press has to land on the panel, whose handler starts the drag.
        program.moveMouse(centreOf(panel));
        wxUIActionSimulator().MouseDown();
        // The release comes on the ninth tick, about 1.4 seconds after the start at 150 ms a tick,
        // well within the limit. False means that the drag never ended.
        return program.waitUntil([&] { return ended; }, 8000);
    }

    wxDragResult result = wxDragNone;

private:
    // Ticks 0 to 5 go to the target in sixths: for a distance of 600 pixels the first tick moves
    // 600 * 1 / 6 = 100, the sixth all 600. Tick 6 moves two pixels further, so the target sees
    // motion with the pointer already over it. Tick 7 rests, tick 8 releases, and later ticks do
    // nothing.
    void step()
    {
        wxUIActionSimulator input;
        const wxPoint from = centreOf(panel);
        if (stepCount < 6)
            input.MouseMove(from + (destination - from) * (stepCount + 1) / 6);
        else if (stepCount == 6)
            input.MouseMove(destination + wxPoint(2, 2));
        else if (stepCount == 8)
            input.MouseUp();
        ++stepCount;
    }

    std::vector<std::string> paths;
    wxPanel* panel = nullptr;
    wxTimer steps;
    wxPoint destination;
    // Neither this nor "ended" is reset, so one object serves for one drag.
    int stepCount = 0;
    bool ended = false;
};

// The tests share one running program, and the pool window is reached through its main window.
// What a test loads or opens would therefore still be there for the next one; TearDown() takes it
// away.
class ProgramMediaPoolWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
        pool = program.window().getMediaPoolWindow();
        // A failure here skips the test's body but not TearDown(), which is why that checks "pool"
        // for null.
        ASSERT_NE(pool, nullptr);
    }

    void TearDown() override
    {
        // The files and windows of this test would change what later tests
        // see: the pool's lists, the palette under the waveform frame.
        MediaPool& media = Singleton<MediaPool>::instance();
        // A listed path may never have reached the pool, or the test may have removed it already,
        // so it is looked up before it is unloaded.
        for (const std::string& path : loaded)
            if (media.getMediaFile(path))
                media.unload(path);
        if (pool && pool->getWaveFrame())
        {
            sendCloseBox(pool->getWaveFrame());
            // Waits until the pool has let go of its frame, so the next test starts with none.
            program.waitUntil([&] { return pool->getWaveFrame() == nullptr; });
        }
        if (pool)
            pool->Hide();
        program.dropPendingAnswers();
        program.pump(100);
    }

    void show()
    {
        // Ctrl+M toggles the window, so pressing it while the window is shown would hide it.
        if (!pool->IsShown())
            program.pressKey('M', wxMOD_CONTROL);
        // As in the other helpers, a failed ASSERT leaves only the helper; the test itself goes on
        // and reports the failure.
        ASSERT_TRUE(program.waitUntil([&] { return pool->IsShownOnScreen(); }));
        pool->Raise();
        program.pump(200);
    }

    // A real click at the button's place on the screen, so the pool has to be shown and not
    // covered by another window.
    void press(int id)
    {
        program.click(centreOf(pool->getButton(id)));
        program.pump(100);
    }

    // Page numbers are the media types. The tabs are found by probing points near the notebook's
    // top edge, 6 pixels apart across and 8 down, until HitTest names the wanted page. If that
    // page is already selected, nothing is clicked.
    void showPage(int32_t type)
    {
        wxNotebook* notebook = pool->getNotebook();
        for (int x = 2; x < notebook->GetSize().GetWidth() && notebook->GetSelection() != type; x += 6)
            for (int y = 4; y < 40; y += 8)
                if (notebook->HitTest(wxPoint(x, y)) == type)
                {
                    program.click(notebook->ClientToScreen(wxPoint(x, y)));
                    break;
                }
        ASSERT_EQ(notebook->GetSelection(), type);
    }

    void clickRow(int32_t type, long row)
    {
        wxListCtrl* list = pool->getList(type);
        wxRect rect;
        ASSERT_TRUE(list->GetItemRect(row, rect));
        program.click(
            list->ClientToScreen(wxPoint(rect.GetLeft() + 30, rect.GetTop() + rect.GetHeight() / 2)));
        program.pump(100);
    }

    // The place of the heading is the sum of the widths before it plus half its own: with widths
    // of 200, 100 and 80, column 2 is clicked at 300 + 40 = 340. This holds only while the list
    // isn't scrolled sideways and the heading lies inside the window.
    void clickHeading(int32_t type, int column)
    {
        wxListCtrl* list = pool->getList(type);
        wxWindow* header = headerOf(list);
        ASSERT_NE(header, nullptr);
        int x = 0;
        for (int before = 0; before < column; ++before)
            x += list->GetColumnWidth(before);
        program.click(
            header->ClientToScreen(wxPoint(x + list->GetColumnWidth(column) / 2, header->GetSize().y / 2)));
        program.pump(150);
    }

    // The bytes the pool's audio files hold, as the files tell them.
    uint64_t poolAudioBytes()
    {
        MediaPool& media = Singleton<MediaPool>::instance();
        std::vector<std::string> paths;
        media.getPaths(MediaPool::kAudio, paths);
        uint64_t total = 0;
        for (const std::string& path : paths)
        {
            std::vector<MediaInfoRow> rows;
            media.getMediaFile(path)->getInfo(rows);
            for (const MediaInfoRow& row : rows)
                if (row.label == "RAM Usage")
                    total += uint64_t(row.intValue);
        }
        return total;
    }

    Program& program = Program::get();
    MediaPoolGUI* pool = nullptr;
    // Paths that TearDown() unloads. Tests enter them before the files are added, so a test that
    // stops early still leaves the pool without them.
    std::vector<std::string> loaded;
};

TEST_F(ProgramMediaPoolWindow, ShortcutAndMediaButtonShowAndHideIt)
{
    ZButton* media = nullptr;
    // The button is found by its command id. The cast leaves null if that child is no ZButton, and
    // the test stops below.
    for (wxWindow* child : program.window().getToolBar()->GetChildren())
        if (child->GetId() == MainCommand::MediaPool)
            media = dynamic_cast<ZButton*>(child);
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(media->IsEnabled());
    // The clicks and keys below toggle, so their expected results depend on the window being
    // hidden at the start.
    ASSERT_FALSE(pool->IsShown());
    show();
    EXPECT_EQ(pool->GetTitle().utf8_string(), "Media Pool");
    EXPECT_EQ(pool->getButton(MediaPoolGUI::AddId)->GetLabel().utf8_string(), "Add file(s)");
    program.click(centreOf(media));
    EXPECT_TRUE(program.waitUntil([&] { return !pool->IsShown(); }));
    program.click(centreOf(media));
    EXPECT_TRUE(program.waitUntil([&] { return pool->IsShownOnScreen(); }));
    program.pressKey('M', wxMOD_CONTROL);
    EXPECT_TRUE(program.waitUntil([&] { return !pool->IsShown(); }));
    EXPECT_TRUE(program.chooseMenu("Tools", "MediaPool"));
    EXPECT_TRUE(program.waitUntil([&] { return pool->IsShownOnScreen(); }));
    EXPECT_TRUE(sendCloseBox(pool));
    EXPECT_TRUE(program.waitUntil([&] { return !pool->IsShown(); })) << "the close box only hides it";
}

// One long run in which each part builds on the state left by the one before: the files added
// first are sorted, viewed, used by a patch and removed in turn, and drop.wav is kept for the last
// waveform.
TEST_F(ProgramMediaPoolWindow, FilesAddedSortedViewedAndRemoved)
{
    const std::string folder = program.scratchFolder("media-pool-window");
    const std::string tone = folder + "/tone.wav";
    const std::string drop = folder + "/drop.wav";
    const std::string song = folder + "/song.mid";
    const std::string sine = folder + "/sine.pv";
    writeWav(tone, 22050, 2, 1000);
    writeWav(drop, 44100, 1, 3000);
    writeMidi(song);
    std::string why;
    // Without an analysis file the test still runs the other parts, and reports the reason as a
    // failure further down.
    const bool haveAnalysis = makePvanalSine(sine, 440.0, 512, why);
    loaded = {tone, drop, song, sine};
    show();

    // Each through "Add file(s)" and the file dialog, as a user picks it.
    std::vector<std::string> added = {tone, song};
    if (haveAnalysis)
        added.push_back(sine);
    for (const std::string& path : added)
    {
        // The answer is prepared before the click, so it is waiting when the chooser opens.
        program.typeIntoFileDialog(path);
        press(MediaPoolGUI::AddId);
        EXPECT_TRUE(program.waitUntil(
            [&]
            {
                for (int32_t type = 0; type < MediaPool::kTypes; ++type)
                    if (rowOf(pool->getList(type), path) >= 0)
                        return true;
                return false;
            },
            10000))
            << path;
    }
    wxListCtrl* audio = pool->getList(MediaPool::kAudio);
    wxListCtrl* midi = pool->getList(MediaPool::kMIDI);
    EXPECT_GE(rowOf(midi, song), 0);
    EXPECT_EQ(cell(audio, tone, "Filename"), "tone.wav");
    EXPECT_EQ(cell(audio, tone, "Sample Rate"), "22050");
    EXPECT_EQ(cell(audio, tone, "Channels"), "stereo");
    EXPECT_EQ(cell(audio, tone, "Frames"), "1000");
    EXPECT_EQ(cell(midi, song, "Tracks"), "1");
    if (haveAnalysis)
    {
        wxListCtrl* pvoc = pool->getList(MediaPool::kPVOC);
        EXPECT_EQ(cell(pvoc, sine, "Sample Rate"), "44100.0");
        EXPECT_EQ(cell(pvoc, sine, "FFT Size"), "512");
    }
    else
    {
        ADD_FAILURE() << "no phase-vocoder file: " << why;
    }

    // Dropped on the MIDI list, listed with the audio files; a folder is refused.
    // Opening a FIFO to read it would wait for a writer for ever.
    const std::string fifo = folder + "/pipe.wav";
    // mkfifo fails if the name exists, so the folder has to come without a pipe from an earlier
    // run.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_NE(dynamic_cast<MediaPoolGUI::DropTarget*>(midi->GetDropTarget()), nullptr);
    // Emptied here so that dialogs 0 and 1 below are those of the drop, in the order of the
    // refused paths: the folder, then the FIFO.
    program.clearDialogs();
    // The list has to be on the page shown, or the pointer could not be released over it.
    showPage(MediaPool::kMIDI);
    {
        FileDragSource files({drop, folder, fifo});
        ASSERT_TRUE(files.dragTo(program, midi, wxPoint(100, 60)));
        EXPECT_EQ(files.result, wxDragCopy);
        files.Destroy();
    }
    program.pump(300);
    EXPECT_GE(rowOf(audio, drop), 0);
    EXPECT_EQ(cell(audio, drop, "Frames"), "3000");
    // The kind of file decides the list, not the list it was dropped on.
    EXPECT_EQ(rowOf(midi, drop), -1);
    EXPECT_EQ(Singleton<MediaPool>::instance().getMediaFile(folder), nullptr);
    ASSERT_TRUE(program.waitUntil([&] { return program.dialogs().size() >= 2; }));
    EXPECT_NE(program.dialogs()[0].text.find("Unsupported file format " + folder), std::string::npos)
        << program.dialogs()[0].text;
    EXPECT_NE(program.dialogs()[1].text.find("Unsupported file format " + fifo), std::string::npos)
        << program.dialogs()[1].text;
    EXPECT_EQ(Singleton<MediaPool>::instance().getMediaFile(fifo), nullptr);

    EXPECT_EQ(pool->getRAMText(), mediaRAMUsageText(poolAudioBytes()));
    // The comparison above says nothing of the wording, so the start of the label is checked on
    // its own.
    EXPECT_NE(pool->getRAMText().find("Audio Files RAM Usage: "), std::string::npos);

    // A click on "Sample Rate" sorts up, a second down.
    showPage(MediaPool::kAudio);
    // Wide enough for the "Sample Rate" heading to lie inside the window, where clickHeading() can
    // reach it.
    pool->SetSize(wxSize(1100, 500));
    program.pump(200);
    const int rate = columnNamed(audio, "Sample Rate");
    ASSERT_GE(rate, 0);
    clickHeading(MediaPool::kAudio, rate);
    std::vector<long> rates = numbers(audio, rate);
    EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end())) << ::testing::PrintToString(rates);
    clickHeading(MediaPool::kAudio, rate);
    rates = numbers(audio, rate);
    // Read from the back the values must rise, so the rows shown fall from the highest rate to the
    // lowest.
    EXPECT_TRUE(std::is_sorted(rates.rbegin(), rates.rend())) << ::testing::PrintToString(rates);
    // A column of equal rates would pass both sorting checks; the 22050 and 44100 Hz files make
    // the ends differ.
    EXPECT_GT(rates.front(), rates.back());

    // Ctrl+A selects every row of the page shown.
    clickRow(MediaPool::kAudio, 0);
    program.focus(audio);
    wxUIActionSimulator().Char('A', wxMOD_CONTROL);
    EXPECT_TRUE(program.waitUntil([&] { return audio->GetSelectedItemCount() == audio->GetItemCount(); }));
    // The MIDI list holds song.mid, so a selection that reached beyond the page shown would be
    // noticed.
    EXPECT_EQ(midi->GetSelectedItemCount(), 0);

    // "View Waveform" shows the selected file.
    clickRow(MediaPool::kAudio, rowOf(audio, tone));
    ASSERT_TRUE(pool->getButton(MediaPoolGUI::ViewWaveformId)->IsEnabled());
    press(MediaPoolGUI::ViewWaveformId);
    ASSERT_TRUE(
        program.waitUntil([&] { return pool->getWaveFrame() && pool->getWaveFrame()->IsShownOnScreen(); }));
    EXPECT_EQ(pool->getWaveFrame()->GetTitle().utf8_string(), "tone.wav");
    // Kept as the measure for the emptied frame further down.
    const size_t drawn = inkOf(program, pool->getWaveFrame());
    pool->Raise();
    program.pump(200);

    // A player uses tone.wav: Delete on its row leaves it, with the notice.
    ASSERT_FALSE(
        program
            .openThroughOSC(
                "media-pool-window.trunel",
                patchDocument("Media", {moduleElement("UID_2", "com.zentor.BasicAudioFilePlayer", "Player", 0,
                                                      0, parameterElement(0, "tone.wav"))}))
            .empty());
    program.pump(300);
    // The refusal depends on this: the player opened above must hold the file before Delete is
    // pressed.
    ASSERT_GT(Singleton<MediaPool>::instance().getRefCount(tone), 0);
    pool->Raise();
    program.pump(200);
    clickRow(MediaPool::kAudio, rowOf(audio, tone));
    program.clearDialogs();
    program.focus(audio);
    wxUIActionSimulator().Char(WXK_DELETE);
    ASSERT_TRUE(program.waitUntil([&] { return !program.dialogs().empty(); }));
    EXPECT_NE(program.dialogs()[0].text.find(tone + " is used by a trunel."), std::string::npos)
        << program.dialogs()[0].text;
    EXPECT_GE(rowOf(audio, tone), 0);
    EXPECT_NE(Singleton<MediaPool>::instance().getMediaFile(tone), nullptr);

    // Unused once the patch is gone: removed, and the waveform frame empties.
    ASSERT_FALSE(program.openThroughOSC("media-pool-empty.trunel", patchDocument("Empty", {})).empty());
    program.pump(300);
    pool->Raise();
    program.pump(200);
    clickRow(MediaPool::kAudio, rowOf(audio, tone));
    press(MediaPoolGUI::RemoveId);
    EXPECT_TRUE(program.waitUntil([&] { return rowOf(audio, tone) < 0; }));
    EXPECT_EQ(Singleton<MediaPool>::instance().getMediaFile(tone), nullptr);
    ASSERT_NE(pool->getWaveFrame(), nullptr) << "the frame stays open";
    EXPECT_EQ(pool->getWaveFrame()->GetTitle().utf8_string(), "");
    // Compared with the earlier count and not with 0, because inkOf() counts whatever differs from
    // the background, not the wave alone.
    EXPECT_LT(inkOf(program, pool->getWaveFrame()), drawn) << "the wave of the file is gone";
    pool->Raise();
    program.pump(100);
    // The total no longer includes tone.wav, so the label must have followed the removal.
    EXPECT_EQ(pool->getRAMText(), mediaRAMUsageText(poolAudioBytes()));

    // The MIDI file goes from its own page.
    showPage(MediaPool::kMIDI);
    clickRow(MediaPool::kMIDI, rowOf(midi, song));
    press(MediaPoolGUI::RemoveId);
    EXPECT_TRUE(program.waitUntil([&] { return rowOf(midi, song) < 0; }));
    EXPECT_EQ(Singleton<MediaPool>::instance().getMediaFile(song), nullptr);

    // Closed, the frame is forgotten; "View Waveform" then opens a new one.
    showPage(MediaPool::kAudio);
    ASSERT_TRUE(sendCloseBox(pool->getWaveFrame()));
    // Without this wait the old frame could satisfy the check for the new one below.
    ASSERT_TRUE(program.waitUntil([&] { return pool->getWaveFrame() == nullptr; }));
    clickRow(MediaPool::kAudio, rowOf(audio, drop));
    press(MediaPoolGUI::ViewWaveformId);
    ASSERT_TRUE(
        program.waitUntil([&] { return pool->getWaveFrame() && pool->getWaveFrame()->IsShownOnScreen(); }));
    EXPECT_EQ(pool->getWaveFrame()->GetTitle().utf8_string(), "drop.wav");
    EXPECT_GT(inkOf(program, pool->getWaveFrame()), 0u);
}

// A file's name typed into the "Add file(s)" chooser, as a user types it
// over the folder the chooser shows, and Return: the chooser closes on its
// own and the pool lists the file; without a window manager and under one.
TEST_F(ProgramMediaPoolWindow, ANameTypedIntoTheChooserAndReturnAddTheFile)
{
    for (const bool managed : {false, true})
    {
        SCOPED_TRACE(managed ? "under openbox" : "without a window manager");
        // Lives for one pass of the loop, so a window manager that was started ends with its pass.
        std::unique_ptr<WindowManagerRun> manager;
        if (managed)
        {
            manager = std::make_unique<WindowManagerRun>();
            ASSERT_TRUE(manager->running()) << "openbox did not start (is the openbox package installed?)";
        }
        show();
        // A name for each pass: the first file stays in the pool until TearDown(), and its row
        // must not count for the second.
        const std::string name = managed ? "returned-managed.wav" : "returned.wav";
        std::string path;
        bool closed = false;
        // Registered before the press that opens the chooser. The function fills in "path" and
        // "closed", which are checked after the press.
        program.actOnNextWindow(
            [&](wxTopLevelWindow& top)
            {
                // The cast relies on the chooser being the next window to open. Only a bare name
                // is typed, so the file has to be written into the folder the chooser shows.
                path = static_cast<wxFileDialog&>(top).GetDirectory().utf8_string() + "/" + name;
                writeWav(path, 22050, 2, 1000);
                loaded.push_back(path);
                program.focus(&top);
                program.pump(800);
                wxUIActionSimulator keys;
                keys.Text(name.c_str());
                program.pump(300);
                keys.Char(WXK_RETURN);
                closed = program.waitUntil([&] { return !top.IsShown(); }, 3000);
                // Ends the dialog if Return did not, so that the test can go on and report it
                // instead of staying in the modal chooser.
                if (!closed)
                    static_cast<wxDialog&>(top).EndModal(wxID_CANCEL);
            });
        press(MediaPoolGUI::AddId);
        // A path shows that the chooser came up. Checked first, since "closed" is also false when
        // the function never ran.
        ASSERT_TRUE(program.waitUntil([&] { return !path.empty(); }, 10000)) << "no chooser";
        EXPECT_TRUE(closed) << "Return left the chooser open";
        EXPECT_TRUE(
            program.waitUntil([&] { return rowOf(pool->getList(MediaPool::kAudio), path) >= 0; }, 10000))
            << path;
        std::remove(path.c_str());
        // Hidden so that show() opens the window anew in the next pass, this time under the window
        // manager.
        pool->Hide();
        program.pump(200);
    }
}
} // namespace
} // namespace zentor::test
