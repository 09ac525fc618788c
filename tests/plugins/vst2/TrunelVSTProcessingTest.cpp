/*
 * Runs a TrunelVST block by block on a ModuleBench and checks MIDI, faults, time, clocking and
 * channel changes. Notes and audio are queued on the bench, run or runCycles passes them through
 * the module into a test plug-in, and the results are read from the bench outputs and from
 * counters the plug-in keeps for the holder. Work noted during a block may be finished later:
 * onGuiIdle, writePostedLogLines, deliverCommands and applyIOChange stand for that step and must
 * come before the checks that depend on it. The realtime guard watches the blocks themselves.
 */
#include "VSTPlayingFixture.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"
#include "support/TestModules.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <pthread.h>
#include <thread>

namespace zentor::test
{
namespace
{

// Has to equal the block size PlayingPlugin uses by default, since expected frames and output
// sizes are computed from it.
constexpr int32_t kBlock = 256;

// The first two claims cover sending and receiving MIDI; the other two turn the single port into
// 16. A test that withdraws one claim must do so after this call, because the later setting wins.
void configureEcho(const LoadedPlugin& plugin, bool withPorts)
{
    plugin.configure("canDo1", 1);
    plugin.configure("canDo5", 1);
    plugin.configure("canDo2", withPorts ? 1 : 0);
    plugin.configure("canDo6", withPorts ? 1 : 0);
}

// All notes land in the one block that begins at firstFrame, however many there are: the frame
// wraps, so note 300 sits at frame 44. The frames thus do not rise steadily for counts above 256.
void feedNotes(ModuleBench& bench, int input, int count, uint64_t firstFrame = 0)
{
    for (int i = 0; i < count; ++i)
        bench.addMIDIInput(input, firstFrame + uint64_t(i % kBlock), makeMIDIEvent(0x90, 60, 100, 0));
}

// --- MIDI to the plug-in ---

TEST(TrunelVSTMIDI, AtMost2048EventsABlockReachThePluginAndMoreAreDroppedWithALine)
{
    // The limit counts all inputs together with pending notes off, which take 32 events (two for
    // each of 16 channels). So 2016 + 32 = 2048 still fits, 2017 + 32 = 2049 does not, and 3 x 700
    // = 2100 fails although no single input is near the limit.
    const struct
    {
        const char* name;
        int inputs;
        int perInput;
        bool notesOffPending;
        int64_t expectedSent; // -1: no effProcessEvents
    } cases[] = {
        {"2048 on one input", 1, 2048, false, 2048},
        {"3 x 700", 3, 700, false, -1},
        {"2017 with the notes off pending", 1, 2017, true, -1},
        {"2016 with the notes off pending", 1, 2016, true, 2048},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        PlayingPlugin playing("MidiEcho", [&](const LoadedPlugin& p) { configureEcho(p, test.inputs > 1); });
        ModuleBench& bench = playing.bench;
        for (int input = 0; input < test.inputs; ++input)
            feedNotes(bench, input, test.perInput);
        if (test.notesOffPending)
        {
            // Into mute and straight back, with no block between: this leaves the notes off
            // waiting for the next block.
            bench.setParameter(BuiltinParameter::Mode, 1.0);
            bench.setParameter(BuiltinParameter::Mode, 0.0);
        }
        LogCapture log;
        bench.run(1);
        const std::string tooMany = " TrunelVST too many MIDI events sent to plug!! skipping";
        if (test.expectedSent < 0)
        {
            // Over the limit nothing is sent at all, not the first 2048, because a cut list could
            // keep a note on and lose its note off. The audio of the block is processed all the
            // same.
            EXPECT_EQ(playing.holder.value("processEventsCalls"), 0);
            EXPECT_EQ(PlayingPlugin::countIn(log, tooMany), 1u) << log.text();
        }
        else
        {
            EXPECT_EQ(playing.holder.value("processEventsCalls"), 1);
            EXPECT_EQ(playing.holder.value("lastEventCount"), test.expectedSent);
            EXPECT_EQ(PlayingPlugin::countIn(log, tooMany), 0u);
        }
        EXPECT_EQ(playing.holder.value("processCalls"), 1);
        // The model's gathering lists grow at the first block this large.
        bench.realtimeGuard().takeCounts();
        if (test.notesOffPending && test.expectedSent < 0)
        {
            // The dropped notes off go with the next block: no note hangs.
            bench.run(1);
            // Only the 32 notes off are left; the notes of the dropped block do not come back. The
            // first event is controller 123 (0x7B) on channel 0, with the status in the lowest
            // byte.
            EXPECT_EQ(playing.holder.value("lastEventCount"), 32);
            EXPECT_EQ(playing.holder.event(0), 0x007BB0u);
        }
    }
}

TEST(TrunelVSTMIDI, MuteThenProcessingSendsAllNotesAndSoundOffOnEveryChannel)
{
    PlayingPlugin playing("MidiEcho", [](const LoadedPlugin& p) { configureEcho(p, false); });
    ModuleBench& bench = playing.bench;
    // Without fades no block of the way into mute is processed.
    bench.setParameter(BuiltinParameter::UseFades, 0.0);
    bench.run(1);
    bench.setParameter(BuiltinParameter::Mode, 1.0);
    bench.run(2);
    // While muted the plug-in is sent nothing; the notes off wait until processing resumes.
    EXPECT_EQ(playing.holder.value("processEventsCalls"), 0);
    bench.setParameter(BuiltinParameter::Mode, 0.0);
    bench.run(1);
    ASSERT_EQ(playing.holder.value("lastEventCount"), 32);
    for (int32_t channel = 0; channel < 16; ++channel)
    {
        // Starts at a value no correct event has, so a delta that was never written fails the
        // check.
        int32_t delta = -1;
        // Two events for each channel, all notes off (123) before all sound off (120). For channel
        // 3 these are events 6 and 7, 0x7BB3 and 0x78B3.
        EXPECT_EQ(playing.holder.event(2 * channel, &delta), uint32_t(0xB0 + channel) | (123u << 8));
        EXPECT_EQ(delta, 0);
        EXPECT_EQ(playing.holder.event(2 * channel + 1), uint32_t(0xB0 + channel) | (120u << 8));
    }
    // Sent once.
    bench.run(1);
    EXPECT_EQ(playing.holder.value("processEventsCalls"), 1);
    EXPECT_TRUE(bench.realtimeGuard().takeCounts().clean()) << bench.realtimeGuard().describe();
}

TEST(TrunelVSTMIDI, EventsCarryTheirInputPortAndFrameAndComeBackAtTheCycleTime)
{
    PlayingPlugin playing("MidiEcho", [](const LoadedPlugin& p) { configureEcho(p, true); });
    ModuleBench& bench = playing.bench;
    ASSERT_EQ(playing.module->getChannelCount(0, 1), 16);
    ASSERT_EQ(playing.module->getChannelCount(1, 1), 16);
    // A fixed cycle time gives the timestamps below a known base.
    playing.module->cycle = 1000000000;
    bench.addMIDIInput(3, 10, makeMIDIEvent(0x91, 64, 90, 0));
    bench.run(1);
    int32_t delta = -1;
    // The port is in the top byte, then velocity, note and status: port 3, 90, 64 and 0x91 make
    // 0x035A4091. The delta is the frame within the block.
    EXPECT_EQ(playing.holder.event(0, &delta), 0x03u << 24 | 90u << 16 | 64u << 8 | 0x91u);
    EXPECT_EQ(delta, 10);
    // Echoed to the output named by the port byte, at the cycle time and
    // the frame's offset (10 frames of 48 kHz: 208333 ns).
    const std::vector<MIDIEvent>& out = bench.midiOutput(3);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].status, 0x91);
    EXPECT_EQ(out[0].reserved, 3);
    EXPECT_EQ(out[0].timeStamp, 1000000000u + 208333u);
    EXPECT_TRUE(bench.realtimeGuard().takeCounts().clean()) << bench.realtimeGuard().describe();
}

