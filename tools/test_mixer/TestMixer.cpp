// A mixer that loads the device library and drives the program through it,
// for the tests and the benchmark. Each run gets fresh home, settings, data,
// run-time and temporary folders and a link tag of its own, writes the
// program's settings and its "defaultReWire.trunel" (a 1 kHz tone at 0.5
// into the device's audio input 0; its MIDI output 0 through a MIDI dummy
// back into its MIDI input 0), loads the library with dlopen, calls the
// entry points in a mixer's order on its main thread and the drives on an
// audio thread of its own, and ends the program by its pid. What the run
// leaves outside its folders, the program's shared memory blocks named with
// the run's tag, is removed when the mixer ends, however it ends: a child
// process waits for it (see Cleaner), and when the mixer was killed it also
// ends the program and removes the folders.
//
//   trunel_test_mixer --module SO --program-dir DIR --scenario NAME
//
// Prints what it measured; exits 0 when every check of the scenario held.

#include "rewire_device/DeviceRecords.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace zentor::rewire;
using Clock = std::chrono::steady_clock;

// True once the process shows as stopped ("T" in /proc/<pid>/stat), within
// the time given.
static bool waitUntilStopped(pid_t pid, double seconds)
{
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    // The state is read at least once, even with a time of 0 seconds.
    do
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command name stands in parentheses and may hold spaces and parentheses itself, so
        // the state is looked for behind the last one: in "12 (a) b) T 1" close + 2 lands on the
        // T.
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (Clock::now() < end);
    return false;
}

namespace
{

// Raised by check() and turned into the exit code at the end of a scenario. A failed check does
// not stop the run, so the steps after it still execute and the program is still ended.
int failures = 0;

void check(bool condition, const std::string& what)
{
    std::printf("%s %s\n", condition ? "ok" : "FAILED", what.c_str());
    // Flushed line by line, so the results so far survive when the mixer is killed.
    std::fflush(stdout);
    if (!condition)
        ++failures;
}

// A file that cannot be opened reads as an empty string, so a log that does not exist yet looks
// like one without the line searched for, and the polling loops just go on.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t countOf(const std::string& text, const std::string& part)
{
    // The search moves on by one character, so overlapping matches count: "aa" is in "aaa" twice.
    // With "\n" as the part it counts finished lines.
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The scenarios depend on these values: runTone expects the 1000.0 and 0.5 of the two constants as
// frequency and peak. Nothing is linked to listener channel 1 of the device, which is why its
// second output has to be silent. Listener channel 16 of the device is its MIDI input 0, since the
// audio inputs are numbered first.
const char* kPatch = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<BoardLayout xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor="-1">
	<TrunelGroup id="UID_1" displayName="Top" zoom="1" processingMode="process" version="1.0">
		<Trunel id="UID_2" type="SlaveDuplex_0" displayName="ReWire" processingMode="process">
			<Geometry x="200" y="0" w="100" h="20"/>
		</Trunel>
		<Trunel id="UID_3" type="com.zentor.Constant" displayName="Frequency" processingMode="process">
			<Geometry x="-300" y="0" w="100" h="20"/>
			<Parameter id="1" userMin="-100000" userMax="100000" lockedForRandom="false" mutationFactor="0.1">1000.0</Parameter>
		</Trunel>
		<Trunel id="UID_4" type="com.zentor.Constant" displayName="Level" processingMode="process">
			<Geometry x="-300" y="50" w="100" h="20"/>
			<Parameter id="1" userMin="-100000" userMax="100000" lockedForRandom="false" mutationFactor="0.1">0.5</Parameter>
		</Trunel>
		<Trunel id="UID_5" type="com.zentor.Oscillator" displayName="Tone" processingMode="process">
			<Geometry x="-100" y="0" w="100" h="20"/>
		</Trunel>
		<Trunel id="UID_6" type="com.zentor.MIDIDummy" displayName="Through" processingMode="process">
			<Geometry x="0" y="100" w="100" h="20"/>
		</Trunel>
		<Link producerId="UID_3" producerChannel="0" listenerId="UID_5" listenerChannel="0"/>
		<Link producerId="UID_4" producerChannel="0" listenerId="UID_5" listenerChannel="1"/>
		<Link producerId="UID_5" producerChannel="0" listenerId="UID_2" listenerChannel="0"/>
		<Link producerId="UID_2" producerChannel="0" listenerId="UID_6" listenerChannel="0"/>
		<Link producerId="UID_6" producerChannel="0" listenerId="UID_2" listenerChannel="16"/>
	</TrunelGroup>
</BoardLayout>
)";

// The library's entry points as typed pointers. decltype takes each signature from the shared
// header, so a change there shows up when the mixer is compiled. Call through them only after
// load() returned true.
struct Device
{
    void* handle = nullptr;
    decltype(&RWDEFOpenDevice) open = nullptr;
    decltype(&RWDEFCloseDevice) close = nullptr;
    decltype(&RWDEFGetDeviceNameAndVersion) nameAndVersion = nullptr;
    decltype(&RWDEFGetDeviceInfo) deviceInfo = nullptr;
    decltype(&RWDEFGetEventInfo) eventInfo = nullptr;
    decltype(&RWDEFGetEventBusInfo) busInfo = nullptr;
    decltype(&RWDEFGetEventChannelInfo) channelInfo = nullptr;
    decltype(&RWDEFSetAudioInfo) setAudioInfo = nullptr;
    decltype(&RWDEFLaunchPanelApp) launch = nullptr;
    decltype(&RWDEFIsPanelAppLaunched) isLaunched = nullptr;
    decltype(&RWDEFQuitPanelApp) quit = nullptr;
    decltype(&RWDEFIdle) idle = nullptr;
    decltype(&RWDEFDriveAudio) drive = nullptr;

