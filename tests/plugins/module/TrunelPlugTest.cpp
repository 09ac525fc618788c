// The module plug-in host on the module bench, with the test plug-ins of
// plugins/TestModulePlugin.cpp.

#include "ModulePluginFixture.h"
#include "engine_records/DSPInfo.h"
#include "foundation/Singleton.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"
#include "model/parameters/Parameter.h"
#include "model/parameters/ParameterServices.h"
#include "platform/library/VSTDLLCache.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/SignalAnalysis.h"
#include "support/TestModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zentor::test
{
namespace
{

constexpr double kPi = 3.14159265358979323846;

// Follows one parameter from loading to sound: the descriptor becomes a parameter, setting it
// sends a single opcode 14, and a sine of amplitude 1 comes out at 0.5. The tolerance on the
// measured amplitude is one percent of that.
TEST(TrunelPlug, GainHalvesASineAndParameterChangesReachThePlugin)
{
    ModuleTestRecord& record = freshRecord("Gain");
    ModuleBench bench(48000, 256);
    auto& module = static_cast<RecordingPlug&>(bench.adopt(makePlug("Gain")));
    EXPECT_TRUE(module.isActive());
    EXPECT_EQ(module.getChannelCount(0, 0), 1);
    EXPECT_EQ(module.getChannelCount(1, 0), 1);
    // Loading: DSP, eight counts, parameters twice, init, two capability
    // questions, columns, then opcode 14 for the one parameter.
    const std::vector<int32_t> loading = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 0, 13, 13, 21, 14};
    EXPECT_EQ(opcodesOf(record), loading);
    EXPECT_EQ(record.dsp.sampleRateInteger, 48000);
    EXPECT_EQ(record.dsp.blockSize, 256);
    EXPECT_EQ(record.dsp.fadeFrames, 288);
    EXPECT_DOUBLE_EQ(record.dsp.inverseBlockSize, 1.0 / 256);
    EXPECT_EQ(module.getChannelList(0)[0].name, "Signal In");
    EXPECT_EQ(module.getParameterNumber(BuiltinParameter::NumColumns), 3.0);
    Parameter* gain = module.getParameter(0);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->getName(), "Gain");
    EXPECT_EQ(gain->getUnit(), "x");
    // The step passes through a float, so it is expected as 0.01f widened to double. The double
    // 0.01 is a different number, too far away for this comparison.
    EXPECT_DOUBLE_EQ(gain->getStep(), double(0.01f));

    // Rewinds the log, so the call caused by the next line lands at index 0.
    record.calls = 0;
    bench.setParameter(0, 0.5);
    ASSERT_EQ(record.calls, 1);
    EXPECT_EQ(record.opcodes[0], kTrunelParameterChanged);
    EXPECT_EQ(record.ids[0], 0);

    // The frame number runs on across blocks, so the sine has no jump at a block border that would
    // spread its spectrum.
    bench.setAudioInput(0, [](uint64_t frame)
                        { return float(std::sin(2.0 * kPi * 1000.0 * double(frame) / 48000.0)); });
    bench.runFrames(48000);
    const Spectrum spectrum = analyse(bench.output(0), 8192, 16384, 48000.0);
    EXPECT_NEAR(spectrum.toneAmplitude(1000.0), 0.5, 0.005);
}

// The Gain plug-in clears the input pointer it is given after each block. A
// source that ran before the module leaves the module's input pointers as
// they were set, so the plug-in must get copies: every block halves the
// source's value.
TEST(TrunelPlug, APluginThatWritesIntoItsInputTableLeavesTheModulesInputsAlone)
{
    freshRecord("Gain");
    ModuleBench bench(48000, 64);
    Trunel& module = bench.adopt(makePlug("Gain"));
    bench.setParameter(0, 0.5);
    ConstantModule source(0.25f);
    source.init(&bench.context(), &bench.dsp());
    linkModules(source, 0, module, 0);
    // Four blocks of 64 frames, with stamps 64, 128, 192 and 256. One block would not do: a
    // pointer cleared in the module's own table would first be missed in the second.
    for (CycleStamp stamp = 64; stamp <= 64 * 4; stamp += 64)
    {
        Trunel::setOnlyPullerFor(stamp);
        // The source is pulled ahead of the module, which sets up the case described above: its
        // block is already there when the module asks for input.
        pullAudio(source, 0, stamp);
        const float* out = pullAudio(module, 0, stamp);
        // Compares addresses, not samples: the module must still point at the source's buffer
        // after the plug-in ran.
        ASSERT_EQ(module.getSampleIn(0), source.getSampleOut(0)) << "block at " << stamp;
        // The last frame of the block, 0.25 * 0.5 = 0.125, exact in float.
        EXPECT_EQ(out[63], 0.125f) << "block at " << stamp;
    }
    // The source is a local and is destroyed before the bench that keeps the module, so the link
    // has to be removed while both still exist.
    unlinkModules(source, 0, module, 0);
}

