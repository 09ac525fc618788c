// The twelve-slot sampler: a real 48 kHz recording played in a 44.1 kHz
// engine against the file's linear interpolation, gains, what stops a slot,
// the frame after a file's end, short blocks, and files handed over between
// the parameter's thread, the idle call and running blocks.

#include "modules/samplers/CheapoSampler.h"
#include "media/MediaPool.h"
#include "media/ZxAudioFile.h"
#include "model/parameters/Parameter.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// A pool file while it lives.
class PoolFile
{
public:
    PoolFile(const std::string& path, double rate, std::vector<float> samples) : path(path)
    {
        EXPECT_TRUE(Singleton<MediaPool>::instance().addAudioFile(
            std::make_unique<ZxAudioFile>(path, rate, std::vector<std::vector<float>>{std::move(samples)})));
    }
    ~PoolFile() { Singleton<MediaPool>::instance().removeFile(path); }
    std::string name() const { return Singleton<MediaPool>::instance().getName(path); }
    int32_t references() const { return Singleton<MediaPool>::instance().getRefCount(path); }
    const ZxAudioFile& file() const { return *Singleton<MediaPool>::instance().getAudioFile(path); }

    std::string path;
};

std::vector<float> readWav(const std::string& path, int& rate)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    rate = info.samplerate;
    if (info.channels > 1)
        samples.clear();
    return samples;
}

MIDIEvent event(uint8_t status, uint8_t data1, uint8_t data2)
{
    return makeMIDIEvent(status, data1, data2, 0);
}

// The file read from 0, each position the previous one plus the rate, four
// frames a step, until the step after would pass the end; the frame after
// the last reads 0.
std::vector<float> interpolated(const std::vector<float>& d, double rate, float gain)
{
    std::vector<float> out;
    double x = 0.0;
    while (true)
    {
        double p[5] = {x};
        for (int j = 1; j < 5; ++j)
            p[j] = p[j - 1] + rate;
        if (p[4] > double(float(d.size())))
            return out;
        for (int j = 0; j < 4; ++j)
        {
            const size_t i = size_t(p[j]);
            const double next = i + 1 < d.size() ? d[i + 1] : 0.0;
            out.push_back(float(gain * (d[i] + (next - d[i]) * (p[j] - double(i)))));
        }
        x = p[4];
    }
}

TEST(CheapoSampler, PlaysTheFileOfItsPitchClassAtTheFilesOwnRate)
{
    const std::string wav = "/usr/share/sounds/alsa/Front_Center.wav";
    int rate = 0;
    std::vector<float> samples = readWav(wav, rate);
    ASSERT_FALSE(samples.empty()) << wav;
    ASSERT_EQ(rate, 48000);
    PoolFile pool(wav, rate, samples);
    const std::vector<float> expected = interpolated(samples, 48000.0 * (1.0 / 44100.0), 127 * 0.007874016f);

    for (uint8_t note : {36, 48, 60})
    {
        SCOPED_TRACE(int(note));
        ModuleBench bench(44100, 256);
        bench.create("com.zentor.TassikSampler");
        bench.setParameterText(0, pool.name());
        bench.addMIDIInput(0, 256, event(0x90 | 3, note, 127));
        bench.runFrames(256 + expected.size() + 512);
        const std::vector<float>& out = bench.output(0);
        for (size_t n = 0; n < 256; ++n)
            ASSERT_EQ(out[n], 0.0f);
        for (size_t n = 0; n < expected.size(); ++n)
            ASSERT_EQ(out[256 + n], expected[n]) << "frame " << n;
        for (size_t n = 256 + expected.size(); n < out.size(); ++n)
            ASSERT_EQ(out[n], 0.0f) << "after the end, frame " << n;
        for (int k = 1; k < 12; ++k)
            for (float y : bench.output(k))
                ASSERT_EQ(y, 0.0f) << "output " << k;
    }
}

