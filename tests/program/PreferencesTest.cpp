// Edit > "&Preferences" in the running program: the dialog opens on "User
// Interface"; on "DSP" a block size and an FFT size picked with the mouse
// and "Apply" reset the running instance at once and store both, while a
// tone played through JACK reaches the test's recorder before and after,
// through the connection the test made before the reset, with no gap longer
// than the reset; the dialog opened again shows them.
// "Lines" draws straight cables.
//
//   [Constant "Frequency" 440] -> [Oscillator "Tone"] -> [JACK device]
//   [Constant "Level" 0.25] ----> amplitude

#include "PreferencesDriving.h"
#include "ProgramHarness.h"

#include "../audio/DummyJackServer.h"
#include "app/mainwindow/MainWindow.h"
#include "canvas/Cable.h"
#include "canvas/PatchWindow.h"
#include "canvas/Skin.h"
#include "devices/AudioDevice.h"
#include "engine/DeviceManager.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "gui/dialogs/PreferencesDialog.h"
#include "gui/widgets/Choice.h"
#include "model/groups/TrunelGroup.h"
#include "platform/portaudio/PortAudioStreams.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <wx/notebook.h>
#include <wx/radiobox.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace zentor::test
{
namespace
{

// Opens the list with a click and moves its selection down the given
// number of items with the keys, then Return.
void pickBelow(Program& program, wxWindow* choice, int steps)
{
    program.click(centreOf(choice));
    program.pump(400);
    wxUIActionSimulator keys;
    for (int i = 0; i < steps; ++i)
        keys.Char(WXK_DOWN);
    keys.Char(WXK_RETURN);
    program.pump(300);
}

std::string settingsText(Program& program)
{
    std::ifstream in(program.home() + "/.config/ZentorTrunel/ZentorTrunel.conf");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

constexpr double kToneRate = 44100.0;
constexpr double kTonePitch = 440.0;

std::string tonePatch(const std::string& device)
{
    return patchDocument(
        "Tone",
        {moduleElement("UID_2", "com.zentor.Constant", "Frequency", -250, 0, parameterElement(1, "440")),
         moduleElement("UID_4", "com.zentor.Constant", "Level", -250, 150, parameterElement(1, "0.25")),
         moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0),
         moduleElement("UID_5", device, "Out", 250, 0), linkElement("UID_2", 0, "UID_3", 0),
         linkElement("UID_4", 0, "UID_3", 1), linkElement("UID_3", 0, "UID_5", 0)});
}

// Joins the program's first JACK output to the recorder; true once it feeds
// the recorder.
bool joinRecorder(Program& program, JackRecorder& recorder)
{
    return program.waitUntil(
        [&]
        {
            const std::vector<std::string> outputs = recorder.foreignPorts(JackPortIsOutput);
            if (!outputs.empty() && !recorder.isFed())
                recorder.connect(outputs.front(), recorder.portName());
            return recorder.isFed();
        },
        10000);
}

// The longest run of silent samples from the first on.
size_t longestSilence(const std::vector<float>& samples, size_t first, size_t& runEnd)
{
    size_t longest = 0;
    size_t run = 0;
    for (size_t i = first; i < samples.size(); ++i)
    {
        run = std::fabs(samples[i]) < 1e-6f ? run + 1 : 0;
        if (run > longest)
        {
            longest = run;
            runEnd = i + 1;
        }
    }
    return longest;
}

bool tonePlays(const std::vector<float>& samples, size_t first)
{
    constexpr int window = 16384;
    if (samples.size() < first + window)
        return false;
    const Spectrum spectrum = analyse(samples, first, window, kToneRate);
    return decibels(spectrum.powerNear(kTonePitch, 4), spectrum.powerAwayFrom({kTonePitch}, 4)) > 20.0;
}

class ProgramPreferences : public ::testing::Test
{
protected:
    void SetUp() override { program.dropPendingAnswers(); }

    Program& program = Program::get();
};

TEST_F(ProgramPreferences, DSPBlockAndFFTSizeApplyAtOnceAndAreStored)
{
    ASSERT_NE(program.instance().getDSPInfo(), nullptr);
    ASSERT_EQ(program.instance().getDSPInfo()->blockSize, 256u);
    const char* server = getenv("JACK_DEFAULT_SERVER");
    ASSERT_NE(server, nullptr);
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    ASSERT_FALSE(program.openThroughOSC("preferences-tone.trunel", tonePatch(device)).empty())
        << program.logText();
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    JackRecorder recorder(server, size_t(kToneRate) * 12);
    ASSERT_TRUE(recorder.isActive());
    ASSERT_TRUE(joinRecorder(program, recorder)) << "the program has no JACK output";
    ASSERT_TRUE(
        program.waitUntil([&] { return recorder.recorded() >= recorder.firstSound() + 20000; }, 10000))
        << "no sound before the change";

    std::string firstPage;
    std::string pickedBlock;
    std::string pickedFFT;
    size_t coloursOnScreen = 0;
    size_t applyAt = 0;
    program.clearDialogs();
    const size_t mark = program.logMark();
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            auto* preferences = dynamic_cast<PrefDialog*>(&dialog);
            if (!preferences)
                return;
            wxNotebook* book = preferences->getNotebook();
            firstPage = book->GetPageText(size_t(book->GetSelection())).utf8_string();
            const wxImage screen = program.screen();
            const wxRect shown = dialog.GetScreenRect();
            std::set<unsigned long> colours;
            for (int y = shown.GetTop() + 2; y < shown.GetBottom() && y < screen.GetHeight(); y += 7)
                for (int x = shown.GetLeft() + 2; x < shown.GetRight() && x < screen.GetWidth(); x += 7)
                    colours.insert((unsigned long)(screen.GetRed(x, y)) << 16 | screen.GetGreen(x, y) << 8 |
                                   screen.GetBlue(x, y));
            coloursOnScreen = colours.size();
            size_t dspPage = 0;
            for (size_t i = 0; i < preferences->getPanes().size(); ++i)
                if (preferences->getPanes()[i]->getName() == "DSP")
                    dspPage = i;
            if (!clickTab(program, book, dspPage))
                return;
            PrefPane& dsp = *preferences->getPanes()[dspPage];
            Choice* block = choiceOfRow(dsp, "Buffer size: ");
            Choice* fft = choiceOfRow(dsp, "FFT size: ");
            if (!block || !fft)
                return;
            pickItem(program, block, "512");
            pickItem(program, fft, "2048");
            pickedBlock = block->GetStringSelection().utf8_string();
            pickedFFT = fft->GetStringSelection().utf8_string();
            applyAt = recorder.recorded();
            program.click(centreOf(dialog.FindWindow(wxID_OK)));
        });
    // A narrow main window, whose status line has little room for the
    // reset's message; its width comes back at the end.
    struct WidthBack
    {
        wxFrame& window;
        wxSize was;
        ~WidthBack() { window.SetSize(was); }
    } widthBack{program.window(), program.window().GetSize()};
    program.window().SetSize(560, widthBack.was.GetHeight());
    program.pump(200);
    ASSERT_TRUE(program.chooseMenu("Edit", "Preferences"));
    ASSERT_EQ(program.dialogs().size(), 1u);
    EXPECT_EQ(program.dialogs()[0].title, "Preferences");
    EXPECT_TRUE(program.dialogs()[0].onScreen);
    EXPECT_EQ(firstPage, "User Interface");
    EXPECT_GT(coloursOnScreen, 3u) << "the dialog is drawn";
    EXPECT_EQ(pickedBlock, "512");
    EXPECT_EQ(pickedFFT, "2048");

    ASSERT_TRUE(program.waitUntil([&] { return program.instance().getDSPInfo()->blockSize == 512u; }));
    EXPECT_EQ(program.instance().getDSPInfo()->fftSize, 2048u);
    EXPECT_EQ(program.instance().getDSPInfo()->sampleRateInt, 44100u);
    const std::string log = program.logSince(mark);
    EXPECT_NE(log.find("Using BufferSize: 512"), std::string::npos) << log;
    EXPECT_NE(log.find("Preferences.apply change detected"), std::string::npos);
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            return program.window().GetStatusBar()->GetStatusText(3).utf8_string().find("512 frames") !=
                   std::string::npos;
        }))
        << program.window().GetStatusBar()->GetStatusText(3);
    // The whole message shows: its field is as wide as its text.
    wxStatusBar* bar = program.window().GetStatusBar();
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(3, field));
    EXPECT_GE(field.GetWidth(), bar->GetTextExtent(bar->GetStatusText(3)).GetWidth() + 2 * bar->GetBorderX())
        << "\"" << bar->GetStatusText(3) << "\" cut in a field " << field.GetWidth() << " px wide";
    const std::string settings = settingsText(program);
    EXPECT_NE(settings.find("DSP.bufferSize=512"), std::string::npos) << settings;
    EXPECT_NE(settings.find("DSP.FFTSize=2048"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("DSP.sampleRate"), std::string::npos) << "the rate was left alone";

    // The reset closed the stream and opened one at 512 frames: its ports
    // keep the connection the test made to the recorder, and play the tone
    // at its pitch. The reset spans what the recorder took from the click on
    // "Apply" until then; the silence may add one server period until the
    // connection carries sound and two blocks the new stream fills before
    // its first one.
    ASSERT_TRUE(program.waitUntil([&] { return recorder.isFed(); }, 10000))
        << "the reopened stream lost its connection";
    const size_t joinedAt = recorder.recorded();
    ASSERT_TRUE(
        program.waitUntil([&] { return recorder.recorded() >= joinedAt + size_t(kToneRate); }, 10000));
    const std::vector<float> played = recorder.take();
    const size_t toneFrom = recorder.firstSound();
    ASSERT_GT(applyAt, toneFrom + 16384) << "too little tone before the change";
    EXPECT_TRUE(tonePlays(played, applyAt - 16384)) << "no 440 Hz tone before the change";
    size_t silenceEnd = toneFrom;
    const size_t silence = longestSilence(played, toneFrom, silenceEnd);
    const size_t bound = (joinedAt - applyAt) + 256 + 2 * 512;
    EXPECT_LE(silence, bound) << "the reset took " << joinedAt - applyAt << " frames; silent up to "
                              << silenceEnd;
    EXPECT_TRUE(tonePlays(played, std::max(silenceEnd, joinedAt) + 1024))
        << "no 440 Hz tone after the change";

    // Opened again, the page shows what is stored; Cancel changes nothing.
    std::string shownBlock;
    std::string shownFFT;
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            if (auto* preferences = dynamic_cast<PrefDialog*>(&dialog))
                for (PrefPane* pane : preferences->getPanes())
                    if (pane->getName() == "DSP")
                    {
                        shownBlock = choiceOfRow(*pane, "Buffer size: ")->GetStringSelection().utf8_string();
                        shownFFT = choiceOfRow(*pane, "FFT size: ")->GetStringSelection().utf8_string();
                    }
            program.click(centreOf(dialog.FindWindow(wxID_CANCEL)));
        });
    ASSERT_TRUE(program.chooseMenu("Edit", "Preferences"));
    EXPECT_EQ(shownBlock, "512");
    EXPECT_EQ(shownFFT, "2048");
    EXPECT_EQ(settingsText(program), settings);

    // The rows after this one run at the harness's settings.
    Prefs::writeInt("DSP.bufferSize", 256);
    Prefs::writeInt("DSP.FFTSize", 512);
    program.instance().resetStaticDSP(44100, 256, 512, 2, 0, true);
}

