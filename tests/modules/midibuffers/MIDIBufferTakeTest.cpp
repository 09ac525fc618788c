// Takes of the looping MIDI recorders: their names, their content as
// midicsv reads it, the media pool, "filename_set" over OSC and the patch.

#include "foundation/FileUtilities.h"
#include "foundation/Prefs.h"
#include "foundation/SenderPaths.h"
#include "foundation/Singleton.h"
#include "media/MIDIFile.h"
#include "media/MediaPool.h"
#include "model/parameters/Parameter.h"
#include "model/services/OSCCallback.h"
#include "modules/TakeNames.h"
#include "modules/midibuffers/EventsSeen.h"
#include "modules/midibuffers/MIDIDelays.h"
#include "modules/midibuffers/MIDILoopBuffers.h"
#include "modules/midibuffers/MIDIQuantizer.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

using Base = MIDILoopBufferBase;

std::string textOf(Trunel& module, int32_t id)
{
    std::string text;
    module.getParameter(id)->getValue(text);
    return text;
}

bool boolOf(Trunel& module, int32_t id)
{
    bool on = false;
    module.getParameter(id)->getValue(on);
    return on;
}

// The "tick, kind" of each channel message midicsv reads from the file.
std::vector<std::pair<long, std::string>> midicsvEvents(const std::string& path)
{
    std::vector<std::pair<long, std::string>> events;
    // The quotes keep a path with spaces in one piece. When midicsv is not installed the shell
    // still starts, so the list comes back empty and the caller's size check fails.
    FILE* pipe = ::popen(("midicsv '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return events;
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
    {
        std::istringstream fields(line);
        std::string track, tick, kind;
        // A row reads "1, 1920, Control_c, 0, 7, 99"; splitting at the commas leaves a blank in
        // front of the kind, which is removed below. A row without a kind ends up empty and is
        // skipped.
        std::getline(fields, track, ',');
        std::getline(fields, tick, ',');
        std::getline(fields, kind, ',');
        kind.erase(0, kind.find_first_not_of(' '));
        // The names of midicsv's channel messages end in _c, unlike Header or Tempo. The tick is
        // turned into a number only for these rows.
        if (kind.find("_c") != std::string::npos)
            events.emplace_back(std::stol(tick), kind);
    }
    ::pclose(pipe);
    return events;
}

class TakeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Singleton<MediaPool>::instance().buildFileTypeList();
        buffer = &dynamic_cast<MIDIBuffer&>(bench.create("com.zentor.MIDIBuffer"));
    }
    void record(uint64_t frame, const MIDIEvent& event)
    {
        bench.setParameter(Base::ParameterBufferMode, Base::ModeCapture);
        bench.addMIDIInput(0, frame, event);
        // Runs until 256 frames, one whole block, past the event: with the bench at 0 and an event
        // at 1000 that is 1256 frames. The subtraction is unsigned, so `frame` must not lie behind
        // the bench's position.
        bench.runFrames(frame + 256 - bench.samplePosition());
    }
    // Presses "Save" and lets the idle call write the take.
    void save()
    {
        bench.setParameter(buffer->saveParameterId(), 1.0);
        bench.idle();
    }
    std::string at(const std::string& name) const { return folder.path() + "/" + name; }

    TempFolder folder;
    // Takes its path from `folder`, which must therefore be declared first. `bench` comes after
    // both, so it is built with them in place and destroyed before them.
    ScopedEnv dataHome{"XDG_DATA_HOME", folder.path() + "/data"};
    ModuleBench bench{44100, 256};
    MIDIBuffer* buffer = nullptr;
};