TEST(TrunelVSTMIDI, MoreEventsFromThePluginThanABlockHoldsAreDroppedAndCountedUntilTheRoomGrowsOffTheBlock)
{
    PlayingPlugin playing("MidiEcho",
                          [](const LoadedPlugin& p)
                          {
                              configureEcho(p, false);
                              // Set on top of configureEcho: the plug-in sends each note back
                              // twice.
                              p.configure("echoRepeat", 2);
                          });
    ModuleBench& bench = playing.bench;
    LogCapture log;
    // 1500 notes echoed twice: 3000 events from the plug-in in one block.
    feedNotes(bench, 0, 1500);
    bench.run(1);
    // The block keeps the 2048 events it has room for; the other 3000 - 2048 = 952 are only
    // counted there.
    EXPECT_EQ(bench.midiOutput(0).size(), 2048u);
    EXPECT_TRUE(bench.realtimeGuard().takeCounts().clean()) << bench.realtimeGuard().describe();
    // Logs the count and enlarges the room. Both happen here, outside the block, which is why the
    // guard has to stay clean in the blocks before and after.
    playing.module->onGuiIdle(0.0);
    EXPECT_EQ(log.count(" dropped 952 MIDI events from the plug-in: a block had no room for them"), 1u)
        << log.text();
    // The bench goes on counting frames, so the second batch has to start one block later.
    feedNotes(bench, 0, 1500, kBlock);
    bench.run(1);
    // The output list accumulates over both runs, and this time all 3000 events got through.
    EXPECT_EQ(bench.midiOutput(0).size(), 2048u + 3000u);
    EXPECT_TRUE(bench.realtimeGuard().takeCounts().clean()) << bench.realtimeGuard().describe();
    playing.module->onGuiIdle(0.0);
    EXPECT_EQ(PlayingPlugin::countIn(log, " dropped "), 1u) << log.text();
}

TEST(TrunelVSTMIDI, EventsOutsideTheBlockAreClampedAndUnknownPortsDroppedEachReportedOnce)
{
    // A wrong frame is moved to the nearest one in the block, so the event still sounds: -5
    // becomes 0 and 256 becomes 255. A wrong port has no such neighbour, and the event is dropped.
    // Ports count from zero, so 16 is the first one beyond the 16 there are.
    const struct
    {
        const char* name;
        const char* key;
        int32_t value;
        bool withPorts;
        const char* report;
        int32_t frame; // -1: dropped
    } cases[] = {
        {"before the block", "echoDelta", -5, false,
         "VST: TestPlugin is trying to send MIDI events before the current buffer.", 0},
        {"after the block", "echoDelta", kBlock, false,
         "VST: TestPlugin is trying to send MIDI events outside of the current buffer.", kBlock - 1},
        {"port 16 of 16", "echoPort", 16, true,
         "VST: TestPlugin plugin is sending MIDI data with higher port than defined!!", -1},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        PlayingPlugin playing("MidiEcho",
                              [&](const LoadedPlugin& p)
                              {
                                  configureEcho(p, test.withPorts);
                                  p.configure(test.key, test.value);
                              });
        ModuleBench& bench = playing.bench;
        LogCapture log;
        // One note in each of three blocks makes the plug-in misbehave three times, while the
        // report must appear once.
        for (int block = 0; block < 3; ++block)
            bench.addMIDIInput(0, uint64_t(block * kBlock + 7), makeMIDIEvent(0x90, 60, 100, 0));
        bench.run(3);
        EXPECT_EQ(log.count(test.report), 1u) << log.text();
        size_t total = 0;
        // Adds up every port, so that an event delivered to some other port is noticed as well.
        for (int port = 0; port < (test.withPorts ? 16 : 1); ++port)
            total += bench.midiOutput(port).size();
        if (test.frame < 0)
            EXPECT_EQ(total, 0u);
        else
        {
            ASSERT_EQ(bench.midiOutput(0).size(), 3u);
            // The third event lies in the block that starts at 512, so the clamped frames are 512
            // for the early case and 767 for the late one.
            EXPECT_EQ(bench.midiOutput(0)[2].frame, 2 * kBlock + test.frame);
        }
    }
}

