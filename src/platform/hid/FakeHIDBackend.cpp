/*
 * Plays input devices over pipes that carry raw ElementChange records. Adding a device creates its
 * pipe, either an anonymous one fed through send or a named one in the given folder that others
 * write to. Opening a device moves the read end into a port, which decodes the records and closes
 * the descriptor when destroyed. The device list and the stream list grow together, so one index
 * serves both.
 */
#include "platform/hid/FakeHIDBackend.h"
#include "platform/hid/RecordReads.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zentor::platform::hid
{
namespace
{

class FakePort : public DevicePort
{
public:
    explicit FakePort(int fd) : fd(fd) {}
    ~FakePort() override { ::close(fd); }
    int descriptor() const override { return fd; }
    ReadResult read(std::vector<ElementChange>& out, std::string& problem) override
    {
        // The partial record is used as plain byte storage for the start of a change whose rest
        // has not arrived; partialBytes says how much of it counts.
        return readRecords<ElementChange, 16>(fd, reinterpret_cast<unsigned char*>(&partial), partialBytes,
                                              problem,
                                              [&](const ElementChange& change) { out.push_back(change); });
    }

private:
    int fd;
    ElementChange partial;
    size_t partialBytes = 0;
};

} // namespace

std::vector<DeviceInfo> standardFakeDevices()
{
    const auto device = [](const char* name, int type, std::vector<ElementInfo> elements)
    {
        DeviceInfo made;
        made.name = name;
        made.type = type;
        made.location = "fake";
        made.elements = std::move(elements);
        return made;
    };
    return {device("Fake Joystick", TypeGame,
                   {makeElement(0, KindAxis, "X Axis", true, 65535),
                    makeElement(32, KindAxis, "Hat Switch", true, 36000),
                    makeElement(48, KindButton, "Button 0", true, kButtonMaximum),
                    makeElement(49, KindButton, "Button 1", true, kButtonMaximum)}),
            device("Fake Mouse", TypeMouse,
                   {makeElement(0, KindAxis, "X Axis"), makeElement(4, KindAxis, "Y Axis"),
                    makeElement(12, KindButton, "Button 0", true, kButtonMaximum),
                    makeElement(13, KindButton, "Button 1", true, kButtonMaximum)})};
}

FakeHIDBackend::FakeHIDBackend(std::string folder) : folder(std::move(folder))
{
    for (const DeviceInfo& device : standardFakeDevices())
        addDevice(device);
}

FakeHIDBackend::~FakeHIDBackend()
{
    // Read ends handed to a port are -1 by now, so a descriptor is not closed twice.
    for (Stream& stream : streams)
    {
        if (stream.readEnd >= 0)
            ::close(stream.readEnd);
        if (stream.writeEnd >= 0)
            ::close(stream.writeEnd);
    }
}

void FakeHIDBackend::addDevice(const DeviceInfo& device)
{
    Stream stream;
    if (folder.empty())
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0)
        {
            stream.readEnd = ends[0];
            stream.writeEnd = ends[1];
            // Non-blocking at both ends: a read of an empty pipe returns at once as Empty, and
            // send fails on a full pipe instead of waiting.
            fcntl(stream.readEnd, F_SETFL, O_NONBLOCK);
            fcntl(stream.writeEnd, F_SETFL, O_NONBLOCK);
        }
    }
    else
    {
        // Opened for writing too, so the pipe never reads as ended.
        const std::string path = folder + "/" + std::to_string(devices.size());
        // The name is the device's index, taken before the device is added. If a pipe of that name
        // exists, this call fails and the existing one is opened below. The write end stays -1 in
        // this mode, so send returns false and unplug does nothing.
        mkfifo(path.c_str(), 0600);
        stream.readEnd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    // Added even when no pipe could be made: the device is then listed, but opening it fails.
    devices.push_back(device);
    streams.push_back(stream);
}

bool FakeHIDBackend::send(size_t device, uint32_t offset, int32_t value, uint32_t timeMs)
{
    if (device >= streams.size() || streams[device].writeEnd < 0)
        return false;
    const ElementChange change{offset, value, timeMs};
    // A record is far smaller than PIPE_BUF, so the pipe takes it whole or not at all, and a
    // failed send leaves no partial record behind.
    return ::write(streams[device].writeEnd, &change, sizeof(change)) == ssize_t(sizeof(change));
}

void FakeHIDBackend::unplug(size_t device)
{
    if (device < streams.size() && streams[device].writeEnd >= 0)
    {
        ::close(streams[device].writeEnd);
        // Changes already in the pipe can still be read; after them the port sees the end of the
        // stream and reports Gone. The -1 makes later sends fail and keeps the destructor from
        // closing it again.
        streams[device].writeEnd = -1;
    }
}

std::unique_ptr<DevicePort> FakeHIDBackend::open(size_t index, std::string& problem)
{
    if (index >= streams.size() || streams[index].readEnd < 0)
    {
        problem = "no such device";
        return nullptr;
    }
    const int fd = streams[index].readEnd;
    // Ownership passes to the port, so a device can be opened once; a second attempt gets "no such
    // device", even after the port is gone.
    streams[index].readEnd = -1;
    return std::make_unique<FakePort>(fd);
}

} // namespace zentor::platform::hid
