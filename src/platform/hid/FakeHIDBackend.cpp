#include "platform/hid/FakeHIDBackend.h"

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
        ElementChange records[16];
        std::memcpy(records, &partial, partialBytes);
        const ssize_t got =
            ::read(fd, reinterpret_cast<char*>(records) + partialBytes, sizeof(records) - partialBytes);
        if (got < 0)
        {
            if (errno == EAGAIN || errno == EINTR)
                return ReadResult::Empty;
            problem = std::strerror(errno);
            return ReadResult::Gone;
        }
        if (got == 0)
        {
            problem = "end of stream";
            return ReadResult::Gone;
        }
        const size_t total = partialBytes + size_t(got);
        const size_t whole = total / sizeof(ElementChange);
        out.insert(out.end(), records, records + whole);
        partialBytes = total - whole * sizeof(ElementChange);
        std::memcpy(&partial, reinterpret_cast<char*>(records) + whole * sizeof(ElementChange), partialBytes);
        return ReadResult::Read;
    }

private:
    int fd;
    ElementChange partial;
    size_t partialBytes = 0;
};

ElementInfo element(uint32_t offset, int kind, const char* name, bool hasRange, int32_t maximum)
{
    ElementInfo e;
    e.offset = offset;
    e.kind = kind;
    e.name = name;
    e.hasRange = hasRange;
    e.maximum = maximum;
    return e;
}

} // namespace

std::vector<DeviceInfo> standardFakeDevices()
{
    DeviceInfo joystick;
    joystick.name = "Fake Joystick";
    joystick.type = TypeGame;
    joystick.location = "fake";
    joystick.elements = {element(0, KindAxis, "X Axis", true, 65535),
                         element(32, KindAxis, "Hat Switch", true, 36000),
                         element(48, KindButton, "Button 0", true, kButtonMaximum),
                         element(49, KindButton, "Button 1", true, kButtonMaximum)};
    DeviceInfo mouse;
    mouse.name = "Fake Mouse";
    mouse.type = TypeMouse;
    mouse.location = "fake";
    mouse.elements = {element(0, KindAxis, "X Axis", false, 0), element(4, KindAxis, "Y Axis", false, 0),
                      element(12, KindButton, "Button 0", true, kButtonMaximum),
                      element(13, KindButton, "Button 1", true, kButtonMaximum)};
    return {joystick, mouse};
}

FakeHIDBackend::FakeHIDBackend(std::string folder) : folder(std::move(folder))
{
    for (const DeviceInfo& device : standardFakeDevices())
        addDevice(device);
}

FakeHIDBackend::~FakeHIDBackend()
{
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
            fcntl(stream.readEnd, F_SETFL, O_NONBLOCK);
            fcntl(stream.writeEnd, F_SETFL, O_NONBLOCK);
        }
    }
    else
    {
        // Opened for writing too, so the pipe never reads as ended.
        const std::string path = folder + "/" + std::to_string(devices.size());
        mkfifo(path.c_str(), 0600);
        stream.readEnd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    devices.push_back(device);
    streams.push_back(stream);
}

bool FakeHIDBackend::send(size_t device, uint32_t offset, int32_t value, uint32_t timeMs)
{
    if (device >= streams.size() || streams[device].writeEnd < 0)
        return false;
    const ElementChange change{offset, value, timeMs};
    return ::write(streams[device].writeEnd, &change, sizeof(change)) == ssize_t(sizeof(change));
}

void FakeHIDBackend::unplug(size_t device)
{
    if (device < streams.size() && streams[device].writeEnd >= 0)
    {
        ::close(streams[device].writeEnd);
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
    streams[index].readEnd = -1;
    return std::make_unique<FakePort>(fd);
}

} // namespace zentor::platform::hid