// Records the parameters sent to OSC while it is installed.
class RecordingOscSink : public OscParameterSink
{
public:
    RecordingOscSink() { setOscParameterSink(this); }
    ~RecordingOscSink() override { setOscParameterSink(nullptr); }
    void sendParameter(Parameter* parameter) override { sent.push_back(parameter); }
    void addParameterAddress(Parameter*) override {}
    void removeParameterAddress(Parameter*) override {}
    void addTrunelMethods(ParameterSource*) override {}
    void removeTrunelMethods(ParameterSource*) override {}
    void removeTrunel(ParameterSource*) override {}
    std::vector<Parameter*> sent;
};

// Enters through the host record's function pointer, the same way a plug-in reaches the host. What
// data points to depends on the opcode: a double, an integer, characters, a range or a media
// record.
void call(TrunelPlug& module, int32_t opcode, int32_t index, void* data)
{
    TrunelPluginHost* host = module.getHostRecord();
    host->callback(host, opcode, index, data);
}

TEST(TrunelPlug, HostCallbacksSetAndReadParametersAndRename)
{
    freshRecord("Gain");
    ModuleBench bench(48000, 256);
    auto& module = static_cast<RecordingPlug&>(bench.adopt(makePlug("Gain")));
    // A second module outside the bench serves as the link's target; the test initialises it
    // itself because the bench does that only for the one it adopts.
    auto other = makePlug("Gain");
    ASSERT_TRUE(other->init(&bench.context(), &bench.dsp()));
    module.addParameterLink(0, other->getParameter(0));
    // Initialisation may already have recorded updates, so both lists start empty here.
    module.updates.clear();
    other->updates.clear();

    // A plug-in parameter set by callback 3: its link follows and OSC hears
    // of it, the module's own update (and so opcode 14 back) is not run.
    RecordingOscSink osc;
    double value = 1.5;
    call(module, kTrunelSetNumber, 0, &value);
    EXPECT_NE(std::find(osc.sent.begin(), osc.sent.end(), module.getParameter(0)), osc.sent.end());
    EXPECT_EQ(module.getParameterNumber(0), 1.5);
    EXPECT_EQ(other->getParameterNumber(0), 1.5);
    // Running the update would send the value back to the plug-in that has just set it. The linked
    // module did not originate the change, so its update does run.
    EXPECT_TRUE(module.updates.empty());
    EXPECT_EQ(other->updates, std::vector<int32_t>{0});

    // A built-in one: the module's own update runs.
    value = 2.0;
    // The plug-in has no parameter of this id, so there is no echo to avoid and the module has to
    // act on the new column count itself.
    call(module, kTrunelSetNumber, BuiltinParameter::NumColumns, &value);
    EXPECT_EQ(module.getParameterNumber(BuiltinParameter::NumColumns), 2.0);
    EXPECT_EQ(module.updates, std::vector<int32_t>{BuiltinParameter::NumColumns});

    double number = 0.0;
    int32_t integer = 0;
    // Filled with a visible character, so text the host fails to write would show up in the
    // comparison.
    std::vector<char> text(kTrunelHostTextSize, 'x');
    call(module, kTrunelGetNumber, 0, &number);
    call(module, kTrunelGetInteger, 0, &integer);
    call(module, kTrunelGetText, 0, text.data());
    EXPECT_EQ(number, 1.5);
    // The value 1.5 reads as 1: the integer callback drops the fraction.
    EXPECT_EQ(integer, 1);
    EXPECT_EQ(std::string(text.data()).substr(0, 3), "1.5");

    // User range: both bounds, then the value fired with the module's update.
    module.updates.clear();
    // The current value 1.5 lies inside the new bounds, and the update is expected all the same.
    double range[2] = {0.5, 1.75};
    call(module, kTrunelSetUserRange, 0, range);
    EXPECT_EQ(module.getParameter(0)->getUserMin(), 0.5);
    EXPECT_EQ(module.getParameter(0)->getUserMax(), 1.75);
    EXPECT_EQ(module.updates, std::vector<int32_t>{0});

    int32_t off = 0;
    call(module, kTrunelSetEnabled, 0, &off);
    EXPECT_FALSE(module.getParameter(0)->isEnabled());

    // Ids of no parameter change nothing and leave the outputs alone.
    module.updates.clear();
    // A marker value: if the read callback wrote a default such as 0 for the unknown id, -7 would
    // be lost.
    number = -7.0;
    call(module, kTrunelSetNumber, 77, &number);
    call(module, kTrunelGetNumber, 77, &number);
    call(module, kTrunelSetUserRange, 77, range);
    EXPECT_EQ(number, -7.0);
    EXPECT_TRUE(module.updates.empty());

    // A rename is queued for the GUI thread.
    const std::string before = module.getName();
    char name[] = "Renamed";
    call(module, kTrunelRename, 0, name);
    EXPECT_EQ(bench.context().takeRenames(), std::vector<std::string>{"Renamed"});
    // The name itself is still the old one, as the callback only queues the request.
    EXPECT_EQ(module.getName(), before);
}