    bool load(const std::string& path)
    {
        // RTLD_NOW makes an unresolved symbol fail here and not at the first call on the audio
        // thread. RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            std::fprintf(stderr, "dlopen: %s\n", dlerror());
            return false;
        }
        bool found = true;
        // Casts to the type of the pointer it is given. After one miss the other names are still
        // looked up, but found stays false.
        const auto find = [&](auto& entry, const char* name)
        {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
            found = found && entry != nullptr;
        };
        find(open, "RWDEFOpenDevice");
        find(close, "RWDEFCloseDevice");
        find(nameAndVersion, "RWDEFGetDeviceNameAndVersion");
        find(deviceInfo, "RWDEFGetDeviceInfo");
        find(eventInfo, "RWDEFGetEventInfo");
        find(busInfo, "RWDEFGetEventBusInfo");
        find(channelInfo, "RWDEFGetEventChannelInfo");
        find(setAudioInfo, "RWDEFSetAudioInfo");
        find(launch, "RWDEFLaunchPanelApp");
        find(isLaunched, "RWDEFIsPanelAppLaunched");
        find(quit, "RWDEFQuitPanelApp");
        find(idle, "RWDEFIdle");
        find(drive, "RWDEFDriveAudio");
        return found;
    }
};

// Ends the program: SIGTERM, then SIGKILL after 15 s.
void endProgram(int pid);

// The names of the shared memory blocks the program makes for a link tag.
std::vector<std::string> sharedBlockNames(const std::string& tag)
{
    // For user 1000 and tag "mixer-42" the first name is "/TrunelReWireDasta-1000-mixer-42".
    // DataView::map() builds that name on its own, so both places have to change together.
    const std::string suffix = "-" + std::to_string(geteuid()) + "-" + tag;
    return {"/TrunelReWireDasta" + suffix, "/TrunelReWireKeys" + suffix};
}

int removeTree(const std::string& root)
{
    // FTW_DEPTH visits the contents before their folder, so remove() meets each folder empty.
    // FTW_PHYS does not follow symbolic links, so what they point to outside the tree stays. A
    // remove() that fails returns non-zero, which ends the walk there.
    return nftw(
        root.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// A child forked while the mixer has one thread. It holds the read end of a
// pipe whose write end only the mixer (and children forked from it) hold,
// close-on-exec so the program does not inherit it; when the read sees the
// end, the mixer is gone. It then unlinks the run's shared memory blocks and,
// when the folders are still there (the mixer was killed before it could
// clean up), ends the program whose pid the device log names and removes
// them, unless TRUNEL_MIXER_KEEP is set.
void startCleaner(const std::string& root, const std::string& tag, const std::string& deviceLogPath)
{
    int ends[2];
    // Without a pipe or a child the run goes on, only without the cleaner.
    if (pipe2(ends, O_CLOEXEC) != 0)
    {
        std::perror("pipe2");
        return;
    }
    const pid_t cleaner = fork();
    if (cleaner < 0)
    {
        std::perror("fork");
        close(ends[0]);
        close(ends[1]);
        return;
    }
    if (cleaner > 0)
    {
        // ends[1] stays open although nothing stores it: the kernel closes it when the mixer ends,
        // however that happens, and this close is the cleaner's signal.
        close(ends[0]);
        return;
    }
    // With its own copy of the write end open, the cleaner would never see the end of the pipe.
    close(ends[1]);
    // Out of the mixer's process group, so a signal to the group that kills
    // the mixer leaves the cleaner to do its work.
    setpgid(0, 0);
    for (;;)
    {
        char byte;
        // No byte is ever written, so this blocks until the end comes. An interrupted read is
        // tried again.
        const ssize_t got = read(ends[0], &byte, 1);
        if (got == 0 || (got < 0 && errno != EINTR))
            break;
    }
    const bool keep = std::getenv("TRUNEL_MIXER_KEEP") != nullptr;
    struct stat folder
    {
    };
    // After a normal end Home's destructor has removed the folder, and only the shared memory is
    // left to do. With TRUNEL_MIXER_KEEP set the folder is still there after a normal end too; the
    // program named in the log is then told to end again, and the folders stay.
    if (stat(root.c_str(), &folder) == 0)
    {
        std::string text = readFile(deviceLogPath);
        // The last match counts, because a relaunch logs another pid. 16 is the length of the text
        // searched for, so atoi starts at the first digit and stops behind the last.
        const size_t at = text.rfind("runProgram pid: ");
        if (at != std::string::npos)
            endProgram(std::atoi(text.c_str() + at + 16));
        if (!keep)
            removeTree(root);
    }
    // Unlinking takes away only the name; a process that still has a block mapped keeps its
    // memory. A name that does not exist just makes the call fail, which is ignored.
    for (const std::string& name : sharedBlockNames(tag))
        shm_unlink(name.c_str());
    // _exit runs no exit handlers and writes out no stdio buffers, so output the child copied from
    // the mixer at the fork is not printed a second time.
    _exit(0);
}

// Fresh folders and the environment the library and the program inherit.
struct Home
{
    // Empty until make() has run; the destructor removes nothing then.
    std::string root;
    std::string config;
    std::string data;
    std::string runtime;
    std::string tag;

    // The destructor of a copy would remove the folders while the run still uses them.
    Home() = default;
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;
    // The folders go with the run, unless TRUNEL_MIXER_KEEP is set.
    ~Home()
    {
        // The scenarios declare Home before their Mixer, so the audio thread has been joined by
        // the time the folders go.
        if (!root.empty() && std::getenv("TRUNEL_MIXER_KEEP") == nullptr)
            removeTree(root);
    }

    void make(const std::string& programDir, const std::vector<std::string>& settings)
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/trunel-mixer-XXXXXX";
        root = mkdtemp(pattern);
        config = root + "/config";
        data = root + "/data";
        runtime = root + "/runtime";
        // mkdir makes one level at a time, so parents stand before their children in the list.
        for (const std::string& folder : {root + "/home", config, config + "/ZentorTrunel", data,
                                          data + "/Zentor", data + "/Zentor/Trunel", runtime, root + "/tmp"})
            mkdir(folder.c_str(), 0700);
        // The pid keeps mixers that run at the same time on separate links. A child forked after
        // make() keeps the tag through the environment, which lets runMixerKilled's two mixers
        // meet the same program.
        tag = "mixer-" + std::to_string(getpid());
        // The environment must be complete before the library is loaded and the program launched,
        // and setenv must not run beside threads that read the environment. So make() comes before
        // the Mixer in every scenario.
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("TMPDIR", (root + "/tmp").c_str(), 1);
        setenv("TRUNEL_LINK_TAG", tag.c_str(), 1);
        // The plug-in folder: the private home, which holds no plug-ins
        // (the program would otherwise scan the machine's at start-up).
        setenv("VST_PATH", (root + "/home").c_str(), 1);
        // The buffered lines are on disk when conf is destroyed at the end of make(), before a
        // scenario launches the program. The cleaner forked further down holds a copy of the
        // buffer but leaves by _exit, so it does not write the lines again.
        std::ofstream conf(config + "/ZentorTrunel/ZentorTrunel.conf");
        conf << "Application.baseDir_x64=" << programDir << "\n";
        conf << "Application.showTips=0\n";
        for (const std::string& line : settings)
            conf << line << "\n";
        std::ofstream(data + "/Zentor/Trunel/defaultReWire.trunel") << kPatch;
        // Last, and before any Mixer exists: the fork copies only the calling thread, so no other
        // thread may be holding a lock at that moment.
        startCleaner(root, tag, data + "/Zentor/Trunel/Zentor Trunel Device.log");
    }
    std::string deviceLog() const { return readFile(data + "/Zentor/Trunel/Zentor Trunel Device.log"); }
    std::string programLog() const { return readFile(data + "/Zentor/Trunel/trunel.log"); }
    // The pid of the latest launch, or -1 when none is logged, which endProgram() ignores. Ask
    // again after a relaunch, as the old value then names the dead program.
    int programPid() const
    {
        const std::string text = deviceLog();
        const size_t at = text.rfind("runProgram pid: ");
        return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 16);
    }
};

