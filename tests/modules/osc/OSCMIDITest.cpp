// MIDI over OSC on the module bench: input events out as "MIDI" messages,
// once per cycle; received messages in as events at the next block; byte
// conversions, argument counts, start and stop, modes, and the queue's bound.

#include "modules/osc/OSCMIDI.h"
#include "RecordingOSCServices.h"
#include "model/parameters/Parameter.h"
#include "platform/clock/PlatformClock.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// Tests the module without a network. What it sends is kept by the recording services in place of
// a client, and what it receives is passed straight to oscCallback, as a server would do. Received
// events wait in a queue until the bench runs a block, so the tests pair a callback with a run and
// then read the MIDI output. running() creates and starts the module, and expected frames are
// counted in blocks of this size.
constexpr int kMIDIBlock = 256;

class OSCMIDITest : public ::testing::Test
{
protected:
    // Creates a new module on the same bench at each call, so a loop that calls it gets a new one
    // per round while the bench's position goes on.
    OSCMIDI& running()
    {
        auto& module = static_cast<OSCMIDI&>(bench.create("com.zentor.OSCMIDI"));
        bench.start();
        return module;
    }
    static MIDIEvent noteOn(float detune)
    {
        MIDIEvent event = makeMIDIEvent(0x90, 60, 100, 0);
        event.detune = detune;
        return event;
    }

    // The order of these three counts: the bench is destroyed first, with its modules, then the
    // installation, and last the services it refers to.
    RecordingOSCServices services;
    InstalledOSCServices installed{services};
    ModuleBench bench{44100, kMIDIBlock};
};

TEST_F(OSCMIDITest, InputEventsGoOutAsMIDIMessagesWithOrWithoutDetune)
{
    const struct
    {
        bool detune;
        const char* sent;
    } cases[] = {{true, "MIDI iiif 144 60 100 12.500000"}, {false, "MIDI iii 144 60 100"}};
    for (const auto& c : cases)
    {
        // The rounds share the services, so the messages of the round before are dropped.
        services.sends.clear();
        OSCMIDI& module = running();
        bench.setParameter(OSCMIDI::ParameterSendDetune, c.detune ? 1.0 : 0.0);
        const uint64_t at = bench.samplePosition();
        // Both events lie in the first of the two blocks and must be sent in this order.
        bench.addMIDIInput(0, at + 3, noteOn(12.5f));
        bench.addMIDIInput(0, at + 7, makeMIDIEvent(0xB0, 7, 127, 0));
        // The pull and the post-block tick both run the module in a cycle.
        bench.runCycles(2);
        // Two events give two messages, although the module runs more than once; a second run of a
        // block must not send its events again.
        ASSERT_EQ(services.sends.size(), 2u);
        EXPECT_EQ(services.describedSends()[0], c.sent);
        EXPECT_FALSE(services.sends[0].plain);
        EXPECT_EQ(services.sends[0].moduleId, module.getUID());
        // Compares the start only: with detune on, the line goes on with a detune value that is
        // not checked here.
        EXPECT_EQ(services.describedSends()[1].rfind(
                      "MIDI " + std::string(c.detune ? "iiif" : "iii") + " 176 7 127", 0),
                  0u);
    }
}

TEST_F(OSCMIDITest, AnUncabledOutputSendsFromTheClockOncePerBlock)
{
    running();
    bench.addMIDIInput(0, 0, noteOn(0.0f));
    // This event belongs to the second block, so the first skipped cycle may send just one
    // message.
    bench.addMIDIInput(0, kMIDIBlock, noteOn(0.0f));
    // Cycles whose pull the engine gave up: only the post-block tick runs it.
    bench.skipCycle();
    EXPECT_EQ(services.sends.size(), 1u);
    bench.skipCycle();
    EXPECT_EQ(services.sends.size(), 2u);
    bench.setParameter(BuiltinParameter::Mode, ProcessingModeMute);
    bench.addMIDIInput(0, 2 * kMIDIBlock, noteOn(0.0f));
    // The event is there, but a muted module does not send it and the count stays at 2.
    bench.skipCycle();
    EXPECT_EQ(services.sends.size(), 2u);
}