TEST(TrunelPlug, TextCallbacksAreBoundedByTheHostTextSize)
{
    freshRecord("AllTypes");
    ModuleBench bench(48000, 256);
    TrunelPlug& module = static_cast<TrunelPlug&>(bench.adopt(makePlug("AllTypes")));
    // Meant to be longer than the host text size, so that both directions have to cut it.
    std::string longText(3000, 't');
    call(module, kTrunelSetText, 1, longText.data());
    std::string stored;
    module.getParameter(1)->getValue(stored);
    // The two directions differ by one character. Storing keeps kTrunelHostTextSize characters,
    // because a std::string needs no terminator in that count; reading back gives one fewer, so
    // that the zero still fits in the caller's buffer.
    EXPECT_EQ(stored.size(), size_t(kTrunelHostTextSize));
    // Exactly the documented buffer: a longer value is cut, the zero kept.
    std::vector<char> buffer(kTrunelHostTextSize, 'x');
    call(module, kTrunelGetText, 1, buffer.data());
    EXPECT_EQ(std::string(buffer.data()), std::string(kTrunelHostTextSize - 1, 't'));
}

TEST(TrunelPlug, DescriptorsBecomeParametersOfEveryType)
{
    // The pool belongs to the whole process, not to the bench. Files added here are therefore
    // unloaded again by the end, or later tests would find them in their choices.
    MediaPool& pool = Singleton<MediaPool>::instance();
    const std::string firstPath = "/media/first.wav";
    // The two channels have opposite signs, so swapped or doubled channel pointers would be
    // noticed.
    ASSERT_TRUE(pool.addAudioFile(std::make_unique<ZxAudioFile>(
        firstPath, 44100.0,
        std::vector<std::vector<float>>{std::vector<float>(100, 0.25f), std::vector<float>(100, -0.25f)})));
    const std::string firstName = pool.getName(firstPath);

    freshRecord("AllTypes");
    // Must exist before the plug-in is adopted, because the message about the unknown type is
    // logged while loading.
    LogCapture log;
    ModuleBench bench(48000, 256);
    TrunelPlug& module = static_cast<TrunelPlug&>(bench.adopt(makePlug("AllTypes")));
    EXPECT_EQ(log.count("Trunel SDK: unknown parameter type!!"), 1u);
    // The descriptor of unknown type is left out without stopping the load, and its id stays empty
    // instead of being taken by a neighbour.
    EXPECT_EQ(module.getParameter(5), nullptr);

    Parameter* number = module.getParameter(0);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->getKind(), ParameterKind::Number);
    EXPECT_EQ(number->getGuiType(), 8);
    EXPECT_EQ(number->getDisplayCurve(), DisplayCurve::Gain);
    EXPECT_EQ(module.getParameterNumber(0), 0.25);

    Parameter* text = module.getParameter(1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getKind(), ParameterKind::Text);
    EXPECT_EQ(text->getTextValue(), "hello");
    // Exposed and visible are separate flags; the descriptor clears the first and leaves the
    // second.
    EXPECT_FALSE(text->isExposed());
    EXPECT_TRUE(text->isVisible());

    Parameter* toggle = module.getParameter(2);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->getKind(), ParameterKind::Bool);
    EXPECT_TRUE(toggle->isStrictBool());
    EXPECT_EQ(module.getParameterNumber(2), 1.0);

    Parameter* choice = module.getParameter(3);
    ASSERT_NE(choice, nullptr);
    // The range is made from the choices: three names give values 0 to 2, and the default 1 is
    // "Green".
    EXPECT_EQ(choice->getMin(), 0.0);
    EXPECT_EQ(choice->getMax(), 2.0);
    EXPECT_EQ(choice->getChoices(), (std::vector<std::string>{"Red", "Green", "Blue"}));
    EXPECT_EQ(module.getParameterNumber(3), 1.0);

    Parameter* media = module.getParameter(4);
    ASSERT_NE(media, nullptr);
    // The leading spaces belong to the value, and the first choice must match it character for
    // character.
    EXPECT_EQ(media->getTextValue(), "        None");
    std::string attribute;
    EXPECT_TRUE(media->getAttribute("isFilename", attribute) && attribute == "1");
    EXPECT_TRUE(media->getAttribute("isMediaPoolAudio", attribute) && attribute == "1");
    EXPECT_EQ(media->getChoices(), (std::vector<std::string>{"        None", firstName}));
    EXPECT_EQ(module.getMediaParameterIds(), std::vector<int32_t>{4});

    // The choices follow the pool.
    const std::string secondPath = "/media/second.wav";
    ASSERT_TRUE(pool.addAudioFile(std::make_unique<ZxAudioFile>(
        secondPath, 22050.0, std::vector<std::vector<float>>{std::vector<float>(50, 0.5f)})));
    const std::string secondName = pool.getName(secondPath);
    // The module is not told anything here; adding or unloading a file in the pool is enough to
    // change the list.
    EXPECT_EQ(media->getChoices(), (std::vector<std::string>{"        None", firstName, secondName}));
    EXPECT_TRUE(pool.unload(secondPath));
    EXPECT_EQ(media->getChoices(), (std::vector<std::string>{"        None", firstName}));

    // Callback 7 fills the record and holds the file in the slot.
    auto media7 = std::make_unique<TrunelMedia>();
    // Fills the record with a nonzero pattern, so a field the host forgets to write cannot pass as
    // zero or null.
    std::memset(media7.get(), 0x5A, sizeof(TrunelMedia));
    // The name is the record's input; path, counts, rate and sample pointers are filled in by the
    // host. The index in the call is the slot, 3 here, and not a parameter id.
    std::strcpy(media7->name, firstName.c_str());
    call(module, kTrunelGetMedia, 3, media7.get());
    EXPECT_EQ(std::string(media7->path), firstPath);
    EXPECT_EQ(media7->channels, 2);
    EXPECT_EQ(media7->frames, 100);
    EXPECT_EQ(media7->sampleRate, 44100);
    ASSERT_NE(media7->samples[0], nullptr);
    EXPECT_EQ(media7->samples[1][10], -0.25f);
    // Pointers above the file's two channels must be null, or a plug-in looping over the whole
    // table would follow the fill pattern.
    for (int c = 2; c < kTrunelMaxMediaChannels; ++c)
        EXPECT_EQ(media7->samples[c], nullptr);
    // The slot's reference keeps the file in memory while the plug-in holds raw pointers into it.
    EXPECT_EQ(pool.getRefCount(firstPath), 1);
    EXPECT_EQ(module.getMediaSlots().at(3), firstPath);
    // Again in the same slot: still one reference.
    call(module, kTrunelGetMedia, 3, media7.get());
    EXPECT_EQ(pool.getRefCount(firstPath), 1);

    // An unknown name clears the record and the slot.
    std::strcpy(media7->name, "nothing here");
    call(module, kTrunelGetMedia, 3, media7.get());
    EXPECT_EQ(media7->path[0], 0);
    EXPECT_EQ(media7->channels, 0);
    EXPECT_EQ(media7->frames, 0);
    EXPECT_EQ(media7->sampleRate, 0);
    EXPECT_EQ(media7->samples[0], nullptr);
    // Clearing the slot gives its reference back, so the sample pointers handed out before must no
    // longer be used.
    EXPECT_EQ(pool.getRefCount(firstPath), 0);
    EXPECT_TRUE(module.getMediaSlots().empty());

    // The destructor drops what a slot holds.
    std::strcpy(media7->name, firstName.c_str());
    call(module, kTrunelGetMedia, 9, media7.get());
    EXPECT_EQ(pool.getRefCount(firstPath), 1);
    // Adopting another plug-in destroys the earlier module, which releases slot 9. The reference
    // named module is dangling from here on.
    bench.adopt(makePlug("Gain"));
    EXPECT_EQ(pool.getRefCount(firstPath), 0);
    EXPECT_TRUE(pool.unload(firstPath));
}

