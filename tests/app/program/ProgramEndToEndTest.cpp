// The program as a user starts it: xvfb-run starts it on a patch with a
// private HOME; xdotool finds its window and ends it with Alt+F4; a
// screenshot shows the canvas; with a JACK server of the test's own on its
// dummy driver, a JACK client of the test records what the program plays.
//
//   [Constant 997] --freq--> [Oscillator, Sine] --> [JACK duplex device]
//   [Constant 0.25] --amp--/

#include "../../audio/DummyJackServer.h"
#include "../../audio/RecordingContinuity.h"
#include "JackDuplexListing.h"

#include "engine/DeviceManager.h"
#include "factory/AudioDeviceFactory.h"
#include "factory/DeviceDirectory.h"
#include "foundation/Singleton.h"
#include "foundation/Time.h"
#include "platform/instance/SingleInstanceLock.h"
#include "support/EditorTypes.h"
#include "support/SignalAnalysis.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr int kRate = 48000;
constexpr double kFrequency = 997.0;
const std::string kHyphens(79, '-');

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 50)
    {
        if (done())
            return true;
        sleepMs(50);
    }
    return done();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The text after the "K:0x....:thread:tick:" prefix.
std::string messageOf(const std::string& line)
{
    size_t at = 0;
    for (int field = 0; field < 4 && at != std::string::npos; ++field)
        at = line.find(':', at == 0 ? 0 : at + 1);
    return at == std::string::npos ? line : line.substr(at + 1);
}

std::string constant(const std::string& id, const std::string& name, double value, int y)
{
    return "\t\t<Trunel id=\"" + id + "\" type=\"com.zentor.Constant\" displayName=\"" + name +
           "\" processingMode=\"process\">\n\t\t\t<Geometry x=\"-260\" y=\"" + std::to_string(y) +
           "\" w=\"100\" h=\"20\"/>\n"
           "\t\t\t<Parameter id=\"0\" userMin=\"0\" userMax=\"18\" lockedForRandom=\"false\" "
           "mutationFactor=\"0.1\">0</Parameter>\n"
           "\t\t\t<Parameter id=\"1\" userMin=\"-100000000\" userMax=\"100000000\" lockedForRandom=\"false\" "
           "mutationFactor=\"0.1\">" +
           std::to_string(value) + "</Parameter>\n\t\t</Trunel>\n";
}

std::string tonePatch(const std::string& deviceIdentifier, const std::string& deviceName)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor=\"-1\">\n"
           "\t<TrunelGroup id=\"UID_1\" displayName=\"Tone\" zoom=\"1\" processingMode=\"process\" "
           "version=\"1.0\">\n" +
           constant("UID_2", "Frequency", kFrequency, 60) + constant("UID_3", "Level", 0.25, 0) +
           "\t\t<Trunel id=\"UID_4\" type=\"com.zentor.Oscillator\" displayName=\"Tone\" "
           "processingMode=\"process\">\n\t\t\t<Geometry x=\"-60\" y=\"30\" w=\"100\" "
           "h=\"40\"/>\n\t\t</Trunel>\n"
           "\t\t<Trunel id=\"UID_5\" type=\"" +
           deviceIdentifier + "\" displayName=\"" + deviceName +
           "\" processingMode=\"process\">\n\t\t\t<Geometry x=\"140\" y=\"30\" w=\"100\" "
           "h=\"40\"/>\n\t\t</Trunel>\n"
           "\t\t<Link producerId=\"UID_2\" producerChannel=\"0\" listenerId=\"UID_4\" "
           "listenerChannel=\"0\"/>\n"
           "\t\t<Link producerId=\"UID_3\" producerChannel=\"0\" listenerId=\"UID_4\" "
           "listenerChannel=\"1\"/>\n"
           "\t\t<Link producerId=\"UID_4\" producerChannel=\"0\" listenerId=\"UID_5\" "
           "listenerChannel=\"0\"/>\n"
           "\t</TrunelGroup>\n</BoardLayout>\n";
}

// The screenshot as "import" writes a PPM (P6, 8 bits).
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int maximum = 0;
        in >> magic >> width >> height >> maximum;
        in.get();
        if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0)
            return false;
        rgb.resize(size_t(width) * size_t(height) * 3);
        in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
        return bool(in);
    }
    // Pixels of exactly that colour inside the rectangle.
    size_t count(int r, int g, int b, int left, int top, int right, int bottom) const
    {
        size_t found = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
            for (int x = std::max(left, 0); x < std::min(right, width); ++x)
            {
                const unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
                found += p[0] == r && p[1] == g && p[2] == b;
            }
        return found;
    }
};

class ProgramEndToEnd : public ::testing::Test
{
protected:
    ProgramEndToEnd()
        : work(folder.path() + "/work"), home(folder.path() + "/home"), homeEnv("HOME", home),
          configEnv("XDG_CONFIG_HOME", home + "/.config"), dataEnv("XDG_DATA_HOME", home + "/.local/share"),
          lsan("LSAN_OPTIONS", std::string("suppressions=") + TRUNEL_PROGRAM_TEST_DIR + "/lsan.supp"),
          closeByMenu("CLOSE_BY_MENU", "1"), software("LP_NUM_THREADS", "0"), vstFolder("VST_PATH", home),
          hidDevices("TRUNEL_HID_FAKE", folder.path() + "/hid")
    {
        std::filesystem::create_directories(work);
        std::filesystem::create_directories(folder.path() + "/hid");
        std::filesystem::create_directories(home);
    }
    ~ProgramEndToEnd() override
    {
        if (runner.joinable())
        {
            std::ofstream(work + "/close").put('\n');
            runner.join();
        }
    }