TEST_F(ProgramPreferences, ReWireDevicesConfigIsDisabledWithNoDeviceFound)
{
    EXPECT_NE(program.menuItem("Tools", "ReWire Devices Config"), 0);
    EXPECT_FALSE(program.chooseMenu("Tools", "ReWire Devices Config"));
    EXPECT_EQ(program.window().getReWireDevicesWindow(), nullptr);
}

TEST_F(ProgramPreferences, LinesDrawStraightCables)
{
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            auto* preferences = dynamic_cast<PrefDialog*>(&dialog);
            if (!preferences)
                return;
            Choice* style = choiceOfRow(*preferences->getPanes()[0], "Cable styles: ");
            if (!style)
                return;
            // "Curves" to "Lines", one item up.
            program.click(centreOf(style));
            program.pump(400);
            wxUIActionSimulator keys;
            keys.Char(WXK_UP);
            keys.Char(WXK_RETURN);
            program.pump(300);
            program.click(centreOf(dialog.FindWindow(wxID_OK)));
        });
    ASSERT_TRUE(program.chooseMenu("Edit", "Preferences"));
    EXPECT_TRUE(program.waitUntil([] { return canvas::Cable::getSegmentCount() == 1; }));
    int32_t steps = 0;
    EXPECT_TRUE(Prefs::readInt("GL.cableSteps", &steps));
    EXPECT_EQ(steps, 1);
    Prefs::writeInt("GL.cableSteps", 30);
    canvas::Cable::setSegmentCount(30);
}