TEST(CheapoSampler, TheFrameAfterAFilesEndReadsZero)
{
    // At half speed the last step reads between the last frame and the one after it.
    PoolFile pool("/tmp/four-frames.wav", 22050.0, {0.5f, -0.25f, 1.0f, 0.75f});
    ModuleBench bench(44100, 16);
    bench.create("com.zentor.TassikSampler");
    bench.setParameterText(2, pool.name());
    bench.addMIDIInput(0, 0, event(0x90, 62, 127));
    bench.run(1);
    const float gain = 127 * 0.007874016f;
    const std::vector<float> expected = {0.5f * gain, 0.125f * gain, -0.25f * gain, 0.375f * gain,
                                         1.0f * gain, 0.875f * gain, 0.75f * gain,  0.375f * gain,
                                         0.0f,        0.0f};
    for (size_t n = 0; n < expected.size(); ++n)
        EXPECT_FLOAT_EQ(bench.output(2)[n], expected[n]) << n;
}

TEST(CheapoSampler, VelocityGivesTheGainAndShortBlocksRenderNothing)
{
    PoolFile pool("/tmp/level.wav", 44100.0, std::vector<float>(4096, 1.0f));
    const struct
    {
        uint8_t velocity;
        int block;
        float level;
    } cases[] = {{127, 64, 127 * 0.007874016f},
                 {64, 64, 64 * 0.007874016f},
                 {1, 4, 0.007874016f},
                 {127, 2, 0.0f},
                 {127, 1, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.velocity) << " in blocks of " << c.block);
        ModuleBench bench(44100, c.block);
        bench.create("com.zentor.TassikSampler");
        bench.setParameterText(11, pool.name());
        bench.addMIDIInput(0, 0, event(0x90, 71, c.velocity));
        bench.runFrames(64);
        for (float y : bench.output(11))
            ASSERT_EQ(y, c.level);
    }
    EXPECT_NEAR(64 * 0.007874016f, 0.504, 1e-3);
}

TEST(CheapoSampler, NoteOffsAndControllersStopSlots)
{
    PoolFile pool("/tmp/level.wav", 44100.0, std::vector<float>(44100, 1.0f));
    const struct
    {
        MIDIEvent stop;
        bool stopsC;
        bool stopsD;
    } cases[] = {
        {event(0x85, 72, 0), true, false},   {event(0x9F, 48, 0), true, false},
        {event(0xB0, 123, 0), true, true},   {event(0xB7, 120, 0), true, true},
        {event(0xB0, 121, 0), false, false}, {event(0xE0, 0, 64), false, false},
        {event(0x80, 61, 0), false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(c.stop.status) << " " << std::dec << int(c.stop.data1));
        ModuleBench bench(44100, 64);
        bench.create("com.zentor.TassikSampler");
        bench.setParameterText(0, pool.name());
        bench.setParameterText(2, pool.name());
        bench.addMIDIInput(0, 0, event(0x90, 60, 127));
        bench.addMIDIInput(0, 0, event(0x91, 62, 127));
        bench.addMIDIInput(0, 100, c.stop);
        bench.run(4);
        // Events take effect at multiples of four frames.
        EXPECT_EQ(bench.output(0)[99], 127 * 0.007874016f);
        EXPECT_EQ(bench.output(0)[100] == 0.0f, c.stopsC);
        EXPECT_EQ(bench.output(0)[255] == 0.0f, c.stopsC);
        EXPECT_EQ(bench.output(2)[255] == 0.0f, c.stopsD);
    }
}

