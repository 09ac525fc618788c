#pragma once
// A JACK client of a test with one MIDI port, to play a MIDI device into a
// program or record what a program sends to one.

#include "foundation/Time.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zentor::test
{

// A JACK client of the test with one MIDI port; its process callback writes
// the queued messages (output) or keeps what arrives (input). The callback
// never waits for the test's thread: a client that misses its cycle loses
// what passed through it in that cycle, and the test's thread is often
// descheduled on a loaded machine. Messages pass through a ring of one
// writer and one reader; what arrives is appended to a buffer made before
// the client starts and published by its length.
class JackMIDIClient
{
public:
    using Bytes = std::vector<uint8_t>;
    // Input: a message as it arrived, at the server's frame.
    struct Arrival
    {
        uint64_t frame = 0;
        uint8_t bytes[3] = {};
    };

    JackMIDIClient(std::string server, std::string name, bool output)
        : server(std::move(server)), name(std::move(name)), output(output), received(1 << 16),
          arrived(1 << 14)
    {
    }
    ~JackMIDIClient() { stop(); }

    // A loaded server sometimes refuses a client for a moment: a few tries.
    bool start()
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            if (attempt > 0)
                sleepMs(200);
            if (open())
                return true;
            stop();
        }
        return false;
    }
    void stop()
    {
        if (!client)
            return;
        jack_deactivate(client);
        jack_client_close(client);
        client = nullptr;
        port.store(nullptr);
    }
    // Late cycles the server reported, of any client: what passed between
    // clients in such a cycle may be lost or doubled.
    int xrunCount() const { return xruns.load(); }
    bool connected() const { return port.load() && jack_port_connected(port.load()) > 0; }
    // Output: sent in a coming cycle, in order; false when the ring is full.
    bool send(const Bytes& message)
    {
        const uint32_t write = pendingWrite.load(std::memory_order_relaxed);
        const uint32_t next = (write + 1) % kRingSize;
        if (message.empty() || message.size() > 3 || next == pendingRead.load(std::memory_order_acquire))
            return false;
        pending[write].size = uint8_t(message.size());
        std::copy(message.begin(), message.end(), pending[write].bytes);
        pendingWrite.store(next, std::memory_order_release);
        return true;
    }
    // Input: everything received so far.
    Bytes bytes() const
    {
        const size_t count = receivedCount.load(std::memory_order_acquire);
        return Bytes(received.begin(), received.begin() + long(count));
    }
    // Input: every message received so far, each at its frame (the
    // period's first frame and the message's offset in it).
    std::vector<Arrival> arrivals() const
    {
        const size_t count = arrivedCount.load(std::memory_order_acquire);
        return std::vector<Arrival>(arrived.begin(), arrived.begin() + long(count));
    }

private:
    static constexpr uint32_t kRingSize = 1024;
    struct Message
    {
        uint8_t size = 0;
        uint8_t bytes[3] = {};
    };

    bool open()
    {
        jack_status_t status{};
        client = jack_client_open(name.c_str(), jack_options_t(JackNoStartServer | JackServerName), &status,
                                  server.c_str());
        if (!client)
            return false;
        // Active before its port appears, as a device is: the program
        // connects to the port as soon as it sees it, and a port of a client
        // that is not active yet refuses connections.
        jack_set_process_callback(client, &JackMIDIClient::process, this);
        jack_set_xrun_callback(client, &JackMIDIClient::xrun, this);
        if (jack_activate(client) != 0)
            return false;
        port.store(jack_port_register(client, output ? "out" : "in", JACK_DEFAULT_MIDI_TYPE,
                                      output ? JackPortIsOutput : JackPortIsInput, 0));
        return port.load() != nullptr;
    }
    static int xrun(void* data)
    {
        static_cast<JackMIDIClient*>(data)->xruns.fetch_add(1);
        return 0;
    }
    static int process(jack_nframes_t frames, void* data)
    {
        auto* self = static_cast<JackMIDIClient*>(data);
        jack_port_t* port = self->port.load();
        if (!port)
            return 0;
        void* buffer = jack_port_get_buffer(port, frames);
        if (self->output)
        {
            jack_midi_clear_buffer(buffer);
            uint32_t read = self->pendingRead.load(std::memory_order_relaxed);
            const uint32_t write = self->pendingWrite.load(std::memory_order_acquire);
            for (; read != write; read = (read + 1) % kRingSize)
                if (jack_midi_event_write(buffer, 0, self->pending[read].bytes, self->pending[read].size) !=
                    0)
                    break; // the rest goes in the next cycle
            self->pendingRead.store(read, std::memory_order_release);
            return 0;
        }
        size_t count = self->receivedCount.load(std::memory_order_relaxed);
        size_t messages = self->arrivedCount.load(std::memory_order_relaxed);
        const uint64_t periodStart = jack_last_frame_time(self->client);
        for (uint32_t i = 0; i < jack_midi_get_event_count(buffer); ++i)
        {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0)
                continue;
            for (size_t b = 0; b < event.size && count < self->received.size(); ++b)
                self->received[count++] = event.buffer[b];
            if (messages < self->arrived.size())
            {
                Arrival& arrival = self->arrived[messages++];
                arrival.frame = periodStart + event.time;
                std::copy(event.buffer, event.buffer + std::min<size_t>(event.size, 3), arrival.bytes);
            }
        }
        self->receivedCount.store(count, std::memory_order_release);
        self->arrivedCount.store(messages, std::memory_order_release);
        return 0;
    }

    std::string server;
    std::string name;
    bool output;
    jack_client_t* client = nullptr;
    std::atomic<jack_port_t*> port{nullptr};
    std::atomic<int> xruns{0};
    Message pending[kRingSize];
    std::atomic<uint32_t> pendingWrite{0};
    std::atomic<uint32_t> pendingRead{0};
    Bytes received;
    std::atomic<size_t> receivedCount{0};
    std::vector<Arrival> arrived;
    std::atomic<size_t> arrivedCount{0};
};

} // namespace zentor::test
