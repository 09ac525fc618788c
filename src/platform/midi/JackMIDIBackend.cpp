#include "platform/midi/JackMIDIBackend.h"

#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace zentor::platform
{

namespace
{

// The backends JACK may call. A backend whose server went away is destroyed
// without closing its client, whose thread can still call in: a call for a
// backend no longer listed returns at once, and the destructor waits for the
// calls already in.
constexpr int kListedBackends = 64;
std::atomic<void*> listedBackends[kListedBackends];
std::atomic<int> callsInFlight{0};

void listBackend(void* backend)
{
    for (std::atomic<void*>& entry : listedBackends)
    {
        void* expected = nullptr;
        if (entry.compare_exchange_strong(expected, backend))
            return;
    }
}

void unlistBackend(void* backend)
{
    for (std::atomic<void*>& entry : listedBackends)
    {
        void* expected = backend;
        entry.compare_exchange_strong(expected, nullptr);
    }
    // A call that found the backend listed ends before it is freed.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (callsInFlight.load() != 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
}

// One call from JACK's threads: it may use the backend while `listed`.
struct CallIn
{
    explicit CallIn(void* backend)
    {
        callsInFlight.fetch_add(1);
        for (std::atomic<void*>& entry : listedBackends)
            if (entry.load() == backend)
                listed = true;
    }
    ~CallIn() { callsInFlight.fetch_sub(1); }
    CallIn(const CallIn&) = delete;
    CallIn& operator=(const CallIn&) = delete;
    bool listed = false;
};

} // namespace

class JackPort : public MIDIBackendPort
{
public:
    JackPort(JackMIDIBackend& backend, std::unique_ptr<JackMIDIBackend::Slot> slot)
        : backend(backend), slot(std::move(slot))
    {
    }
    ~JackPort() override { backend.detach(*slot); }
    bool start() override
    {
        slot->running.store(true, std::memory_order_release);
        return true;
    }
    void stop() override { slot->running.store(false, std::memory_order_release); }
    // The process callback sends "all notes off", so the ring keeps its one writer.
    void reset() override { slot->resetRequested.store(true, std::memory_order_release); }
    // Due at once: at the start of the period that takes it.
    void send(uint32_t message) override
    {
        if (put(message, 0))
            publish(backend.periodStart());
    }
    // A block's messages reach process together, due one period after the
    // start of the period in which the block was made, each at its frame:
    // whether this client's process of that period runs before or after
    // the block is made (it runs beside the audio client), the block keeps
    // its place in time.
    void sendAtFrame(uint32_t message, uint32_t frame) override
    {
        if (put(message, frame))
            slot->inBlock = true;
    }
    void endBlock() override
    {
        if (!slot->inBlock)
            return;
        slot->inBlock = false;
        publish(backend.periodStart() + backend.periodFrames());
    }

private:
    // Writes after the last message written; false when dropped.
    bool put(uint32_t message, uint32_t frame)
    {
        if (slot->isInput || shortMessageLength(uint8_t(message)) == 0)
            return false;
        if (!slot->inBlock)
            slot->blockWrite = slot->writeIndex.load(std::memory_order_relaxed);
        const uint32_t write = slot->blockWrite;
        const uint32_t next = (write + 1) % JackMIDIBackend::kRingSize;
        if (next == slot->readIndex.load(std::memory_order_acquire))
            return false; // full: the newest is dropped
        slot->ring[write] = message;
        slot->due[write] = frame;
        slot->blockWrite = next;
        return true;
    }
    // The written messages' frames made due from the base frame, and handed
    // to process.
    void publish(jack_nframes_t base)
    {
        const uint32_t end = slot->blockWrite;
        for (uint32_t i = slot->writeIndex.load(std::memory_order_relaxed); i != end;
             i = (i + 1) % JackMIDIBackend::kRingSize)
            slot->due[i] += base;
        slot->writeIndex.store(end, std::memory_order_release);
    }

    JackMIDIBackend& backend;
    std::unique_ptr<JackMIDIBackend::Slot> slot;
};

JackMIDIBackend::JackMIDIBackend()
{
    jack_status_t status{};
    client = jack_client_open(kClientName, JackNoStartServer, &status);
    if (!client)
        return;
    ownPrefix = std::string(jack_get_client_name(client)) + ":";
    sampleRate.store(jack_get_sample_rate(client));
    listBackend(this);
    jack_set_sample_rate_callback(client, &JackMIDIBackend::rateChanged, this);
    jack_set_process_callback(client, &JackMIDIBackend::process, this);
    jack_set_port_registration_callback(client, &JackMIDIBackend::portRegistered, this);
    jack_set_client_registration_callback(client, &JackMIDIBackend::clientRegistered, this);
    jack_on_shutdown(client, &JackMIDIBackend::shutdown, this);
    if (jack_activate(client) != 0)
    {
        jack_client_close(client);
        client = nullptr;
        return;
    }
    alive.store(true);
    rescan();
}

JackMIDIBackend::~JackMIDIBackend()
{
    unlistBackend(this);
    // A client whose server went away is left as it is: once another client
    // of the process reached a server started again, the library faults in
    // the dead one's close.
    if (client && alive.load())
    {
        jack_deactivate(client);
        jack_client_close(client);
    }
}

void JackMIDIBackend::rescan()
{
    inputs.clear();
    outputs.clear();
    if (!client || !alive.load())
        return;
    auto list = [this](unsigned long flags, std::vector<std::string>& names)
    {
        const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
        for (size_t i = 0; ports && ports[i]; ++i)
            if (std::string(ports[i]).rfind(ownPrefix, 0) != 0)
                names.emplace_back(ports[i]);
        if (ports)
            jack_free(ports);
        std::sort(names.begin(), names.end());
    };
    list(JackPortIsOutput, inputs);
    list(JackPortIsInput, outputs);
}

bool JackMIDIBackend::inputName(int index, std::string& name) const
{
    if (index < 0 || index >= int(inputs.size()))
        return false;
    name = inputs[size_t(index)];
    return true;
}

bool JackMIDIBackend::outputName(int index, std::string& name) const
{
    if (index < 0 || index >= int(outputs.size()))
        return false;
    name = outputs[size_t(index)];
    return true;
}

std::unique_ptr<MIDIBackendPort> JackMIDIBackend::openInput(int index, MIDIInputCallback callback, void* user)
{
    if (index < 0 || index >= int(inputs.size()) || !callback)
        return nullptr;
    return open(inputs[size_t(index)], true, callback, user);
}

std::unique_ptr<MIDIBackendPort> JackMIDIBackend::openOutput(int index)
{
    if (index < 0 || index >= int(outputs.size()))
        return nullptr;
    return open(outputs[size_t(index)], false, nullptr, nullptr);
}

std::unique_ptr<MIDIBackendPort> JackMIDIBackend::open(const std::string& theirs, bool isInput,
                                                       MIDIInputCallback callback, void* user)
{
    if (!client || !alive.load())
        return nullptr;
    size_t free = slots.size();
    for (size_t i = 0; i < slots.size() && free == slots.size(); ++i)
        if (!slots[i].load())
            free = i;
    if (free == slots.size())
        return nullptr;
    auto slot = std::make_unique<Slot>();
    slot->isInput = isInput;
    slot->callback = callback;
    slot->user = user;
    const std::string name = (isInput ? "in_" : "out_") + std::to_string(portNumber++);
    slot->port = jack_port_register(client, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                    isInput ? JackPortIsInput : JackPortIsOutput, 0);
    if (!slot->port)
        return nullptr;
    const char* ours = jack_port_name(slot->port);
    const int connected =
        isInput ? jack_connect(client, theirs.c_str(), ours) : jack_connect(client, ours, theirs.c_str());
    if (connected != 0 && connected != EEXIST)
    {
        jack_port_unregister(client, slot->port);
        return nullptr;
    }
    slots[free].store(slot.get(), std::memory_order_seq_cst);
    return std::make_unique<JackPort>(*this, std::move(slot));
}

void JackMIDIBackend::detach(Slot& slot)
{
    for (auto& entry : slots)
    {
        Slot* expected = &slot;
        entry.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst);
    }
    while (processing.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    if (client && alive.load())
        jack_port_unregister(client, slot.port);
}

int JackMIDIBackend::process(jack_nframes_t frames, void* data)
{
    const CallIn call(data);
    if (!call.listed)
        return 0;
    auto* self = static_cast<JackMIDIBackend*>(data);
    self->processing.fetch_add(1, std::memory_order_seq_cst);
    const uint32_t milliseconds = midiMilliseconds();
    // An input event at frame k of this period arrived (frames - k) frames
    // before this cycle began, and the cycle began `since` frames ago.
    const jack_nframes_t since = jack_frames_since_cycle_start(self->client);
    const jack_nframes_t periodStart = jack_last_frame_time(self->client);
    const jack_nframes_t rate = self->sampleRate.load(std::memory_order_relaxed);
    const auto arrival = [&](jack_nframes_t frame)
    {
        if (rate == 0 || frame > frames)
            return milliseconds;
        const uint64_t ago = (uint64_t(frames - frame) + since) * 1000u / rate;
        return uint32_t(milliseconds - uint32_t(ago));
    };
    for (auto& entry : self->slots)
    {
        Slot* slot = entry.load(std::memory_order_seq_cst);
        if (!slot)
            continue;
        void* buffer = jack_port_get_buffer(slot->port, frames);
        if (slot->isInput)
        {
            const uint32_t count = jack_midi_get_event_count(buffer);
            for (uint32_t i = 0; i < count; ++i)
            {
                jack_midi_event_t event;
                if (jack_midi_event_get(&event, buffer, i) != 0 || event.size < 1 || event.size > 3)
                    continue;
                if (shortMessageLength(event.buffer[0]) != int(event.size))
                    continue;
                uint32_t message = event.buffer[0];
                if (event.size > 1)
                    message |= uint32_t(event.buffer[1]) << 8;
                if (event.size > 2)
                    message |= uint32_t(event.buffer[2]) << 16;
                if (slot->running.load(std::memory_order_acquire))
                    slot->callback(slot->user, message, arrival(event.time));
            }
            continue;
        }
        jack_midi_clear_buffer(buffer);
        if (slot->resetRequested.exchange(false, std::memory_order_acq_rel))
            for (jack_midi_data_t channel = 0; channel < 16; ++channel)
                if (jack_midi_data_t* out = jack_midi_event_reserve(buffer, 0, 3))
                {
                    out[0] = jack_midi_data_t(0xB0 | channel);
                    out[1] = 123;
                    out[2] = 0;
                }
        uint32_t read = slot->readIndex.load(std::memory_order_relaxed);
        const uint32_t write = slot->writeIndex.load(std::memory_order_acquire);
        // The messages due before this period's end, each at its frame (a
        // late one at once), in order: a frame never before the last one.
        jack_nframes_t at = 0;
        while (read != write)
        {
            const int32_t due = int32_t(slot->due[read] - periodStart);
            if (due >= int32_t(frames))
                break; // a later period's
            const uint32_t message = slot->ring[read];
            const int length = shortMessageLength(uint8_t(message));
            at = std::max(at, jack_nframes_t(std::max(due, 0)));
            if (jack_midi_data_t* out = jack_midi_event_reserve(buffer, at, size_t(length)))
                for (int b = 0; b < length; ++b)
                    out[b] = jack_midi_data_t(message >> (8 * b));
            else
                break; // the rest waits for the next cycle
            read = (read + 1) % kRingSize;
        }
        slot->readIndex.store(read, std::memory_order_release);
    }
    self->processing.fetch_sub(1, std::memory_order_seq_cst);
    return 0;
}

jack_nframes_t JackMIDIBackend::periodStart() const
{
    return alive.load(std::memory_order_acquire) ? jack_last_frame_time(client) : 0;
}

jack_nframes_t JackMIDIBackend::periodFrames() const
{
    return alive.load(std::memory_order_acquire) ? jack_get_buffer_size(client) : 0;
}

int JackMIDIBackend::rateChanged(jack_nframes_t rate, void* self)
{
    const CallIn call(self);
    if (!call.listed)
        return 0;
    static_cast<JackMIDIBackend*>(self)->sampleRate.store(rate, std::memory_order_relaxed);
    return 0;
}

void JackMIDIBackend::portRegistered(jack_port_id_t, int, void* self)
{
    const CallIn call(self);
    if (call.listed)
        static_cast<JackMIDIBackend*>(self)->raisePortsChanged();
}

void JackMIDIBackend::clientRegistered(const char*, int, void* self)
{
    const CallIn call(self);
    if (call.listed)
        static_cast<JackMIDIBackend*>(self)->raisePortsChanged();
}

void JackMIDIBackend::shutdown(void* self)
{
    const CallIn call(self);
    if (!call.listed)
        return;
    auto* backend = static_cast<JackMIDIBackend*>(self);
    backend->alive.store(false);
    backend->raisePortsChanged();
}

} // namespace zentor::platform
