/*
 * Runs blocks through a module and compares what the plug-in got and sent with what went in. The
 * Recorder bundle writes its process calls into a shared record, which the tests read after
 * bench.run, and the same record holds the events and changes it is to send. Values for the
 * controller travel separately and arrive on guiIdle. The later tests cover the transport, the
 * order of the start and stop calls, the latency output and a block that finds the process lock
 * taken.
 */
#include "VST3Recorder.h"
#include "model/parameters/Parameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace zentor::test
{
namespace
{

using PC = vst3::ProcessContext;

// Each case has a bench of its own: one block runs, feed queues MIDI for the next one, that block
// runs, and check reads the record. In these cases controller 7 on channel 0 of port 0 arrives as
// parameter 300, the bend as 301, pressure as 302 and program as 303.
TEST(TrunelVST3Processing, EachBlockHandsThePluginWhatTheModuleGathered)
{
    constexpr int kBlock = 64;
    const struct
    {
        const char* name;
        // Feeds the block starting at frame `at`.
        std::function<void(RecorderBench&, uint64_t at)> feed;
        std::function<void(RecorderBench&)> check;
    } cases[] = {
        {"one controller twice at one offset: one point, the later value",
         [](RecorderBench& r, uint64_t at)
         {
             // Both messages fall on offset 3, so they share one point and the second value, 20,
             // replaces the first.
             r.bench.addMIDIInput(0, at + 3, midiMessage(0xB0, 7, 10));
             r.bench.addMIDIInput(0, at + 3, midiMessage(0xB0, 7, 20));
         },
         [](RecorderBench& r)
         {
             const RecordedChange* c = r.change(300);
             ASSERT_NE(c, nullptr);
             ASSERT_EQ(c->points, 1);
             EXPECT_EQ(c->offsets[0], 3);
             // The expected value is divided in float and then widened, as 20.0 / 127.0 in double
             // differs by more than EXPECT_DOUBLE_EQ allows.
             EXPECT_DOUBLE_EQ(c->values[0], double(20.0f / 127.0f));
         }},
        {"offsets 10 then 5: two points, 5 first",
         [](RecorderBench& r, uint64_t at)
         {
             // Queued in the wrong order on purpose: the points must come out by rising offset,
             // each with its own value, so 2/127 from the later message stands first.
             r.bench.addMIDIInput(0, at + 10, midiMessage(0xB0, 7, 1));
             r.bench.addMIDIInput(0, at + 5, midiMessage(0xB0, 7, 2));
         },
         [](RecorderBench& r)
         {
             const RecordedChange* c = r.change(300);
             ASSERT_NE(c, nullptr);
             ASSERT_EQ(c->points, 2);
             EXPECT_EQ(c->offsets[0], 5);
             EXPECT_EQ(c->offsets[1], 10);
             EXPECT_DOUBLE_EQ(c->values[0], double(2.0f / 127.0f));
         }},
        {"points beyond the reserved room are dropped, not made",
         [](RecorderBench& r, uint64_t at)
         {
             // Forty different offsets within one block of 64, so no two merge and the room for
             // points runs out. The check on offsets[7] shows that the earliest are the ones kept;
             // it needs kPointRoom to be at least 8, and below 40 for anything to be dropped.
             for (uint8_t i = 0; i < 40; ++i)
                 r.bench.addMIDIInput(0, at + i, midiMessage(0xB0, 7, i));
         },
         [](RecorderBench& r)
         {
             const RecordedChange* c = r.change(300);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->points, TrunelVST3::kPointRoom);
             EXPECT_EQ(c->offsets[7], 7);
         }},
        {"a note on of velocity 0 is a note off",
         [](RecorderBench& r, uint64_t at) { r.bench.addMIDIInput(0, at + 1, midiMessage(0x93, 60, 0)); },
         [](RecorderBench& r)
         {
             // The low four bits of the status 0x93 are the channel, 3. The event carries no note
             // id, hence -1.
             ASSERT_EQ(r.shared->eventCount, 1);
             const vst3::Event& e = r.shared->events[0];
             EXPECT_EQ(e.type, vst3::Event::kNoteOffEvent);
             EXPECT_EQ(e.noteOff.channel, 3);
             EXPECT_EQ(e.noteOff.pitch, 60);
             EXPECT_EQ(e.noteOff.velocity, 0.0f);
             EXPECT_EQ(e.noteOff.noteId, -1);
             EXPECT_EQ(e.sampleOffset, 1);
             EXPECT_EQ(e.flags, vst3::Event::kIsLive);
         }},
        {"by offset, then port order",
         [](RecorderBench& r, uint64_t at)
         {
             // Offset 5 is used on both ports, with port 1 queued first. The expected order is
             // offset 3 on port 1, offset 5 on port 0, offset 5 on port 1, so a tie goes to the
             // lower port and not to the earlier arrival.
             r.bench.addMIDIInput(1, at + 5, midiMessage(0x90, 61, 100));
             r.bench.addMIDIInput(1, at + 3, midiMessage(0xA0, 62, 64));
             r.bench.addMIDIInput(0, at + 5, midiMessage(0x80, 60, 127));
         },
         [](RecorderBench& r)
         {
             ASSERT_EQ(r.shared->eventCount, 3);
             const vst3::Event* e = r.shared->events;
             EXPECT_EQ(e[0].busIndex, 1);
             EXPECT_EQ(e[0].type, vst3::Event::kPolyPressureEvent);
             EXPECT_FLOAT_EQ(e[0].polyPressure.pressure, 64.0f / 127.0f);
             EXPECT_EQ(e[1].busIndex, 0);
             EXPECT_EQ(e[1].type, vst3::Event::kNoteOffEvent);
             EXPECT_FLOAT_EQ(e[1].noteOff.velocity, 1.0f);
             EXPECT_EQ(e[2].busIndex, 1);
             EXPECT_EQ(e[2].type, vst3::Event::kNoteOnEvent);
             EXPECT_FLOAT_EQ(e[2].noteOn.velocity, 100.0f / 127.0f);
             EXPECT_EQ(e[2].noteOn.length, 0);
         }},
        {"300 notes: the first 256 after sorting",
         [](RecorderBench& r, uint64_t at)
         {
             // The 200 later notes are queued first. Sorted, the 100 notes of port 0 take places 0
             // to 99 and port 1 fills 100 to 255 with its notes 0 to 155, so the last pitch is 155
             // % 128 = 27. A cut before sorting would leave only 56 notes of port 0. Notes of
             // equal offset and port must keep their order.
             for (int i = 0; i < 200; ++i)
                 r.bench.addMIDIInput(1, at + 10, midiMessage(0x90, uint8_t(i % 128), 1));
             for (int i = 0; i < 100; ++i)
                 r.bench.addMIDIInput(0, at + 2, midiMessage(0x90, uint8_t(i), 1));
         },
         [](RecorderBench& r)
         {
             ASSERT_EQ(r.shared->eventCount, 256);
             EXPECT_EQ(r.shared->events[99].busIndex, 0);
             EXPECT_EQ(r.shared->events[99].noteOn.pitch, 99);
             EXPECT_EQ(r.shared->events[100].busIndex, 1);
             EXPECT_EQ(r.shared->events[255].noteOn.pitch, 155 % 128);
         }},
        {"a centred bend, pressure and program 5",
         [](RecorderBench& r, uint64_t at)
         {
             // The second data byte holds the upper seven bits: 64 * 128 + 0 = 8192 of 16383, a
             // little above one half.
             r.bench.addMIDIInput(0, at, midiMessage(0xE0, 0, 64));
             r.bench.addMIDIInput(0, at, midiMessage(0xD0, 127, 0));
             r.bench.addMIDIInput(0, at, midiMessage(0xC0, 5, 0));
             // Unmapped: another channel's controller and a system message.
             r.bench.addMIDIInput(0, at, midiMessage(0xB5, 7, 3));
             r.bench.addMIDIInput(0, at, midiMessage(0xF8, 0, 0));
         },
         [](RecorderBench& r)
         {
             ASSERT_NE(r.change(301), nullptr);
             EXPECT_DOUBLE_EQ(r.change(301)->values[0], 8192.0 / 16383.0);
             ASSERT_NE(r.change(302), nullptr);
             EXPECT_DOUBLE_EQ(r.change(302)->values[0], 1.0);
             ASSERT_NE(r.change(303), nullptr);
             EXPECT_DOUBLE_EQ(r.change(303)->values[0], double(5.0f / 127.0f));
             // Five messages, three changes: the controller on channel 5 and the system message
             // add neither a change nor an event.
             EXPECT_EQ(r.shared->changeCount, 3);
             EXPECT_EQ(r.shared->eventCount, 0);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecorderBench r;
        r.bench.run(1);
        // MIDI is stamped with absolute frames. After one block samplePosition() is the first
        // frame of the next, so at + 3 must reach the plug-in as offset 3.
        c.feed(r, r.bench.samplePosition());
        r.bench.run(1);
        c.check(r);
        EXPECT_EQ(r.shared->numSamples, kBlock);
        EXPECT_TRUE(r.bench.realtimeGuard().counts().clean()) << r.bench.realtimeGuard().describe();
    }
}

TEST(TrunelVST3Processing, AudioGoesThroughAndWhatThePluginSendsComesBack)
{
    RecorderBench r;
    r.bench.setAudioInput(0, 0.5f);
    r.bench.setAudioInput(1, -0.25f);
    r.bench.setAudioInput(2, 0.75f);
    RecorderShared& s = *r.shared;
    // The event structs are filled by position and their orders differ: a note on takes tuning,
    // velocity, length and id after the pitch, a note off velocity, id and tuning. A value in the
    // wrong place would still compile.
    auto note = [](vst3::uint16 type, vst3::int32 bus, vst3::int32 offset, float value)
    {
        vst3::Event e{};
        e.type = type;
        e.busIndex = bus;
        e.sampleOffset = offset;
        if (type == vst3::Event::kNoteOnEvent)
            e.noteOn = {2, 60, 0.25f, value, 0, -1};
        else if (type == vst3::Event::kNoteOffEvent)
            e.noteOff = {2, 61, value, -1, 0.5f};
        else if (type == vst3::Event::kPolyPressureEvent)
            e.polyPressure = {3, 62, value, -1};
        return e;
    };
    s.outEvents[0] = note(vst3::Event::kNoteOnEvent, 0, 0, 1.0f);
    // Offset 64 is one past the last frame of the block and -3 lies before the first; they come
    // out at frames 63 and 0.
    s.outEvents[1] = note(vst3::Event::kNoteOffEvent, 1, 64, 0.5f);
    s.outEvents[2] = note(vst3::Event::kPolyPressureEvent, 0, -3, 0.0f);
    // The event for bus 2 and the data event have no counterpart on the module's two MIDI outputs.
    // Of the five sent, two arrive on port 0 and one on port 1.
    s.outEvents[3] = note(vst3::Event::kNoteOnEvent, 2, 0, 1.0f);
    s.outEvents[4] = note(vst3::Event::kDataEvent, 0, 0, 1.0f);
    s.outEventCount = 5;
    // Three points for parameter 304 at offsets 0, 32 and 64.
    s.outChanges[0] = {304, 3, {0, 32, 64}, {0.1, 0.2, 0.3}};
    s.outChangeCount = 1;
    r.bench.run(1);
    // The record keeps what is to be sent, so it is emptied here or the later blocks would send it
    // again.
    s.outEventCount = 0;
    s.outChangeCount = 0;

    EXPECT_FLOAT_EQ(s.firstInputs[0], 0.5f);
    EXPECT_FLOAT_EQ(s.firstInputs[1], -0.25f);
    EXPECT_FLOAT_EQ(s.firstInputs[2], 0.75f);
    EXPECT_EQ(s.numInputs, 2);
    EXPECT_EQ(s.numOutputs, 1);
    ASSERT_EQ(r.bench.output(0).size(), 64u);
    EXPECT_FLOAT_EQ(r.bench.output(0)[10], 0.5f);
    EXPECT_FLOAT_EQ(r.bench.output(1)[10], -0.25f);
    // No latency: no latency output.
    EXPECT_EQ(r.module->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 2);

    const std::vector<MIDIEvent>& port0 = r.bench.midiOutput(0);
    const std::vector<MIDIEvent>& port1 = r.bench.midiOutput(1);
    ASSERT_EQ(port0.size(), 2u);
    // Status and channel share a byte: 0x90 with channel 2 gives 0x92, and likewise 0xA3 and 0x82
    // below. Velocities scale by 127 and round: 1.0 gives 127, and 0.5 gives 63.5 and so 64.
    EXPECT_EQ(port0[0].status, 0x92);
    EXPECT_EQ(port0[0].data1, 60);
    EXPECT_EQ(port0[0].data2, 127);
    EXPECT_EQ(port0[0].frame, 0);
    EXPECT_FLOAT_EQ(port0[0].detune, 0.25f);
    EXPECT_EQ(port0[1].status, 0xA3);
    EXPECT_EQ(port0[1].data2, 0);
    EXPECT_EQ(port0[1].frame, 0);
    ASSERT_EQ(port1.size(), 1u);
    EXPECT_EQ(port1[0].status, 0x82);
    EXPECT_EQ(port1[0].data2, 64);
    EXPECT_EQ(port1[0].frame, 63);

    // Only the last point reaches the controller, on GUI idle.
    EXPECT_EQ(r.controllerValue(304), -1.0);
    r.bench.guiIdle();
    EXPECT_DOUBLE_EQ(r.controllerValue(304), 0.3);

    // A parameter set on the module reaches the processor with the next
    // block at offset 0, and the controller on GUI idle.
    r.bench.setParameter(1, 0.25);
    r.bench.run(1);
    ASSERT_NE(r.change(1), nullptr);
    EXPECT_EQ(r.change(1)->points, 1);
    EXPECT_EQ(r.change(1)->offsets[0], 0);
    // The output collects the blocks one after another, so 64 + 10 is frame 10 of the second
    // block. Parameter 1 scales the audio: 0.5 * 0.25 = 0.125.
    EXPECT_FLOAT_EQ(r.bench.output(0)[64 + 10], 0.125f);
    r.bench.guiIdle();
    EXPECT_DOUBLE_EQ(r.controllerValue(1), 0.25);
    r.bench.run(1);
    // A change is handed over once, and telling the controller on GUI idle does not come back as a
    // new one.
    EXPECT_EQ(r.shared->changeCount, 0);

    // A plug-in id with its top bit set is a negative module id: its
    // changes go nowhere.
    const int32_t high = int32_t(0x80000005u);
    // The module does have the parameter and takes a value for it, so the empty change list below
    // is not due to a missing id.
    ASSERT_NE(r.module->getParameter(high), nullptr);
    r.bench.setParameter(high, 0.75);
    r.bench.run(1);
    EXPECT_EQ(r.shared->changeCount, 0);
}

TEST(TrunelVST3Processing, TheTransportWithAndWithoutASource)
{
    // The state must match bit for bit. Tempo and time signature are marked valid even without a
    // source; the music time and clock need one, the bar position needs a playing one, and the
    // cycle bits a looping one.
    const struct
    {
        const char* name;
        bool source;
        bool playing;
        bool looping;
        uint32_t state;
    } cases[] = {
        {"no source", false, false, false, PC::kSystemTimeValid | PC::kTempoValid | PC::kTimeSigValid},
        {"a stopped source", true, false, false,
         PC::kSystemTimeValid | PC::kTempoValid | PC::kTimeSigValid | PC::kProjectTimeMusicValid |
             PC::kClockValid},
        {"playing", true, true, false,
         PC::kSystemTimeValid | PC::kTempoValid | PC::kTimeSigValid | PC::kProjectTimeMusicValid |
             PC::kClockValid | PC::kPlaying | PC::kBarPositionValid},
        {"playing a loop", true, true, true,
         PC::kSystemTimeValid | PC::kTempoValid | PC::kTimeSigValid | PC::kProjectTimeMusicValid |
             PC::kClockValid | PC::kPlaying | PC::kBarPositionValid | PC::kCycleActive | PC::kCycleValid},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecorderBench r;
        if (c.source)
        {
            r.bench.follow(r.bench.scriptedSource());
            // The script fills in the same numbers for all the sources, and only playing and
            // looping vary, so differences in the context come from those two flags.
            r.bench.scriptedSource().setScript(
                [&](uint64_t stamp, TimePosition& t)
                {
                    t.samplePos = double(stamp);
                    t.ppqPos = 8.5;
                    t.barStartPos = 8.0;
                    t.tempo = 90.0;
                    t.timeSigNumerator = 3;
                    t.timeSigDenominator = 8;
                    t.playing = c.playing;
                    t.looping = c.looping;
                    t.cycleStartPos = 4.0;
                    t.cycleEndPos = 12.0;
                    t.nanoSeconds = 5e9;
                });
        }
        // Three blocks of 64 start at 0, 64 and 128, and the context read below is that of the
        // third.
        r.bench.runCycles(3);
        const PC& p = r.shared->context;
        EXPECT_EQ(p.state, c.state);
        EXPECT_EQ(p.sampleRate, 48000.0);
        EXPECT_EQ(p.projectTimeSamples, 128);
        if (!c.source)
        {
            // Without a source the tempo is 120 and the signature 4/4. The project time still
            // counts the blocks that ran, while the continuous time stays 0.
            EXPECT_EQ(p.tempo, 120.0);
            EXPECT_EQ(p.timeSigNumerator, 4);
            EXPECT_EQ(p.timeSigDenominator, 4);
            EXPECT_EQ(p.projectTimeMusic, 0.0);
            EXPECT_EQ(p.continousTimeSamples, 0);
            EXPECT_GT(p.systemTime, 0);
            continue;
        }
        EXPECT_EQ(p.tempo, 90.0);
        EXPECT_EQ(p.timeSigNumerator, 3);
        EXPECT_EQ(p.timeSigDenominator, 8);
        EXPECT_EQ(p.projectTimeMusic, 8.5);
        // Filled in for the stopped source too, although its state does not mark the bar position
        // as valid.
        EXPECT_EQ(p.barPositionMusic, 8.0);
        EXPECT_EQ(p.continousTimeSamples, 128);
        // The source's 5e9 nanoseconds, passed on unscaled.
        EXPECT_EQ(p.systemTime, 5000000000);
        // The script gives 4 and 12 in each case, but without looping they are not passed on.
        EXPECT_EQ(p.cycleStartMusic, c.looping ? 4.0 : 0.0);
        EXPECT_EQ(p.cycleEndMusic, c.looping ? 12.0 : 0.0);
    }
}

TEST(TrunelVST3Processing, StartStopOfflineAndTheBlockSize)
{
    ModuleJournal journal;
    LogCapture log;
    RecorderBench r;
    // Returns the setup, activation and processing calls since the last use, without the first
    // word of each line, and clears the journal. A call whose result is ignored therefore serves
    // to forget what came before.
    auto lines = [&]
    {
        std::vector<std::string> kept;
        for (const std::string& line : journal.lines())
            if (line.find("setupProcessing") != std::string::npos ||
                line.find("setActive") != std::string::npos ||
                line.find("setProcessing") != std::string::npos)
                kept.push_back(line.substr(line.find(' ') + 1));
        journal.clear();
        return kept;
    };
    lines();
    r.bench.start();
    // VST3 allows setupProcessing only while the component is inactive, so it comes first. The
    // numbers are the process mode, the sample size, the block size and the sample rate.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"setupProcessing 0 0 64 48000", "setActive 1", "setProcessing 1"}));
    r.bench.run(1);
    EXPECT_EQ(r.shared->processMode, vst3::kRealtime);

    // The same mode: nothing, not a line.
    r.module->offlineChanged();
    EXPECT_TRUE(lines().empty());
    auto switchLines = [&]
    {
        size_t found = 0;
        for (const std::string& m : log.messages())
            found += m.find(" offline changed : ") != std::string::npos;
        return found;
    };
    EXPECT_EQ(switchLines(), 0u);
    // The flag must be set before the call, since offlineChanged compares it with the mode in use
    // and does nothing when they agree.
    r.bench.dsp().offline = 1;
    r.module->offlineChanged();
    // The mode is part of the setup, so the plug-in is taken down in reverse order, set up with
    // mode 2 (offline) and brought up again.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"setProcessing 0", "setActive 0", "setupProcessing 2 0 64 48000",
                                        "setActive 1", "setProcessing 1"}));
    EXPECT_TRUE(log.contains("VST3 " + r.module->getName() + " offline changed : offline"));
    r.bench.run(1);
    EXPECT_EQ(r.shared->processMode, vst3::kOffline);
    r.bench.dsp().offline = 0;
    r.module->offlineChanged();
    // Forgets the switch back to realtime, so the check after stop sees the calls of stop alone.
    lines();

    r.bench.stop();
    EXPECT_EQ(lines(), (std::vector<std::string>{"setProcessing 0", "setActive 0"}));

    // A new block size: bus buffers of the new length, zeroed.
    r.bench.setAudioInput(0, 0.5f);
    // Audio of 0.5 is run first, so the zeros checked below follow a block that was not silent.
    r.bench.run(1);
    r.bench.changeSettings(48000, 512, 512, 2, false);
    // Read before a block of the new size has run: the settings change itself must have replaced
    // the buffers and the length.
    const vst3::ProcessData& data = r.module->getProcessData();
    EXPECT_EQ(data.numSamples, 512);
    ASSERT_NE(data.inputs, nullptr);
    for (int32_t c = 0; c < data.inputs[0].numChannels; ++c)
        for (int32_t f = 0; f < 512; ++f)
            ASSERT_EQ(data.inputs[0].channelBuffers32[c][f], 0.0f);
    r.bench.start();
    // The first such call since the stop above, so neither the block nor the settings change in
    // between may have made one.
    EXPECT_EQ(lines().front(), "setupProcessing 0 0 512 48000");
    r.bench.run(1);
    EXPECT_EQ(r.shared->numSamples, 512);
    EXPECT_FLOAT_EQ(r.bench.output(0).back(), 0.5f);
}