TEST_F(ProgramPreferences, AnInstalledSkinIsChosenAndTheCanvasTakesItsBackground)
{
    const std::string folder = program.scratchFolder("skins");
    const std::string archive = folder + "/Green.zip";
    const std::string script = folder + "/make.py";
    std::ofstream(script)
        << "import zipfile\nz = zipfile.ZipFile('" << archive
        << "', 'w')\nz.writestr('Green/skin', 'name = Green\\nbackground.color = 20,200,40,255\\n')\n"
           "z.close()\n";
    ASSERT_EQ(std::system(("python3 " + script).c_str()), 0);

    // The top right corner: the palette lies over the top left one.
    const wxSize canvasSize = program.patchWindow()->GetClientSize();
    const wxPoint empty = program.patchWindow()->ClientToScreen(wxPoint(canvasSize.x - 20, 20));
    const wxImage shownBefore = program.screen();
    EXPECT_EQ(shownBefore.GetRed(empty.x, empty.y), 60) << "the default skin's canvas";

    program.clearDialogs();
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::string offered;
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            auto* preferences = dynamic_cast<PrefDialog*>(&dialog);
            if (!preferences)
                return;
            auto* ui = dynamic_cast<UIPane*>(preferences->getPanes()[0]);
            Choice* skins = choiceOfRow(*ui, "Skin: ");
            if (!ui || !skins)
                return;
            for (unsigned i = 0; i < skins->GetCount(); ++i)
                before.push_back(skins->GetString(i).utf8_string());
            program.answerFileDialog(archive);
            program.answerDialog(
                [&](wxDialog& install)
                {
                    if (auto* radio = dynamic_cast<SkinInstallDialog*>(&install))
                        for (unsigned i = 0; i < radio->getRadioBox()->GetCount(); ++i)
                            offered += radio->getRadioBox()->GetString(i).utf8_string() + ";";
                    program.click(centreOf(install.FindWindow(wxID_OK)));
                });
            // The dialogs the button opens are answered once this action has returned.
            wxDialog* shown = &dialog;
            dialog.CallAfter(
                [&, shown, skins]
                {
                    program.click(centreOf(shown->FindWindow(UIPane::installSkinsId)));
                    program.waitUntil([&] { return skins->GetCount() > before.size(); }, 10000);
                    for (unsigned i = 0; i < skins->GetCount(); ++i)
                        after.push_back(skins->GetString(i).utf8_string());
                    pickBelow(program, skins, int(skins->GetCount()) - 1 - skins->GetSelection());
                    program.click(centreOf(shown->FindWindow(wxID_OK)));
                });
        });
    ASSERT_TRUE(program.chooseMenu("Edit", "Preferences"));
    EXPECT_EQ(before, std::vector<std::string>{"default"});
    EXPECT_EQ(after, (std::vector<std::string>{"default", "Green"}));
    EXPECT_EQ(offered, "Current user;All users;");
    bool installedMessage = false;
    for (const SeenDialog& seen : program.dialogs())
        installedMessage |= seen.text.find("Skin files have been installed.") != std::string::npos;
    EXPECT_TRUE(installedMessage);
    EXPECT_NE(program.logText().find("installed new skin: Green"), std::string::npos);

    std::string stored;
    EXPECT_TRUE(Prefs::readString("Application.skinName", &stored));
    EXPECT_EQ(stored, "Green");
    EXPECT_TRUE(program.waitUntil(
        [&]
        {
            const wxImage screen = program.screen();
            return screen.GetRed(empty.x, empty.y) == 20 && screen.GetGreen(empty.x, empty.y) == 200 &&
                   screen.GetBlue(empty.x, empty.y) == 40;
        }))
        << "the canvas shows " << int(program.screen().GetRed(empty.x, empty.y)) << ","
        << int(program.screen().GetGreen(empty.x, empty.y)) << ","
        << int(program.screen().GetBlue(empty.x, empty.y));

    // Back to the look the other rows expect.
    Prefs::writeString("Application.skinName", "default");
    Skin::instance().load("default");
    program.patchWindow()->reloadFonts();
    program.patchWindow()->requestRefresh();
    program.pump(200);
}

