#pragma once
// A JACK server on its dummy driver (no sound card), under a name of its own
// so that test programs running at the same time never meet, and a small
// JACK client that records one port of it.
//
// JACK keeps eight server entries for the whole machine, and only a server
// of the same name takes back the entry of one that was killed (with its
// test program, on a timeout). So the names come from a fixed set of eight,
// each held by a lock file for the server's life: a killed server's name is
// the next one's to take, and its entry with it.

#include <jack/jack.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zentor::test
{

// Started by the constructor at a fixed rate and period; stopped by the
// destructor. Several servers starting at once on a busy machine sometimes
// fail to come up, so a start is tried up to five times.
class DummyJackServer
{
public:
    explicit DummyJackServer(int sampleRate = 44100, int period = 256)
        : slotLock(claimSlot()), name("trunel_test_" + std::to_string(slot)),
          logPath("/tmp/trunel_jackd_" + std::to_string(getpid()) + ".log")
    {
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        rate = std::to_string(sampleRate);
        this->period = std::to_string(period);
        for (int attempt = 0; attempt < 5 && !running; ++attempt)
        {
            if (attempt > 0)
            {
                stop();
                usleep(1000000);
            }
            running = start(rate, this->period);
        }
        if (!running)
        {
            std::ifstream log(logPath);
            startLog.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        }
    }
    ~DummyJackServer()
    {
        stop();
        unlink(logPath.c_str());
        unsetenv("JACK_DEFAULT_SERVER");
        if (slotLock >= 0)
            close(slotLock);
    }
    DummyJackServer(const DummyJackServer&) = delete;
    DummyJackServer& operator=(const DummyJackServer&) = delete;

    // The server dies as a crash ends it (SIGKILL), without a word to its clients.
    void killNow()
    {
        if (server <= 0)
            return;
        kill(server, SIGKILL);
        int status = 0;
        waitpid(server, &status, 0);
        server = -1;
        running = false;
    }
    // Starts again under the same name, with the same settings.
    bool restart()
    {
        stop();
        for (int attempt = 0; attempt < 3 && !running; ++attempt)
        {
            if (attempt > 0)
            {
                stop();
                usleep(1000000);
            }
            running = start(rate, period);
        }
        return running;
    }

private:
    int slot = 0;
    // The lock file that holds the name; released with the process.
    const int slotLock;

public:
    const std::string name;
    const std::string logPath;
    pid_t server = -1;
    bool running = false;
    // What the server wrote when it did not come up.
    std::string startLog;

private:
    static constexpr int kSlots = 8;
    std::string rate;
    std::string period;

    // Takes the first free name; with all eight in use, the first of them
    // to come free (waiting on one of them alone could outlast the others).
    int claimSlot()
    {
        auto lockFile = [](int index)
        {
            const std::string path = "/tmp/trunel_jack_slot_" + std::to_string(index) + ".lock";
            return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        };
        for (;;)
        {
            bool opened = false;
            for (int index = 0; index < kSlots; ++index)
            {
                const int lock = lockFile(index);
                opened = opened || lock >= 0;
                if (lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0)
                {
                    slot = index;
                    return lock;
                }
                if (lock >= 0)
                    close(lock);
            }
            if (!opened)
            {
                slot = int(getpid() % kSlots);
                return -1;
            }
            usleep(100000);
        }
    }

    bool start(const std::string& rate, const std::string& frames)
    {
        server = fork();
        if (server == 0)
        {
            // The server ends with the test program and never holds its
            // output open; what it says goes to its own file.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (log >= 0)
            {
                dup2(log, STDOUT_FILENO);
                dup2(log, STDERR_FILENO);
            }
            // A long client timeout: on a loaded machine a slow client
            // would otherwise be dropped, or not let in.
            execlp("jackd", "jackd", "-n", name.c_str(), "-t", "10000", "-d", "dummy", "-r", rate.c_str(),
                   "-p", frames.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const std::string wait = "jack_wait -s " + name + " -w -t 30 > /dev/null 2>&1";
        return server > 0 && std::system(wait.c_str()) == 0;
    }

    // A server that does not end within 10 s of being asked is killed.
    void stop()
    {
        if (server <= 0)
            return;
        kill(server, SIGTERM);
        int status = 0;
        for (int waited = 0; waited < 1000 && waitpid(server, &status, WNOHANG) == 0; ++waited)
            usleep(10000);
        if (waitpid(server, &status, WNOHANG) == 0)
        {
            kill(server, SIGKILL);
            waitpid(server, &status, 0);
        }
        server = -1;
    }
};

// A client of the server with one input port "in" whose samples it keeps,
// up to a fixed number, in a buffer made before it starts.
class JackRecorder
{
public:
    JackRecorder(const std::string& serverName, size_t capacity) : samples(capacity, 0.0f)
    {
        jack_status_t status{};
        client = jack_client_open("trunel_recorder", jack_options_t(JackNoStartServer | JackServerName),
                                  &status, serverName.c_str());
        if (!client)
            return;
        port = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &JackRecorder::process, this);
        jack_set_xrun_callback(client, &JackRecorder::xrun, this);
        active = port && jack_activate(client) == 0;
    }
    ~JackRecorder()
    {
        if (client)
        {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }
    JackRecorder(const JackRecorder&) = delete;
    JackRecorder& operator=(const JackRecorder&) = delete;

    bool isActive() const { return active; }
    // Some other port feeds this one.
    bool isFed() const { return port && jack_port_connected(port) > 0; }
    std::string portName() const { return port ? jack_port_name(port) : ""; }
    bool connect(const std::string& source, const std::string& destination)
    {
        return client && jack_connect(client, source.c_str(), destination.c_str()) == 0;
    }
    // The output ports of other clients than "system" and this one.
    std::vector<std::string> foreignPorts(unsigned long flags) const
    {
        std::vector<std::string> names;
        const char** ports =
            client ? jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags) : nullptr;
        for (size_t i = 0; ports && ports[i]; ++i)
        {
            const std::string portName = ports[i];
            if (portName.rfind("system:", 0) != 0 && portName.rfind("trunel_recorder:", 0) != 0)
                names.push_back(portName);
        }
        if (ports)
            jack_free(ports);
        return names;
    }
    // Stops recording and hands out what was recorded.
    std::vector<float> take()
    {
        stopped.store(true);
        const size_t count = std::min(written.load(), samples.size());
        return std::vector<float>(samples.begin(), samples.begin() + long(count));
    }
    size_t recorded() const { return written.load(); }
    // How many times the server reported that a cycle ran late (an xrun),
    // from activation on.
    size_t xruns() const { return xrunCount.load(); }
    // The index of the first sample that is not silent, or the capacity
    // while only silence came in.
    size_t firstSound() const { return soundFrom.load(); }

private:
    static int process(jack_nframes_t frames, void* data)
    {
        auto* self = static_cast<JackRecorder*>(data);
        if (self->stopped.load())
            return 0;
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->port, frames));
        size_t at = self->written.load();
        for (jack_nframes_t i = 0; i < frames && at < self->samples.size(); ++i)
        {
            if (in[i] != 0.0f && self->soundFrom.load(std::memory_order_relaxed) == self->samples.size())
                self->soundFrom.store(at);
            self->samples[at++] = in[i];
        }
        self->written.store(at);
        return 0;
    }

    static int xrun(void* data)
    {
        static_cast<JackRecorder*>(data)->xrunCount.fetch_add(1);
        return 0;
    }

    std::vector<float> samples;
    std::atomic<size_t> written{0};
    std::atomic<size_t> xrunCount{0};
    std::atomic<size_t> soundFrom{samples.size()};
    std::atomic<bool> stopped{false};
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    bool active = false;
};

} // namespace zentor::test
