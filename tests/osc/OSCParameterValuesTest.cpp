// What a message to a parameter's address does to the value: the table of
// numbers, levels, choices and texts, the normalized form, file names kept
// inside the user's folders, and the same driven by oscsend into a running
// server.

#include "OSCPatchFixture.h"

#include "foundation/Prefs.h"
#include "foundation/SenderPaths.h"
#include "osc/OSCParameterMessages.h"

#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

namespace
{

using namespace zentor;
using namespace zentor::test;

// Reads through the double overload whatever the parameter's kind, so one table can hold levels,
// integers and choices; a choice reads as its index, such as 1.0 for "Square".
double valueOf(const Parameter* parameter)
{
    double value = 0.0;
    parameter->getValue(value);
    return value;
}

std::string textOf(const Parameter* parameter)
{
    std::string text;
    parameter->getValue(text);
    return text;
}

OSCArgument number(float value)
{
    return OSCArgument::fromFloat(value);
}

// Returns the command's exit code, decoded from the wait status that std::system gives, or -1 if
// it did not exit normally, for example when a signal ended it.
int runQuiet(const std::string& command)
{
    const int status = std::system((command + " > /dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every path below the folder, made relative.
std::set<std::string> listing(const std::string& folder)
{
    // Holds names and not contents, so comparing two listings shows files that were added or
    // removed but not files that were rewritten.
    std::set<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        paths.insert(std::filesystem::relative(entry.path(), folder).string());
    return paths;
}

// Writes a line into the file its "File" names whenever that changes, as a
// recorder opens its file.
class WriterModule : public KnobModule
{
public:
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        // The base class goes first so that its own handling of the update still happens.
        KnobModule::parameterUpdate(id, parameter);
        // An empty name opens nothing. The temporary stream closes at the end of the statement, so
        // the file is complete when the update returns.
        if (id == File && !textOf(parameter).empty())
            std::ofstream(textOf(parameter)) << "recorded\n";
    }
};

class BarrierCallback : public OSCCallback
{
public:
    void oscCallback(const std::string&, const OSCArgumentList&) override { count.fetch_add(1); }
    // Atomic because the server's receiving thread raises it while the test thread polls it.
    std::atomic<int> count{0};
};

using OSCParameterValues = OSCPatchTest;

TEST_F(OSCParameterValues, NumbersLevelsChoicesAndTextsSetTheParameterOrNothing)
{
    KnobModule* knob = add(*top, "Knob");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The rows run in order on one knob, so each starts from the value the rows before it left.
    // "set" is the expected return value, which is false both for a refused argument and for one
    // that changes nothing.
    const struct
    {
        int32_t id;
        OSCArgument argument;
        bool set;
        double value; // afterwards
    } table[] = {
        {KnobModule::Level, number(0.5f), true, 0.5},
        {KnobModule::Level, number(0.5f), false, 0.5}, // the same value sets once
        {KnobModule::Level, number(1.5f), false, 0.5},
        {KnobModule::Level, number(nan), false, 0.5},
        {KnobModule::Level, number(inf), false, 0.5},
        {KnobModule::Level, number(-inf), false, 0.5},
        {KnobModule::Steps, OSCArgument::fromInt(17), false, 0.0},
        {KnobModule::Steps, OSCArgument::fromInt(16), true, 16.0},
        {KnobModule::Gain, number(0.0f), false, 1.0}, // 0 dB already
        {KnobModule::Gain, number(-6.0f), true, 0.501187},
        {KnobModule::Gain, number(12.0f), false, std::pow(10.0, -0.3)},
        {KnobModule::Gain, number(nan), false, std::pow(10.0, -0.3)},
        {KnobModule::Gain, OSCArgument::fromInt(-20000), true, 0.0},
        {KnobModule::Shape, OSCArgument::fromString("Square"), true, 1.0},
        {KnobModule::Shape, OSCArgument::fromString("Square"), false, 1.0},
        {KnobModule::Shape, OSCArgument::fromString("Triangle"), false, 1.0},
        {KnobModule::Shape, OSCArgument::fromInt(2), true, 2.0},
    };
    for (const auto& row : table)
    {
        Parameter* parameter = knob->getParameter(row.id);
        SCOPED_TRACE(parameter->getName() + " " + std::to_string(&row - table));
        EXPECT_EQ(applyOSCParameterValue(*parameter, row.argument, false), row.set);
        // The tolerance covers the rounded 0.501187 in the table.
        EXPECT_NEAR(valueOf(parameter), row.value, 1e-6);
        // Gain arrives in decibels and is stored as a factor: -6 dB gives 10^(-6/20) = 10^-0.3,
        // checked here without the table's rounding. The -20000 row ends at 0.0 and is left out by
        // the last condition.
        if (row.id == KnobModule::Gain && row.set && row.value > 0.0)
        {
            EXPECT_DOUBLE_EQ(valueOf(parameter), std::pow(10.0, -0.3));
        }
    }

    // A momentary button acts every time.
    knob->updates.clear();
    // A repeated 1 succeeds and reaches the module both times, unlike the repeated 0.5 for Level
    // above, which returns false.
    Parameter* randomize = knob->getParameter(BuiltinParameter::Randomize);
    EXPECT_TRUE(applyOSCParameterValue(*randomize, OSCArgument::fromInt(1), false));
    EXPECT_TRUE(applyOSCParameterValue(*randomize, OSCArgument::fromInt(1), false));
    EXPECT_EQ(std::count(knob->updates.begin(), knob->updates.end(), BuiltinParameter::Randomize), 2);
}

TEST_F(OSCParameterValues, NormalizedFloatsSetByScaleAndIntegersStayPlain)
{
    KnobModule* knob = add(*top, "Knob");
    Parameter* cutoff = knob->getParameter(KnobModule::Cutoff);
    EXPECT_TRUE(applyOSCParameterValue(*cutoff, number(0.5f), true));
    EXPECT_DOUBLE_EQ(valueOf(cutoff), 10000.0);
    // Values outside 0 to 1 are refused and not clamped, so the cutoff stays at the 10000 that 0.5
    // gave.
    for (float outside :
         {1.5f, -0.25f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        EXPECT_FALSE(applyOSCParameterValue(*cutoff, number(outside), true)) << outside;
        EXPECT_DOUBLE_EQ(valueOf(cutoff), 10000.0) << outside;
    }
    // The normalized flag does not apply to an integer: 1 sets the plain value 1.0 and not the top
    // of the range.
    EXPECT_TRUE(applyOSCParameterValue(*cutoff, OSCArgument::fromInt(1), true));
    EXPECT_DOUBLE_EQ(valueOf(cutoff), 1.0);
}

TEST_F(OSCParameterValues, FileNamesAreTakenOnlyInsideTheUsersFolders)
{
    KnobModule* knob = add(*top, "Knob");
    Parameter* file = knob->getParameter(KnobModule::File);
    Parameter* sample = knob->getParameter(KnobModule::Sample);
    const std::string data = home.path() + "/Zentor/Trunel";
    // A relative name is placed below the folder of its parameter, recordings for File and media
    // for Sample. "loops/beat.wav" stays inside media, while "loops/../../x.wav" climbs one level
    // above it and is refused.
    const struct
    {
        Parameter* parameter;
        const char* text;
        std::string taken; // empty: refused
    } table[] = {
        {file, "take.wav", data + "/recordings/take.wav"},
        {file, "../../.bashrc", ""},
        {file, "/etc/passwd", ""},
        {file, "a\\b.wav", ""},
        {sample, "loops/beat.wav", data + "/media/loops/beat.wav"},
        {sample, "loops/../../x.wav", ""},
    };
    std::filesystem::create_directories(data + "/media/loops");
    LogCapture log;
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.text);
        // A refused name must leave the earlier text alone: File still holds the path of take.wav
        // after its three refusals.
        const std::string before = textOf(row.parameter);
        EXPECT_EQ(applyOSCParameterValue(*row.parameter, OSCArgument::fromString(row.text), false),
                  !row.taken.empty());
        EXPECT_EQ(textOf(row.parameter), row.taken.empty() ? before : row.taken);
    }
    EXPECT_TRUE(
        log.contains("OSC recording path refused (it must lie inside the recordings folder): ../../.bashrc"));

    // With this preference at 1 an absolute path outside the folders is taken as it stands.
    ASSERT_TRUE(Prefs::writeInt(kAllowAnyFilePathKey, 1));
    EXPECT_TRUE(applyOSCParameterValue(*file, OSCArgument::fromString("/tmp/any.wav"), false));
    EXPECT_EQ(textOf(file), "/tmp/any.wav");
}

// oscsend against the running server: values, then a file name that would
// lead out of the folders, with the listings of a temporary HOME compared.
TEST_F(OSCParameterValues, OscsendDrivesTheRunningServerAndWritesNothingOutside)
{
    // Any nonzero exit skips the test, including the shell's own code for a command it can't find.
    if (runQuiet("oscsend - /x i 1") != 0)
        GTEST_SKIP() << "oscsend is not installed";
    ScopedEnv homeVariable("HOME", home.path());
    TrunelGroup* g = add<TrunelGroup>(*top, "G");
    WriterModule* writer = add<WriterModule>(*g, "Writer");
    BarrierCallback barrier;
    ASSERT_TRUE(server().addUserMethod("barrier", &barrier));
    const std::string port = std::to_string(server().getBoundPort());
    // Sends the value, then a message to the barrier, and waits for the barrier's count to rise.
    // The server handles datagrams in turn, so by then the value has been dealt with, even if it
    // was refused and left no other sign.
    const auto send = [&](const std::string& address, const std::string& type, const std::string& value)
    {
        const int before = barrier.count.load();
        // The value stands in single quotes for the shell, so it must not contain one itself.
        EXPECT_EQ(runQuiet("oscsend 127.0.0.1 " + port + " " + address + " " + type + " '" + value + "'"), 0);
        EXPECT_EQ(runQuiet("oscsend 127.0.0.1 " + port + " /barrier i 1"), 0);
        EXPECT_TRUE(waitUntil([&] { return barrier.count.load() > before; }, std::chrono::seconds(10)));
    };

    // Read under the server lock, which the receiving thread holds while it
    // handles a message: the reads and its writes stay ordered.
    const auto locked = [&](auto read, int32_t id)
    {
        ScopedLock hold(server().getLock());
        return read(writer->getParameter(id));
    };
    // These rows also build on each other: 1.5, nan and inf must leave the 0.5 of the first row,
    // and the integer 1 then replaces it.
    const struct
    {
        const char* type;
        const char* value;
        double after;
    } levels[] = {
        {"f", "0.5", 0.5}, {"f", "1.5", 0.5}, {"f", "nan", 0.5}, {"f", "inf", 0.5}, {"i", "1", 1.0}};
    for (const auto& row : levels)
    {
        send("/G/Writer/Level", row.type, row.value);
        EXPECT_DOUBLE_EQ(locked(valueOf, KnobModule::Level), row.after) << row.type << " " << row.value;
    }
    send("/G/Writer/Gain", "f", "-6");
    EXPECT_NEAR(locked(valueOf, KnobModule::Gain), 0.501187, 1e-6);

    // Made before the first listing so that the folder itself does not count as a change, and
    // because the writer's stream can't create a missing folder.
    std::filesystem::create_directories(home.path() + "/Zentor/Trunel/recordings");
    const std::set<std::string> before = listing(home.path());
    // From the recordings folder the first name leads to Zentor/.bashrc and the second to .bashrc
    // in the temporary home, where the listing would show them. The third lies outside that home
    // and gets its own check.
    for (const char* escape : {"../../.bashrc", "../../../.bashrc", "/tmp/trunel-escape.txt"})
        send("/G/Writer/File", "s", escape);
    EXPECT_EQ(locked(textOf, KnobModule::File), "");
    EXPECT_EQ(listing(home.path()), before);
    EXPECT_FALSE(std::filesystem::exists("/tmp/trunel-escape.txt"));

    // An accepted name adds exactly one path, which also shows that the writer does write and that
    // the listing would have caught a stray file.
    send("/G/Writer/File", "s", "take.txt");
    std::set<std::string> expected = before;
    expected.insert("Zentor/Trunel/recordings/take.txt");
    EXPECT_EQ(listing(home.path()), expected);
    // The barrier is a local object, so the server must let go of it before the test returns.
    ASSERT_TRUE(server().removeUserMethod("barrier", &barrier));
}

} // namespace
