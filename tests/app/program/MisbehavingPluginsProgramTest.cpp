// The program as a user starts it (xvfb-run, private HOME) on a patch whose
// plug-in misbehaves once it has played a while: its processing never
// returns, it aborts, a thread it started faults, it writes samples that
// are no numbers. The log names the module, the user saves with Ctrl+S
// (and answers Yes when Quit asks to save), Alt+F4 quits, and the program
// ends by itself within seconds, with status 0 and the saved patch whole.
//
//   [Constant 0.25] -> [plug-in "Misbehaving"] -> [Audio Value Display]
//   (or, with a JACK server of the test's own, -> [JACK duplex device])

#include "../../audio/DummyJackServer.h"
#include "JackDuplexListing.h"

#include "engine/DeviceManager.h"
#include "factory/AudioDeviceFactory.h"
#include "factory/DeviceDirectory.h"
#include "foundation/Singleton.h"
#include "model/module/TrunelDescription.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace zentor::test
{
namespace
{

struct Misbehaving
{
    const char* name;
    // The library: a VST 2 test plug-in, or the VST 3 test bundle's shape.
    const char* library;
    bool vst3;
    // What makes it misbehave after it played a while ("" for every block).
    const char* provoke;
    const char* report;
    // Into the JACK device, whose callback the block then hangs in.
    bool throughJack = false;
};

const Misbehaving kMisbehaving[] = {
    {"LoopsForever", "ProcessHang", false, "TRUNEL_TEST_MISBEHAVE_AFTER=200",
     "has not returned from its processing for 1000 ms"},
    {"LoopsForeverInTheJACKCallback", "ProcessHang", false, "TRUNEL_TEST_MISBEHAVE_AFTER=400",
     "has not returned from its processing for 1000 ms", true},
    {"Aborts", "ProcessAbort", false, "", "caused an unknown exception and will be set to bypass!!"},
    {"FaultsInItsThread", "ThreadFault", false, "TRUNEL_TEST_MISBEHAVE_AFTER=200",
     "faulted (access violation) in a thread of its own; the thread is stopped and the plug-in bypassed"},
    {"WritesNoNumbers", "ProcessNotANumber", false, "", "the plug-in wrote samples that are no numbers"},
    {"FaultsInItsThreadVST3", "ThreadFault", true, "TRUNEL_VST3_TEST_THREAD_FAULT_AFTER=200",
     "faulted (access violation) in a thread of its own; the thread is stopped and the plug-in bypassed"},
    {"LoopsForeverVST3", "ProcessHang", true, "TRUNEL_VST3_TEST_HANG_AFTER=200",
     "has not returned from its processing for 1000 ms"},
};

void PrintTo(const Misbehaving& row, std::ostream* out)
{
    *out << row.name;
}

// The VST 2 test plug-ins' unique ids, the palette's identifiers.
std::string vst2Identifier(const std::string& library)
{
    const int32_t code = library == "ProcessHang"    ? 0x54737446
                         : library == "ProcessAbort" ? 0x54737443
                         : library == "ThreadFault"  ? 0x54737447
                                                     : 0x54737444;
    return std::to_string(code);
}

// The class every VST 3 module test bundle names.
const char kVST3Class[] = "{54524E4C-4D4F-4433-434F-4D5030303031}";

std::string misbehavingPatch(const std::string& identifier, const std::string& output)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor=\"-1\">\n"
           "\t<TrunelGroup id=\"UID_1\" displayName=\"Misbehaving\" zoom=\"1\" processingMode=\"process\" "
           "version=\"1.0\">\n"
           "\t\t<Trunel id=\"UID_2\" type=\"com.zentor.Constant\" displayName=\"Level\" "
           "processingMode=\"process\">\n\t\t\t<Geometry x=\"-300\" y=\"0\" w=\"100\" h=\"20\"/>\n"
           "\t\t\t<Parameter id=\"1\">0.25</Parameter>\n\t\t</Trunel>\n"
           "\t\t<Trunel id=\"UID_3\" type=\"" +
           identifier +
           "\" displayName=\"Misbehaving\" processingMode=\"process\">\n"
           "\t\t\t<Geometry x=\"0\" y=\"0\" w=\"100\" h=\"40\"/>\n\t\t</Trunel>\n"
           "\t\t<Trunel id=\"UID_4\" type=\"" +
           output +
           "\" displayName=\"Shown\" "
           "processingMode=\"process\">\n\t\t\t<Geometry x=\"300\" y=\"0\" w=\"100\" h=\"40\"/>\n"
           "\t\t</Trunel>\n"
           "\t\t<Link producerId=\"UID_2\" producerChannel=\"0\" listenerId=\"UID_3\" "
           "listenerChannel=\"0\"/>\n"
           "\t\t<Link producerId=\"UID_3\" producerChannel=\"0\" listenerId=\"UID_4\" "
           "listenerChannel=\"0\"/>\n"
           "\t</TrunelGroup>\n</BoardLayout>\n";
}

bool holdsWithin(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

size_t timesIn(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The log line holding the text, empty when there is none.
std::string lineHolding(const std::string& text, const std::string& part)
{
    const size_t at = text.find(part);
    if (at == std::string::npos)
        return std::string();
    const size_t begin = text.rfind('\n', at);
    const size_t end = text.find('\n', at);
    return text.substr(begin == std::string::npos ? 0 : begin + 1,
                       end == std::string::npos ? std::string::npos : end - begin - 1);
}

class MisbehavingPluginProgram : public ::testing::TestWithParam<Misbehaving>
{
protected:
    // xdotool on the program's display (the script wrote it).
    int xdotool(const std::string& arguments) const
    {
        std::istringstream lines(readFile(work + "/display"));
        std::string display;
        std::string authority;
        std::getline(lines, display);
        std::getline(lines, authority);
        const std::string command = "DISPLAY='" + display + "' XAUTHORITY='" + authority + "' xdotool " +
                                    arguments + " > /dev/null 2>&1";
        return std::system(command.c_str());
    }
    // Focus on the main window, then the keys.
    void keysToMainWindow(const std::string& keys) const
    {
        const std::string window = readFile(work + "/window");
        xdotool("windowfocus --sync " + window.substr(0, window.find('\n')));
        xdotool("key --delay 50 " + keys);
    }
    std::string logText() const { return readFile(home + "/.local/share/Zentor/Trunel/trunel.log"); }
    bool ended() const { return std::filesystem::exists(work + "/status"); }

    TempFolder folder;
    const std::string home = folder.path() + "/home";
    const std::string work = folder.path() + "/work";
};

TEST_P(MisbehavingPluginProgram, IsReportedByNameThePatchIsSavedAndQuitEndsTheProgram)
{
    const Misbehaving& row = GetParam();
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(home + "/vst");
    std::filesystem::create_directories(home + "/vst3");
    if (row.vst3)
        std::filesystem::create_directory_symlink(std::string(TRUNEL_VST3_TEST_BUNDLE_DIR) + "/" +
                                                      row.library + ".vst3",
                                                  home + "/vst3/" + row.library + ".vst3");
    else
        std::filesystem::create_symlink(std::string(TRUNEL_VST_TEST_PLUGIN_DIR) + "/" + row.library + ".so",
                                        home + "/vst/" + row.library + ".so");
    std::unique_ptr<DummyJackServer> jack;
    std::string output = "com.zentor.AudioValueDisplay.Terminal";
    if (row.throughJack)
    {
        jack = std::make_unique<DummyJackServer>(48000, 256);
        ASSERT_TRUE(jack->running) << jack->startLog;
        std::string deviceName;
        ASSERT_TRUE(findJackDuplex(output, deviceName)) << "no JACK duplex device";
    }
    const std::string patch = folder.write(
        "misbehaving.trunel", misbehavingPatch(row.vst3 ? kVST3Class : vst2Identifier(row.library), output));
    const std::string original = readFile(patch);

    const std::string command =
        "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' XDG_DATA_HOME='" + home +
        "/.local/share' LSAN_OPTIONS=suppressions=" + std::string(TRUNEL_PROGRAM_TEST_DIR) +
        "/lsan.supp LP_NUM_THREADS=0 PROGRAM_HOLD_SECONDS=300 VST_PATH='" + home + "/vst' VST3_PATH='" +
        home + "/vst3' " + row.provoke + " xvfb-run -a -s '-screen 0 1280x1024x24' " +
        TRUNEL_PROGRAM_TEST_DIR + "/run-program.sh '" + TRUNEL_PROGRAM + "' '" + patch + "' '" + work + "' " +
        (row.throughJack ? "-sr 48000 -bs 256" : "") + " > '" + work + "/xvfb-run.log' 2>&1";
    std::thread runner([&] { (void)std::system(command.c_str()); });
    struct Join
    {
        std::thread& runner;
        std::string close;
        ~Join()
        {
            std::ofstream(close).put('\n');
            runner.join();
        }
    } join{runner, work + "/close"};

    ASSERT_TRUE(holdsWithin([&] { return std::filesystem::exists(work + "/shot.done") || ended(); }, 120000))
        << "the program's window did not show\n"
        << readFile(work + "/xvfb-run.log");
    ASSERT_FALSE(ended()) << readFile(work + "/stderr");
    ASSERT_TRUE(holdsWithin(
        [&] { return lineHolding(logText(), row.report).find("Misbehaving") != std::string::npos; }, 20000))
        << "no report naming the module\n"
        << logText();

    // Ctrl+S writes the patch beside the file, keeping the former one.
    keysToMainWindow("ctrl+s");
    EXPECT_TRUE(holdsWithin([&] { return std::filesystem::exists(patch + ".previous"); }, 10000))
        << "Ctrl+S saved nothing\n"
        << logText();
    EXPECT_EQ(readFile(patch + ".previous"), original);

    // Alt+F4 quits; a question to save is answered Yes (Return).
    const auto quitAt = std::chrono::steady_clock::now();
    keysToMainWindow("alt+F4");
    bool asked = false;
    holdsWithin(
        [&]
        {
            if (ended())
                return true;
            if (!asked && xdotool("search --onlyvisible --name '^Zentor Trunel$'") == 0)
            {
                asked = true;
                xdotool("key Return");
            }
            return false;
        },
        20000);
    const auto took = std::chrono::steady_clock::now() - quitAt;
    ASSERT_TRUE(holdsWithin([&] { return ended(); }, 40000)) << "Quit did not end the program\n" << logText();
    EXPECT_LT(took, std::chrono::seconds(10)) << "Quit took long\n" << logText();
    // Status 0; LeakSanitizer's tracer now and then crashes at a program's
    // exit (status 1 and its two lines), which is no fault of the program.
    const std::string status = readFile(work + "/status");
    const std::string errors = readFile(work + "/stderr");
    const bool tracerCrashed =
        status == "1\n" && errors.find("Tracer caught signal 11") != std::string::npos &&
        errors.find("LeakSanitizer has encountered a fatal error") != std::string::npos;
    EXPECT_TRUE(status == "0\n" || tracerCrashed) << status << readFile(work + "/notes") << errors;
    EXPECT_EQ(readFile(work + "/notes"), "");

    const std::string log = logText();
    EXPECT_EQ(timesIn(log, row.report), 1u) << "one line for the module\n" << log;
    EXPECT_NE(log.find("Trunel successful exit"), std::string::npos) << log;
    // The saved patch: whole, the plug-in's box in it.
    const std::string saved = readFile(patch);
    EXPECT_NE(saved.find("displayName=\"Misbehaving\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("type=\"" + output + "\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("</BoardLayout>"), std::string::npos) << saved;
}

INSTANTIATE_TEST_SUITE_P(Plugins, MisbehavingPluginProgram, ::testing::ValuesIn(kMisbehaving),
                         [](const ::testing::TestParamInfo<Misbehaving>& info) { return info.param.name; });

} // namespace
} // namespace zentor::test