// The most memory this process has held, from /proc.
long peakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// An archive of 1.5 MB whose one image inflates to far more than a skin may
// hold: refused with its box before anything is written, the skin list as
// it was, and the program's memory not grown by what it would inflate to.
TEST_F(ProgramPreferences, ASkinArchiveThatInflatesPastTheBoundIsRefused)
{
    const std::string folder = program.scratchFolder("skin-bomb");
    const std::string archive = folder + "/Bomb.zip";
    const std::string script = folder + "/make.py";
    // Written by hand: 1 MiB of zeros deflated after a full flush is the
    // same for every MiB, so 1.5 GiB take a second to make.
    std::ofstream(script) << R"(import struct, zlib
import sys
path = sys.argv[1]
def entry(name, data_compressed, crc, size, method, offset):
    local = struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, method, 0, 0, crc, len(data_compressed), size, len(name), 0) + name
    central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, method, 0, 0, crc, len(data_compressed), size, len(name), 0, 0, 0, 0, 0, offset) + name
    return local + data_compressed, central
block = bytes(1 << 20)
c = zlib.compressobj(9, zlib.DEFLATED, -15)
first = c.compress(block) + c.flush(zlib.Z_FULL_FLUSH)
second = c.compress(block) + c.flush(zlib.Z_FULL_FLUSH)
assert first == second
stream = first * 1536 + c.flush()
crc = 0
for _ in range(1536):
    crc = zlib.crc32(block, crc)
