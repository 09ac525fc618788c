/*
 * Lists the ALSA sequencer ports of other clients and carries short MIDI messages to and from
 * them. Two clients are opened: inSeq, drained by the reader thread, and outSeq, whose output is
 * serialised by outLock. An incoming event goes from readLoop to dispatch, which decodes it and
 * calls the callback found in table under our port number; an outgoing message is encoded by its
 * port and sent to the port's subscriber. Ports refer back to the backend, so they must be
 * destroyed before it.
 */
#include "platform/midi/AlsaMIDIBackend.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zentor::platform
{

class AlsaInputPort : public MIDIBackendPort
{
public:
    AlsaInputPort(AlsaMIDIBackend& backend, int ourPort) : backend(backend), ourPort(ourPort) {}
    ~AlsaInputPort() override
    {
        // Detaching comes first: it waits until the reader no longer uses input, which dies with
        // this object. Destroying the port inside its own callback would therefore wait forever.
        backend.detach(ourPort);
        snd_seq_delete_simple_port(backend.inSeq, ourPort);
    }
    bool start() override
    {
        // Until this is set, dispatch drops the events that arrive for the port.
        input.running.store(true, std::memory_order_release);
        return true;
    }
    void stop() override { input.running.store(false, std::memory_order_release); }
    void reset() override {}
    void send(uint32_t) override {}

    AlsaMIDIBackend::Input input;

private:
    AlsaMIDIBackend& backend;
    int ourPort;
};

class AlsaOutputPort : public MIDIBackendPort
{
public:
    AlsaOutputPort(AlsaMIDIBackend& backend, int ourPort) : backend(backend), ourPort(ourPort)
    {
        // If this fails the encoder stays null and send drops its messages.
        snd_midi_event_new(16, &encoder);
    }
    ~AlsaOutputPort() override
    {
        std::lock_guard<std::mutex> hold(backend.outLock);
        snd_seq_delete_simple_port(backend.outSeq, ourPort);
        if (encoder)
            snd_midi_event_free(encoder);
    }
    bool start() override { return true; }
    void stop() override {}
    void reset() override
    {
        // Control change 123, all notes off, goes to each of the 16 channels; for channel 0 the
        // bytes are B0 7B 00.
        for (uint32_t channel = 0; channel < 16; ++channel)
            send((0xB0 | channel) | (123u << 8));
    }
    void send(uint32_t message) override
    {
        // The status byte is the lowest: 0x403C90 becomes 90 3C 40, a note-on for note 60 at
        // velocity 64.
        const uint8_t bytes[3] = {uint8_t(message), uint8_t(message >> 8), uint8_t(message >> 16)};
        const int length = shortMessageLength(bytes[0]);
        if (length == 0 || !encoder)
            return;
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        // Clears what an earlier message left in the encoder, so each message is encoded on its
        // own.
        snd_midi_event_reset_encode(encoder);
        if (snd_midi_event_encode(encoder, bytes, length, &event) <= 0 || event.type == SND_SEQ_EVENT_NONE)
            return;
        snd_seq_ev_set_source(&event, ourPort);
        // Addressed to the port's subscribers, which is the connection openOutput made, and sent
        // without a queue.
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        // All output ports share the one outSeq handle.
        std::lock_guard<std::mutex> hold(backend.outLock);
        snd_seq_event_output_direct(backend.outSeq, &event);
    }

private:
    AlsaMIDIBackend& backend;
    int ourPort;
    snd_midi_event_t* encoder = nullptr;
};

namespace
{

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

snd_seq_t* openClient(const char* name)
{
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0)
        return nullptr;
    snd_seq_set_client_name(seq, name);
    return seq;
}

bool isAnnounce(const snd_seq_event_t& event)
{
    switch (event.type)
    {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
        return true;
    default:
        return false;
    }
}

} // namespace