// With no outputs there is nothing for another module to pull, so the module registers to be
// called after the clock. Three cycles give three process calls, and the count stays at 3 through
// two cycles each of mute and bypass.
TEST(TrunelPlug, AModuleWithoutOutputsRunsAfterTheBlockOnlyWhenProcessing)
{
    ModuleTestRecord& record = freshRecord("NoOutputs");
    ModuleBench bench(48000, 256);
    TrunelPlug& module = static_cast<TrunelPlug&>(bench.adopt(makePlug("NoOutputs")));
    EXPECT_EQ(module.getGUIType(), EditorKindNone);
    ASSERT_EQ(bench.context().postClockListeners.size(), 1u);
    // The cast to the base class matters: with several bases its address can differ from that of
    // the module.
    EXPECT_EQ(bench.context().postClockListeners[0], static_cast<ClockListener*>(&module));
    bench.runCycles(3);
    EXPECT_EQ(record.processCalls, 3);
    for (int32_t mode : {ProcessingModeMute, ProcessingModeBypass})
    {
        module.setMode(mode, false);
        bench.runCycles(2);
        EXPECT_EQ(record.processCalls, 3);
    }
}

TEST(TrunelPlug, APluginThatRefusesInitIsOnlyToldOfDSPChangesAndDeleted)
{
    ModuleTestRecord& record = freshRecord("RefusesInit");
    ModuleBench bench(48000, 256);
    // Held by the test and not adopted, because init is expected to fail and the calls below are
    // made by hand.
    auto module = makePlug("RefusesInit");
    EXPECT_FALSE(module->init(&bench.context(), &bench.dsp()));
    EXPECT_FALSE(module->isActive());
    EXPECT_EQ(opcodesOf(record).back(), kTrunelInit);
    // From here each entry point that normally reaches the plug-in is called in turn. After a
    // refused init none may produce a dispatcher or process call; the log therefore has to be
    // empty at the end, not just short.
    record.calls = 0;
    module->start();
    module->stop();
    module->onIdle();
    module->preSave();
    module->nameChannels();
    module->setParameterDouble(module->getParameter(0), 0.5);
    module->fireParameterUpdate(module->getParameter(0), true);
    module->process();
    EXPECT_EQ(record.calls, 0);
    EXPECT_EQ(record.processCalls, 0);
    // The exception: the plug-in still learns the new settings, as exactly two calls.
    module->postDSPInfoChanged();
    EXPECT_EQ(opcodesOf(record), (std::vector<int32_t>{kTrunelSetDSP, kTrunelInit}));
    module.reset();
    // Can be read after the module is gone because freshRecord keeps its own handle on the
    // library, and with it the record.
    EXPECT_EQ(record.deleted, 1);
}