TEST(TrunelVSTMIDI, WhatThePluginDidNotClaimIsNeitherSentNorTaken)
{
    {
        SCOPED_TRACE("no receive capability");
        PlayingPlugin playing("MidiEcho",
                              [](const LoadedPlugin& p)
                              {
                                  configureEcho(p, false);
                                  p.configure("canDo5", 0);
                              });
        // Without the claim the module has no MIDI input at all.
        EXPECT_EQ(playing.module->getChannelCount(0, 1), 0);
        // Would leave notes off pending for a plug-in that receives MIDI; here even those must not
        // be sent, though both blocks are processed.
        playing.bench.setParameter(BuiltinParameter::Mode, 1.0);
        playing.bench.setParameter(BuiltinParameter::Mode, 0.0);
        playing.bench.run(2);
        EXPECT_EQ(playing.holder.value("processEventsCalls"), 0);
        EXPECT_EQ(playing.holder.value("processCalls"), 2);
    }
    {
        SCOPED_TRACE("sending without the claim");
        PlayingPlugin playing("MidiEcho",
                              [](const LoadedPlugin& p)
                              {
                                  configureEcho(p, false);
                                  p.configure("canDo1", 0);
                              });
        LogCapture log;
        playing.bench.addMIDIInput(0, 1, makeMIDIEvent(0x90, 60, 100, 0));
        playing.bench.addMIDIInput(0, kBlock + 1, makeMIDIEvent(0x90, 62, 100, 0));
        playing.bench.run(2);
        // The plug-in is told that its events were refused, and two refused blocks give one log
        // line.
        EXPECT_EQ(playing.holder.value("sendAnswer"), 0);
        EXPECT_EQ(log.count("VST: TestPlugin is sending MIDI data even if it said it can't."), 1u)
            << log.text();
    }
}

TEST(TrunelVSTMIDI, EventsFromAnotherThreadWaitWhileTheLockIsBusy)
{
    PlayingPlugin playing("MidiEcho", [](const LoadedPlugin& p) { configureEcho(p, false); });
    ModuleBench& bench = playing.bench;
    // Builds by hand the list a plug-in passes to its host: one note off at frame 4, held by a
    // VstEvents block whose pointer refers to the record. Both must stay alive during
    // receiveEvents.
    VstMidiEvent record = {};
    record.type = kVstMidiType;
    record.byteSize = 32;
    record.deltaFrames = 4;
    record.midiData[0] = char(0x80);
    record.midiData[1] = 60;
    unsigned char block[sizeof(VstEvents)] = {};
    auto* events = reinterpret_cast<VstEvents*>(block);
    events->numEvents = 1;
    events->events[0] = reinterpret_cast<VstEvent*>(&record);
    // Called outside any block, so the event cannot go straight to an output; it is accepted and
    // kept for the next one.
    EXPECT_EQ(playing.module->receiveEvents(events), 1);
    {
        // With the lock taken elsewhere, the block finishes without the event and does not wait
        // for the lock. The event is late but not lost.
        HeldLock busy(playing.module->getOutgoingLock());
        bench.run(1);
        EXPECT_TRUE(bench.midiOutput(0).empty());
    }
    bench.run(1);
    ASSERT_EQ(bench.midiOutput(0).size(), 1u);
    EXPECT_EQ(bench.midiOutput(0)[0].status, 0x80);
    // Delta 4 is counted from the block that delivers the event, the second one: 256 + 4 = 260.
    EXPECT_EQ(bench.midiOutput(0)[0].frame, kBlock + 4);
}

// --- Faults while processing ---

TEST(TrunelVSTFaults, AFaultInProcessingSetsBypassOnceReportedAndThePatchPlaysOn)
{
    // A thrown exception has its own wording; a bad memory access and an abort share the other.
    const struct
    {
        const char* plugin;
        const char* report;
    } cases[] = {
        {"ProcessThrow", "caused a processing refuses and will be set to bypass!!"},
        {"ProcessNullWrite", "caused an unknown exception and will be set to bypass!!"},
        {"ProcessAbort", "caused an unknown exception and will be set to bypass!!"},
    };
    SKIP_UNLESS_FAULTS_USABLE();
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.plugin);
        PlayingPlugin playing(test.plugin);
        ModuleBench& bench = playing.bench;
        bench.setAudioInput(0, 0.25f);
        bench.setAudioInput(1, -0.5f);
        LogCapture log;
        bench.run(1);
        // The mode changes within the faulting block itself, before any command is delivered.
        EXPECT_EQ(playing.module->getProcessingMode(), ProcessingModeBypass);
        // One line, naming the module.
        EXPECT_EQ(log.count("VST: TestPlugin (" + playing.module->getName() + ") " + test.report), 1u)
            << log.text();
        bench.deliverCommands();
        // Drops the output of the faulting block, so that the checks below see only bypassed
        // blocks.
        bench.clearOutputs();
        bench.run(8);
        // Still the one call that faulted: in bypass the plug-in is not called.
        EXPECT_EQ(playing.holder.value("processCalls"), 1);
        // Past the fade, the inputs pass through.
        EXPECT_FLOAT_EQ(bench.output(0).back(), 0.25f);
        EXPECT_FLOAT_EQ(bench.output(1).back(), -0.5f);

        // Switching processing back on gives the plug-in another try. It faults again and is
        // bypassed again, but the log keeps its single line.
        bench.setParameter(BuiltinParameter::Mode, 0.0);
        bench.run(1);
        EXPECT_EQ(playing.holder.value("processCalls"), 2);
        EXPECT_EQ(playing.module->getProcessingMode(), ProcessingModeBypass);
        EXPECT_EQ(PlayingPlugin::countIn(log, "will be set to bypass!!"), 1u);
        bench.realtimeGuard().takeCounts();
    }
}