skin = b'name = Bomb\n'
out = b''
centrals = []
for name, data, crc_, size, method in ((b'Bomb/skin', skin, zlib.crc32(skin), len(skin), 0), (b'Bomb/back.png', stream, crc, 1536 << 20, 8)):
    local, central = entry(name, data, crc_, size, method, len(out))
    out += local
    centrals.append(central)
start = len(out)
cd = b''.join(centrals)
out += cd + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 2, 2, len(cd), start, 0)
open(path, 'wb').write(out)
)";
    ASSERT_EQ(std::system(("python3 " + script + " " + archive).c_str()), 0);
    const long peakBefore = peakResidentKilobytes();

    program.clearDialogs();
    std::vector<std::string> before;
    std::vector<std::string> after;
    program.answerDialog(
        [&](wxDialog& dialog)
        {
            auto* preferences = dynamic_cast<PrefDialog*>(&dialog);
            if (!preferences)
                return;
            auto* ui = dynamic_cast<UIPane*>(preferences->getPanes()[0]);
            Choice* skins = choiceOfRow(*ui, "Skin: ");
            if (!ui || !skins)
                return;
            for (unsigned i = 0; i < skins->GetCount(); ++i)
                before.push_back(skins->GetString(i).utf8_string());
            program.answerFileDialog(archive);
            program.answerDialog([&](wxDialog& install)
                                 { program.click(centreOf(install.FindWindow(wxID_OK))); });
            wxDialog* shown = &dialog;
            dialog.CallAfter(
                [&, shown, skins]
                {
                    program.click(centreOf(shown->FindWindow(UIPane::installSkinsId)));
                    program.waitUntil(
                        [&]
                        {
                            for (const SeenDialog& seen : program.dialogs())
                                if (seen.text.find("too large") != std::string::npos)
                                    return true;
                            return false;
                        },
                        10000);
                    for (unsigned i = 0; i < skins->GetCount(); ++i)
                        after.push_back(skins->GetString(i).utf8_string());
                    program.click(centreOf(shown->FindWindow(wxID_CANCEL)));
                });
        });
    ASSERT_TRUE(program.chooseMenu("Edit", "Preferences"));
    size_t refusals = 0;
    bool installedMessage = false;
    for (const SeenDialog& seen : program.dialogs())
    {
        refusals += seen.text.find("The skin is too large to be installed: Bomb") != std::string::npos;
        installedMessage |= seen.text.find("Skin files have been installed.") != std::string::npos;
    }
    EXPECT_EQ(refusals, 1u);
    EXPECT_FALSE(installedMessage);
    EXPECT_EQ(after, before);
    EXPECT_EQ(program.logText().find("installed new skin: Bomb"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(program.home() + "/.local/share/Zentor/Trunel/Skins/Bomb/back.png"));
    EXPECT_LT(peakResidentKilobytes() - peakBefore, 200 * 1024) << "the program's peak grew";
}