// The description can be read and an instance asked for, but the plug-in returns null. Init must
// then fail with one message.
TEST(TrunelPlug, ANullInstanceIsLoggedAndTheLibraryReleased)
{
    freshRecord("NullInstance");
    LogCapture log;
    ModuleBench bench(48000, 256);
    {
        auto module = makePlug("NullInstance");
        EXPECT_FALSE(module->init(&bench.context(), &bench.dsp()));
        EXPECT_EQ(log.count("newInstance failed for com.test.module.NullInstance"), 1u) << log.text();
    }
    EXPECT_EQ(platform::VSTDLLCache::instance().count(modulePluginPath("NullInstance")), 0);
    // Missing library or entry points: false, nothing held.
    TrunelPlug missing("com.test.module.Missing", "Missing", "/nowhere/Missing.so");
    EXPECT_FALSE(missing.init(&bench.context(), &bench.dsp()));
    TrunelPlug noEntries(modulePluginIdentifier("x"), "x", modulePluginPath("NoEntries"));
    freshRecord("NoEntries");
    EXPECT_TRUE(noEntries.init(&bench.context(), &bench.dsp()));
}

TEST(TrunelPlug, ADSPChangeSendsTheNewRecordAndAResetWithTwoNulls)
{
    ModuleTestRecord& record = freshRecord("Gain");
    ModuleBench bench(48000, 256);
    bench.adopt(makePlug("Gain"));
    // Drops the calls made while loading, so the comparison below covers the change of settings
    // alone.
    record.calls = 0;
    bench.changeSettings(44100, 128, 512, 2, false);
    // The rebuilt channels are named again; the counts are not asked for.
    EXPECT_EQ(opcodesOf(record),
              (std::vector<int32_t>{kTrunelInputNames, kTrunelOutputNames, kTrunelSetDSP, kTrunelInit}));
    EXPECT_EQ(record.dsp.blockSize, 128);
    EXPECT_EQ(record.dsp.sampleRateInteger, 44100);
    bench.setAudioInput(0, 1.0f);
    bench.run(2);
    // No gain was set, so the input of 1 passes unchanged. This shows that the plug-in still
    // processes after the reset and that the new block length reaches the output.
    EXPECT_EQ(bench.output(0).back(), 1.0f);
}

