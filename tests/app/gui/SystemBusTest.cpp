// The sleep watch on a private message bus of its own: PrepareForSleep sent
// with gdbus reaches the target as suspend and resume.

#include "app/startup/SystemMessages.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/gui/GuiHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the daemon
// inherits the test's own environment.
extern char** environ;

namespace zentor::test
{
namespace
{

// dbus-daemon --session on a socket in a folder of its own.
class PrivateBus
{
public:
    PrivateBus()
    {
        // The socket sits inside the temporary folder, so two buses alive at once cannot meet on
        // one path. For a folder /tmp/x the address becomes unix:path=/tmp/x/bus.
        socket = folder.path() + "/bus";
        address = "unix:path=" + socket;
        const std::string addressOption = "--address=" + address;
        // The spawn call takes non-const pointers, hence the casts, and reads up to the closing
        // nullptr. addressOption has to stay alive until the call returns. With --nofork the
        // daemon remains our direct child, so child is the very process the destructor signals and
        // waits for.
        std::vector<char*> arguments = {const_cast<char*>("dbus-daemon"),
                                        const_cast<char*>("--session"),
                                        const_cast<char*>("--nofork"),
                                        const_cast<char*>("--nopidfile"),
                                        const_cast<char*>(addressOption.c_str()),
                                        nullptr};
        // posix_spawnp returns an error number instead of setting errno. A child of -1 makes
        // running() false and keeps the destructor from signalling anything.
        if (posix_spawnp(&child, "dbus-daemon", nullptr, nullptr, arguments.data(), environ) != 0)
            child = -1;
        struct stat info
        {
        };
        // Spawning returns before the daemon listens, so this waits for the socket file, at most
        // 200 turns of 10 ms, about two seconds. A failed spawn skips the wait.
        for (int i = 0; child > 0 && i < 200 && ::stat(socket.c_str(), &info) != 0; ++i)
            usleep(10000);
    }
    ~PrivateBus()
    {
        if (child > 0)
        {
            // The wait after the signal reaps the child and makes sure it has gone before the
            // folder member, destroyed after this body, is.
            kill(child, SIGTERM);
            waitpid(child, nullptr, 0);
        }
    }
    bool running() const
    {
        struct stat info
        {
        };
        return child > 0 && ::stat(socket.c_str(), &info) == 0;
    }
    // gdbus emit of PrepareForSleep with the value.
    bool emitSleep(bool value) const
    {
        // As a bus client (an --address connection would skip the bus's Hello).
        const std::string command = "DBUS_SESSION_BUS_ADDRESS='" + address +
                                    "' gdbus emit --session --object-path /org/freedesktop/login1 --signal "
                                    "org.freedesktop.login1.Manager.PrepareForSleep " +
                                    (value ? "true" : "false") + " >/dev/null 2>&1";
        // The result is 0 only when the shell ran gdbus and gdbus succeeded, so a machine without
        // gdbus gives false too.
        return std::system(command.c_str()) == 0;
    }

    TempFolder folder;
    std::string socket;
    std::string address;
    pid_t child = -1;
};

class RecordingTarget : public SystemMessageTarget
{
public:
    void onSystemMessage(int code, int64_t) override { codes.push_back(code); }
    std::vector<int> codes;
};

class NoPorts : public MIDIPortWatch
{
public:
    bool takePortsChanged() override { return false; }
    void refreshDevices() override {}
};

TEST(SystemBus, PrepareForSleepBecomesSuspendThenResume)
{
    // Declaration order matters in these tests: messages is given the target, the ports and the
    // bus address, and being declared last it is destroyed first.
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    RecordingTarget target;
    NoPorts ports;
    SystemMessages::Options options;
    options.busAddress = bus.address;
    // gdbus sends under its own unique name.
    options.sender.clear();
    options.portWatch = &ports;
    SystemMessages messages(target, options);
    ASSERT_TRUE(messages.isWatchingBus());
    pumpEvents(50);

    ASSERT_TRUE(bus.emitSleep(true));
    // Each emit is a separate gdbus process. Waiting for the first code before sending the second
    // signal keeps their order certain.
    ASSERT_TRUE(pumpUntil([&] { return target.codes.size() == 1; }));
    ASSERT_TRUE(bus.emitSleep(false));
    ASSERT_TRUE(pumpUntil([&] { return target.codes.size() == 2; }));
    EXPECT_EQ(target.codes, (std::vector<int>{SystemMessage::Suspend, SystemMessage::ResumeAutomatic}));
}

// Only logind's name counts: a signal from anyone else is not heard.
TEST(SystemBus, OtherSendersAreNotHeard)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    RecordingTarget target;
    NoPorts ports;
    SystemMessages::Options options;
    options.busAddress = bus.address;
    options.portWatch = &ports;
    SystemMessages messages(target, options);
    ASSERT_TRUE(messages.isWatchingBus());
    ASSERT_TRUE(bus.emitSleep(true));
    // Silence cannot be waited for with a condition, so the loop runs for a fixed time. Unlike the
    // test above, options.sender keeps its default here, and that alone makes the same signal go
    // unheard.
    pumpEvents(300);
    EXPECT_TRUE(target.codes.empty());
}

TEST(SystemBus, WithoutABusItLogsOnceAndGoesOn)
{
    TempFolder folder;
    RecordingTarget target;
    NoPorts ports;
    SystemMessages::Options options;
    // The folder exists but nothing listens at this path, so connecting has to fail.
    options.busAddress = "unix:path=" + folder.path() + "/none";
    options.portWatch = &ports;
    // The capture must be in place before messages is constructed, because the line is expected
    // from the constructor: the lines are read before poll() is called.
    LogCapture log;
    SystemMessages messages(target, options);
    EXPECT_FALSE(messages.isWatchingBus());
    const std::vector<std::string> lines = log.messages();
    // rfind with position 0 tests for a prefix, so text after it does not matter. The count must
    // be exactly 1, which catches a repeated line as well as a missing one.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line)
                      { return line.rfind("No system bus, suspend and resume are not watched", 0) == 0; }),
        1);
    messages.poll();
    EXPECT_TRUE(target.codes.empty());
}

} // namespace
} // namespace zentor::test
