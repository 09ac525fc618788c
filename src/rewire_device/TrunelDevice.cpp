/*
 * Trades each mixer block for the host program's audio and MIDI through a block of link data, and
 * starts that program. init settles the host block size and builds the client and adapter; until
 * it succeeds, driveAudio only writes silence. For each mixer block driveAudio first revises the
 * mode from recent block sizes, then fills the link header if needed, and last reaches
 * slaveCallback, directly or through the adapter. slaveCallback does the one exchange both routes
 * share. Its outcome drives the launched and host-absent flags, which launchHost and quitRequested
 * also set from outside the audio path.
 */
#include "rewire_device/TrunelDevice.h"

#include "platform/paths/RuntimeFolder.h"
#include "rewire_device/DeviceLog.h"
#include "rewire_device/DeviceSettings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zentor::rewire
{

using namespace hostlink;

namespace
{

// Clearing the lowest set bit leaves zero only for a power of two: 64 & 63 is 0, but 96 & 95 is
// 64. Zero, negative values and 1 are refused by the first test.
bool isPowerOfTwo(int value)
{
    return value >= 2 && (value & (value - 1)) == 0;
}

// An empty result means there is no private folder to use; writeHandOff and deleteHandOff both
// report that as failure.
std::string handOffPath()
{
    const char* temp = std::getenv("TMPDIR");
    std::string tempFolder = temp != nullptr && *temp != '\0' ? temp : "/tmp";
    // "/tmp//" becomes "/tmp", while a lone "/" is kept.
    while (tempFolder.size() > 1 && tempFolder.back() == '/')
        tempFolder.pop_back();
    const std::string folder = platform::privateRuntimeFolder(tempFolder);
    return folder.empty() ? std::string() : folder + "/trunel.params";
}

// Keeps the library loaded while a reaper thread may still run in it.
void pinLibrary()
{
    static bool pinned = false;
    Dl_info info{};
    // RTLD_NOLOAD finds the copy already in memory instead of loading another, and RTLD_NODELETE
    // keeps it mapped after later dlclose calls. A failed attempt leaves pinned false, so the next
    // start tries again.
    if (!pinned && dladdr(reinterpret_cast<void*>(&pinLibrary), &info) != 0 && info.dli_fname != nullptr)
        pinned = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

} // namespace

int nextPowerOfTwo(int value)
{
    int power = 1;
    // 100 climbs through 64 to 128. The bound stops the shift before it overflows int, so values
    // above 2^30 give 2^30.
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}

bool writeHandOff(int sampleRate, int blockSize)
{
    const std::string path = handOffPath();
    if (path.empty())
        return false;
    // Written beside and renamed over, so the program never reads half a file.
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    // O_EXCL makes the open fail if the name exists again after the unlink, O_NOFOLLOW refuses a
    // symbolic link, and mode 0600 limits the file to its owner. O_CLOEXEC keeps the descriptor
    // out of a program spawned meanwhile.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char text[64];
    const int length = std::snprintf(text, sizeof text, "rewire\n%d\n%d\n", sampleRate, blockSize);
    const bool written = write(fd, text, static_cast<size_t>(length)) == length;
    // The order matters: close runs even after a failed write, so the descriptor is released, and
    // rename is reached only when the whole text was written and closed without error.
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Also false when there was no file to remove.
bool deleteHandOff()
{
    const std::string path = handOffPath();
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

int runHostProgram(const std::string& path)
{
    struct stat st
    {
    };
    // A missing path or a folder is turned down here, which lets launchHost simply try its
    // candidates in turn.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    pid_t pid = -1;
    char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return -1;
    // Must come before the thread starts: the detached thread runs code of this library and can
    // outlive the device, ending only when the program does.
    pinLibrary();
    // Reaped here, so the mixer needs no SIGCHLD handler and keeps no zombie.
    std::thread(
        [pid]
        {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return pid;
}

// The clamp keeps every channel index inside channelPointers, which has kMaxChannels places.
TrunelDevice::TrunelDevice(int rate, int mixerMax, int channels, const LinkClientNames* names)
    : sampleRate(rate), mixerMaxBlock(mixerMax), channelCount(std::clamp(channels, 1, kMaxChannels))
{
    if (names != nullptr)
    {
        linkNames = *names;
        customNames = true;
    }
    deviceLog().writef('I', "Zentor Trunel Device built on: %s", __DATE__);
    deviceLog().write('I', "mixed mode");
}

TrunelDevice::~TrunelDevice()
{
    // Only a completed init is undone by clean.
    deviceLog().write('I', "TrunelDevice::~TrunelDevice() in");
    if (initialised)
        clean();
    deviceLog().write('I', "TrunelDevice::~TrunelDevice() out");
}

bool TrunelDevice::init()
{
    DeviceLog& log = deviceLog();
    log.write('I', "TrunelDevice::init() in");
    blockCounter = 0;
    headerWritten = false;
    direct = false;
    alwaysAdapter = false;
    try
    {
        if (readSettingInt("ReWireDevice.AlwaysUseAdapter") == 1)
        {
            alwaysAdapter = true;
            log.write('I', "TrunelDevice::init() always using adapter per config");
        }
        const int m = mixerMaxBlock;
        const int p = nextPowerOfTwo(m);
        log.writef('I', "TrunelDevice::init() max:%d next Power2:%d", m, p);
        // Only these sizes can be exchanged directly. Others get a host size for the adapter: 1024
        // gives 512, 16 gives 32 and 100 gives 128.
        if (m == 32 || m == 64 || m == 128 || m == 256 || m == 512)
        {
            hostSize = m;
            direct = !alwaysAdapter;
        }
        else if (m > 512)
            hostSize = 512;
        else if (m < 32)
            hostSize = 32;
        else
            hostSize = p;

        const int forced = readSettingInt("ReWireDevice.ForceBufferSize");
        if (forced != -1)
        {
            log.writef('I', "TrunelDevice::init() forced buffer size per config!! : %d", forced);
            // A power of two up to 512 is taken as it is, even below 32. Anything else is rounded
            // and clamped: 100 becomes 128, 1000 becomes 512, and 10 becomes 16 and then 32.
            if (isPowerOfTwo(forced) && forced <= SlaveAdapter::kLargestHostBlock)
                hostSize = forced;
            else
            {
                const int q = forced > 512 ? 512 : nextPowerOfTwo(std::max(forced, 1));
                log.writef('E', "NOT POWER OF 2!!!!!, forcing to : %d", q);
                hostSize = std::clamp(q, 32, 512);
            }
            // Forcing 256 on a 256-frame mixer stays direct; on a 512-frame mixer it means the
            // adapter for good.
            direct = hostSize == m && !alwaysAdapter;
            // A forced size stays: the block-size policy does not undo it.
            if (!direct)
                alwaysAdapter = true;
        }
        if (direct)
            log.writef('I', "TrunelDevice::init() Direct match with trunel(%d)", m);
        else
            log.writef('I', "TrunelDevice::init() incompatible buffer size (%d) repackaging for:%d", m,
                       hostSize);

        client = customNames ? ztr_ah_client_create(linkNames) : ztr_ah_client_create();
        if (client == nullptr)
        {
            log.write('E', "TrunelDevice::init() _agent2 create failure");
            return false;
        }
        writeHandOff(sampleRate, hostSize);
        // driveAudio compares a block with the last three sizes, so this filling lets the very
        // first block of hostSize frames count as stable.
        std::fill(std::begin(history), std::end(history), hostSize);
        bool zeroLatency = false;
        if (readSettingInt("ReWireDevice.ForceACGM") == 1)
        {
            log.write('I', "ACGM config is set to true");
            // Such a size is a whole multiple of hostSize, itself a power of two of at most 512,
            // which is what zero latency requires.
            if (m > 512 && isPowerOfTwo(m))
            {
                log.writef('I', "ACGM - buffer size are power of two : %d", m);
                zeroLatency = true;
            }
        }
        adapter =
            std::make_unique<SlaveAdapter>(0, channelCount, hostSize, std::max(m, 1), zeroLatency, this);
        ztr_ah_client_connect(client);
    }
    catch (...)
    {
        log.write('E', "TrunelDevice::init() unknown exception occured trying to acquire resources");
        return false;
    }
    log.write('I', "TrunelDevice::init() out");
    // Set last, so idle and driveAudio never use a client or adapter from an init that stopped
    // halfway.
    initialised = true;
    return true;
}

void TrunelDevice::idle()
{
    if (initialised)
        ztr_ah_client_connect(client);
}

void TrunelDevice::clean()
{
    DeviceLog& log = deviceLog();
    log.write('I', "TrunelDevice::clean()");
    adapter.reset();
    log.write('I', "deleting agent");
    ztr_ah_client_destroy(client);
    client = nullptr;
    log.write('I', "deleting params files");
    const bool deleted = deleteHandOff();
    log.writef('I', "deleting params files result:%d", deleted ? 1 : 0);
}

bool TrunelDevice::launchHost()
{
    if (isLaunched())
        return true;
    std::string folder = readSettingString("Application.baseDir_x64");
    bool started = false;
    const char* names[] = {"ZentorTrunel_x64", "ZentorTrunel"};
    // Both program names are tried in the x64 folder before the general one; the first that starts
    // ends the search.
    for (const std::string& candidate : {folder, readSettingString("Application.baseDir")})
    {
        if (candidate.empty())
            continue;
        for (const char* name : names)
        {
            const int pid = runHostProgram(candidate + "/" + name);
            if (pid > 0)
            {
                deviceLog().writef('I', "runProgram pid: %d", pid);
                started = true;
                break;
            }
        }
        if (started)
            break;
    }
    if (!started)
        deviceLog().write('E', "runProgram failed: no program in Application.baseDir_x64");
    launched.store(started, std::memory_order_release);
    return started;
}

// Raises the absent flag whatever the state was, unlike lostHost.
void TrunelDevice::quitRequested()
{
    launched.store(false, std::memory_order_release);
    hostAbsent.store(true, std::memory_order_release);
}

void TrunelDevice::lostHost()
{
    // The exchange reports the host absent only on the change from launched to lost. A program
    // that has not answered yet, or was already lost, leaves hostAbsent as it was.
    if (launched.exchange(false, std::memory_order_acq_rel))
        hostAbsent.store(true, std::memory_order_release);
}

// The channel positions depend on hostSize, so this has to run after hostSize changes and before
// the next exchange. A null pointer is allowed and is played as silence.
void TrunelDevice::computeChannelPointers(LinkDataBlock& block)
{
    for (int i = 0; i < channelCount; ++i)
        channelPointers[i] = linkAudioChannel(block, i, hostSize);
}

// A null requested means all channels; null output buffers are skipped.
void TrunelDevice::silence(float** outputs, int frames, const bool* requested) const
{
    if (outputs == nullptr)
        return;
    for (int i = 0; i < channelCount; ++i)
        if (outputs[i] != nullptr && (requested == nullptr || requested[i]))
            std::fill_n(outputs[i], frames, 0.0f);
}

void TrunelDevice::driveAudio(float** inputs, float** outputs, int n, const EventList& midiIn,
                              EventList& midiOut, DeviceTime& transport, const bool* requested)
{
    ++blockCounter;
    if (!initialised)
    {
        silence(outputs, n, nullptr);
        return;
    }
    if (n <= 0 || n > mixerMaxBlock)
        return;
    LinkDataBlock* block = ztr_ah_client_data(client);
    if (block == nullptr)
    {
        launched.store(false, std::memory_order_release);
        hostAbsent.store(true, std::memory_order_release);
        // When a block is available again, its header has to be written anew.
        headerWritten = false;
        silence(outputs, n, requested);
        return;
    }
    // Tested before n enters the history, so a new size takes effect on its fourth block in a row:
    // three to fill the history and one to match it.
    const bool stable = !alwaysAdapter && history[0] == n && history[1] == n && history[2] == n;
    const bool powerStable = stable && isPowerOfTwo(n);
    bool switched = false;
    // The channel pointers are laid out for hostSize, so a block of another size cannot go direct.
    // One 128-frame block in direct mode at 256 moves to the adapter, and alwaysAdapter then keeps
    // it there until the next init.
    if (direct && n != hostSize)
    {
        deviceLog().postf('I', "TrunelDevice bailing out and switching to adapter : %d vs. %d", n, hostSize);
        direct = false;
        alwaysAdapter = true;
        switched = true;
    }
    history[0] = history[1];
    history[1] = history[2];
    history[2] = n;
    // Runs again on every stable block; repeating the same size changes nothing in the adapter.
    if (!switched && powerStable)
    {
        // A mixer with a maximum of 1024 that keeps sending 256 frames ends up here and goes
        // direct at 256.
        if (n >= 32 && n <= 512)
        {
            direct = true;
            if (block->buffSizeClient != n)
                deviceLog().postf('I', "TrunelDevice switching buffSizeClient to : %d", n);
            block->buffSizeClient = n;
            adapter->resetServerSize(n);
            hostSize = n;
            computeChannelPointers(*block);
        }
        else if (n > 512)
        {
            direct = false;
            if (block->buffSizeClient != 512)
                deviceLog().postf('I', "TrunelDevice switching buffSizeClient to : 512");
            block->buffSizeClient = 512;
            hostSize = 512;
            adapter->resetServerSize(512);
            computeChannelPointers(*block);
            if (n % 512 == 0 && adapter->latency() != 0)
                adapter->setZeroLatency();
        }
    }
    if (!headerWritten)
    {
        block->audioInNum = 0;
        block->audioOutNum = channelCount;
        block->sampleRateClient = sampleRate;
        block->buffSizeClient = hostSize;
        computeChannelPointers(*block);
        headerWritten = true;
    }
    // The listener interface has no parameter for the channel flags, so they travel in this
    // member. It is cleared after the call because the pointer belongs to the caller.
    requestedChannels = requested;
    if (direct)
        slaveCallback(inputs, outputs, n, midiIn, midiOut, transport);
    else
        adapter->driveAudio(inputs, outputs, n, midiIn, midiOut, transport, requested);
    requestedChannels = nullptr;
}

void TrunelDevice::slaveCallback(float**, float** outputs, int n, const EventList& midiIn, EventList& midiOut,
                                 DeviceTime& transport)
{
    // Through the adapter every output is its ring; directly only the requested ones.
    const bool* requested = direct ? requestedChannels : nullptr;
    LinkDataBlock* block = ztr_ah_client_data(client);
    if (block == nullptr)
    {
        deviceLog().postf('E', "what the heck am i doing here?!?!?");
        silence(outputs, n, requested);
        return;
    }
    // While a request is outstanding the program may still read the block.
    if (!ztr_ah_client_ready(client))
    {
        silence(outputs, n, requested);
        lostHost();
        return;
    }
    block->directBufferMatch = direct ? 1 : 0;
    // Copies as many bytes as the link's field holds, so DeviceTime must be at least that large
    // and stay plain data.
    std::memcpy(block->transport, &transport, sizeof block->transport);
    size_t count = midiIn.size();
    if (count > static_cast<size_t>(kLinkMaxEvents))
    {
        deviceLog().postf('E',
                          "TrunelDevice::slaveCallback() midiIn.size() > SLAVE_MAX_MIDI_EVENTS WHAAAAT?");
        // The events beyond the limit, at the end of the list, are dropped.
        count = kLinkMaxEvents;
    }
    block->midiStreamInNumEvents = static_cast<int32_t>(count);
    for (size_t i = 0; i < count; ++i)
        block->midiStreamIn[i] = midiIn[i];

    if (ztr_ah_client_process(client) == 0)
    {
        silence(outputs, n, requested);
        lostHost();
        return;
    }
    // An answered request proves the program runs, even if launchHost did not start it. The absent
    // flag is cleared only on this change, not on each block.
    if (!launched.exchange(true, std::memory_order_acq_rel))
        hostAbsent.store(false, std::memory_order_release);
    for (int i = 0; i < channelCount && outputs != nullptr; ++i)
    {
        if (outputs[i] == nullptr || (requested != nullptr && !requested[i]))
            continue;
        if (channelPointers[i] != nullptr)
            std::memcpy(outputs[i], channelPointers[i], sizeof(float) * static_cast<size_t>(n));
        else
            std::fill_n(outputs[i], n, 0.0f);
    }
    // The count comes from the other side of the link, so it is bounded before it indexes
    // midiStreamOut.
    const int32_t returned = std::clamp(block->midiStreamOutNumEvents, 0, kLinkMaxEvents);
    for (int32_t i = 0; i < returned; ++i)
    {
        LinkMIDIEvent event = block->midiStreamOut[i];
        // Keeps the event inside this block: with n at 64, offset 70 becomes 63 and -3 becomes 0.
        event.frameOffset = std::clamp(event.frameOffset, 0, n - 1);
        midiOut.push(event);
    }
}

} // namespace zentor::rewire