// Each input bin gets a value that tells where it came from, so a frame or channel taken from the
// wrong place gives a wrong number instead of a plausible one.
TEST(TrunelPlug, SpectralChannelsAreTheModulesOwnFramesNamedInInterfaceOrder)
{
    ModuleTestRecord& record = freshRecord("Spectral");
    ModuleBench bench(48000, 256, 512, 2);
    TrunelPlug& module = static_cast<TrunelPlug&>(bench.adopt(makePlug("Spectral")));
    EXPECT_EQ(module.getChannelCount(0, ChannelKindFrequency), 1);
    EXPECT_EQ(module.getChannelCount(0, ChannelKindMagnitude), 1);
    EXPECT_EQ(module.getChannelCount(1, ChannelKindFrequency), 1);
    EXPECT_EQ(module.getChannelCount(1, ChannelKindMagnitude), 1);
    for (int32_t direction = 0; direction < 2; ++direction)
        for (const ChannelEntry& channel : module.getChannelList(direction))
        {
            const std::string kind = channel.kind == ChannelKindFrequency ? "F" : "M";
            // Frequency channels are named F and magnitude channels M. With the two kinds named in
            // the wrong order, the letters would be swapped.
            EXPECT_EQ(channel.name, kind + (direction == 0 ? " In" : " Out"));
        }

    bench.setSpectralInput(ChannelKindFrequency, 0,
                           [](uint64_t block, uint32_t frame, float* bins, uint32_t count)
                           {
                               for (uint32_t b = 0; b < count; ++b)
                                   bins[b] = float(block * 100 + frame * 10 + b);
                           });
    bench.setSpectralInput(ChannelKindMagnitude, 0,
                           [](uint64_t, uint32_t, float* bins, uint32_t count)
                           {
                               for (uint32_t b = 0; b < count; ++b)
                                   bins[b] = float(b) * 0.5f;
                           });
    bench.run(2);
    // The frame and bin counts are read from the record the plug-in was given, so the check
    // follows what the plug-in itself was told.
    const int32_t frames = record.dsp.spectralFrames;
    const int32_t bins = record.dsp.fftBins;
    ASSERT_GT(frames, 0);
    const std::vector<float>& frequencies = bench.spectralOutput(ChannelKindFrequency, 0);
    const std::vector<float>& magnitudes = bench.spectralOutput(ChannelKindMagnitude, 0);
    // The output holds two blocks of frames, and a frame may take more room than its bins. The
    // distance between frames is therefore worked out from the total size and not assumed to equal
    // the bin count.
    const size_t stride = frequencies.size() / size_t(2 * frames);
    ASSERT_GE(stride, size_t(bins));
    for (int32_t block = 0; block < 2; ++block)
        for (int32_t frame = 0; frame < frames; ++frame)
            for (int32_t b : {0, 1, bins - 1})
            {
                const size_t at = (size_t(block * frames + frame)) * stride + size_t(b);
                // The plug-in adds 1 to frequencies and doubles magnitudes. Block 1, frame 0, bin
                // 1 goes in as 101 and comes out as 102; a magnitude of b * 0.5 comes out as b.
                EXPECT_EQ(frequencies[at], float(block * 100 + frame * 10 + b) + 1.0f);
                EXPECT_EQ(magnitudes[at], float(b));
            }
}