    // Starts run-program.sh under xvfb-run on its own thread.
    void start(const std::string& patch, const std::string& options = "")
    {
        const std::string command = "xvfb-run -a -s '-screen 0 1280x1024x24' " +
                                    std::string(TRUNEL_PROGRAM_TEST_DIR) + "/run-program.sh '" +
                                    TRUNEL_PROGRAM + "' '" + patch + "' '" + work + "' " + options + " > '" +
                                    work + "/xvfb-run.log' 2>&1";
        runner = std::thread([command] { (void)std::system(command.c_str()); });
    }
    // Lets the script end the program and waits for it.
    void finish()
    {
        std::ofstream(work + "/close").put('\n');
        runner.join();
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(work + "/" + name); }
    // What a command printed on its standard output.
    static std::string output(const std::string& command)
    {
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r"))
        {
            char line[256];
            while (fgets(line, sizeof line, pipe))
                text += line;
            pclose(pipe);
        }
        return text;
    }
    // The environment of a command that works the program's display
    // ("DISPLAY='…' XAUTHORITY='…' "), once the script has written it.
    std::string x11() const
    {
        const std::vector<std::string> display = linesOf(readFile(work + "/display"));
        if (display.empty())
            return "";
        return "DISPLAY='" + display[0] + "' XAUTHORITY='" + (display.size() > 1 ? display[1] : "") + "' ";
    }
    std::string logText() const { return readFile(home + "/.local/share/Zentor/Trunel/trunel.log"); }
    // The log's error lines and device lines, for a failure's message.
    std::string logDigest() const
    {
        std::string digest;
        for (const std::string& line : linesOf(logText()))
            if (line.rfind("E:0x", 0) == 0 || line.find("Found ") != std::string::npos ||
                line.find("Play") != std::string::npos ||
                line.find("Using SampleRate") != std::string::npos ||
                line.find("ommand") != std::string::npos)
                digest += line + "\n";
        return digest;
    }

    // The program's JACK output ports once they appear (within 90 s).
    std::vector<std::string> programOutputs(JackRecorder& recorder) const
    {
        std::vector<std::string> outputs;
        EXPECT_TRUE(waitFor(
            [&]
            {
                outputs = recorder.foreignPorts(JackPortIsOutput);
                return !outputs.empty();
            },
            90000))
            << "the program's JACK ports did not appear\n"
            << logDigest();
        return outputs;
    }
    // Two seconds recorded from the first sound on, within a minute.
    static bool recordsTwoSeconds(JackRecorder& recorder, int rate)
    {
        const size_t enough = size_t(rate) * 2;
        return waitFor(
            [&]
            {
                const size_t from = recorder.firstSound();
                return from < recorder.recorded() && recorder.recorded() - from >= enough;
            },
            60000);
    }

    // The window's rectangle as xdotool reported it.
    void geometry(int& x, int& y, int& width, int& height) const
    {
        for (const std::string& line : linesOf(readFile(work + "/geometry")))
        {
            const size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = line.substr(0, equals);
            const int value = std::atoi(line.c_str() + equals + 1);
            if (key == "X")
                x = value;
            else if (key == "Y")
                y = value;
            else if (key == "WIDTH")
                width = value;
            else if (key == "HEIGHT")
                height = value;
        }
    }

    // Exit status 0 and the log's last lines; the exit handler's line on stdout.
    void expectCleanEnd()
    {
        EXPECT_EQ(readFile(work + "/status"), "0\n")
            << readFile(work + "/notes") << readFile(work + "/stderr");
        std::vector<std::string> lines = linesOf(logText());
        ASSERT_GE(lines.size(), 5u);
        const size_t n = lines.size();
        EXPECT_EQ(messageOf(lines[n - 5]), "----TrunelApp::OnExit() out---");
        EXPECT_EQ(messageOf(lines[n - 4]), kHyphens);
        EXPECT_EQ(messageOf(lines[n - 3]), "Trunel successful exit");
        EXPECT_NE(messageOf(lines[n - 1]).find(" closed on: "), std::string::npos);
        const std::vector<std::string> out = linesOf(readFile(work + "/stdout"));
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(messageOf(out.back()), "atexit() called. Bye Bye");
        EXPECT_EQ(out.back().rfind("E:0x", 0), 0u);
        const std::string notes = readFile(work + "/notes");
        if (!notes.empty())
            std::printf("note: %s", notes.c_str());
    }

    TempFolder folder;
    std::string work;
    std::string home;
    ScopedEnv homeEnv;
    ScopedEnv configEnv;
    ScopedEnv dataEnv;
    ScopedEnv lsan;
    ScopedEnv closeByMenu;
    ScopedEnv software;
    // The plug-in folder: the private HOME, which holds no plug-ins.
    ScopedEnv vstFolder;
    // The scripted joystick and mouse in place of the machine's input devices.
    ScopedEnv hidDevices;
    std::thread runner;
};

TEST_F(ProgramEndToEnd, OpensItsWindowPlaysThePatchThroughJackAndEndsCleanly)
{
    DummyJackServer jack(kRate, 256);
    ASSERT_TRUE(jack.running) << jack.startLog;
    std::string identifier, name;
    ASSERT_TRUE(findJackDuplex(identifier, name)) << "no JACK duplex device";
    JackRecorder recorder(jack.name, size_t(kRate) * 60);
    ASSERT_TRUE(recorder.isActive());

    // The server's rate, as a user would give it.
    start(folder.write("tone.trunel", tonePatch(identifier, name)), "-sr 48000 -bs 256");
    const std::vector<std::string> outputs = programOutputs(recorder);
    ASSERT_FALSE(outputs.empty());
    ASSERT_TRUE(recorder.connect(outputs.front(), recorder.portName()));
    ASSERT_TRUE(recordsTwoSeconds(recorder, kRate)) << "no tone arrived";
    ASSERT_TRUE(waitFor([&] { return exists("shot.done"); }, 60000));
    const std::vector<float> samples = recorder.take();
    const size_t xruns = recorder.xruns();
    finish();

    // The tone at its pitch and level, after its first half second, block
    // by block but for whole blocks of cycles the server reported as late.
    const size_t from = recorder.firstSound() + size_t(kRate) / 2;
    const std::vector<float> tone(samples.begin() + long(from), samples.end());
    const Continuity played = toneContinuity(samples, from, 256, kFrequency, 0.25, kRate);
    EXPECT_EQ(played.fault, "");
    // A late cycle that the server reports once can cost the block after it too.
    EXPECT_LE(played.lostBlocks, 2 * xruns) << "blocks lost without an xrun (" << xruns << " reported)";
    EXPECT_NEAR(played.frequency, kFrequency, 0.5);
    EXPECT_NEAR(rms(tone, 0, tone.size()), 0.25 / std::sqrt(2.0), 0.01);

    // The canvas in the skin's background, the cables and pins in their
    // colours, and the device box as a real device (not the defective look).
    int x = 0, y = 0, width = 0, height = 0;
    geometry(x, y, width, height);
    ASSERT_GT(width, 0);
    Picture shot;
    ASSERT_TRUE(shot.read(work + "/shot.ppm"));
    const int right = x + width, bottom = y + height;
    EXPECT_GT(shot.count(60, 60, 64, x, y, right, bottom), size_t(width) * size_t(height) / 3);
    EXPECT_GT(shot.count(90, 140, 230, x, y, right, bottom), 100u);
    EXPECT_GT(shot.count(60, 110, 200, x, y, right, bottom), 20u);
    EXPECT_EQ(shot.count(110, 60, 60, x, y, right, bottom), 0u);

    expectCleanEnd();
    const std::string log = logText();
    EXPECT_NE(log.find(" is acquired"), std::string::npos);
    // No link library in either folder: the mixer side says so and offers nothing.
    EXPECT_NE(log.find("ReWire not installed"), std::string::npos);
}