TEST(TakeNames, SplitAtTheLastDotOfTheFileNameAndNumberOrStampTheTake)
{
    const auto none = [](const std::string&) { return false; };
    // Names held in memory, so no file is touched. The folder has a dot too, so a split at the
    // last dot of the whole path would cut "d.v/song" inside the folder name.
    const std::set<std::string> present = {"d.v/take.mid", "d.v/take_S.mid", "d.v/take_S_1.mid",
                                           "d.v/take_0002.mid"};
    const auto some = [&](const std::string& name) { return present.count(name) > 0; };
    const struct
    {
        const char* file;
        // `existing` picks the lookup: true searches `present`, false answers that no such file is
        // there.
        bool newFile, neverOverwrite, existing;
        uint32_t take;
        const char* expected;
    } cases[] = {
        {"d.v/take.mid", true, false, false, 0, "d.v/take_0000.mid"},
        {"d.v/take.mid", true, false, false, 12345, "d.v/take_12345.mid"},
        {"d.v/song", false, false, false, 0, "d.v/song"},
        {"d.v/song", true, false, false, 3, "d.v/song_0003.mid"},
        {"d.v/take.", true, false, false, 0, "d.v/take_0000."},
        {"d.v/take.mid", false, true, false, 0, "d.v/take.mid"},
        {"d.v/take.mid", false, true, true, 0, "d.v/take_S_2.mid"},
        {"d.v/take.mid", true, true, true, 2, "d.v/take_0002_S.mid"},
    };
    for (const auto& c : cases)
    {
        // The stamp is the fixed text "S", so names do not depend on the clock. With take.mid,
        // take_S.mid and take_S_1.mid present, the result is take_S_2.mid. The number goes in
        // before the stamp: take 2 gives take_0002.mid, which is present, hence take_0002_S.mid.
        // Both lookups are wrapped in std::function because the two lambdas have no common type
        // for the conditional.
        const std::string name = takeFileName(c.file, c.newFile, c.take, c.neverOverwrite, "S",
                                              c.existing ? std::function<bool(const std::string&)>(some)
                                                         : std::function<bool(const std::string&)>(none));
        EXPECT_EQ(name, c.expected) << c.file << " take " << c.take;
    }
    EXPECT_EQ(splitTakeName("d.v/song").base, "d.v/song");
    // A name without a dot still reports "mid", which a numbered take uses; unnumbered, "d.v/song"
    // stays without an extension.
    EXPECT_EQ(splitTakeName("d.v/song").extension, "mid");
}

TEST_F(TakeFixture, NewFilesPerRecordAreNumberedAndANewNameStartsAgainEachInThePool)
{
    record(1000, noteOn(60));
    bench.setParameter(buffer->newFileParameterId(), 1.0);
    bench.setParameterText(buffer->fileParameterId(), at("take.mid"));
    save();
    // The parameter shows the number the next save will use: take_0000.mid has been written, so it
    // stands at 1.
    EXPECT_EQ(textOf(*buffer, buffer->currentTakeParameterId()), "0001");
    EXPECT_FALSE(boolOf(*buffer, buffer->saveParameterId())) << "the button goes back to off";
    save();
    // Two takes are saved by now. The new name puts the count back to 0, so this save gives
    // take2_0000.mid and not take2_0002.mid.
    bench.setParameterText(buffer->fileParameterId(), at("take2.mid"));
    save();
    for (const char* name : {"take_0000.mid", "take_0001.mid", "take2_0000.mid"})
    {
        EXPECT_TRUE(fileExists(at(name))) << name;
        EXPECT_NE(Singleton<MediaPool>::instance().getMIDIFile(at(name)), nullptr) << name;
    }
    EXPECT_EQ(textOf(*buffer, buffer->currentTakeParameterId()), "0001");
    EXPECT_FALSE(fileExists(at("take.mid")));
    // Turning the numbering on again starts the count again.
    bench.setParameter(buffer->newFileParameterId(), 0.0);
    bench.setParameter(buffer->newFileParameterId(), 1.0);
    // Removed so that finding it again proves the last save wrote number 0.
    std::filesystem::remove(at("take2_0000.mid"));
    save();
    EXPECT_TRUE(fileExists(at("take2_0000.mid")));
    EXPECT_FALSE(fileExists(at("take2_0001.mid")));
}

TEST_F(TakeFixture, ANameWithoutADotIsWrittenAsItIsOrNumberedWithTheMIDIExtension)
{
    record(10, noteOn(60));
    bench.setParameterText(buffer->fileParameterId(), at("song"));
    save();
    // The recording and the name stay the same; only the numbering changes, and the extension
    // comes with it.
    bench.setParameter(buffer->newFileParameterId(), 1.0);
    save();
    EXPECT_TRUE(fileExists(at("song")));
    EXPECT_TRUE(fileExists(at("song_0000.mid")));
}