TEST(TrunelPlug, EchoedEventsComeBackSortedStablyByFrame)
{
    ModuleTestRecord& record = freshRecord("MIDIEcho");
    LogCapture log;
    ModuleBench bench(48000, 256);
    TrunelPlug& module = static_cast<TrunelPlug&>(bench.adopt(makePlug("MIDIEcho")));
    MIDIEvent a = makeMIDIEvent(0x90, 60, 100, 0);
    // A field beyond the plain MIDI bytes, set to see that it survives the way into the plug-in
    // and back.
    a.detune = 0.25f;
    bench.addMIDIInput(0, 10, a);
    // Two events share frame 5, with note 61 added before 62. The plug-in reverses them, and a
    // stable sort has to leave 62 first.
    bench.addMIDIInput(0, 5, makeMIDIEvent(0x90, 61, 100, 0));
    bench.addMIDIInput(0, 5, makeMIDIEvent(0x90, 62, 100, 0));
    bench.addMIDIInput(0, 0, makeMIDIEvent(0x90, 63, 100, 0));
    bench.run(1);
    const std::vector<MIDIEvent>& out = bench.midiOutput(0);
    ASSERT_EQ(out.size(), 4u);
    // The plug-in reversed them; equal frames keep the plug-in's order.
    const int expectedNotes[] = {63, 62, 61, 60};
    const int expectedFrames[] = {0, 5, 5, 10};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(out[i].data1, expectedNotes[i]);
        EXPECT_EQ(out[i].frame, expectedFrames[i]);
        EXPECT_EQ(out[i].timeStamp, 0u);
    }
    EXPECT_EQ(out[3].detune, 0.25f);

    // More than a block holds: 512 go in and come out, reported once.
    bench.clearOutputs();
    // The 600 events fall on frames 0 to 199 of the next block, so they compete for a single input
    // block; 88 of them do not fit. The mask keeps note numbers between 0 and 127.
    for (int e = 0; e < 600; ++e)
        bench.addMIDIInput(0, bench.samplePosition() + uint64_t(e % 200),
                           makeMIDIEvent(0x90, e & 0x7F, 1, 0));
    // The overflow happens in this block, but the message is looked for after the idle calls. The
    // second idle call shows that it is not repeated.
    bench.run(1);
    // The port's input list has room for them: nothing allocates.
    EXPECT_TRUE(bench.realtimeGuard().takeCounts().clean());
    EXPECT_EQ(record.midiInCount, 512u);
    EXPECT_EQ(bench.midiOutput(0).size(), 512u);
    module.onIdle();
    module.onIdle();
    EXPECT_EQ(log.count("plugin com.test.module.MIDIEcho: more than 512 MIDI events for one input block, the "
                        "rest dropped"),
              1u)
        << log.text();
}