// A block whose processing call does not return: reported once after 1 s,
// and the module bypassed from the block where the call comes back.
TEST(TrunelVSTFaults, ABlockThatDoesNotReturnIsReportedOnceAndBypassedWhenItDoes)
{
    PlayingPlugin playing(
        "ProcessHang", [](const LoadedPlugin&) {}, 256, "1416852550");
    ModuleBench& bench = playing.bench;
    bench.setAudioInput(0, 0.25f);
    LogCapture log;
    // One normal block first, so that the plug-in is known to run before it is told to hang.
    bench.run(1);
    playing.holder.configure("hang", 1);
    // The block needs a thread of its own because the call returns only once the setting is taken
    // back; this thread plays the one that watches.
    std::thread stuck([&] { bench.run(1); });
    ASSERT_TRUE(waitUntil([&] { return playing.holder.value("hanging") == 1; }));
    EXPECT_FALSE(playing.module->checkStuckBlock()) << "a block just begun";
    // Asks repeatedly, for up to 3 s, as the check turns true only after the block has been stuck
    // for 1 s. The result is asserted after the join, since a failed ASSERT leaves the function
    // and destroying a std::thread that was not joined ends the program.
    const bool reported =
        waitUntil([&] { return playing.module->checkStuckBlock(); }, std::chrono::seconds(3));
    // Further checks on the same stuck block must not add lines.
    for (int i = 0; i < 5; ++i)
        playing.module->checkStuckBlock();
    // The plug-in's call is still on the other thread's stack, so the mode is left alone until
    // that thread returns.
    EXPECT_EQ(playing.module->getProcessingMode(), ProcessingModeProcess) << "not before it comes back";
    playing.holder.configure("hang", 0);
    stuck.join();
    ASSERT_TRUE(reported);
    // Lines posted by the processing thread reach the log only here.
    writePostedLogLines();
    // Once, named by the module.
    EXPECT_EQ(PlayingPlugin::countIn(log, "has not returned from its processing for 1000 ms"), 1u)
        << log.text();
    EXPECT_EQ(
        PlayingPlugin::countIn(log, "VST: TestPlugin (" + playing.module->getName() + ") has not returned"),
        1u);
    EXPECT_EQ(playing.module->getProcessingMode(), ProcessingModeBypass);
    // A second line besides the one from the watching check: it comes from the block itself when
    // the call returns and the bypass is set.
    EXPECT_EQ(
        PlayingPlugin::countIn(log, "caused a processing call that did not return within 1 s and will be set "
                                    "to bypass!!"),
        1u)
        << log.text();
    EXPECT_FALSE(playing.module->checkStuckBlock());
    bench.realtimeGuard().takeCounts();
}

// A thread the plug-in started faults in the plug-in's code: that thread is
// stopped where it faulted, the program goes on, and the module is
// bypassed and reported once by its name.
TEST(TrunelVSTFaults, AFaultInAThreadThePluginStartedStopsThatThreadAndBypassesTheModule)
{
    PlayingPlugin playing(
        "ThreadFault", [](const LoadedPlugin&) {}, 256, "1416852551");
    ModuleBench& bench = playing.bench;
    bench.setAudioInput(0, 0.25f);
    bench.run(1);
    LogCapture log;
    // Nothing to report before the thread exists, so a true result later can only come from the
    // fault below.
    EXPECT_FALSE(playing.module->checkOwnThreadFaults());
    playing.holder.configure("faultInThread", 1);
    ASSERT_TRUE(waitUntil([&] { return playing.holder.value("threadStarted") != 0; }));
    // The fault happens on the plug-in's thread at a time of its own, so the check is repeated
    // until it sees it.
    const bool caught =
        waitUntil([&] { return playing.module->checkOwnThreadFaults(); }, std::chrono::seconds(3));
    ASSERT_TRUE(caught);
    // The plug-in would change this value if its thread ran on past the fault.
    EXPECT_EQ(playing.holder.value("threadStarted"), 1) << "the thread went on after its fault";
    // A fault is handed out by one check only; the next one finds nothing.
    EXPECT_FALSE(playing.module->checkOwnThreadFaults()) << "reported once";
    EXPECT_EQ(playing.module->getProcessingMode(), ProcessingModeBypass);
    EXPECT_EQ(PlayingPlugin::countIn(log, "VST: TestPlugin (" + playing.module->getName() +
                                              ") faulted (access violation) in a thread of its own; the "
                                              "thread is stopped and the plug-in bypassed"),
              1u)
        << log.text();
    // The plug-in is not called again; the patch plays on.
    const int64_t calls = playing.holder.value("processCalls");
    bench.run(3);
    EXPECT_EQ(playing.holder.value("processCalls"), calls);
    bench.realtimeGuard().takeCounts();
}

// A fault on another thread in code no plug-in library holds ends the
// program as before.
__attribute__((no_sanitize("address", "undefined"), no_sanitize_thread, noinline)) void* writeNowhere(void*)
{
    *static_cast<volatile int* volatile>(nullptr) = 1;
    return nullptr;
}