TEST(TrunelVST3Processing, TheLatencyOutputCarriesTheLatency)
{
    RecorderBench r("Gain");
    // Two audio channels and the latency output after them, which holds the latency in samples as
    // a constant signal: 64.0 in all 128 frames of the two blocks.
    ASSERT_EQ(r.module->getChannelCount(ChannelDirectionOutput, ChannelKindAudio), 3);
    r.bench.run(2);
    const std::vector<float>& latency = r.bench.output(2);
    ASSERT_EQ(latency.size(), 128u);
    for (float sample : latency)
        ASSERT_EQ(sample, 64.0f);
}

// A block that finds the process lock taken returns without calling the plug-in, where waiting
// would stall the audio thread. The parameter change stays queued and goes out with the next block
// that gets the lock.
TEST(TrunelVST3Processing, AHeldLockSkipsTheBlockAndKeepsItsChanges)
{
    RecorderBench r;
    r.bench.run(1);
    const int64_t before = r.shared->blocks.load();
    r.bench.setParameter(1, 0.5);
    {
        HeldLock held(r.module->processLock());
        r.bench.run(1);
    }
    EXPECT_EQ(r.shared->blocks.load(), before);
    r.bench.run(1);
    // Exactly one more: the skipped block is not made up for later.
    EXPECT_EQ(r.shared->blocks.load(), before + 1);
    ASSERT_NE(r.change(1), nullptr);
    EXPECT_DOUBLE_EQ(r.change(1)->values[0], 0.5);
}

} // namespace
} // namespace zentor::test