TEST_F(OSCMIDITest, TheModuleFollowsItsSettingsToTheirOwnClockAndBack)
{
    OSCMIDI& module = running();
    // Only the last argument differs between the two calls; it moves the module to a clock of its
    // own and back.
    bench.changeSettings(44100, kMIDIBlock, 512, 2, true);
    EXPECT_NE(module.clockRegistration().ownClock(), nullptr);
    EXPECT_FALSE(module.clockRegistration().onInstanceClock());
    bench.addMIDIInput(0, bench.samplePosition(), noteOn(0.0f));
    // One message after each change shows that the module is still run, and run once, by whichever
    // clock it is on.
    bench.skipCycle();
    EXPECT_EQ(services.sends.size(), 1u);
    bench.changeSettings(44100, kMIDIBlock, 512, 2, false);
    EXPECT_TRUE(module.clockRegistration().onInstanceClock());
    EXPECT_EQ(module.clockRegistration().ownClock(), nullptr);
    bench.addMIDIInput(0, bench.samplePosition(), noteOn(0.0f));
    bench.skipCycle();
    EXPECT_EQ(services.sends.size(), 2u);
}

TEST_F(OSCMIDITest, ReceivedMessagesBecomeEventsAtTheNextBlock)
{
    const struct
    {
        // Three or four arguments make an event, two or five do not. Integers keep their low 8
        // bits: 256 gives 0, 300 gives 44, -1 gives 255. An argument of another type gives 0, and
        // a fourth one counts as detune only when it is a float.
        OSCArgumentList arguments;
        std::vector<int> bytes; // empty: no event
        float detune;
    } cases[] = {
        {{OSCArgument::fromInt(144), OSCArgument::fromInt(60), OSCArgument::fromInt(100)},
         {144, 60, 100},
         0.0f},
        {{OSCArgument::fromInt(144), OSCArgument::fromInt(60), OSCArgument::fromInt(100),
          OSCArgument::fromFloat(-25.0f)},
         {144, 60, 100},
         -25.0f},
        {{OSCArgument::fromInt(144), OSCArgument::fromInt(60), OSCArgument::fromInt(100),
          OSCArgument::fromInt(3)},
         {144, 60, 100},
         0.0f},
        {{OSCArgument::fromFloat(144), OSCArgument::fromFloat(60), OSCArgument::fromFloat(100)},
         {0, 0, 0},
         0.0f},
        {{OSCArgument::fromInt(256), OSCArgument::fromInt(300), OSCArgument::fromInt(-1)},
         {0, 44, 255},
         0.0f},
        {{OSCArgument::fromString("x"), OSCArgument::fromInt(1), OSCArgument::fromInt(2)}, {0, 1, 2}, 0.0f},
        {{OSCArgument::fromInt(144), OSCArgument::fromInt(60)}, {}, 0.0f},
        {{OSCArgument::fromInt(1), OSCArgument::fromInt(2), OSCArgument::fromInt(3), OSCArgument::fromInt(4),
          OSCArgument::fromInt(5)},
         {},
         0.0f},
    };
    for (const auto& c : cases)
    {
        OSCMIDI& module = running();
        bench.run(1);
        // Drops what the bench put out before the message, so the size check sees this round's
        // event alone.
        bench.clearOutputs();
        const uint64_t before = platform::tickCountMs();
        module.oscCallback("/OSC_MIDI_1/MIDI", c.arguments);
        // The two ticks enclose the call, which bounds the time stamp taken inside it without
        // fixing the clock.
        const uint64_t after = platform::tickCountMs();
        const uint64_t blockStart = bench.samplePosition();
        bench.run(1);
        const std::vector<MIDIEvent>& out = bench.midiOutput(0);
        if (c.bytes.empty())
        {
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ((std::vector<int>{out[0].status, out[0].data1, out[0].data2}), c.bytes);
        EXPECT_EQ(out[0].frame, int32_t(blockStart)) << "frame 0 of the block";
        EXPECT_EQ(out[0].detune, c.detune);
        // The millisecond tick in nanoseconds, past the 32-bit range.
        EXPECT_GE(out[0].timeStamp, before * 1000000u);
        EXPECT_LE(out[0].timeStamp, after * 1000000u);
        // A stamp made from whole milliseconds has no smaller part.
        EXPECT_EQ(out[0].timeStamp % 1000000u, 0u);
    }
}

TEST_F(OSCMIDITest, AStoppedModuleRefusesMessagesAndKeepsWhatWasQueued)
{
    OSCMIDI& module = running();
    const OSCArgumentList note = {OSCArgument::fromInt(144), OSCArgument::fromInt(60),
                                  OSCArgument::fromInt(100)};
    module.oscCallback("/OSC_MIDI_1/MIDI", note);
    bench.stop();
    module.oscCallback("/OSC_MIDI_1/MIDI", note);
    // The first message came before the stop and stays queued; the second came after it and is not
    // added.
    EXPECT_EQ(module.queuedEvents(), 1u);
    bench.start();
    bench.run(1);
    // Starting again does not empty the queue: the event from before the stop is put out now.
    EXPECT_EQ(bench.midiOutput(0).size(), 1u);
}

TEST_F(OSCMIDITest, ABusyQueueLetsTheEventsWaitForTheNextBlock)
{
    OSCMIDI& module = running();
    module.oscCallback("/OSC_MIDI_1/MIDI",
                       {OSCArgument::fromInt(144), OSCArgument::fromInt(1), OSCArgument::fromInt(2)});
    {
        // Held only to the end of this scope. The run inside must go on without the queue instead
        // of waiting for the lock, which this same thread holds.
        HeldLock busy(module.getQueueLock());
        bench.run(1);
    }
    EXPECT_TRUE(bench.midiOutput(0).empty());
    bench.run(1);
    ASSERT_EQ(bench.midiOutput(0).size(), 1u);
    // The event gets the frame of the block that puts it out, here the second one at 256, not of
    // the block in which it arrived.
    EXPECT_EQ(bench.midiOutput(0)[0].frame, int32_t(kMIDIBlock));
}

TEST_F(OSCMIDITest, AFloodWhileMutedStopsAtTheBoundAndPlaysOutInOrder)
{
    LogCapture log;
    OSCMIDI& module = running();
    // Without fades the mode holds from the next block on.
    bench.setParameter(BuiltinParameter::UseFades, 0.0);
    bench.setParameter(BuiltinParameter::Mode, ProcessingModeMute);
    // One block has to pass before the flood, so that the mute is in force.
    bench.run(1);
    const int sent = int(OSCMIDI::kQueueBound) + 100;
    // The number of the message is split over the two data bytes, 7 bits in the first and the rest
    // in the second: 300 becomes 44 and 2, and 44 | (2 << 7) is 300 again.
    for (int i = 0; i < sent; ++i)
        module.oscCallback("/OSC_MIDI_1/MIDI", {OSCArgument::fromInt(0x90), OSCArgument::fromInt(i & 0x7F),
                                                OSCArgument::fromInt(i >> 7)});
    bench.run(2);
    // The muted blocks take nothing out, so the queue stands at its bound and the 100 messages
    // beyond it are counted as dropped.
    EXPECT_EQ(module.queuedEvents(), OSCMIDI::kQueueBound);
    EXPECT_EQ(module.droppedEvents(), 100u);
    size_t lines = 0;
    for (const std::string& message : log.messages())
        lines += message.find("OSC MIDI queue full") != std::string::npos;
    // 100 drops, but a single line: the log is not flooded along with the queue.
    EXPECT_EQ(lines, 1u);

    bench.setParameter(BuiltinParameter::Mode, ProcessingModeProcess);
    bench.clearOutputs();
    // As many a block as the output has room for, the rest in the next blocks.
    for (int b = 0; b < 200 && module.queuedEvents() > 0; ++b)
        bench.run(1);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    ASSERT_EQ(out.size(), OSCMIDI::kQueueBound);
    // Counting up from 0 without a gap shows both the order and that the oldest messages were kept
    // and the late ones dropped.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i].data1 | (out[i].data2 << 7), int(i));
    // The last event has a later frame than the first, so the queue was emptied over more than one
    // block.
    EXPECT_GT(out.back().frame, out.front().frame);
}

} // namespace
} // namespace zentor::test
