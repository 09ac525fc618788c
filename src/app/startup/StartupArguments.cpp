/*
 * Turns the command line and the hand-off file into start-up values of ApplicationState. Arguments
 * are first rewritten so that the toolkit's parser takes a long name after one hyphen, then parsed
 * against one table. parseCommandLine resets the rate and block size to -1, so it must run before
 * readHandOff, whose values replace those of the command line.
 */
#include "app/startup/StartupArguments.h"

#include "app/startup/ApplicationState.h"
#include "foundation/HandOffFile.h"
#include "foundation/Log.h"

#include <wx/cmdline.h>

#include <climits>
#include <string>
#include <vector>

namespace zentor
{

namespace
{

// The wxCMD_LINE_NONE entry ends the table for the toolkit and for the loops below. The rewriting
// reads the same table, so a new option needs no second entry elsewhere.
const wxCmdLineEntryDesc kCommandLineTable[] = {
    {wxCMD_LINE_SWITCH, "s", "start", "Start playing", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "File to load", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_SWITCH, "rewire", "rewire", "Start in ReWire slave mode", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "vst", "vst", "Start in VST slave mode", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_OPTION, "sr", "SamplingRate", "Sampling Rate", wxCMD_LINE_VAL_NUMBER,
     wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_OPTION, "bs", "BufferSize", "Buffer Size", wxCMD_LINE_VAL_NUMBER, wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

// "-start" names the long option: the toolkit would read it as "-s" followed
// by unknown switches.
std::string longNameAfterOneHyphen(const std::string& argument)
{
    // Leaves "-s", a plain file name and anything that already has two hyphens as they are.
    if (argument.size() < 3 || argument[0] != '-' || argument[1] == '-')
        return argument;
    // For "-SamplingRate=48000" the '=' is at 13, so 12 characters from 1 give "SamplingRate".
    // Without '=' the count becomes huge and substr stops at the end of the text.
    const std::string name = argument.substr(1, argument.find('=') - 1);
    // All short names are tried before any long one: "-rewire" is both, and must keep its single
    // hyphen.
    for (const wxCmdLineEntryDesc& entry : kCommandLineTable)
    {
        if (entry.kind == wxCMD_LINE_NONE)
            break;
        if (entry.shortName && name == entry.shortName)
            return argument;
    }
    for (const wxCmdLineEntryDesc& entry : kCommandLineTable)
    {
        if (entry.kind == wxCMD_LINE_NONE)
            break;
        if (entry.longName && name == entry.longName)
            return "-" + argument;
    }
    return argument;
}

// Clamps instead of cutting off bits: where long has 64 bits, 3000000000 becomes 2147483647.
int toInt(long value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

// The number the line begins with, or -1; INT_MIN marks a line not read.
constexpr int kNoLine = INT_MIN;

} // namespace

void parseCommandLine(int argc, char** argv, ApplicationState& state)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(i == 0 ? std::string(argv[i]) : longNameAfterOneHyphen(argv[i]));
    // The pointers are taken only once the vector of strings is complete; a string added later
    // could move the others and leave the pointers dangling. Both vectors live until parsing is
    // over.
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    wxCmdLineParser parser(kCommandLineTable);
    parser.SetCmdLine(argc, pointers.data());
    // The result is not looked at: start-up goes on with what was recognised.
    parser.Parse(true);

    if (parser.Found("rewire"))
    {
        state.reWireMode = true;
        logInfo("Starting in ReWire slave mode");
    }
    long value = 0;
    // -1 means that no rate was given, and it overwrites whatever the state held before.
    state.sampleRate = -1;
    if (parser.Found("sr", &value))
    {
        state.sampleRate = toInt(value);
        logInfoLine() << "Command line sampling rate: " << state.sampleRate;
    }
    state.blockSize = -1;
    if (parser.Found("bs", &value))
    {
        state.blockSize = toInt(value);
        logInfoLine() << "Command line buffer size: " << state.blockSize;
    }
    if (parser.GetParamCount() == 1)
        state.fileToOpen = parser.GetParam(0).utf8_string();
}

void readHandOff(ApplicationState& state)
{
    logInfoLine() << "looking for: " << handOffFilePath() << " ... ";
    int64_t time = 0;
    if (!handOffFileTime(&time))
    {
        logInfo("NOT found, running as master!");
        return;
    }
    logInfo("found!");
    state.handOffFound = true;
    state.handOffTime = time;

    int slave = 0;
    // -1 is a value the file can yield, so a line that was not read needs its own mark. A line
    // that is no number gives -1 and replaces the command line's value without a log line; an
    // unread one leaves that value alone.
    int sampleRate = kNoLine;
    int blockSize = kNoLine;
    // The file counts as found even when reading it fails; mode, rate and size then stay as the
    // command line set them.
    if (!readHandOffFile(&sampleRate, &blockSize, &slave))
        return;
    if (slave == 1)
    {
        logInfo("Starting in ReWire slave mode");
        state.reWireMode = true;
    }
    if (sampleRate != kNoLine)
    {
        state.sampleRate = sampleRate;
        if (sampleRate != -1)
            logInfoLine() << "param line sampling rate: " << sampleRate;
    }
    if (blockSize != kNoLine)
    {
        state.blockSize = blockSize;
        if (blockSize != -1)
            logInfoLine() << "param line buffersize: " << blockSize;
    }
}

} // namespace zentor