TEST_F(TakeFixture, NeverOverwriteWritesBesideAnExistingTakeUnderTheDateAndTime)
{
    record(10, noteOn(60));
    // Writing a take to this name would replace the text, so reading "kept" afterwards shows that
    // the file was left alone.
    folder.write("take.mid", "kept");
    bench.setParameter(buffer->neverOverwriteParameterId(), 1.0);
    bench.setParameterText(buffer->fileParameterId(), at("take.mid"));
    save();
    EXPECT_EQ(folder.read("take.mid"), "kept");
    // The stamp comes from the clock, so only its shape is checked:
    // year-month-day_hour-minute-second. regex_match needs the whole name to fit, so take.mid
    // itself is not counted.
    const std::regex stamped(R"(take_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.mid)");
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (std::regex_match(entry.path().filename().string(), stamped))
            written.push_back(entry.path().string());
    // An assertion that stops the test, since the next line reads the first element.
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(buffer->lastTakePath(), written[0]);
}

TEST_F(TakeFixture, AnEventOneSecondIntoTheRecordingLiesAtQuarterNoteTwo)
{
    record(44100, control(7, 99));
    bench.setParameterText(buffer->fileParameterId(), at("second.mid"));
    save();
    const auto events = midicsvEvents(at("second.mid"));
    ASSERT_EQ(events.size(), 1u);
    // Two quarter notes a second is a tempo of 120, and with 960 ticks to the quarter note the
    // event lies at tick 1920.
    EXPECT_EQ(events[0], (std::pair<long, std::string>{2 * 960, "Control_c"}));
}

TEST_F(TakeFixture, AnEmptyFileWritesNothingAndOnlyResetsTheButton)
{
    record(10, noteOn(60));
    EXPECT_FALSE(buffer->getParameter(buffer->saveParameterId())->isEnabled());
    // The press goes through the bench although the parameter is disabled, so the module itself
    // has to handle a save without a file name.
    save();
    EXPECT_FALSE(boolOf(*buffer, buffer->saveParameterId()));
    EXPECT_TRUE(buffer->lastTakePath().empty());
}

TEST_F(TakeFixture, FilenameSetTakesOnlyAPathInsideTheRecordingsFolder)
{
    const std::string recordings = userFolderOf(SenderFileKind::Recordings);
    const struct
    {
        OSCArgumentList arguments;
        std::string file;    // "File" afterwards
        std::string refusal; // the logged line, if any
    } cases[] = {
        {{OSCArgument::fromString("x.mid")}, recordings + "/x.mid", ""},
        {{}, "", ""},
        {{OSCArgument::fromFloat(1.0f)}, "", ""},
        {{OSCArgument::fromString("../x.mid")},
         "",
         "OSC recording path refused (it must lie inside the recordings folder): ../x.mid"},
        {{OSCArgument::fromString(at("x.mid"))},
         "",
         "OSC recording path refused (it must lie inside the recordings folder): " + at("x.mid")},
    };
    for (const auto& c : cases)
    {
        // A new module for each case, so "File" starts empty and a refused path must leave it so.
        ModuleBench oscBench(44100, 256);
        Trunel& module = oscBench.create("com.zentor.MIDIBuffer");
        auto& target = dynamic_cast<MIDIBuffer&>(module);
        LogCapture log;
        module.oscCallback("/Trunel/MIDI_Buffer/filename_set", c.arguments);
        // The parameters are read only after the commands are delivered; the call on the fixture's
        // own buffer below keeps the same order.
        oscBench.deliverCommands();
        EXPECT_EQ(textOf(module, target.fileParameterId()), c.file);
        // "Save" follows the file: enabled after an accepted path, disabled while there is none.
        EXPECT_EQ(module.getParameter(target.saveParameterId())->isEnabled(), !c.file.empty()) << c.file;
        if (!c.refusal.empty())
        {
            EXPECT_EQ(log.count(c.refusal), 1u) << log.text();
        }
    }
    // With "OSC.allowAnyFilePath" at 1 a path passes as it is.
    ASSERT_TRUE(Prefs::writeInt(kAllowAnyFilePathKey, 1));
    buffer->oscCallback("/Trunel/MIDI_Buffer/filename_set", {OSCArgument::fromString("../x.mid")});
    bench.deliverCommands();
    EXPECT_EQ(textOf(*buffer, buffer->fileParameterId()), "../x.mid");
    // The setting is written through a static call and is not tied to this bench, so it goes back
    // to 0 for the tests that follow.
    ASSERT_TRUE(Prefs::writeInt(kAllowAnyFilePathKey, 0));
    std::vector<std::string> methods;
    buffer->getOSCMethods(methods);
    EXPECT_EQ(methods.back(), "filename_set");
    std::string help;
    EXPECT_TRUE(buffer->getOSCMethodDescription("filename_set", help));
    EXPECT_EQ(help, "Set the filename for recording:\n[string]");
}