TEST(TrunelVSTFaultsDeathTest, AFaultOnAnotherThreadOutsidePluginCodeStillEndsTheProgram)
{
    // This style starts the test program anew for the child. A plain fork copies only the calling
    // thread, which is unreliable once other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A plug-in is loaded so that the module's fault handling is in place; it must still let this
    // fault through.
    PlayingPlugin playing(
        "ThreadFault", [](const LoadedPlugin&) {}, 256, "1416852551");
    // The statement runs in a child process. The join keeps it from finishing before the new
    // thread has faulted.
    EXPECT_DEATH(
        {
            pthread_t thread;
            pthread_create(&thread, nullptr, writeNowhere, nullptr);
            pthread_join(thread, nullptr);
        },
        "");
}

// The plug-in halves its inputs; three samples of each block are NaN,
// +infinity and -infinity.
TEST(TrunelVSTFaults, SamplesThatAreNoNumbersAreWrittenAsZeroCountedAndLoggedOnce)
{
    PlayingPlugin playing("ProcessNotANumber");
    ModuleBench& bench = playing.bench;
    bench.setAudioInput(0, 0.25f);
    bench.setAudioInput(1, -0.5f);
    LogCapture log;
    bench.run(4);
    writePostedLogLines();
    const std::vector<float>& left = bench.output(0);
    const std::vector<float>& right = bench.output(1);
    ASSERT_EQ(left.size(), size_t(4 * kBlock));
    for (size_t i = 0; i < left.size(); ++i)
    {
        const size_t frame = i % size_t(kBlock);
        // Frames 0 and 1 are bad on the left and frame 2 on the right. Only those become 0; their
        // neighbours keep half the input, 0.125 and -0.25.
        EXPECT_FLOAT_EQ(left[i], frame < 2 ? 0.0f : 0.125f) << i;
        EXPECT_FLOAT_EQ(right[i], frame == 2 ? 0.0f : -0.25f) << i;
    }
    // Three bad samples in each of four blocks.
    EXPECT_EQ(playing.module->nonFiniteSampleCount(), 12u);
    EXPECT_EQ(PlayingPlugin::countIn(log, "the plug-in wrote samples that are no numbers"), 1u) << log.text();
    EXPECT_EQ(playing.module->getProcessingMode(), ProcessingModeProcess) << "it plays on";
    EXPECT_TRUE(bench.realtimeGuard().counts().clean()) << bench.realtimeGuard().describe();
}

// --- Time and the clock ---

void configureTime(const LoadedPlugin& plugin, bool receives, bool sends)
{
    // The first key claims that the plug-in receives time, the second that it sends it. Both are
    // always written, so neither depends on the plug-in's default.
    plugin.configure("canDo7", receives ? 1 : 0);
    plugin.configure("canDo3", sends ? 1 : 0);
}

TEST(TrunelVSTTime, WithoutASourceEveryBlockSeesTheDefaultTransport)
{
    PlayingPlugin playing("TimeJournal", [](const LoadedPlugin& p) { configureTime(p, true, false); });
    playing.bench.run(3);
    ASSERT_EQ(playing.holder.value("timeRequests"), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        VstTimeInfo info = {};
        ASSERT_TRUE(playing.holder.time(i, info));
        EXPECT_EQ(info.tempo, 120.0);
        EXPECT_EQ(info.timeSigNumerator, 4);
        EXPECT_EQ(info.timeSigDenominator, 4);
        EXPECT_EQ(info.ppqPos, 0.0);
        EXPECT_EQ(info.samplePos, 0.0);
        EXPECT_EQ(info.sampleRate, 48000.0);
        // The same in all three blocks: the first block is not marked as a change either.
        EXPECT_EQ(info.flags, 0x2F00);
    }
    EXPECT_TRUE(playing.bench.realtimeGuard().takeCounts().clean())
        << playing.bench.realtimeGuard().describe();
}

TEST(TrunelVSTTime, ATempoChangeOfTheSourceFlagsExactlyOneBlock)
{
    PlayingPlugin playing("TimeJournal", [](const LoadedPlugin& p) { configureTime(p, true, false); });
    ModuleBench& bench = playing.bench;
    bench.follow(bench.scriptedSource());
    // The stamp counts frames, so 512 is the start of block 2: blocks 0 and 1 run at 120, the rest
    // at 140.
    bench.scriptedSource().setScript([](uint64_t stamp, TimePosition& record)
                                     { record.tempo = stamp >= 2 * kBlock ? 140.0 : 120.0; });
    bench.runCycles(6);
    ASSERT_EQ(playing.holder.value("timeRequests"), 6);
    // Holds the flagged block, or -1 while there is none; the check in the loop fails on a second
    // one, and the one after it on none at all.
    int flagged = -1;
    for (int32_t i = 0; i < 6; ++i)
    {
        VstTimeInfo info = {};
        ASSERT_TRUE(playing.holder.time(i, info));
        EXPECT_EQ(info.tempo, i >= 2 ? 140.0 : 120.0);
        if (info.flags & kVstTransportChanged)
        {
            EXPECT_EQ(flagged, -1) << "a second flagged block " << i;
            flagged = i;
        }
    }
    EXPECT_EQ(flagged, 2);
}

