/*
 * Checks how the startup state is filled from its two sources, the command line and the hand-off
 * file trunel.params in the runtime folder. Each table row starts from a fresh ApplicationState
 * and compares the resulting fields and log lines; the toolkit's usage text is caught by a
 * replacement message output. The hand-off rows begin with values as the command line would have
 * set them, because lines in the file override those.
 */
#include "app/startup/StartupArguments.h"
#include "app/startup/ApplicationState.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/msgout.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace zentor
{
namespace
{

// Collects what the toolkit's parser prints (its usage text and errors).
class CapturedOutput : public wxMessageOutput
{
public:
    // Set returns the output that was active before, and the destructor puts it back. Nested
    // objects must therefore end in reverse order of their creation.
    CapturedOutput() : previous(wxMessageOutput::Set(this)) {}
    ~CapturedOutput() override { wxMessageOutput::Set(previous); }
    // Appends, so text printed in several calls is kept whole.
    void Output(const wxString& text) override { printed += text.utf8_string(); }
    std::string printed;

private:
    wxMessageOutput* previous;
};

// Takes the arguments by value because argv needs writable characters. The pointers lead into the
// strings of this vector, so the program path is inserted first; a later insertion could move the
// strings and leave the pointers dangling.
ApplicationState parse(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "/opt/trunel/ZentorTrunel_x64");
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    ApplicationState state;
    parseCommandLine(static_cast<int>(argv.size()), argv.data(), state);
    return state;
}

TEST(CommandLine, TheTableOfArguments)
{
    struct Case
    {
        std::vector<std::string> arguments;
        bool reWire;
        int sampleRate, blockSize;
        const char* file;
        bool usage;
        std::vector<std::string> lines;
    };
    // A rate or size of -1 means that none was given. "-start" and "-vst" are accepted without
    // changing a checked field. With two files the first is kept and the second is the error; a
    // rate that is not a number leaves -1.
    const Case cases[] = {
        {{}, false, -1, -1, "", false, {}},
        {{"-rewire"}, true, -1, -1, "", false, {"Starting in ReWire slave mode"}},
        {{"-sr", "48000", "-bs", "512"},
         false,
         48000,
         512,
         "",
         false,
         {"Command line sampling rate: 48000", "Command line buffer size: 512"}},
        {{"/home/u/my patch.trunel"}, false, -1, -1, "/home/u/my patch.trunel", false, {}},
        {{"--SamplingRate", "48000"}, false, 48000, -1, "", false, {"Command line sampling rate: 48000"}},
        {{"--BufferSize=64", "x.trunel"}, false, -1, 64, "x.trunel", false, {"Command line buffer size: 64"}},
        {{"-start"}, false, -1, -1, "", false, {}},
        {{"-vst"}, false, -1, -1, "", false, {}},
        {{"-s", "--start", "--vst", "--rewire"}, true, -1, -1, "", false, {"Starting in ReWire slave mode"}},
        // Errors show the usage text; what was recognised before stays.
        {{"-rewire", "-sr", "48000", "-unknown"}, true, 48000, -1, "", true, {}},
        {{"-sr", "fast"}, false, -1, -1, "", true, {}},
        {{"a.trunel", "b.trunel"}, false, -1, -1, "a.trunel", true, {}},
    };
    for (const Case& c : cases)
    {
        std::string joined;
        for (const std::string& argument : c.arguments)
            joined += argument + " ";
        SCOPED_TRACE(joined);
        CapturedOutput output;
        test::LogCapture log;
        const ApplicationState state = parse(c.arguments);
        EXPECT_EQ(state.reWireMode, c.reWire);
        EXPECT_EQ(state.sampleRate, c.sampleRate);
        EXPECT_EQ(state.blockSize, c.blockSize);
        EXPECT_EQ(state.fileToOpen, c.file);
        // Compared in both directions: rows with an error must print the usage text, and the
        // others must not.
        EXPECT_EQ(output.printed.find("Usage:") != std::string::npos, c.usage) << output.printed;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(log.contains(line)) << line;
        if (c.usage)
        {
            EXPECT_NE(output.printed.find("Start in ReWire slave mode"), std::string::npos);
        }
    }
}

class HandOff : public ::testing::Test
{
protected:
    test::TempFolder runtime;
    test::ScopedEnv runtimeDir{"XDG_RUNTIME_DIR", runtime.path()};
};

TEST_F(HandOff, TheLinesOfTheFile)
{
    struct Case
    {
        const char* content;
        bool reWire;
        int sampleRate, blockSize;
        std::vector<std::string> lines;
    };
    // The command line gave -sr 44100 -bs 256.
    const Case cases[] = {
        {"master\n48000\n64\n",
         false,
         48000,
         64,
         {"found!", "param line sampling rate: 48000", "param line buffersize: 64"}},
        {"rewire\n", true, 44100, 256, {"found!", "Starting in ReWire slave mode"}},
        {"rewire\nfast\nsmall\n", true, -1, -1, {"Starting in ReWire slave mode"}},
        {"Rewire\n96000\n", false, 96000, 256, {"param line sampling rate: 96000"}},
        {"", false, 44100, 256, {"found!"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.content);
        runtime.write("trunel.params", c.content);
        ApplicationState state;
        state.sampleRate = 44100;
        state.blockSize = 256;
        test::LogCapture log;
        readHandOff(state);
        EXPECT_EQ(state.reWireMode, c.reWire);
        EXPECT_EQ(state.sampleRate, c.sampleRate);
        EXPECT_EQ(state.blockSize, c.blockSize);
        EXPECT_TRUE(state.handOffFound);
        EXPECT_GT(state.handOffTime, 0);
        EXPECT_TRUE(log.contains("looking for: " + runtime.path() + "/trunel.params ... "));
        for (const std::string& line : c.lines)
            EXPECT_TRUE(log.contains(line)) << line;
        // Reading neither removes nor changes the file.
        EXPECT_EQ(runtime.read("trunel.params"), c.content);
    }
}

TEST_F(HandOff, NoFileRunsAsMaster)
{
    ApplicationState state;
    state.sampleRate = 44100;
    test::LogCapture log;
    readHandOff(state);
    EXPECT_TRUE(log.contains("NOT found, running as master!"));
    // The message for a missing file has a comma after "found", so it does not contain "found!"
    // and this check can tell the two apart.
    EXPECT_FALSE(log.contains("found!"));
    EXPECT_FALSE(state.reWireMode);
    EXPECT_FALSE(state.handOffFound);
    // Without a file the value from the command line stands.
    EXPECT_EQ(state.sampleRate, 44100);
}

} // namespace
} // namespace zentor