TEST(MIDILoopBuffers, AReopenedPatchKeepsTheSavedParametersButNotFileOrTake)
{
    for (bool synced : {false, true})
    {
        PatchRoundTrip patch;
        // The casts give both branches of the conditional one type, as the two `new` expressions
        // yield different pointer types.
        MIDILoopBufferBase* made = synced ? static_cast<MIDILoopBufferBase*>(new MIDISyncedBuffer)
                                          : static_cast<MIDILoopBufferBase*>(new MIDIBuffer);
        Trunel& saved = patch.add(made);
        std::vector<std::pair<int32_t, double>> values = {
            {Base::ParameterBufferMode, 2.0},  {Base::ParameterBufferLength, 77.0},
            {Base::ParameterLoopIn, 12.5},     {Base::ParameterLoopOut, 3.25},
            {made->newFileParameterId(), 1.0}, {made->neverOverwriteParameterId(), 1.0},
        };
        // The speed parameter is MIDIBuffer's own, so the synced buffer is not asked for it.
        if (!synced)
            values.push_back({MIDIBuffer::ParameterSpeed, 2.5});
        for (const auto& [id, value] : values)
            saved.getParameter(id)->setValue(value);
        saved.getParameter(made->fileParameterId())->setValue(std::string("x.mid"));
        saved.getParameter(made->currentTakeParameterId())->setValue(std::string("0007"));
        // Both ids are read before the reopen, so nothing after it goes through `made`.
        const int32_t fileId = made->fileParameterId();
        const int32_t takeId = made->currentTakeParameterId();
        Trunel* loaded = patch.reopen();
        ASSERT_NE(loaded, nullptr);
        for (const auto& [id, value] : values)
        {
            // No saved value is -1, so a parameter that was not read cannot pass.
            double got = -1.0;
            loaded->getParameter(id)->getValue(got);
            EXPECT_EQ(got, value) << synced << " parameter " << id;
        }
        // Both held text before the reopen, so an empty result shows that the patch does not bring
        // them back.
        EXPECT_EQ(textOf(*loaded, fileId), "");
        EXPECT_EQ(textOf(*loaded, takeId), "");
    }
}

TEST(MIDIDelaysAndQuantizer, AReopenedPatchKeepsTheirSavedParameters)
{
    const struct
    {
        // A maker and not a module, so each module is created only when its turn in the loop
        // comes.
        std::function<Trunel*()> make;
        std::vector<std::pair<int32_t, double>> values;
    } cases[] = {
        {[] { return new MIDIDelay; }, {{MIDIDelay::ParameterDelayTime, 12.345}}},
        {[] { return new MIDISyncedDelay; }, {{MIDISyncedDelay::ParameterDelayTime, 1.5}}},
        {[] { return new MIDIQuantizer(false); },
         {{MIDIQuantizer::ParameterQuantizeToNext, 7.0},
          {MIDIQuantizer::ParameterQuantizeNoteStart, 0.0},
          {MIDIQuantizer::ParameterQuantizeNoteEnd, 1.0}}},
        {[] { return new MIDIQuantizer(true); }, {{MIDIQuantizer::ParameterQuantizeNoteEnd, 1.0}}},
    };
    for (const auto& c : cases)
    {
        PatchRoundTrip patch;
        Trunel& saved = patch.add(c.make());
        for (const auto& [id, value] : c.values)
            saved.getParameter(id)->setValue(value);
        // Copied before the reopen for the comparison after it. The two quantizer cases share one
        // class, so the class alone would not tell them apart.
        const std::string type = saved.getTypeId();
        Trunel* loaded = patch.reopen();
        ASSERT_NE(loaded, nullptr) << type;
        EXPECT_EQ(loaded->getTypeId(), type);
        for (const auto& [id, value] : c.values)
        {
            // -1 lies outside the saved values, which include 0: starting from 0 would hide a
            // note-start switch that was never read.
            double got = -1.0;
            loaded->getParameter(id)->getValue(got);
            EXPECT_EQ(got, value) << type << " parameter " << id;
        }
    }
}

} // namespace
} // namespace zentor::test