AlsaMIDIBackend::AlsaMIDIBackend()
{
    // The library reports a missing sequencer on stderr; it says nothing new.
    snd_lib_error_set_handler(&quietAlsa);
    inSeq = openClient("Zentor Trunel");
    outSeq = inSeq ? openClient("Zentor Trunel") : nullptr;
    // Both clients or neither: when the second cannot be opened, the first is closed again and no
    // reader is started.
    if (!outSeq)
    {
        if (inSeq)
            snd_seq_close(inSeq);
        inSeq = nullptr;
        return;
    }
    inClient = snd_seq_client_id(inSeq);
    outClient = snd_seq_client_id(outSeq);
    snd_midi_event_new(16, &decoder);
    // Turns running status off, so that every decoded message starts with its status byte, as
    // dispatch expects.
    if (decoder)
        snd_midi_event_no_status(decoder, 1);
    const int announce =
        snd_seq_create_simple_port(inSeq, "announce", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                   SND_SEQ_PORT_TYPE_APPLICATION);
    // Clients and ports that come and go are then reported to the reader. Without this port the
    // backend still works but hears of no changes.
    if (announce >= 0)
        snd_seq_connect_from(inSeq, announce, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    // Lets the inner loop of readLoop end when the queue is empty instead of blocking there.
    snd_seq_nonblock(inSeq, 1);
    // Made before the thread starts, because readLoop puts it into its poll set at once.
    stopFd = eventfd(0, EFD_NONBLOCK);
    reader = std::thread([this] { readLoop(); });
    rescan();
}

AlsaMIDIBackend::~AlsaMIDIBackend()
{
    if (reader.joinable())
    {
        const uint64_t one = 1;
        // A non-zero count makes stopFd readable, which wakes poll and ends readLoop. The join
        // must come before the decoder and the clients are freed, as the reader uses them.
        [[maybe_unused]] const ssize_t written = write(stopFd, &one, sizeof(one));
        reader.join();
    }
    if (stopFd >= 0)
        close(stopFd);
    if (decoder)
        snd_midi_event_free(decoder);
    if (outSeq)
        snd_seq_close(outSeq);
    if (inSeq)
        snd_seq_close(inSeq);
}

void AlsaMIDIBackend::rescan()
{
    // Indexes given to the name and open methods refer to this new list; ports already open keep
    // their connections.
    inputs.clear();
    outputs.clear();
    if (!isAvailable())
        return;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The query returns the client after the given one, so -1 starts at the first; the ports below
    // are walked the same way.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(inSeq, client) >= 0)
    {
        const int id = snd_seq_client_info_get_client(client);
        if (id == SND_SEQ_CLIENT_SYSTEM || id == inClient || id == outClient)
            continue;
        const std::string clientName = snd_seq_client_info_get_name(client);
        // This also leaves out other running processes that use the same client name.
        if (clientName == "Zentor Trunel")
            continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(inSeq, port) >= 0)
        {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            if (caps & SND_SEQ_PORT_CAP_NO_EXPORT)
                continue;
            Address address{id, snd_seq_port_info_get_port(port),
                            clientName + ":" + snd_seq_port_info_get_name(port)};
            // A port must allow both the access and subscribing to it. One that offers both
            // directions lands in both lists.
            const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            const unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
            if ((caps & readable) == readable)
                inputs.push_back(address);
            if ((caps & writable) == writable)
                outputs.push_back(address);
        }
    }
}

bool AlsaMIDIBackend::inputName(int index, std::string& name) const
{
    if (index < 0 || index >= int(inputs.size()))
        return false;
    name = inputs[size_t(index)].name;
    return true;
}

bool AlsaMIDIBackend::outputName(int index, std::string& name) const
{
    if (index < 0 || index >= int(outputs.size()))
        return false;
    name = outputs[size_t(index)].name;
    return true;
}