// A device that takes no sample rate: the JACK device's streams stand in
// for the system's, refusing every rate and giving the device an own rate
// of 96000 Hz. Processing goes on with a patch of that device: one message
// box comes at once, naming the device, the rates tried and Preferences >
// DSP. The system's streams come back afterwards and the device plays.
// The system's streams but for the rates: none is supported, and every
// device's own rate is 96000 Hz.
class RateRefusingStreams : public platform::PortAudioStreams
{
public:
    RateRefusingStreams() : system(platform::portAudioStreams()) { platform::setPortAudioStreams(this); }
    ~RateRefusingStreams() override { platform::setPortAudioStreams(nullptr); }

    std::string errorText(int error) override { return system.errorText(error); }
    const PaDeviceInfo* deviceInfo(int index) override
    {
        const PaDeviceInfo* info = system.deviceInfo(index);
        if (!info)
            return nullptr;
        PaDeviceInfo& copy = infos[index];
        copy = *info;
        copy.defaultSampleRate = 96000.0;
        return &copy;
    }
    int isFormatSupported(const PaStreamParameters*, const PaStreamParameters*, double rate) override
    {
        tried.push_back(rate);
        return paInvalidSampleRate;
    }
    int openStream(PaStream** stream, const PaStreamParameters* input, const PaStreamParameters* output,
                   double sampleRate, unsigned long framesPerBuffer, PaStreamFlags flags,
                   PaStreamCallback* callback, void* userData) override
    {
        return system.openStream(stream, input, output, sampleRate, framesPerBuffer, flags, callback,
                                 userData);
    }
    int startStream(PaStream* stream) override { return system.startStream(stream); }
    int closeStream(PaStream* stream) override { return system.closeStream(stream); }
    int isStreamActive(PaStream* stream) override { return system.isStreamActive(stream); }
    const PaStreamInfo* streamInfo(PaStream* stream) override { return system.streamInfo(stream); }
    double streamCpuLoad(PaStream* stream) override { return system.streamCpuLoad(stream); }
    int asioAvailableBufferSizes(int device, long* minimum, long* maximum, long* preferred,
                                 long* granularity) override
    {
        return system.asioAvailableBufferSizes(device, minimum, maximum, preferred, granularity);
    }
    int asioShowControlPanel(int device, void* window) override
    {
        return system.asioShowControlPanel(device, window);
    }
    bool asioInputChannelName(int device, int channel, std::string& name) override
    {
        return system.asioInputChannelName(device, channel, name);
    }
    bool asioOutputChannelName(int device, int channel, std::string& name) override
    {
        return system.asioOutputChannelName(device, channel, name);
    }