TEST(CheapoSampler, AChosenFileSoundsFromTheNextBlockAndNoneSilencesTheSlot)
{
    PoolFile one("/tmp/one.wav", 44100.0, std::vector<float>(44100, 1.0f));
    PoolFile half("/tmp/half.wav", 44100.0, std::vector<float>(44100, 0.5f));
    ModuleBench bench(44100, 64);
    bench.create("com.zentor.TassikSampler");
    bench.setParameterText(0, one.name());
    EXPECT_EQ(one.references(), 1);
    bench.addMIDIInput(0, 0, event(0x90, 60, 127));
    bench.addMIDIInput(0, 128, event(0x90, 60, 127));
    bench.run(1);
    bench.setParameterText(0, half.name());
    EXPECT_EQ(half.references(), 1);
    // The swap at the next block stops the slot; the next note plays the new file.
    bench.run(2);
    const float gain = 127 * 0.007874016f;
    EXPECT_EQ(bench.output(0)[63], gain);
    EXPECT_EQ(bench.output(0)[64], 0.0f);
    EXPECT_EQ(bench.output(0)[128], 0.5f * gain);
    bench.idle();
    EXPECT_EQ(one.references(), 0) << "released on the GUI thread";
    bench.setParameterText(0, "        None");
    bench.run(1);
    EXPECT_EQ(bench.output(0).back(), 0.0f);
    bench.idle();
    EXPECT_EQ(half.references(), 0);
}

TEST(CheapoSampler, FilesChangeHandsWithoutLossWhileBlocksAndIdleCallsRun)
{
    PoolFile one("/tmp/one.wav", 44100.0, std::vector<float>(8192, 1.0f));
    PoolFile half("/tmp/half.wav", 44100.0, std::vector<float>(8192, 0.5f));
    const float gain = 127 * 0.007874016f;
    {
        ModuleBench bench(44100, 4096);
        bench.create("com.zentor.TassikSampler");
        bench.setParameterText(0, one.name());
        // Without blocks, the idle call makes the chosen file current.
        bench.idle();
        bench.setParameterText(0, half.name());
        bench.idle();
        EXPECT_EQ(one.references(), 0);
        EXPECT_EQ(half.references(), 1);

        // The GUI thread keeps choosing files and running its idle call while
        // blocks run, each starting with a note: no file may change inside a block.
        // It pauses a little between hand-overs, as an idle loop does, so that on a
        // loaded machine it is seldom preempted while it holds the files.
        std::atomic<bool> done{false};
        std::thread gui(
            [&]
            {
                for (int i = 0; !done.load(); ++i)
                {
                    bench.setParameterText(0, (i % 2 ? one : half).name());
                    bench.idle();
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
            });
        int sounding = 0;
        for (int i = 0; i < 300; ++i)
        {
            bench.addMIDIInput(0, bench.samplePosition(), event(0x90, 60, 127));
            bench.clearOutputs();
            bench.run(1);
            const std::vector<float>& out = bench.output(0);
            // A block may stay silent when the idle call was preempted holding the files.
            ASSERT_TRUE(out[0] == gain || out[0] == 0.5f * gain || out[0] == 0.0f) << out[0];
            for (float y : out)
                ASSERT_EQ(y, out[0]) << "a file changed inside block " << i;
            sounding += out[0] != 0.0f;
        }
        EXPECT_GE(sounding, 270);
        done.store(true);
        gui.join();
        bench.idle();
        bench.run(1);
        bench.idle();
        // One file current, nothing pending, nothing left to release.
        EXPECT_EQ(one.references() + half.references(), 1);
    }
    EXPECT_EQ(one.references(), 0);
    EXPECT_EQ(half.references(), 0);
}

TEST(CheapoSampler, ChoiceListsFollowThePool)
{
    PoolFile first("/tmp/first.wav", 44100.0, std::vector<float>(16, 1.0f));
    ModuleBench bench(44100, 64);
    Trunel& sampler = bench.create("com.zentor.TassikSampler");
    EXPECT_EQ(sampler.getParameter(5)->getChoices(),
              (std::vector<std::string>{"        None", first.name()}));
    {
        PoolFile second("/tmp/second.wav", 44100.0, std::vector<float>(16, 1.0f));
        EXPECT_EQ(sampler.getParameter(11)->getChoices().back(), second.name());
    }
    for (int32_t k = 0; k < 12; ++k)
        EXPECT_EQ(sampler.getParameter(k)->getChoices().size(), 2u) << k;
}

} // namespace
} // namespace zentor::test