// A plug-in whose first request comes late gets the record its block would
// have had all along: filled in that block, the tempo change (120 to 140 at
// block 2) flagged only in the block where the tempo changed.
TEST(TrunelVSTTime, AFirstRequestLateInThePlayGetsItsBlocksRecord)
{
    struct Case
    {
        int32_t askFrom;
        bool withSource;
    };
    // In the block of the change, after it, before it; no source: the
    // defaults, not the record of loading.
    const Case cases[] = {{2, true}, {3, true}, {1, true}, {2, false}};
    constexpr int32_t kCycles = 5;
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << test.askFrom << " source " << test.withSource);
        PlayingPlugin playing("TimeJournal",
                              [&](const LoadedPlugin& p)
                              {
                                  configureTime(p, true, false);
                                  p.configure("askTimeFrom", test.askFrom);
                              });
        ModuleBench& bench = playing.bench;
        if (test.withSource)
        {
            bench.follow(bench.scriptedSource());
            bench.scriptedSource().setScript([](uint64_t stamp, TimePosition& record)
                                             { record.tempo = stamp >= 2 * kBlock ? 140.0 : 120.0; });
        }
        bench.runCycles(kCycles);
        // Blocks before askFrom make no request: asking from block 3 of 5 leaves two records.
        ASSERT_EQ(playing.holder.value("timeRequests"), kCycles - test.askFrom);
        for (int32_t block = test.askFrom; block < kCycles; ++block)
        {
            VstTimeInfo info = {};
            // Records are numbered by request and not by block. When asking starts at block 1, the
            // record of block 2 is number 1.
            ASSERT_TRUE(playing.holder.time(block - test.askFrom, info));
            const bool changed = test.withSource && block >= 2;
            EXPECT_EQ(info.tempo, changed ? 140.0 : 120.0) << block;
            // A plug-in that first asks in block 3 sees 140 but no flag, because the change
            // belongs to block 2 and is not made up for later.
            EXPECT_EQ((info.flags & kVstTransportChanged) != 0, test.withSource && block == 2) << block;
            if (!test.withSource)
            {
                EXPECT_EQ(info.flags, 0x2F00);
                EXPECT_EQ(info.sampleRate, 48000.0);
            }
        }
    }
}

TEST(TrunelVSTTime, TimeAskedForWithoutTheClaimIsAnsweredAndTheModuleFollowsMusicalTime)
{
    PlayingPlugin playing("TimeJournal", [](const LoadedPlugin& p) { configureTime(p, false, false); });
    ModuleBench& bench = playing.bench;
    // The claim alone decides this at loading; the first request then turns the flag on while
    // playing.
    EXPECT_FALSE(playing.module->hasFlags(TrunelFlags::FollowsSync));
    LogCapture log;
    bench.run(3);
    // The missing claim is logged but does not cost the plug-in its answer.
    EXPECT_EQ(playing.holder.value("timeAnswersNull"), 0);
    EXPECT_EQ(log.count("VST: TestPlugin wants vstTimeInfo, but no cando(receiveVstTimeInfo)"), 1u)
        << log.text();
    EXPECT_TRUE(playing.module->hasFlags(TrunelFlags::FollowsSync));
    size_t syncable = 0;
    // Each matching event adds one, so three blocks with requests must announce the change a
    // single time.
    for (const InstanceEvent& event : bench.context().takeCommandEvents())
        syncable += event.getFirstText() == "TRU_syncable_state_change";
    EXPECT_EQ(syncable, 1u);
}

TEST(TrunelVSTClock, AModuleWithoutOutputsRunsEveryBlockUnpulled)
{
    PlayingPlugin playing("MidiSink");
    ModuleBench& bench = playing.bench;
    // With no output there is nothing another module could pull, so the clock has to start each
    // block.
    ASSERT_TRUE(playing.module->getChannelList(1).empty());
    ASSERT_EQ(playing.module->getChannelCount(0, 1), 1);
    for (int block = 0; block < 4; ++block)
        bench.addMIDIInput(0, uint64_t(block * kBlock + 3), makeMIDIEvent(0x90, 60, 100, 0));
    bench.runCycles(4);
    EXPECT_EQ(playing.holder.value("processCalls"), 4);
    // One note in each block, so each clocked block also delivers its events.
    EXPECT_EQ(playing.holder.value("processEventsCalls"), 4);
    EXPECT_TRUE(bench.realtimeGuard().takeCounts().clean()) << bench.realtimeGuard().describe();
}