TEST(TrunelPlug, ATransportSourceFollowsItselfAndItsFollowersSeeItsTempo)
{
    ModuleTestRecord& sourceRecord = freshRecord("TransportSource");
    ModuleBench bench(48000, 256);
    auto source = makePlug("TransportSource");
    // Initialised outside the bench, so the test decides exactly when the source runs.
    ASSERT_TRUE(source->init(&bench.context(), &bench.dsp()));
    EXPECT_TRUE(source->hasFlags(TrunelFlags::SyncSource | TrunelFlags::FollowsSync));
    EXPECT_TRUE(source->isTransportSource());
    EXPECT_EQ(source->getSource(), static_cast<SyncSource*>(source.get()));
    const TrunelTime& transport = source->getTransportRecord();
    // These are the values before the plug-in has processed anything; the first pass below hands
    // them to it.
    EXPECT_EQ(transport.tempo, 120.0);
    EXPECT_EQ(transport.numerator, 4);
    EXPECT_EQ(transport.denominator, 4);
    EXPECT_EQ(transport.samplesToNextBar, 999999);
    EXPECT_EQ(transport.sampleRate, 48000.0);
    EXPECT_EQ(transport.playing, 0);

    // Following itself: after a publishing pass it gets its own transport.
    source->connectListeners();
    source->process();
    EXPECT_EQ(sourceRecord.sawTime, 1);
    EXPECT_EQ(sourceRecord.seenTime.tempo, 120.0);
    EXPECT_EQ(sourceRecord.seenTime.samplesToNextBar, 999999);
    EXPECT_EQ(source->getTransportRecord().tempo, 133.0);

    ModuleTestRecord& followerRecord = freshRecord("Follower");
    TrunelPlug& follower = static_cast<TrunelPlug&>(bench.adopt(makePlug("Follower")));
    EXPECT_TRUE(follower.hasFlags(TrunelFlags::FollowsSync));
    EXPECT_FALSE(follower.hasFlags(TrunelFlags::SyncSource));
    bench.run(1);
    // Nothing is followed yet, so the plug-in must get no time record at all, not one with default
    // values.
    EXPECT_EQ(followerRecord.sawTime, 0);
    bench.follow(*source);
    bench.runCycles(1);
    EXPECT_EQ(followerRecord.sawTime, 1);
    EXPECT_EQ(followerRecord.seenTime.tempo, 133.0);
    EXPECT_EQ(followerRecord.seenTime.playing, 1);
}

TEST(TrunelPlug, LiarsAreReadWithinTheirFieldsAndCounts)
{
    ModuleTestRecord& record = freshRecord("Liar");
    LogCapture log;
    ModuleBench bench(48000, 256);
    TrunelPlug& module = static_cast<TrunelPlug&>(bench.adopt(makePlug("Liar")));
    // Names without a zero byte stop at their field; counts written back
    // above those passed are clamped.
    for (int32_t direction = 0; direction < 2; ++direction)
        for (const ChannelEntry& channel : module.getChannelList(direction))
            EXPECT_EQ(channel.name, std::string(kTrunelNameSize, 'C'));
    ASSERT_NE(module.getParameter(0), nullptr);
    EXPECT_EQ(module.getParameter(0)->getName(), std::string(kTrunelNameSize, 'N'));
    EXPECT_EQ(module.getParameter(0)->getUnit(), std::string(kTrunelNameSize, 'U'));
    // Only the one descriptor the host made room for becomes a parameter, whatever count the
    // plug-in wrote back.
    EXPECT_EQ(module.getParameter(1), nullptr);

    // The limit itself is legal: 512 events are collected and not reported. With 600 the extra
    // ones are dropped and reported, and a count of -1 is handled like one that is too large.
    const struct
    {
        int32_t events;
        size_t collected;
        bool reported;
    } cases[] = {{600, 512, true}, {512, 512, false}, {-1, 512, true}, {3, 3, false}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.events);
        // The same library's record, cleared again for each row; the new bench and module start
        // without a message pending from the row before.
        ModuleTestRecord& again = freshRecord("Liar");
        ModuleBench fresh(48000, 256);
        TrunelPlug& liar = static_cast<TrunelPlug&>(fresh.adopt(makePlug("Liar")));
        again.liarEvents = entry.events;
        log.clear();
        fresh.run(1);
        EXPECT_EQ(fresh.midiOutput(0).size(), entry.collected);
        // Called twice, so that a message repeated at each idle would be counted twice and fail.
        liar.onIdle();
        liar.onIdle();
        EXPECT_EQ(log.count("plugin com.test.module.Liar: an output block counted more than 512 MIDI events, "
                            "the rest dropped"),
                  entry.reported ? 1u : 0u)
            << log.text();
    }
    (void)record;
}

} // namespace
} // namespace zentor::test