    std::vector<double> tried;

private:
    platform::PortAudioStreams& system;
    std::map<int, PaDeviceInfo> infos;
};

TEST(ProgramDeviceRates, ADeviceThatTakesNoRateShowsOneBoxAtOnceNamingTheRatesAndPreferences)
{
    Program& program = Program::get();
    std::string device, name;
    ASSERT_TRUE(program.jackDevice(device, name));
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    const std::string document = patchDocument(
        "Rates", {moduleElement("UID_3", "com.zentor.Oscillator", "Tone", 0, 0),
                  moduleElement("UID_5", device, "Out", 250, 0), linkElement("UID_3", 0, "UID_5", 0)});
    const auto boxes = [&]
    {
        std::vector<std::string> texts;
        for (const SeenDialog& seen : program.dialogs())
            if (seen.text.find("sample rates") != std::string::npos)
                texts.push_back(seen.text);
        return texts;
    };
    // Processing off, so that the one start is the user's.
    if (devices.isPlaying(&program.instance(), true))
    {
        ASSERT_TRUE(program.chooseMenu("Edit", "Processing"));
        ASSERT_TRUE(program.waitUntil([&] { return !devices.isPlaying(&program.instance(), true); }));
    }
    {
        RateRefusingStreams streams;
        ASSERT_FALSE(program.openThroughOSC("refused-rates.trunel", document).empty()) << program.logText();
        program.clearDialogs();
        const size_t mark = program.logMark();
        auto* out = dynamic_cast<AudioDevice*>(program.findModule("Out"));
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(program.chooseMenu("Edit", "Processing"));
        ASSERT_TRUE(program.waitUntil([&] { return !boxes().empty(); }, 3000)) << "no box within 3 s\n"
                                                                               << program.logSince(mark);
        program.pump(1000);
        const std::vector<std::string> shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << ::testing::PrintToString(shown);
        EXPECT_EQ(shown.front(),
                  out->getName() + "\nThe device takes none of the sample rates tried: 44100 Hz, 96000 Hz.\n"
                                   "Choose another sample rate in Preferences > DSP.\n");
        EXPECT_FALSE(out->isPlaying());
        EXPECT_EQ(program.logSince(mark).find("Portaudio error"), std::string::npos);
        EXPECT_NE(program.logSince(mark).find(" refused the sample rates 44100 Hz, 96000 Hz"),
                  std::string::npos);
    }

    // The system's streams again: the same patch plays.
    ASSERT_FALSE(program.openThroughOSC("taken-rate.trunel", document).empty());
    auto* out = dynamic_cast<AudioDevice*>(program.findModule("Out"));
    ASSERT_NE(out, nullptr);
    if (!devices.isPlaying(&program.instance(), true))
        ASSERT_TRUE(program.chooseMenu("Edit", "Processing"));
    EXPECT_TRUE(program.waitUntil([&] { return out->getSamplesProcessed() > 4096; }, 5000))
        << "no tone plays";
}

} // namespace
} // namespace zentor::test