// A new user's first start: no settings, no patch named, a JACK server at
// a rate other than the configured 44100 Hz.
class ProgramFirstStart : public ProgramEndToEnd, public ::testing::WithParamInterface<int>
{
};

TEST_P(ProgramFirstStart, PlaysTheDefaultPatchAtTheServersRateAndSaysSo)
{
    const int rate = GetParam();
    DummyJackServer jack(rate, 256);
    ASSERT_TRUE(jack.running) << jack.startLog;
    JackRecorder recorder(jack.name, size_t(rate) * 60);
    ASSERT_TRUE(recorder.isActive());
    start("");
    const std::vector<std::string> outputs = programOutputs(recorder);
    ASSERT_FALSE(outputs.empty());
    EXPECT_EQ(outputs.front(), "Zentor Trunel:out_0");
    ASSERT_TRUE(recorder.connect(outputs.front(), recorder.portName()));
    ASSERT_TRUE(recordsTwoSeconds(recorder, rate)) << "no tone arrived\n" << logDigest();
    const std::vector<float> samples = recorder.take();
    finish();

    const size_t from = recorder.firstSound() + size_t(rate) / 2;
    const Continuity played = toneContinuity(samples, from, 256, 440.0, 0.25, rate);
    EXPECT_NEAR(played.frequency, 440.0, 0.5);
    const std::string log = logText();
    EXPECT_NE(log.find(" runs at " + std::to_string(rate) +
                       " Hz, not 44100 Hz: processing follows the device's rate"),
              std::string::npos)
        << logDigest();
    EXPECT_EQ(log.find("Portaudio error"), std::string::npos);
    expectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(ServerRates, ProgramFirstStart, ::testing::Values(48000, 96000));

TEST_F(ProgramEndToEnd, APaletteLeftOverTheMenuBarComesBackBelowIt)
{
    // Where a user left the main window and the palette: over its menu bar.
    std::filesystem::create_directories(home + "/.config/ZentorTrunel");
    std::ofstream(home + "/.config/ZentorTrunel/ZentorTrunel.conf")
        << "Application.showTips=0\nTopFrame.x=0\nTopFrame.y=0\nTopFrame.w=1000\nTopFrame.h=760\n"
        << "Palette.x=0\nPalette.y=0\nPalette.w=260\nPalette.h=500\n";
    ScopedEnv noServer("JACK_DEFAULT_SERVER", "trunel_nobody_" + std::to_string(getpid()));
    start(folder.write("empty.trunel", tonePatch("AudioDuplex_0", "none")));
    ASSERT_TRUE(waitFor([&] { return exists("shot.done"); }, 120000)) << readFile(work + "/stderr");
    const std::vector<std::string> display = linesOf(readFile(work + "/display"));
    ASSERT_FALSE(display.empty());
    const std::string palette = work + "/palette";
    (void)std::system(("DISPLAY='" + display[0] + "' XAUTHORITY='" + (display.size() > 1 ? display[1] : "") +
                       "' xdotool search --onlyvisible --name '^Palette$' getwindowgeometry --shell > '" +
                       palette + "' 2>&1")
                          .c_str());
    finish();
    int x = 0, y = 0, width = 0, height = 0;
    geometry(x, y, width, height);
    ASSERT_GT(width, 0);
    int paletteY = -1;
    for (const std::string& line : linesOf(readFile(palette)))
        if (line.rfind("Y=", 0) == 0)
            paletteY = std::atoi(line.c_str() + 2);
    ASSERT_GE(paletteY, 0) << readFile(palette);
    // Below the main window's menu bar, which is more than 20 pixels high.
    EXPECT_GE(paletteY, y + 20) << "main window at " << x << "," << y;
    expectCleanEnd();
}

// Ten starts under a window manager (openbox) with the main window
// maximized, each on a patch named on the command line; between starts the
// palette is left over the menu bar or partly off the screen. Each start
// shows the main window maximized (as the window manager holds it) over the
// whole screen, and the palette inside the screen below the menu bar.
TEST_F(ProgramEndToEnd, TenStartsUnderAWindowManagerKeepTheMainWindowMaximizedAndThePaletteInReach)
{
    if (std::system("command -v openbox > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "openbox is not installed";
    std::filesystem::create_directories(home + "/.config/ZentorTrunel");
    std::ofstream(home + "/.config/ZentorTrunel/ZentorTrunel.conf")
        << "Application.showTips=0\nMainWindow.maximized=1\nTopFrame.x=40\nTopFrame.y=40\nTopFrame.w=900\n"
        << "TopFrame.h=700\nPalette.x=0\nPalette.y=0\nPalette.w=260\nPalette.h=500\n";
    ScopedEnv noServer("JACK_DEFAULT_SERVER", "trunel_nobody_" + std::to_string(getpid()));
    ScopedEnv noStart("JACK_NO_START_SERVER", "1");
    ScopedEnv manager("WITH_OPENBOX", "1");
    const std::string patch = folder.write("placed.trunel", tonePatch("AudioDuplex_0", "none"));
    // A number of xwininfo's ("  Width: 1280").
    const auto field = [](const std::string& info, const std::string& key)
    {
        for (const std::string& line : linesOf(info))
            if (const size_t at = line.find(key + ": "); at != std::string::npos)
                return std::atoi(line.c_str() + at + key.size() + 2);
        return -1;
    };
    // Where the palette is left before the program ends.
    const char* const leftAt[] = {"0 0", "1150 900"};
    const char* const addressOptions = std::getenv("ASAN_OPTIONS");
    for (int run = 0; run < 10; ++run)
    {
        SCOPED_TRACE("start " + std::to_string(run + 1));
        for (const char* left : {"close", "shot.done", "status", "window", "geometry"})
            std::filesystem::remove(work + "/" + left);
        // The leak scan at exit (whose tracer now and then crashes) on the
        // last start only: the starts are about the window's place.
        std::optional<ScopedEnv> noLeakScan;
        if (run < 9)
            noLeakScan.emplace("ASAN_OPTIONS",
                               std::string(addressOptions ? addressOptions : "") + ":detect_leaks=0");
        start(patch);
        ASSERT_TRUE(waitFor([&] { return exists("shot.done"); }, 120000))
            << "window: " << readFile(work + "/window") << "\nxvfb-run: " << readFile(work + "/xvfb-run.log")
            << "\nopenbox: " << readFile(work + "/openbox.log")
            << "\nlog's end: " << logText().substr(logText().size() > 3000 ? logText().size() - 3000 : 0);
        const std::string x11 = this->x11();
        ASSERT_FALSE(x11.empty());
        const std::string window = linesOf(readFile(work + "/window")).front();
        const std::string state = output(x11 + "xprop -id " + window + " _NET_WM_STATE 2>&1");
        // xwininfo's absolute place: xdotool counts a frame's offset twice.
        const std::string mainInfo = output(x11 + "xwininfo -id " + window + " 2>&1");
        const std::string palette =
            output(x11 + "xdotool search --onlyvisible --name '^Palette$' 2>/dev/null | head -n 1");
        const std::string paletteWindow = palette.empty() ? "" : linesOf(palette).front();
        const std::string paletteInfo =
            paletteWindow.empty() ? "" : output(x11 + "xwininfo -id " + paletteWindow + " 2>&1");
        if (!paletteWindow.empty())
        {
            output(x11 + "xdotool windowmove " + paletteWindow + " " + leftAt[run % 2]);
            sleepMs(500);
        }
        finish();

        EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << state;
        EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << state;
        const int x = field(mainInfo, "Absolute upper-left X"), y = field(mainInfo, "Absolute upper-left Y");
        const int width = field(mainInfo, "Width"), height = field(mainInfo, "Height");
        // The whole screen but the window manager's title bar and borders.
        EXPECT_GE(width, 1260) << mainInfo;
        EXPECT_GE(height, 960) << mainInfo;
        EXPECT_GE(x, 0) << mainInfo;
        EXPECT_GE(y, 0) << mainInfo;
        EXPECT_LE(x + width, 1280) << mainInfo;
        EXPECT_LE(y + height, 1024) << mainInfo;
        ASSERT_FALSE(paletteInfo.empty()) << "no palette on the screen";
        const int paletteX = field(paletteInfo, "Absolute upper-left X");
        const int paletteY = field(paletteInfo, "Absolute upper-left Y");
        const int paletteWidth = field(paletteInfo, "Width"), paletteHeight = field(paletteInfo, "Height");
        EXPECT_GE(paletteX, 0) << paletteInfo;
        EXPECT_LE(paletteX + paletteWidth, 1280) << paletteInfo;
        EXPECT_LE(paletteY + paletteHeight, 1024) << paletteInfo;
        // Below the main window's menu bar, which is more than 20 pixels high.
        EXPECT_GE(paletteY, y + 20) << "main window at " << x << "," << y << "\n" << paletteInfo;
        expectCleanEnd();
        if (HasFailure())
            break;
    }
}

TEST_F(ProgramEndToEnd, StartsAtTheBlockAndFFTSizeThePreferencesStored)
{
    DummyJackServer jack(kRate, 256);
    ASSERT_TRUE(jack.running) << jack.startLog;
    std::string identifier, name;
    ASSERT_TRUE(findJackDuplex(identifier, name)) << "no JACK duplex device";
    JackRecorder recorder(jack.name, size_t(kRate) * 60);
    ASSERT_TRUE(recorder.isActive());
    // The file as "Apply" on the DSP page leaves it (the preferences' program
    // row reads it back); no size on the command line.
    std::filesystem::create_directories(home + "/.config/ZentorTrunel");
    std::ofstream(home + "/.config/ZentorTrunel/ZentorTrunel.conf")
        << "DSP.sampleRate=48000\nDSP.bufferSize=512\nDSP.FFTSize=2048\nApplication.showTips=0\n";
    start(folder.write("tone.trunel", tonePatch(identifier, name)));
    std::vector<std::string> outputs;
    ASSERT_TRUE(waitFor(
        [&]
        {
            outputs = recorder.foreignPorts(JackPortIsOutput);
            return !outputs.empty();
        },
        90000))
        << logDigest();
    ASSERT_TRUE(recorder.connect(outputs.front(), recorder.portName()));
    ASSERT_TRUE(recordsTwoSeconds(recorder, kRate)) << "no tone arrived";
    const std::vector<float> samples = recorder.take();
    finish();

    const std::string log = logText();
    EXPECT_NE(log.find("Using BufferSize: 512"), std::string::npos) << logDigest();
    EXPECT_NE(log.find("Using FFTSize: 2048"), std::string::npos);
    const size_t from = recorder.firstSound() + size_t(kRate) / 2;
    const Continuity played = toneContinuity(samples, from, 512, kFrequency, 0.25, kRate);
    EXPECT_NEAR(played.frequency, kFrequency, 0.5);
    expectCleanEnd();
}

TEST_F(ProgramEndToEnd, WithoutJackTheWindowStillOpensAndTheLogNamesTheDevice)
{
    ScopedEnv noServer("JACK_DEFAULT_SERVER", "trunel_nobody_" + std::to_string(getpid()));
    ScopedEnv noStart("JACK_NO_START_SERVER", "1");
    start(folder.write("tone.trunel", tonePatch("AudioDuplex_0", "Nowhere")));
    ASSERT_TRUE(waitFor([&] { return exists("shot.done"); }, 90000)) << readFile(work + "/stderr");
    EXPECT_NE(readFile(work + "/window"), "\n");
    finish();
    expectCleanEnd();
    // A machine with sound cards lists them; this one (no card, no server) none.
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    devices.init();
    const int count = devices.getNumAudioDevices();
    devices.close();
    Singleton<DeviceManager>::destroy();
    if (count == 0)
    {
        EXPECT_NE(logText().find("No audio device found"), std::string::npos);
    }
    // The device's box shows the defective look.
    int x = 0, y = 0, width = 0, height = 0;
    geometry(x, y, width, height);
    Picture shot;
    ASSERT_TRUE(shot.read(work + "/shot.ppm"));
    EXPECT_GT(shot.count(110, 60, 60, x, y, x + width, y + height), 100u);
}

// A port of 127.0.0.1 that was free a moment ago.
int freeLocalPort()
{
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(probe, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    {
        close(probe);
        return -1;
    }
    socklen_t length = sizeof local;
    getsockname(probe, reinterpret_cast<sockaddr*>(&local), &length);
    close(probe);
    return ntohs(local.sin_port);
}

// With "OSC.server" 1 the running program answers oscsend: a save into its
// patches folder is written there, one that would lead out of it is refused
// and nothing is written outside.
// A key pressed while start-up waits on the plug-in scan's box reaches the
// splash, which closes before start-up closes it: start-up goes on to the
// main window and the program ends cleanly.
TEST_F(ProgramEndToEnd, AKeyThatClosesTheSplashEarlyLeavesTheStartGoingOn)
{
    ScopedEnv noServer("JACK_DEFAULT_SERVER", "trunel_nobody_" + std::to_string(getpid()));
    ScopedEnv noStart("JACK_NO_START_SERVER", "1");
    // One plug-in the scan finds: its box holds the start with the splash up.
    const std::string plugins = folder.path() + "/vst";
    std::filesystem::create_directories(plugins);
    std::filesystem::create_symlink(std::string(TRUNEL_VST_TEST_PLUGIN_DIR) + "/ProcessAbort.so",
                                    plugins + "/ProcessAbort.so");
    ScopedEnv vst("VST_PATH", plugins);
    start("");
    ASSERT_TRUE(waitFor([&] { return exists("display"); }, 60000));
    const std::string x11 = this->x11();
    ASSERT_FALSE(x11.empty());
    // The splash and the box above it, both titled as the program.
    std::vector<std::string> windows;
    ASSERT_TRUE(waitFor(
        [&]
        {
            windows =
                linesOf(output(x11 + "xdotool search --onlyvisible --name '^Zentor Trunel$' 2>/dev/null"));
            return windows.size() >= 2;
        },
        90000))
        << "no scan box over the splash\n"
        << logDigest();
    output(x11 + "xdotool key Return 2>/dev/null");
    ASSERT_TRUE(waitFor([&] { return exists("shot.done") || exists("status"); }, 90000));
    ASSERT_TRUE(exists("shot.done")) << "no main window\n" << readFile(work + "/stderr");
    finish();
    expectCleanEnd();
}

TEST_F(ProgramEndToEnd, OscsendSavesIntoThePatchesFolderAndNowhereElse)
{
    if (std::system("oscsend - /x i 1 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "oscsend is not installed";
    ScopedEnv noServer("JACK_DEFAULT_SERVER", "trunel_nobody_" + std::to_string(getpid()));
    ScopedEnv noStart("JACK_NO_START_SERVER", "1");
    const int port = freeLocalPort();
    ASSERT_GT(port, 0);
    std::filesystem::create_directories(home + "/.config/ZentorTrunel");
    std::ofstream(home + "/.config/ZentorTrunel/ZentorTrunel.conf")
        << "OSC.server=1\nOSC.serverPort=" << port << "\n";
    start(folder.write("tone.trunel", tonePatch("AudioDuplex_0", "Nowhere")));
    ASSERT_TRUE(waitFor([&] { return exists("shot.done"); }, 90000)) << readFile(work + "/stderr");
    const std::string patches = home + "/.local/share/Zentor/Trunel/patches";
    const std::string send = "oscsend 127.0.0.1 " + std::to_string(port) + " /file_saveas s ";
    ASSERT_EQ(std::system((send + "../../escape.trunel").c_str()), 0);
    ASSERT_EQ(std::system((send + "saved.trunel").c_str()), 0);
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(patches + "/saved.trunel"); }, 20000))
        << logDigest();
    finish();
    expectCleanEnd();
    EXPECT_FALSE(std::filesystem::exists(home + "/.local/share/escape.trunel"));
    EXPECT_FALSE(std::filesystem::exists(home + "/.local/share/Zentor/escape.trunel"));
    EXPECT_NE(
        logText().find("OSC patch path refused (it must lie inside the patches folder): ../../escape.trunel"),
        std::string::npos);
}

// A module element as the writer writes it for a module whose editor was
// open when the patch was saved.
std::string openEditorElement(const std::string& id, const EditorType& type, const std::string& name,
                              int index)
{
    const std::string x = std::to_string(-600 + (index % 8) * 150),
                      y = std::to_string(-300 + (index / 8) * 60);
    const std::string windowX = std::to_string(20 + (index % 20) * 24),
                      windowY = std::to_string(20 + (index % 20) * 16);
    return "\t\t<Trunel id=\"" + id + "\" type=\"" + type.identifier + "\" displayName=\"" + name +
           "\" processingMode=\"process\">\n\t\t\t<Geometry x=\"" + x + "\" y=\"" + y +
           "\" w=\"100\" h=\"40\"/>\n\t\t\t<Gui state=\"normal\" hidden=\"false\" generic=\"" +
           (type.hosted ? "true" : "false") + "\">\n\t\t\t\t<Geometry x=\"" + windowX + "\" y=\"" + windowY +
           "\" w=\"0\" h=\"0\"/>\n\t\t\t</Gui>\n\t\t</Trunel>\n";
}

// An attribute of the element of the module `id` in a saved patch, or of
// its editor state element (`inEditorState`); empty when it has none.
std::string savedAttribute(const std::string& patch, const std::string& id, const std::string& name,
                           bool inEditorState)
{
    size_t element = patch.find("<Trunel id=\"" + id + "\"");
    if (element == std::string::npos)
        return {};
    const size_t end = patch.find("</Trunel>", element);
    if (inEditorState)
        element = patch.find("<Gui ", element);
    const size_t close = patch.find('>', element);
    const size_t word = patch.find(" " + name + "=\"", element);
    if (element == std::string::npos || element > end || word == std::string::npos || word > close)
        return {};
    const size_t value = word + name.size() + 3;
    return patch.substr(value, patch.find('"', value) - value);
}

// Error lines of a program without a sound card, MIDI, system bus or link
// library.
bool environmentError(const std::string& message)
{
    for (const char* known :
         {"No ALSA sequencer", "No audio device found", "No system bus", "ReWire not installed"})
        if (message.rfind(known, 0) == 0)
            return true;
    return false;
}

// Patches saved with every editor open, a few of many types each: each
// opens every editor it names (the patch the program saves then holds each
// as open, the X server has a window of its title), the log names no
// failure, and the program ends cleanly when asked to.
// Every editor, in patches of a bounded size, a third of the patches in
// each of three runs, so that the runs go side by side.
class ProgramEveryEditorOpen : public ProgramEndToEnd, public ::testing::WithParamInterface<int>
{
};

TEST_P(ProgramEveryEditorOpen, PatchesSavedWithEveryEditorOpenOpenThemAllAndEndCleanly)
{
    constexpr size_t kShards = 3;
    const size_t shard = size_t(GetParam());
    if (std::system("oscsend - /x i 1 > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "oscsend is not installed";
    ScopedEnv noServer("JACK_DEFAULT_SERVER", "trunel_nobody_" + std::to_string(getpid()));
    ScopedEnv noStart("JACK_NO_START_SERVER", "1");
    std::vector<EditorType> types;
    {
        TempSettings settings;
        types = builtinEditorTypes();
    }
    // Generic panels of thousands of controls take most of a minute each
    // under the checkers; the program test of every editor checks their plan.
    size_t large = 0;
    types.erase(std::remove_if(types.begin(), types.end(),
                               [&](const EditorType& type)
                               {
                                   const bool over = type.hosted && type.shown > kLargestOpenedEditor;
                                   large += over;
                                   return over;
                               }),
                types.end());
    ASSERT_GT(types.size(), 20u);
    const int port = freeLocalPort();
    ASSERT_GT(port, 0);
    std::filesystem::create_directories(home + "/.config/ZentorTrunel");
    std::ofstream(home + "/.config/ZentorTrunel/ZentorTrunel.conf")
        << "OSC.server=1\nOSC.serverPort=" << port << "\nApplication.showTips=0\n";
    const std::string patches = home + "/.local/share/Zentor/Trunel/patches";
    // Every open control lengthens the program's idle passes: with two
    // thousand open under the checkers, quitting takes longer than a minute.
    // A patch holds at most 1200 controls and 70 editors.
    std::vector<size_t> starts{0};
    for (size_t i = 0, controls = 0; i < types.size(); controls += types[i].shown, ++i)
        if (i > starts.back() && (controls + types[i].shown > 1200 || i - starts.back() >= 70))
        {
            starts.push_back(i);
            controls = 0;
        }
    const size_t kPatches = starts.size();
    ASSERT_GT(kPatches, shard) << "no patch for this run";
    starts.push_back(types.size());
    const auto started = std::chrono::steady_clock::now();
    size_t editors = 0;
    for (size_t patch = shard; patch < kPatches; patch += kShards)
    {
        SCOPED_TRACE("patch " + std::to_string(patch));
        const size_t first = starts[patch], last = starts[patch + 1];
        editors += last - first;
        std::string document = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                               "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor=\"-1\">\n"
                               "\t<TrunelGroup id=\"UID_1\" displayName=\"Editors\" zoom=\"1\" "
                               "processingMode=\"process\" version=\"1.0\">\n";
        for (size_t i = first; i < last; ++i)
            document += openEditorElement("UID_" + std::to_string(i + 2), types[i],
                                          "Editor " + std::to_string(i), int(i - first));
        document += "\t</TrunelGroup>\n</BoardLayout>\n";
        for (const char* left : {"close", "shot.done", "status", "window"})
            std::filesystem::remove(work + "/" + left);
        // Each start as the first: no log, patches or caches of the one before.
        std::filesystem::remove_all(home + "/.local/share/Zentor");
        start(folder.write("editors-" + std::to_string(patch) + ".trunel", document));
        ASSERT_TRUE(waitFor([&] { return exists("shot.done"); }, 120000)) << readFile(work + "/stderr");
        const std::vector<std::string> display = linesOf(readFile(work + "/display"));
        ASSERT_FALSE(display.empty());
        const std::string saved = "saved-" + std::to_string(patch) + ".trunel";
        ASSERT_EQ(
            std::system(("oscsend 127.0.0.1 " + std::to_string(port) + " /file_saveas s " + saved).c_str()),
            0);
        EXPECT_TRUE(waitFor(
            [&]
            {
                const std::string text = readFile(patches + "/" + saved);
                return text.find("</BoardLayout>") != std::string::npos;
            },
            30000))
            << logDigest();
        // The windows once the save, queued behind the load, is done, and
        // a clock has had time to show another second.
        sleepMs(2000);
        const std::string windows = work + "/windows";
        (void)std::system(("DISPLAY='" + display[0] + "' XAUTHORITY='" +
                           (display.size() > 1 ? display[1] : "") + "' xwininfo -root -tree > '" + windows +
                           "' 2>&1")
                              .c_str());
        finish();
        expectCleanEnd();

        const std::string savedText = readFile(patches + "/" + saved);
        const std::string windowList = readFile(windows);
        EXPECT_NE(windowList.find(saved + " ]\": ("), std::string::npos)
            << "the saved patch shows as modified";
        for (size_t i = first; i < last; ++i)
        {
            SCOPED_TRACE(types[i].identifier);
            const std::string id = "UID_" + std::to_string(i + 2);
            EXPECT_EQ(savedAttribute(savedText, id, "hidden", true), "false") << "its editor is not open";
            // Titled with the module's name (a formula's module takes its formula's).
            const std::string title = savedAttribute(savedText, id, "displayName", false);
            ASSERT_FALSE(title.empty());
            EXPECT_NE(windowList.find("\"" + title + "\": ("), std::string::npos)
                << "no window titled " << title;
        }
        for (const std::string& line : linesOf(logText()))
            EXPECT_FALSE(line.rfind("E:0x", 0) == 0 && !environmentError(messageOf(line))) << line;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "%zu of %zu editors in patches %zu, %zu + %zu, ... of %zu (%zu types of thousands of controls left "
        "out) in %.1f s\n",
        editors, types.size(), shard, shard, kShards, kPatches, large, seconds);
}

INSTANTIATE_TEST_SUITE_P(Thirds, ProgramEveryEditorOpen, ::testing::Values(0, 1, 2));

// A WAV of 2 GB of 24-bit stereo silence, sparse on disk.
void writeLargeWav(const std::string& path)
{
    const uint32_t data = 357913941u * 6u;
    std::string header = "RIFF";
    auto u32 = [&](uint32_t v) { header.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { header.append(reinterpret_cast<const char*>(&v), 2); };
    u32(36 + data);
    header += "WAVEfmt ";
    u32(16), u16(1), u16(2), u32(kRate), u32(kRate * 6), u16(6), u16(24);
    header += "data";
    u32(data);
    {
        std::ofstream(path, std::ios::binary) << header;
    }
    std::filesystem::resize_file(path, header.size() + data);
}

// The address checker's runtime when it is loaded: first in a preload list.
std::string sanitizerRuntime()
{
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (const size_t at = line.find('/');
            at != std::string::npos &&
            (line.find("libasan.so") != std::string::npos || line.find("libtsan.so") != std::string::npos))
            return line.substr(at);
    return {};
}

// A player opens a 2 GB file from a disk whose every read takes 150 ms: a
// progress window shows on the screen while the open runs off the GUI
// thread, its Cancel is taken at once, and the program goes on and ends
// cleanly. Seconds of real time: the open is slow on purpose.
TEST_F(ProgramEndToEnd, ASlowOpenShowsProgressAndTheProgramGoesOnAfterCancel)
{
    ScopedEnv noServer("JACK_DEFAULT_SERVER", "trunel_nobody_" + std::to_string(getpid()));
    ScopedEnv noStart("JACK_NO_START_SERVER", "1");
    const std::string slow = folder.path() + "/slow";
    std::filesystem::create_directories(slow);
    const std::string large = slow + "/large.wav";
    writeLargeWav(large);
    const std::string runtime = sanitizerRuntime();
    ScopedEnv preload("PROGRAM_PRELOAD", (runtime.empty() ? "" : runtime + ":") + TRUNEL_SLOW_DISK_LIBRARY);
    ScopedEnv prefix("TRUNEL_SLOW_PREFIX", slow);
    ScopedEnv readMs("TRUNEL_SLOW_READ_MS", "150");
    std::string patch = tonePatch("AudioDuplex_0", "Nowhere");
    const std::string player =
        "\t\t<Trunel id=\"UID_6\" type=\"com.zentor.AudioFileInput_2\" displayName=\"Player\" "
        "processingMode=\"process\">\n\t\t\t<Geometry x=\"140\" y=\"120\" w=\"100\" h=\"40\"/>\n"
        "\t\t\t<Parameter id=\"0\" userMin=\"0\" userMax=\"0\" lockedForRandom=\"false\" "
        "mutationFactor=\"0.1\">" +
        large + "</Parameter>\n\t\t</Trunel>\n";
    patch.insert(patch.find("\t\t<Link "), player);
    start(folder.write("slow.trunel", patch));
    ASSERT_TRUE(waitFor([&] { return exists("display"); }, 60000));
    const std::string x11 = this->x11();
    ASSERT_FALSE(x11.empty());
    const std::string search = x11 + "xdotool search --onlyvisible --name 'Opening audio file' 2>/dev/null";
    std::string dialog;
    ASSERT_TRUE(waitFor(
        [&]
        {
            dialog = output(search);
            return !dialog.empty();
        },
        90000))
        << "no progress window\n"
        << logDigest();
    dialog = linesOf(dialog).front();
    // On the screen: its rectangle holds the dialog's own pixels.
    const std::string shot = work + "/progress.ppm";
    output(x11 + "import -window root -depth 8 '" + shot + "'");
    Picture picture;
    ASSERT_TRUE(picture.read(shot));
    const std::string where = output(x11 + "xdotool getwindowgeometry --shell " + dialog);
    int left = -1, top = -1, width = 0, height = 0;
    for (const std::string& line : linesOf(where))
    {
        const int value = std::atoi(line.c_str() + line.find('=') + 1);
        if (line.rfind("X=", 0) == 0)
            left = value;
        else if (line.rfind("Y=", 0) == 0)
            top = value;
        else if (line.rfind("WIDTH=", 0) == 0)
            width = value;
        else if (line.rfind("HEIGHT=", 0) == 0)
            height = value;
    }
    ASSERT_GT(width, 0) << where;
    // The canvas's background does not fill the dialog.
    EXPECT_LT(picture.count(60, 60, 64, left, top, left + width, top + height),
              size_t(width) * size_t(height) / 2);

    // Cancel: a click on the button at the dialog's lower right.
    const auto started = std::chrono::steady_clock::now();
    output(x11 + "xdotool mousemove --sync " + std::to_string(left + width - 60) + " " +
           std::to_string(top + height - 26) + " click 1 2>/dev/null");
    ASSERT_TRUE(waitFor([&] { return output(search).empty(); }, 5000)) << "the progress window stays";
    const double answered = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(answered, 4.0) << "the GUI answered late";
    EXPECT_TRUE(waitFor(
        [&] { return logText().find("opening " + large + " cancelled") != std::string::npos; }, 10000))
        << logDigest();
    ASSERT_TRUE(waitFor([&] { return exists("shot.done"); }, 60000));
    finish();
    expectCleanEnd();
}

// A device of the link library in the user's folder: the patch's module for
// it plays the device's tone through JACK. At the end the library refuses
// to close three times (a linked program still connected): the user is told,
// the program waits with its GUI running, then closes the device and the
// mixer role, in that order, and ends cleanly.
TEST_F(ProgramEndToEnd, ALinkedDeviceFromTheUsersFolderPlaysThroughJackAndIsClosedAtTheEnd)
{
    DummyJackServer jack(kRate, 256);
    ASSERT_TRUE(jack.running) << jack.startLog;
    std::string identifier, name;
    ASSERT_TRUE(findJackDuplex(identifier, name)) << "no JACK duplex device";
    JackRecorder recorder(jack.name, size_t(kRate) * 60);
    ASSERT_TRUE(recorder.isActive());
    const std::string linkFolder = home + "/.local/share/Zentor/Trunel/ReWire";
    std::filesystem::create_directories(linkFolder);
    std::filesystem::copy_file(TRUNEL_FAKE_LINK_REFUSING_MODULE, linkFolder + "/ReWire.so");
    ScopedEnv journal("TRUNEL_FAKE_LINK_JOURNAL", work + "/link-journal");

    const std::string patch =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor=\"-1\">\n"
        "\t<TrunelGroup id=\"UID_1\" displayName=\"Linked\" zoom=\"1\" processingMode=\"process\" "
        "version=\"1.0\">\n"
        "\t\t<Trunel id=\"UID_2\" type=\"Synth A\" displayName=\"Synth A\" processingMode=\"process\">\n"
        "\t\t\t<Geometry x=\"-60\" y=\"30\" w=\"100\" h=\"40\"/>\n\t\t</Trunel>\n"
        "\t\t<Trunel id=\"UID_5\" type=\"" +
        identifier + "\" displayName=\"" + name +
        "\" processingMode=\"process\">\n\t\t\t<Geometry x=\"140\" y=\"30\" w=\"100\" "
        "h=\"40\"/>\n\t\t</Trunel>\n"
        "\t\t<Link producerId=\"UID_2\" producerChannel=\"0\" listenerId=\"UID_5\" listenerChannel=\"0\"/>\n"
        "\t</TrunelGroup>\n</BoardLayout>\n";
    start(folder.write("linked.trunel", patch), "-sr 48000 -bs 256");
    const std::vector<std::string> outputs = programOutputs(recorder);
    ASSERT_FALSE(outputs.empty());
    ASSERT_TRUE(recorder.connect(outputs.front(), recorder.portName()));
    ASSERT_TRUE(waitFor(
        [&]
        {
            const size_t from = recorder.firstSound();
            return from < recorder.recorded() && recorder.recorded() - from >= size_t(kRate);
        },
        60000))
        << "no tone arrived\n"
        << logDigest();
    const std::vector<float> samples = recorder.take();
    ASSERT_TRUE(waitFor([&] { return exists("shot.done"); }, 60000));
    finish();

    // The device's sine of amplitude 0.5.
    const size_t from = recorder.firstSound() + size_t(kRate) / 4;
    ASSERT_LT(from, samples.size());
    EXPECT_NEAR(rms(samples, from, samples.size() - from), 0.5 / std::sqrt(2.0), 0.02);
    expectCleanEnd();
    const std::string log = logText();
    EXPECT_NE(log.find("Name:Synth A"), std::string::npos) << logDigest();
    EXPECT_NE(log.find("Trunel cannot shutdown. Please quit any connected applications."), std::string::npos)
        << logDigest();
    const std::string calls = readFile(work + "/link-journal");
    EXPECT_NE(calls.find("OpenDevice 0"), std::string::npos) << calls.substr(0, 2000);
    EXPECT_NE(calls.find("SetAudioInfo rate=48000 block=256"), std::string::npos) << "the run's rate";
    EXPECT_NE(calls.find(" requested=0x1 "), std::string::npos) << "only the cabled output is asked for";
    const size_t closedDevice = calls.find("CloseDevice 0");
    ASSERT_NE(closedDevice, std::string::npos);
    const size_t allowed = calls.find("IsCloseOK no\nIsCloseOK no\nIsCloseOK no\nIsCloseOK yes\nClose\n");
    ASSERT_NE(allowed, std::string::npos) << calls.substr(calls.size() > 2000 ? calls.size() - 2000 : 0);
    EXPECT_LT(closedDevice, allowed);
}

TEST(ProgramWithoutDisplay, OneLineAndAFailure)
{
    TempFolder home;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + home.path() +
                                "' XDG_CONFIG_HOME= XDG_DATA_HOME= '" + TRUNEL_PROGRAM + "' 2> '" +
                                home.path() + "/stderr' > /dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(home.path() + "/stderr"),
              "Zentor Trunel needs a graphical display and none could be opened (DISPLAY is not set).\n");
}

TEST(ProgramSecondSlave, EndsWithAFailureBesideARunningInstance)
{
    TempFolder home;
    const std::string data = home.path() + "/.local/share/Zentor/Trunel";
    std::filesystem::create_directories(data);
    platform::SingleInstanceLock running(data, "ZentorTrunel");
    ASSERT_FALSE(running.isAnotherRunning());
    const std::string command =
        "HOME='" + home.path() + "' XDG_CONFIG_HOME= XDG_DATA_HOME= LSAN_OPTIONS=suppressions=" +
        std::string(TRUNEL_PROGRAM_TEST_DIR) + "/lsan.supp xvfb-run -a -s '-screen 0 1280x1024x24' '" +
        TRUNEL_PROGRAM + "' -rewire > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    const std::vector<std::string> log = linesOf(readFile(data + "/trunel_0.log"));
    bool refused = false;
    for (const std::string& line : log)
        refused = refused || messageOf(line) == "Another instance is already running, aborting.";
    EXPECT_TRUE(refused);
}

} // namespace
} // namespace zentor::test
