// The recorder and the streaming player saved in a patch and opened again.

#include "DiskRecorderSupport.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/AudioFileRecorder.h"
#include "modules/audiofile/AudioFileStreamer.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace zentor::test
{
namespace
{

// Sets the value first and then fires the update, so the module sees the new value when it reacts.
// The ASSERT leaves just this helper on a missing parameter, not the test that called it.
void set(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    ASSERT_NE(parameter, nullptr);
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

TEST(DiskRecorderPatch, AReopenedPlayerPlaysItsFileWithItsLoopAndSpeed)
{
    attachSndfile();
    TempFolder folder;
    const std::string path = folder.path() + "/saved.wav";
    std::vector<float> samples(3000);
    // Dividing by a power of two keeps each value exact as a float, so frame 100 is 100 / 4096 =
    // 0.0244 without rounding.
    for (size_t f = 0; f < samples.size(); ++f)
        samples[f] = float(f) / 4096.0f;
    ASSERT_TRUE(ModuleBench::writeWav(path, samples, 44100));

    PatchRoundTrip patch;
    auto& player = static_cast<AudioFileStreamer&>(patch.add(new AudioFileStreamer(1)));
    // The parameter text is set apart from the open, because the copy has to get its path from the
    // saved patch.
    player.setParameterText(player.getParameter(AudioFileStreamer::ParameterAudioFile), path);
    ASSERT_TRUE(player.openFile(path));
    set(player, AudioFileStreamer::ParameterLoopMode, 1.0);
    set(player, AudioFileStreamer::ParameterSpeed, 0.5);
    // A null result covers both a patch that failed to open and a module that came back as another
    // type.
    auto* copy = dynamic_cast<AudioFileStreamer*>(patch.reopen());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParameter(AudioFileStreamer::ParameterAudioFile)->getTextValue(), path);
    ASSERT_NE(copy->getReader(), nullptr);
    EXPECT_EQ(copy->getSpeed(), 0.5);
    set(*copy, AudioFileStreamer::ParameterPlay, 1.0);
    ASSERT_TRUE(copy->isPlaying());
    // Half speed: 128 frames of the file in 256 output frames, then on
    // past the end of the file from its start.
    const uint32_t block = patch.dsp.blockSize;
    std::vector<float> played;
    for (uint32_t n = 0; n < 8000 / block; ++n)
    {
        copy->process();
        // The samples are copied out after each block, since the test looks at the whole run
        // afterwards.
        played.insert(played.end(), copy->getSampleOut(0), copy->getSampleOut(0) + block);
    }
    // At speed 0.5 output frame 200 is file frame 100, a whole frame.
    EXPECT_FLOAT_EQ(played[200], samples[100]);
    // 3000 file frames last 6000 output frames at half speed. "Play" is still on after that, so
    // the loop setting came back with the patch too.
    EXPECT_TRUE(copy->isPlaying());
    // 6000 output frames are the end of the file; 6200 its frame 100 again.
    EXPECT_NEAR(played[6200], samples[100], 1e-5);
}

TEST(DiskRecorderPatch, TheRecorderSavesItsFileOnlyWithSaveFilename)
{
    attachSndfile();
    // Each round has its own patch, so the path saved in one can't turn up in the other.
    for (bool saved : {false, true})
    {
        SCOPED_TRACE(saved);
        PatchRoundTrip patch;
        auto& recorder = static_cast<AudioFileOutput&>(patch.add(new AudioFileOutput(2)));
        set(recorder, AudioFileOutput::ParameterSaveFilename, saved ? 1.0 : 0.0);
        recorder.setParameterText(recorder.getParameter(AudioFileOutput::ParameterFile),
                                  "/recordings/kept.wav");
        Trunel* copy = patch.reopen();
        ASSERT_NE(copy, nullptr);
        // The text of the patch is searched as well as the copy: a path that was written but
        // ignored on opening would pass a check of the copy alone.
        EXPECT_EQ(patch.savedText().find("/recordings/kept.wav") != std::string::npos, saved);
        // Without the option the copy starts with an empty file name.
        EXPECT_EQ(copy->getParameter(AudioFileOutput::ParameterFile)->getTextValue(),
                  saved ? "/recordings/kept.wav" : "");
    }
}

} // namespace
} // namespace zentor::test