TEST(TrunelVSTClock, ATimeSenderRunsFromTheClockUntilAnOutputIsCabled)
{
    PlayingPlugin playing("TimeJournal", [](const LoadedPlugin& p) { configureTime(p, true, true); });
    ModuleBench& bench = playing.bench;
    TrunelVST& module = *playing.module;
    bench.setAudioInput(0, 0.5f);
    bench.setAudioInput(1, 0.5f);
    // Cycles nobody pulls: the clock runs it.
    bench.skipCycle();
    bench.skipCycle();
    EXPECT_EQ(playing.holder.value("processCalls"), 2);
    // Pulled and ticked in one cycle: once.
    bench.runCycles(2);
    EXPECT_EQ(playing.holder.value("processCalls"), 4);

    // Mute is silent, bypass copies, the plug-in is not called.
    bench.setParameter(BuiltinParameter::UseFades, 0.0);
    bench.setParameter(BuiltinParameter::Mode, 1.0);
    bench.skipCycle();
    // The last sample of the block is read, straight from the module, as nothing pulled the bench
    // outputs.
    EXPECT_EQ(module.getSampleOut(0)[kBlock - 1], 0.0f);
    bench.setParameter(BuiltinParameter::Mode, 2.0);
    bench.skipCycle();
    EXPECT_EQ(module.getSampleOut(0)[kBlock - 1], 0.5f);
    EXPECT_EQ(playing.holder.value("processCalls"), 4);
    bench.setParameter(BuiltinParameter::Mode, 0.0);

    // Tells the module that output 0 now has a cable. From then on the tick alone no longer runs
    // it and only pulls do: the skipped cycle adds nothing and the three pulled ones make 7.
    module.channelConnectionOperation(1, 0, 0);
    module.channelConnectionChange(1, 0, false);
    bench.skipCycle();
    EXPECT_EQ(playing.holder.value("processCalls"), 4);
    bench.runCycles(3);
    EXPECT_EQ(playing.holder.value("processCalls"), 7);
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

// --- Pins and DSP settings ---

TEST(TrunelVSTChannels, PinsNameTheChannelsByLabelThenShortLabel)
{
    // Both sides are checked with the left channel showing a full label and the right one the
    // short form.
    PlayingPlugin playing("Gain");
    const auto& inputs = playing.module->getChannelList(0);
    const auto& outputs = playing.module->getChannelList(1);
    ASSERT_EQ(inputs.size(), 2u);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(inputs[0].name, "Left in");
    EXPECT_EQ(inputs[1].name, "R in");
    EXPECT_EQ(outputs[0].name, "Left out");
    EXPECT_EQ(outputs[1].name, "R out");
}

TEST(TrunelVSTChannels, NewSettingsReachThePluginWhichStaysResumedWhileProcessing)
{
    PlayingPlugin playing("Gain");
    ModuleBench& bench = playing.bench;
    // Started first, because the last effMainsChanged expected below is sent only while
    // processing.
    bench.start();
    playing.holder.clearJournal();
    bench.changeSettings(44100, 128, 512, 2, false);
    // The order matters. Rate and block size go first, then the plug-in is resumed and suspended
    // once, its pins are read while it is suspended, and only then is it resumed for good. The
    // numbers after each name are index, value and float argument.
    EXPECT_EQ(journalWith(playing.holder.journal(), "dispatch "),
              (std::vector<std::string>{"dispatch effSetSampleRate 0 0 44100 resvd1 set",
                                        "dispatch effSetBlockSize 0 128 0 resvd1 set",
                                        "dispatch effMainsChanged 0 1 0 resvd1 set",
                                        "dispatch effMainsChanged 0 0 0 resvd1 set",
                                        "dispatch effGetInputProperties 0 0 0 resvd1 set",
                                        "dispatch effGetInputProperties 1 0 0 resvd1 set",
                                        "dispatch effGetOutputProperties 0 0 0 resvd1 set",
                                        "dispatch effGetOutputProperties 1 0 0 resvd1 set",
                                        "dispatch effMainsChanged 0 1 0 resvd1 set"}));
    EXPECT_EQ(playing.module->getChannelList(0)[0].name, "Left in");
    // Blocks of the new size go through the plug-in.
    bench.setAudioInput(0, 0.5f);
    bench.setAudioInput(1, 0.5f);
    bench.clearOutputs();
    bench.run(2);
    // Two blocks of the new 128 frames.
    ASSERT_EQ(bench.output(0).size(), 256u);
    EXPECT_FLOAT_EQ(bench.output(0).back(), 0.25f);

    // Stopped, the plug-in stays suspended.
    bench.stop();
    playing.holder.clearJournal();
    bench.changeSettings(48000, 256, 512, 2, false);
    // Only the resume and suspend pair remains; a third entry would mean that a stopped plug-in
    // had been resumed.
    EXPECT_EQ(journalWith(playing.holder.journal(), "dispatch effMainsChanged").size(), 2u);
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

// --- Channel changes of the plug-in ---

// The channel change the module posted, applied as the instance does
// without a patch window; false when none was posted.
bool applyPostedChange(PlayingPlugin& playing)
{
    bool posted = false;
    // Taking the events empties the queue. Tests call this once beforehand to drop events from
    // loading, and several posted changes lead to a single rebuild.
    for (int32_t kind : playing.bench.context().takeEventKinds())
        posted |= kind == InstanceEventChannelsChanged;
    if (posted)
        playing.module->applyIOChange();
    return posted;
}

TEST(TrunelVSTIOChange, ALatencyOutputComesWithTheFirstLatencyAndStays)
{
    PlayingPlugin playing("IOChange", [](const LoadedPlugin& p) { p.configure("ioMode", 1); });
    ModuleBench& bench = playing.bench;
    TrunelVST& module = *playing.module;
    ASSERT_EQ(module.getChannelCount(1, 0), 2);
    bench.context().takeEventKinds();
    // In this mode parameter 0 makes the plug-in report a latency from within the next block.
    bench.setParameter(0, 1.0);
    bench.run(1);
    EXPECT_EQ(playing.holder.value("ioAnswer"), 1);
    // From the report until the change is applied the module stays in bypass, since its channels
    // do not fit the plug-in's new layout yet.
    EXPECT_EQ(module.getProcessingMode(), ProcessingModeBypass);
    ASSERT_TRUE(applyPostedChange(playing));
    EXPECT_EQ(module.getProcessingMode(), ProcessingModeProcess);
    // The new output comes after the two audio outputs, whose numbers stay the same.
    ASSERT_EQ(module.getChannelCount(1, 0), 3);
    EXPECT_EQ(module.getChannelList(1)[2].name, "Latency in samples");
    EXPECT_EQ(module.getChannelList(1)[0].name, "Left out");
    bench.setParameter(BuiltinParameter::UseFades, 0.0);
    bench.clearOutputs();
    bench.run(2);
    // The output carries the latency as a plain number of samples in each sample.
    EXPECT_EQ(bench.output(2).back(), 256.0f);

    // Back to 0: the output stays and carries 0.
    bench.setParameter(0, 0.0);
    bench.run(1);
    // A latency of 0 changes only the value, so no new channel change is posted.
    EXPECT_FALSE(applyPostedChange(playing));
    bench.clearOutputs();
    bench.run(1);
    ASSERT_EQ(module.getChannelCount(1, 0), 3);
    EXPECT_EQ(bench.output(2).back(), 0.0f);
}

TEST(TrunelVSTIOChange, NewOutputCountsRebuildTheChannelsAndAMutedModuleEndsProcessing)
{
    PlayingPlugin playing("IOChange", [](const LoadedPlugin& p) { p.configure("ioMode", 2); });
    TrunelVST& module = *playing.module;
    // Muted on purpose: applying the change leaves the module processing, not muted as it was.
    playing.bench.setParameter(BuiltinParameter::Mode, 1.0);
    playing.bench.context().takeEventKinds();
    module.setParameterDouble(module.getParameter(0), 1.0);
    // Sets the value directly in the plug-in, where 1 stands for four outputs and 0 for two. The
    // dispatch below is the plug-in's request to have its new counts read.
    module.setPluginParameter(0, 1.0f);
    EXPECT_EQ(module.dispatch(effVendorSpecific, 8), 1);
    ASSERT_TRUE(applyPostedChange(playing));
    EXPECT_EQ(module.getChannelCount(1, 0), 4);
    EXPECT_EQ(module.getPluginOutputs(), 4u);
    EXPECT_EQ(module.getProcessingMode(), ProcessingModeProcess);
    playing.bench.run(1);
    // The fourth output delivers a full block, so the plug-in's added channels are really
    // processed.
    EXPECT_EQ(playing.bench.output(3).size(), 256u);

    module.setPluginParameter(0, 0.0f);
    EXPECT_EQ(module.dispatch(effVendorSpecific, 8), 1);
    ASSERT_TRUE(applyPostedChange(playing));
    EXPECT_EQ(module.getChannelCount(1, 0), 2);

    // Unchanged counts: new names only.
    EXPECT_EQ(module.ioChanged(), 0);
    EXPECT_FALSE(applyPostedChange(playing));
}

TEST(TrunelVSTIOChange, TheMakersOwnPluginsChangeNothing)
{
    const std::string path = testPluginPath("IOChange");
    LoadedPlugin holder(path, true);
    holder.configure("reset", 0);
    holder.configure("ioMode", 2);
    // The last argument is the vendor name, and it alone makes the difference: the same request
    // that another vendor's plug-in gets a 1 for is refused here with 0, and no event is posted.
    PluginModule loaded(path, "1416852545", 48000, 128, "Zentor");
    ASSERT_TRUE(loaded.init());
    loaded.module->setPluginParameter(0, 1.0f);
    EXPECT_EQ(loaded.module->dispatch(effVendorSpecific, 8), 0);
    EXPECT_EQ(loaded.module->getChannelCount(1, 0), 2);
    for (const InstanceEvent& event : loaded.context.takeEvents())
        EXPECT_NE(event.kind, InstanceEventChannelsChanged);
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

TEST(TrunelVSTIOChange, CablesOnBothSidesStayWhereTheirChannelsRemain)
{
    const std::string path = testPluginPath("IOChange");
    LoadedPlugin holder(path, true);
    holder.configure("reset", 0);
    holder.configure("ioMode", 2);
    holder.configure("canDo5", 1);
    DSPInfo dsp(48000, 256, 512, 2, 0, false);
    SyncRecordingContext context(&dsp);
    TrunelGroup group;
    group.init(&context, &dsp);
    // Four audio channels and one MIDI channel on each module's far side from the plug-in; channel
    // numbers run through both kinds, so the MIDI output of the source is number 4.
    auto* source = new ThroughModule(4, 1);
    auto* sink = new ThroughModule(4, 0);
    auto* module = new TrunelVST("1416852545", "TestPlugin", "Test Vendor", path);
    module->setContext(&context);
    ASSERT_TRUE(source->init(&context, &dsp));
    ASSERT_TRUE(sink->init(&context, &dsp));
    ASSERT_TRUE(module->init(&context, &dsp));
    for (Trunel* child :
         {static_cast<Trunel*>(source), static_cast<Trunel*>(sink), static_cast<Trunel*>(module)})
        ASSERT_TRUE(group.addTrunel(child));
    auto link = [](const Trunel& from, uint32_t output, const Trunel& to, uint32_t input) {
        return TrunelLink{from.getUID(), output, to.getUID(), input};
    };
    ASSERT_EQ(module->getChannelList(0).size(), 3u); // two audio inputs, one MIDI input
    ASSERT_TRUE(group.linkTrunels(link(*source, 0, *module, 0), true));
    // The MIDI cable, which ends at input 2 behind the two audio inputs. It checks that a change
    // of audio outputs does not disturb another kind of channel.
    ASSERT_TRUE(group.linkTrunels(link(*source, 4, *module, 2), true));
    ASSERT_TRUE(group.linkTrunels(link(*module, 0, *sink, 0), true));
    ASSERT_TRUE(group.linkTrunels(link(*module, 1, *sink, 1), true));

    // Goes through the whole change: new count in the plug-in, its request, then the rebuild that
    // the instance would otherwise do after the posted event.
    auto change = [&](float target)
    {
        module->setPluginParameter(0, target);
        EXPECT_EQ(module->dispatch(effVendorSpecific, 8), 1);
        module->applyIOChange();
    };
    // From two to four outputs; all four cables must survive with the same channel numbers.
    change(1.0f);
    ASSERT_EQ(module->getChannelCount(1, 0), 4);
    EXPECT_EQ(group.getLinks().size(), 4u);
    for (const TrunelLink& kept : {link(*source, 0, *module, 0), link(*source, 4, *module, 2),
                                   link(*module, 0, *sink, 0), link(*module, 1, *sink, 1)})
        EXPECT_TRUE(group.hasLink(kept)) << kept.sourceChannel << " " << kept.destinationChannel;
    // The added outputs must start without cables.
    EXPECT_FALSE(module->isChannelConnected(1, 2));
    EXPECT_FALSE(module->isChannelConnected(1, 3));

    // A fifth cable, on an output that the next change takes away.
    ASSERT_TRUE(group.linkTrunels(link(*module, 3, *sink, 3), true));
    change(0.0f);
    ASSERT_EQ(module->getChannelCount(1, 0), 2);
    // Back to the first four: only the cable of output 3 went with its channel.
    EXPECT_EQ(group.getLinks().size(), 4u);
    EXPECT_FALSE(group.hasLink(link(*module, 3, *sink, 3)));
    EXPECT_EQ(module->getProcessingMode(), ProcessingModeProcess);
}

} // namespace
} // namespace zentor::test