// The data block as the mixer can see it, for the transport checks.
struct DataView
{
    unsigned char* bytes = nullptr;
    bool map(const std::string& tag)
    {
        // Further calls keep the first mapping. When the block does not exist yet the call returns
        // false and can be repeated later.
        if (bytes != nullptr)
            return true;
        const std::string name = "/TrunelReWireDasta-" + std::to_string(geteuid()) + "-" + tag;
        const int fd = shm_open(name.c_str(), O_RDONLY, 0);
        if (fd < 0)
            return false;
        // A shared mapping shows the program's and the library's writes as they happen, and
        // PROT_READ makes a write from here fault. The mapping outlives the descriptor closed
        // below.
        void* view = mmap(nullptr, 0x40000, PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        bytes = view == MAP_FAILED ? nullptr : static_cast<unsigned char*>(view);
        return bytes != nullptr;
    }
    // Copied byte by byte because the offsets in use, such as 4 + 32 = 36, are not multiples of 8
    // and a double must not be read through a misaligned pointer. map() must have succeeded, and
    // offset + 8 must stay within the 0x40000 bytes mapped.
    double number(size_t offset) const
    {
        double value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
    // As number(), for a 32-bit field. Neither takes a lock; the scenarios read only between
    // blocks, after drive() has returned.
    int32_t word(size_t offset) const
    {
        int32_t value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
};

struct BlockResult
{
    std::vector<float> channel0;
    std::vector<float> channel1;
    bool untouchedKept = true;              // buffer 2, not requested
    std::vector<std::pair<int, int>> notes; // bus, frame of note-ons returned
    // Set on the audio thread and answered by Mixer::block() on the main thread, where the
    // information calls belong.
    bool targetsNotice = false;
    // The time of the drive call alone, without the hand-over between the two threads.
    double microseconds = 0;
};

// One block on the audio thread: the mixer's audio thread is a thread of
// its own; the main thread hands it each block and waits.
class AudioThread
{
public:
    explicit AudioThread(Device& device) : device(device), thread([this] { run(); }) {}
    ~AudioThread()
    {
        {
            // The flag changes under the lock, so run() cannot test it, miss the notification and
            // then sleep for good. Joining here means no drive is running once the destructor
            // returns.
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    BlockResult drive(int frames, int playMode, int songPosition, std::vector<ReWireEvent> events = {})
    {
        std::unique_lock<std::mutex> hold(lock);
        // events is captured by reference, which holds because drive() does not return before the
        // job has run.
        job = [&, frames, playMode, songPosition]
        {
            BlockResult result;
            // -9 lies far outside the tone's range of -0.5 to 0.5, so a buffer nobody wrote can be
            // told from one filled with zeros. Silence therefore has to be written by the library
            // to count as silence.
            std::vector<std::vector<float>> audio(3, std::vector<float>(static_cast<size_t>(frames), -9.0f));
            std::vector<ReWireEvent> out(256);
            DriveAudioInput input{};
            input.structSize = sizeof input;
            input.framesToRender = frames;
            input.playMode = playMode;
            input.songPosition = songPosition;
            // In thousandths of a beat per minute: 120000 appears as 120.0 in the data block,
            // where runTone checks it.
            input.tempo = 120000;
            input.timeSigNumerator = 4;
            input.timeSigDenominator = 4;
            input.events = events.data();
            input.eventCount = static_cast<int32_t>(events.size());
            for (int i = 0; i < 3; ++i)
                input.buffers[i] = audio[static_cast<size_t>(i)].data();
            // Buffer 2 has a valid pointer but no request bit, so the library could write to it
            // and must not.
            setBitInField(input.requestedChannels, 0);
            setBitInField(input.requestedChannels, 1);
            DriveAudioOutput output{};
            output.structSize = sizeof output;
            output.events = out.data();
            output.eventCapacity = static_cast<int32_t>(out.size());
            const auto start = Clock::now();
            device.drive(&input, &output);
            result.microseconds = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            result.channel0 = audio[0];
            result.channel1 = audio[1];
            for (float sample : audio[2])
                result.untouchedKept = result.untouchedKept && sample == -9.0f;
            // Only two things are kept: the notice that the targets changed, and note-ons with
            // their bus and frame. Other events are passed over.
            for (int i = 0; i < output.eventCount; ++i)
            {
                const ReWireEvent& event = out[static_cast<size_t>(i)];
                if (event.type == kEventTypeTargetsChanged)
                    result.targetsNotice = true;
                else if (event.kind == 0x90)
                    result.notes.emplace_back(event.target.bus, event.frameOffset);
            }
            return result;
        };
        // The wait below releases the lock, and run() needs it to start. pending is cleared only
        // after result is stored, so the value returned belongs to this block even when the wait
        // wakes for another reason.
        pending = true;
        wake.notify_all();
        wake.wait(hold, [&] { return !pending; });
        return result;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> hold(lock);
        while (true)
        {
            // Both directions share one condition variable, so each side tests its own predicate
            // after waking.
            wake.wait(hold, [&] { return pending || stopping; });
            if (stopping)
                return;
            // The job runs with the lock held, so the main thread stays in drive() until it is
            // finished. The mixer thus makes no other call into the device during a drive.
            result = job();
            pending = false;
            wake.notify_all();
        }
    }

    Device& device;
    std::mutex lock;
    std::condition_variable wake;
    std::function<BlockResult()> job;
    BlockResult result;
    bool pending = false;
    bool stopping = false;
    // Declared last and so initialised last: run() uses the lock, the condition and the flags from
    // its first step.
    std::thread thread;
};

// Note 60 at velocity 100. The target keeps the zeros of the initialisation, so the note goes to
// bus 0, where runTone expects it back.
ReWireEvent noteOn(int frame)
{
    ReWireEvent event{};
    event.type = kEventTypeMIDI;
    event.kind = 0x90;
    event.data1 = 60;
    event.data2 = 100;
    event.frameOffset = frame;
    return event;
}

// The largest distance from zero, so negative half waves count too; 0 for an empty vector.
float peak(const std::vector<float>& samples)
{
    float most = 0;
    for (float sample : samples)
        most = std::max(most, std::fabs(sample));
    return most;
}

// Plays both sides of a mixer: its methods run on the main thread, and only the drives go to the
// audio thread. A scenario calls open(), launches the program through device, drives blocks and
// then calls close(). close() does not end the program; endProgram() does that afterwards.
class Mixer
{
public:
    Mixer(const std::string& modulePath, int rate, int maxBlock) : rate(rate), maxBlock(maxBlock)
    {
        // A failure is only recorded. open() calls through the pointers and needs this to be true.
        loaded = device.load(modulePath);
    }

    // Open, the information calls and set audio information, as a mixer makes them.
    void open()
    {
        OpenRecord record{sizeof(OpenRecord), 0, rate, maxBlock};
        device.open(&record);
        int32_t version = 0;
        char name[32] = {};
        device.nameAndVersion(&version, name);
        auto info = std::make_unique<DeviceInfoRecord>();
        device.deviceInfo(info.get());
        askEventInfo();
        AudioInfoRecord audioInfo{sizeof(AudioInfoRecord), rate, maxBlock};
        device.setAudioInfo(&audioInfo);
        // The audio thread starts last, so no block can be driven before the device knows the rate
        // and the largest block.
        audio = std::make_unique<AudioThread>(device);
    }
    // Runs at open() and after each targets notice. Only bit 0 of usedBuses is kept; the answers
    // for the bus and the channel are asked for but not looked at.
    void askEventInfo()
    {
        EventInfoRecord events{};
        device.eventInfo(&events);
        busesOffered = isBitInFieldSet(events.usedBuses, 0);
        BusInfoRecord bus{};
        device.busInfo(0, &bus);
        EventTarget target{0, 0};
        ChannelInfoRecord channel{};
        device.channelInfo(&target, &channel);
    }
    // One block, then the main thread's idle; a targets notice is answered.
    BlockResult block(int frames, std::vector<ReWireEvent> events = {})
    {
        // A quarter note is 15360 steps. At 48000 Hz one block of 256 frames is 163.84 steps, so
        // the first three blocks start at 0, 164 and 328. Each position is rounded from the total
        // of frames and not added to the last one, so the rounding error does not build up.
        BlockResult result = audio->drive(
            frames, 1, static_cast<int>(std::lround(framesDriven * 15360.0 * 2 / rate)), std::move(events));
        framesDriven += frames; // 120 BPM: two quarter notes a second
        // The notice is answered before block() returns, so busesOffered is current for the
        // caller's next check.
        device.idle();
        if (result.targetsNotice)
            askEventInfo();
        return result;
    }
    // Blocks until channel 0 carries sound (the program started and plays).
    bool waitForSound(int frames, int seconds)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline)
        {
            // 0.1 is well below the tone's 0.5. Even the smallest block used, 64 frames at 48000
            // Hz, spans 1.3 periods of 1 kHz and so contains a crest.
            if (peak(block(frames).channel0) > 0.1f)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Needs a whole block of exact zeros. A block of the tone is never that, and neither is a
    // buffer left at its -9 filling.
    bool waitForSilence(int frames, int seconds)
    {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < deadline)
            if (peak(block(frames).channel0) == 0.0f)
                return true;
        return false;
    }
    void close()
    {
        // The audio thread is joined between quit and close, so no drive can be inside the library
        // when the device closes.
        device.quit();
        audio.reset();
        device.close();
    }

    Device device;
    bool loaded = false;
    // Follows the device's format: recover-audioinfo changes it together with setAudioInfo,
    // because block() derives the song position from it.
    int rate;
    int maxBlock;
    int64_t framesDriven = 0;
    bool busesOffered = false;
    // Declared after device and so destroyed before it. The thread, which holds a reference to
    // device, is joined in time even when a scenario returns without close().
    std::unique_ptr<AudioThread> audio;
};

void endProgram(int pid)
{
    // kill() reads 0 as the caller's own process group and -1 as every process it may signal, so a
    // pid that was not found must not get through.
    if (pid <= 0)
        return;
    // A stopped process acts on SIGTERM only once it is continued, and recover-stop may leave the
    // program stopped.
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    // Signal 0 sends nothing; it only tells whether the pid still exists.
    while (kill(pid, 0) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (kill(pid, 0) == 0)
        kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Rising zero crossings, placed between samples.
double frequencyOf(const std::vector<float>& tone, int rate)
{
    // Only pairs that go from zero or below to above zero count. A sample of exactly 0 is
    // therefore not counted twice, and the divisor is never 0. With -0.1 at index 10 and 0.3 at 11
    // the crossing lies at 10 + 0.1 / 0.4 = 10.25.
    std::vector<double> crossings;
    for (size_t i = 0; i + 1 < tone.size(); ++i)
        if (tone[i] <= 0.0f && tone[i + 1] > 0.0f)
            crossings.push_back(i + tone[i] / (tone[i] - tone[i + 1]));
    if (crossings.size() < 2)
        return 0;
    // n crossings enclose n - 1 periods. At 48000 Hz crossings at 10, 58 and 106 give 2 * 48000 /
    // 96 = 1000 Hz. Only the first and last positions enter, so a long recording evens out the
    // error of placing them.
    return (crossings.size() - 1) * static_cast<double>(rate) / (crossings.back() - crossings.front());
}

struct Options
{
    std::string module;
    std::string programDir;
    std::string scenario;
};

// An upper limit and not a delay: waitForSound() returns with the first block that sounds.
constexpr int kStartSeconds = 90;

int runTone(const Options& options)
{
    Home home;
    home.make(options.programDir, {});
    Mixer mixer(options.module, 48000, 256);
    check(mixer.loaded, "library loaded with its entry points");
    mixer.open();
    check(mixer.device.launch() == 1, "launch starts the program");
    const int pid = home.programPid();
    check(pid > 0, "runProgram pid logged");
    check(mixer.waitForSound(256, kStartSeconds), "the program plays");
    DataView view;
    check(view.map(home.tag), "data block mapped by the mixer");

    std::vector<float> tone, silent;
    bool untouched = true;
    bool transportOk = true;
    double lastPosition = -1;
    std::vector<std::pair<int, int>> notesOfBlock10;
    // 1000 blocks of 256 frames are about 5.3 s of sound. The samples are joined without gaps, so
    // a block dropped or repeated on the way can disturb the measured frequency.
    for (int block = 0; block < 1000; ++block)
    {
        std::vector<ReWireEvent> events;
        // One note in the whole run, so anything beyond a single return in this block makes the
        // comparison below fail.
        if (block == 10)
            events.push_back(noteOn(100));
        const BlockResult result = mixer.block(256, events);
        tone.insert(tone.end(), result.channel0.begin(), result.channel0.end());
        silent.insert(silent.end(), result.channel1.begin(), result.channel1.end());
        untouched = untouched && result.untouchedKept;
        if (block == 10)
            notesOfBlock10 = result.notes;
        const double tempo = view.number(4 + 32);
        const double ppq = view.number(4 + 24);
        const int numerator = view.word(4 + 64);
        const int denominator = view.word(4 + 68);
        const bool playing = view.bytes[4 + 84] != 0;
        // A block is 256 / 24000 = 0.01067 quarter notes, as one quarter lasts 24000 frames at 120
        // bpm and 48000 Hz. Both positions are rounded to steps of 1/15360, which can shift their
        // difference by up to 0.000065, inside the 0.0001 allowed. The first block has no
        // predecessor; lastPosition is still -1 then.
        if (tempo != 120.0 || numerator != 4 || denominator != 4 || !playing ||
            (lastPosition >= 0 && std::fabs(ppq - lastPosition - 256.0 / 24000.0) > 1e-4))
        {
            // Only the first mismatch is printed, since one lost block could otherwise fill the
            // output.
            if (transportOk)
                std::printf("block %d: tempo %f %d/%d playing %d ppq %f after %f\n", block, tempo, numerator,
                            denominator, playing, ppq, lastPosition);
            transportOk = false;
        }
        lastPosition = ppq;
    }
    const double frequency = frequencyOf(tone, 48000);
    std::printf("frequency %.4f peak %.5f silent %.6f\n", frequency, peak(tone), peak(silent));
    check(std::fabs(frequency - 1000.0) <= 1.0, "channel 0 is the 1 kHz tone");
    // 3 % of 0.5 is 0.015, so a peak from 0.485 to 0.515 passes.
    check(std::fabs(peak(tone) - 0.5f) <= 0.015f, "at level 0.5 within 3 %");
    check(peak(silent) == 0.0f, "channel 1 is zeros");
    check(untouched, "the unrequested buffer is untouched");
    check(notesOfBlock10 == std::vector<std::pair<int, int>>{{0, 100}},
          "the note-on returns on bus 0 at frame 100");
    check(transportOk, "the data block's transport: 120 bpm, 4/4, playing, a block further each time");
    mixer.close();
    endProgram(pid);
    return failures == 0 ? 0 : 1;
}

// One run of runSizes(): the sizes the mixer offers and drives, and what the library must then log
// and show.
struct SizeCase
{
    const char* name;
    int maxBlock;
    std::vector<std::string> settings;
    std::vector<int> blocks; // after the program plays at the first size
    // Looked for anywhere in the device log, so a part of the line is enough.
    const char* logLine;
    int hostBlock;       // the block size the data block shows at the end
    // -1 leaves the delay unchecked.
    int noteDelayBlocks; // how many mixer blocks late a note returns
};

// Starts at the first block size, drives each further one once and wants sound again at the last.
// Then it times a note's way through the program. The case {256, 128} thus starts at 256 and
// measures at 128.
int runSizes(const Options& options, const SizeCase& c)
{
    Home home;
    home.make(options.programDir, c.settings);
    Mixer mixer(options.module, 48000, c.maxBlock);
    mixer.open();
    check(mixer.device.launch() == 1, "launch starts the program");
    const int pid = home.programPid();
    const int first = c.blocks.front();
    check(mixer.waitForSound(first, kStartSeconds), "the program plays");
    for (size_t i = 1; i < c.blocks.size(); ++i)
        mixer.block(c.blocks[i]);
    const int last = c.blocks.back();
    check(mixer.waitForSound(last, 30), "sound at the last block size");
    for (int i = 0; i < 8; ++i)
        mixer.block(last);
    // A note at frame 5, then the blocks until it is back; a note lost while
    // the program restarts at a new block size is sent again.
    int lateBy = -1;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    // Each round sends the note in its first block and drives up to four more without it. i is
    // then the delay: 0 when the note returns with its own block, 1 with the next. After five
    // blocks without it the next round sends it again.
    while (lateBy < 0 && Clock::now() < deadline)
        for (int i = 0; i <= 4 && lateBy < 0; ++i)
        {
            const BlockResult result = i == 0 ? mixer.block(last, {noteOn(5)}) : mixer.block(last);
            if (!result.notes.empty())
                lateBy = i;
        }
    DataView view;
    view.map(home.tag);
    const std::string log = home.deviceLog();
    // -1 stands for a data block that could not be mapped, or a note that never came back.
    std::printf("host block %d, note late by %d\n", view.bytes ? view.word(0x84) : -1, lateBy);
    check(log.find(c.logLine) != std::string::npos, std::string("device log: ") + c.logLine);
    check(view.bytes != nullptr && view.word(0x84) == c.hostBlock,
          "host block " + std::to_string(c.hostBlock));
    if (c.noteDelayBlocks >= 0)
        check(lateBy == c.noteDelayBlocks,
              "the note returns " + std::to_string(c.noteDelayBlocks) + " blocks late");
    mixer.close();
    endProgram(pid);
    return failures == 0 ? 0 : 1;
}

// The scenarios share the start and the end and differ in what is broken in between: the format
// changes, the program is killed, or it is stopped. Each has to get back to sound through the same
// device, without a new open().
int runRecovery(const Options& options)
{
    const std::string& s = options.scenario;
    std::vector<std::string> settings;
    if (s == "recover-kill-ptfix")
        settings.push_back("ReWireDevice.PTFix=1");
    Home home;
    home.make(options.programDir, settings);
    Mixer mixer(options.module, 48000, 256);
    mixer.open();
    check(mixer.device.launch() == 1, "launch starts the program");
    // Not const: the kill scenarios launch a second program, and the one running at the end is the
    // one to end.
    int pid = home.programPid();
    check(mixer.waitForSound(256, kStartSeconds), "the program plays");

    if (s == "recover-audioinfo")
    {
        AudioInfoRecord change{sizeof(AudioInfoRecord), 44100, 256};
        mixer.device.setAudioInfo(&change);
        // From here on the song position is worked out at the new rate.
        mixer.rate = 44100;
        check(mixer.waitForSound(256, 60), "audio again at 44100");
        // Sound may come back before the program has met the new format and
        // taken it: count mismatches only from then on.
        const auto limit = Clock::now() + std::chrono::seconds(20);
        // The wait keeps driving blocks, so the link stays in use while the program changes over.
        while (home.programLog().find("Using SampleRate: 44100") == std::string::npos && Clock::now() < limit)
            mixer.block(256);
        check(home.programLog().find("Using SampleRate: 44100") != std::string::npos,
              "the program took 44100");
        for (int i = 0; i < 50; ++i)
            mixer.block(256);
        const std::string log = home.programLog();
        const size_t changed = log.find("params file changed!!");
        check(changed != std::string::npos, "the program saw the hand-off file change");
        // The position of the last mismatch is the measure: any new line of that kind would move
        // it. When there has been none, both searches give npos and the check holds.
        const size_t lastMismatch = log.rfind("dsp mismatch!!");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        for (int i = 0; i < 50; ++i)
            mixer.block(256);
        check(home.programLog().rfind("dsp mismatch!!") == lastMismatch, "no further dsp mismatch");
    }
    else if (s == "recover-kill" || s == "recover-kill-ptfix")
    {
        // SIGKILL leaves the program no chance to sign off, so the library has to notice the loss
        // by itself.
        kill(pid, SIGKILL);
        check(mixer.waitForSilence(256, 10), "silence once the program is gone");
        bool withdrawn = false;
        for (int i = 0; i < 20; ++i)
            withdrawn = withdrawn || !mixer.busesOffered;
        // Counted after silence has set in, so lines about the loss logged before that are
        // allowed. The 200 blocks that follow must add none.
        const size_t linesBefore = countOf(home.deviceLog(), "\n");
        for (int i = 0; i < 200; ++i)
            mixer.block(256);
        check(countOf(home.deviceLog(), "\n") == linesBefore, "no log line per block while it is gone");
        if (s == "recover-kill-ptfix")
            check(!mixer.busesOffered, "the MIDI buses are withdrawn");
        check(mixer.device.launch() == 1, "relaunch");
        pid = home.programPid();
        check(mixer.waitForSound(256, kStartSeconds), "audio back after the relaunch");
        if (s == "recover-kill-ptfix")
        {
            // The library announces returning buses with a notice in a drive's events; these
            // blocks give it the chance, and block() asks again when one comes.
            for (int i = 0; i < 10; ++i)
                mixer.block(256);
            check(mixer.busesOffered, "the MIDI buses return");
        }
    }
    else if (s == "recover-stop")
    {
        kill(pid, SIGSTOP);
        // The signal lands when the kernel gets to it; a block the program
        // finished just before may still be handed over once.
        check(waitUntilStopped(pid, 5.0), "the program stops");
        mixer.block(256);
        const auto start = Clock::now();
        bool silent = true;
        for (int i = 0; i < 20; ++i)
            silent = silent && peak(mixer.block(256).channel0) == 0.0f;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("20 blocks under SIGSTOP took %.2f s\n", seconds);
        check(silent, "drives return silent while the program is stopped");
        // 3 s for 20 blocks is 0.15 s a block on average, so short waits pass and a long timeout
        // on every block does not.
        check(seconds < 3.0, "drives do not wait for the stopped program");
        kill(pid, SIGCONT);
        check(mixer.waitForSound(256, 30), "SIGCONT brings audio back");
    }
    mixer.close();
    endProgram(pid);
    return failures == 0 ? 0 : 1;
}

// The first mixer lives in a child process, so it can be killed while the checks go on here. Home
// is made before the fork, so both share the folders and the link tag.
int runMixerKilled(const Options& options)
{
    Home home;
    home.make(options.programDir, {});
    int fromChild[2];
    if (pipe(fromChild) != 0)
        return 1;
    const pid_t child = fork();
    if (child == 0)
    {
        Mixer first(options.module, 48000, 256);
        first.open();
        first.device.launch();
        const bool sound = first.waitForSound(256, kStartSeconds);
        // One byte tells the parent whether sound came. The child then drives blocks without end,
        // so the kill meets a link in use.
        const char answer = sound ? 'y' : 'n';
        if (write(fromChild[1], &answer, 1) != 1)
            _exit(2);
        for (;;)
            first.block(256);
    }
    char answer = 'n';
    if (read(fromChild[0], &answer, 1) != 1)
        answer = 'n';
    check(answer == 'y', "the first mixer gets audio");
    const int pid = home.programPid();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    bool logged = false;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!logged && Clock::now() < deadline)
    {
        // Killed while the program served its block, the reply is what fails.
        const std::string log = home.programLog();
        // Which of the two lines appears depends on whether the program was waiting for a request
        // or sending its reply when the mixer died.
        logged = log.find("Slave Thread ReadFile: error or client has disconnected") != std::string::npos ||
                 log.find("Slave Thread error #41") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    check(logged, "the program logs the mixer gone");
    if (!logged)
    {
        const std::string log = home.programLog();
        // At most the last 2000 characters; a shorter log is printed whole.
        std::printf("--- the program's log, its end:\n%s\n",
                    log.substr(log.size() > 2000 ? log.size() - 2000 : 0).c_str());
    }
    check(pid > 0 && kill(pid, 0) == 0, "the program runs on");
    // No launch here: the program from the first mixer is still running, and the new one finds it
    // through the shared link tag.
    Mixer second(options.module, 48000, 256);
    second.open();
    check(second.waitForSound(256, 60), "a new mixer gets audio");
    second.close();
    endProgram(pid);
    return failures == 0 ? 0 : 1;
}

// The start-up rules of the slave program: a second one beside the first
// refuses; with "Application.autoProcess" 0 it starts stopped.
int runStartup(const Options& options)
{
    const bool stopped = options.scenario == "start-stopped";
    Home home;
    home.make(options.programDir,
              stopped ? std::vector<std::string>{"Application.autoProcess=0"} : std::vector<std::string>{});
    Mixer mixer(options.module, 48000, 256);
    mixer.open();
    check(mixer.device.launch() == 1, "launch starts the program");
    const int pid = home.programPid();
    if (stopped)
    {
        // Passes only after the full 10 s have gone by without sound.
        check(!mixer.waitForSound(256, 10), "no sound: processing was not started");
        check(home.programLog().find("Processing at startup is on") == std::string::npos, "no start logged");
    }
    else
    {
        check(mixer.waitForSound(256, kStartSeconds), "the program plays");
        const std::string program = options.programDir + "/ZentorTrunel_x64";
        // The audio thread exists by now, so the child does nothing but exec or _exit; a lock held
        // by that thread at the fork would stay locked in the child. The second program inherits
        // the same folders and tag and so meets the first.
        const pid_t second = fork();
        if (second == 0)
        {
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(second, &status, 0);
        // A failed exec ends with 127 and would pass this check as well; the log line looked for
        // next tells the two apart.
        check(WIFEXITED(status) && WEXITSTATUS(status) != 0, "the second program exits non-zero");
        const std::string log = readFile(home.data + "/Zentor/Trunel/trunel_0.log");
        check(log.find("Another instance is already running, aborting.") != std::string::npos,
              "it logs the refusal into trunel_0.log");
        // The link sat idle while the second one started and ended; on a
        // loaded machine its next reply may miss the block it was asked for.
        check(mixer.waitForSound(256, 30), "the first one plays on");
    }
    mixer.close();
    endProgram(pid);
    return failures == 0 ? 0 : 1;
}

int runBench(const Options& options)
{
    Home home;
    // The forced size equals the mixer's block of 64 frames.
    home.make(options.programDir, {"ReWireDevice.ForceBufferSize=64"});
    Mixer mixer(options.module, 48000, 64);
    mixer.open();
    mixer.device.launch();
    const int pid = home.programPid();
    if (!mixer.waitForSound(64, kStartSeconds))
    {
        endProgram(pid);
        return 1;
    }
    std::vector<double> times;
    for (int i = 0; i < 10000; ++i)
    {
        // Straight to the audio thread and past Mixer::block(), so neither idle nor the
        // information calls run between most drives. The song position stays at 0.
        const BlockResult result = mixer.audio->drive(64, 1, 0);
        times.push_back(result.microseconds);
        if (i % 64 == 0)
            mixer.device.idle();
    }
    std::sort(times.begin(), times.end());
    // Of the 10000 sorted times these are the ones at index 5000 and 9900.
    std::printf("median %.3f p99 %.3f\n", times[times.size() / 2], times[times.size() * 99 / 100]);
    mixer.close();
    endProgram(pid);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    // Options are read in pairs. An unknown name is skipped with its value, and a last name
    // without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string name = argv[i];
        if (name == "--module")
            options.module = argv[i + 1];
        else if (name == "--program-dir")
            options.programDir = argv[i + 1];
        else if (name == "--scenario")
            options.scenario = argv[i + 1];
    }
    // A write to a pipe whose reader is gone then fails with EPIPE and does not end the mixer.
    signal(SIGPIPE, SIG_IGN);
    // Fields in the order of SizeCase. Sizes that are not a power of two end at the next one
    // above: 300 gives 512 and a forced 100 gives 128. A last size smaller than the first makes
    // the library change over while it runs.
    const std::vector<SizeCase> sizes = {
        {"size-max256", 256, {}, {256}, "TrunelDevice::init() Direct match with trunel(256)", 256, 0},
        {"size-max300", 300, {}, {300}, "repackaging for:512", 512, -1},
        {"size-256-then-128",
         256,
         {},
         {256, 128},
         "TrunelDevice bailing out and switching to adapter : 128 vs. 256",
         256,
         -1},
        {"size-1024-then-128",
         1024,
         {},
         {1024, 128, 128, 128, 128},
         "TrunelDevice switching buffSizeClient to : 128",
         128,
         0},
        {"size-force100",
         256,
         {"ReWireDevice.ForceBufferSize=100"},
         {256},
         "NOT POWER OF 2!!!!!, forcing to : 128",
         128,
         -1},
        {"size-always-adapter",
         256,
         {"ReWireDevice.AlwaysUseAdapter=1"},
         {256},
         "TrunelDevice::init() always using adapter per config",
         256,
         1},
    };
    if (options.scenario == "tone")
        return runTone(options);
    for (const SizeCase& c : sizes)
        if (options.scenario == c.name)
            return runSizes(options, c);
    // rfind with position 0 looks only at the start of the name, so this is a test for the prefix.
    // runRecovery() picks the variant by the full name.
    if (options.scenario.rfind("recover-", 0) == 0)
        return runRecovery(options);
    if (options.scenario == "mixer-killed")
        return runMixerKilled(options);
    if (options.scenario == "start-stopped" || options.scenario == "second-instance")
        return runStartup(options);
    if (options.scenario == "bench")
        return runBench(options);
    std::fprintf(stderr, "unknown scenario %s\n", options.scenario.c_str());
    // 2 sets a wrong call apart from a scenario with failed checks, which exits with 1.
    return 2;
}