std::unique_ptr<MIDIBackendPort> AlsaMIDIBackend::openInput(int index, MIDIInputCallback callback, void* user)
{
    if (!isAvailable() || index < 0 || index >= int(inputs.size()) || !callback)
        return nullptr;
    const Address& from = inputs[size_t(index)];
    const int ours = snd_seq_create_simple_port(
        inSeq, from.name.c_str(),
        SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (ours < 0)
        return nullptr;
    // Our port number is the index into table, so a number beyond it cannot be served and the port
    // is given back.
    if (ours >= kMaxPorts || snd_seq_connect_from(inSeq, ours, from.client, from.port) < 0)
    {
        snd_seq_delete_simple_port(inSeq, ours);
        return nullptr;
    }
    auto port = std::make_unique<AlsaInputPort>(*this, ours);
    port->input.callback = callback;
    port->input.user = user;
    // Stored last: the reader may use the input as soon as it is in the table, so callback and
    // user must be in place.
    table[size_t(ours)].store(&port->input, std::memory_order_seq_cst);
    return port;
}

std::unique_ptr<MIDIBackendPort> AlsaMIDIBackend::openOutput(int index)
{
    if (!isAvailable() || index < 0 || index >= int(outputs.size()))
        return nullptr;
    const Address& to = outputs[size_t(index)];
    std::lock_guard<std::mutex> hold(outLock);
    const int ours = snd_seq_create_simple_port(
        outSeq, to.name.c_str(),
        SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_NO_EXPORT,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (ours < 0)
        return nullptr;
    if (snd_seq_connect_to(outSeq, ours, to.client, to.port) < 0)
    {
        snd_seq_delete_simple_port(outSeq, ours);
        return nullptr;
    }
    return std::make_unique<AlsaOutputPort>(*this, ours);
}

void AlsaMIDIBackend::detach(int ourPort)
{
    if (ourPort < 0 || ourPort >= kMaxPorts)
        return;
    // Clearing the slot before reading the counter mirrors dispatch, which raises the counter
    // before reading the slot. Whichever comes first, either dispatch sees null or this loop sees
    // the raised counter and waits for the callback to return.
    table[size_t(ourPort)].store(nullptr, std::memory_order_seq_cst);
    while (dispatching.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
}

void AlsaMIDIBackend::dispatch(const snd_seq_event_t& event)
{
    if (isAnnounce(event))
    {
        raisePortsChanged();
        return;
    }
    if (event.type == SND_SEQ_EVENT_SYSEX || !decoder)
        return;
    unsigned char bytes[16];
    snd_midi_event_reset_decode(decoder);
    const long length = snd_midi_event_decode(decoder, bytes, sizeof(bytes), &event);
    // Keeps only whole short messages: the decoded length must match what the status byte calls
    // for.
    if (length < 1 || length > 3 || shortMessageLength(bytes[0]) != int(length))
        return;
    const int ours = event.dest.port;
    if (ours < 0 || ours >= kMaxPorts)
        return;
    const uint32_t milliseconds = midiMilliseconds();
    // Packs the bytes as send unpacks them, status lowest; a missing data byte stays 0.
    uint32_t message = bytes[0];
    if (length > 1)
        message |= uint32_t(bytes[1]) << 8;
    if (length > 2)
        message |= uint32_t(bytes[2]) << 16;
    dispatching.fetch_add(1, std::memory_order_seq_cst);
    Input* input = table[size_t(ours)].load(std::memory_order_seq_cst);
    // The callback runs on the reader thread, so a slow one delays every other input and any
    // detach.
    if (input && input->running.load(std::memory_order_acquire))
        input->callback(input->user, message, milliseconds);
    dispatching.fetch_sub(1, std::memory_order_seq_cst);
}

void AlsaMIDIBackend::readLoop()
{
    const int count = snd_seq_poll_descriptors_count(inSeq, POLLIN);
    // One slot more than ALSA needs; the last holds stopFd.
    std::vector<pollfd> fds(size_t(count) + 1);
    snd_seq_poll_descriptors(inSeq, fds.data(), unsigned(count), POLLIN);
    fds[size_t(count)] = pollfd{stopFd, POLLIN, 0};
    while (true)
    {
        // A failed poll, for example one interrupted by a signal, is simply tried again.
        if (poll(fds.data(), nfds_t(fds.size()), 500) < 0)
            continue;
        // Checked before the events, so those still queued at shut-down are not dispatched.
        if (fds[size_t(count)].revents & POLLIN)
            return;
        snd_seq_event_t* event = nullptr;
        while (snd_seq_event_input(inSeq, &event) >= 0 && event)
            dispatch(*event);
    }
}

} // namespace zentor::platform
