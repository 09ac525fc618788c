// A patch saved with its media-pool section and opened again after the
// pool forgot the file: the player, the looper and the granulator take the
// same file and settings back and play the same samples.

#include "AudioFilePlayerFixtures.h"
#include "engine_records/DSPInfo.h"
#include "factory/Factory.h"
#include "foundation/Prefs.h"
#include "foundation/Random.h"
#include "model/groups/TrunelGroup.h"
#include "model/parameters/Parameter.h"
#include "modules/audiofile/AudioFileGranulator.h"
#include "modules/audiofile/AudioFileLooper.h"
#include "modules/audiofile/AudioFilePlayer.h"
#include "serialization/ParserLibrary.h"
#include "serialization/PatchServices.h"
#include "serialization/XMLSerializer.h"
#include "support/BuildPaths.h"
#include "support/RecordingContext.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// The program's door between patch files and the pool.
class PoolForPatches : public PatchMediaPool
{
public:
    // Both calls go to the shared pool from which the modules take their files, so a file loaded
    // by the patch reader is there when a module asks for it by name.
    void getAllPaths(std::vector<std::string>& out) override { PoolFile::pool().getAllPaths(out); }
    int32_t load(const std::string& path) override { return PoolFile::pool().load(path); }
};

// The value is stored before the update is fired, so whatever handles the update finds the new
// value.
void setModuleValue(Trunel& module, int32_t id, double value)
{
    Parameter* parameter = module.getParameter(id);
    ASSERT_NE(parameter, nullptr) << id;
    module.setParameterDouble(parameter, value);
    module.fireParameterUpdate(parameter, true);
}

// Parameter 0 is the audio file in all three modules, chosen by its name in the pool and not by
// its path.
void choose(Trunel& module, const std::string& name)
{
    Parameter* parameter = module.getParameter(0);
    module.setParameterText(parameter, name);
    module.fireParameterUpdate(parameter, true);
}

// Left outputs of blocks processed directly, both generators seeded.
std::vector<float> render(Trunel& module, int blocks)
{
    // Seeding before every render makes the granulator's random choices repeat, so two renders can
    // be compared sample by sample.
    seedRandom(11);
    seedRandomInt15(11);
    std::vector<float> out;
    for (int n = 0; n < blocks; ++n)
    {
        module.process();
        const float* left = module.getSampleOut(0);
        // Copied after each block, before the next call writes new output. Twenty blocks of 256
        // give 5120 samples.
        out.insert(out.end(), left, left + module.getDSPInfo()->blockSize);
    }
    return out;
}

// The first scope builds, plays and saves the modules, then the pool drops the file, and the
// second half has to restore everything from the patch alone.
TEST(AudioFilePlayerPatch, AReopenedPatchWithItsMediaPoolPlaysTheSameSamples)
{
    TempSettings settings;
    TempFolder folder;
    loadSndfile();
    ParserLibrary library;
    DSPInfo dsp(44100, 256, 512, 2, 0, false);
    RecordingContext context(&dsp);
    Factory::instance();
    PoolForPatches door;
    // The services are global while the door is a local object, so the old ones are put back
    // before the test returns.
    const PatchServices saved = getPatchServices();
    PatchServices services = saved;
    services.mediaPool = &door;
    setPatchServices(services);
    // Nothing here creates this folder, so the file is not to be had from the media directory.
    Prefs::writeString("Application.mediaDir", folder.path() + "/nowhere");
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);

    // Works on a copy in the temporary folder, so the path belongs to this test. The copy throws
    // if the system sound is not installed.
    const std::string wav = folder.path() + "/center.wav";
    std::filesystem::copy_file("/usr/share/sounds/alsa/Front_Center.wav", wav);
    MediaPool& pool = PoolFile::pool();
    ASSERT_EQ(pool.load(wav), MediaPool::kLoaded);
    const std::string name = pool.getName(wav);

    // Declared outside the scope below, so the first renders outlive the modules that made them.
    std::map<std::string, std::vector<float>> played;
    const std::string patch = folder.path() + "/players.trunel";
    {
        auto* group = new TrunelGroup();
        group->applyName("Root");
        ASSERT_TRUE(group->init(&context, &dsp));
        GroupHandle root(group);
        auto* player = new BasicAudioFilePlayer(0, 4);
        // The modules are built directly and not by the factory, so their type ids are set by
        // hand; the reopened modules are found by these ids.
        player->setTypeId("com.zentor.BasicAudioFilePlayer_4");
        auto* looper = new AudioFileLooper();
        looper->setTypeId("com.zentor.AudioFileLooper");
        auto* granulator = new SEGranYouL8();
        granulator->setTypeId("com.zentor.AudioFileGranulator");
        for (Trunel* module : std::vector<Trunel*>{player, looper, granulator})
        {
            ASSERT_TRUE(module->init(&context, &dsp));
            ASSERT_TRUE(group->addTrunel(module));
            choose(*module, name);
        }
        setModuleValue(*player, BasicAudioFilePlayer::ParameterInterpolation, 3);
        setModuleValue(*looper, AudioFileLooper::ParameterSpeed, -0.75);
        setModuleValue(*looper, AudioFileLooper::ParameterAmplitude, 0.5);
        setModuleValue(*looper, AudioFileLooper::ParameterInterpolation, 4);
        setModuleValue(*granulator, SEGranYouL8::ParameterMinPitch, 0.5);
        setModuleValue(*granulator, SEGranYouL8::ParameterMaxPitch, 1.5);
        setModuleValue(*granulator, SEGranYouL8::ParameterMaxStaticLength, 700);
        setModuleValue(*granulator, SEGranYouL8::ParameterZeroPercent, 0.8);
        setModuleValue(*granulator, SEGranYouL8::ParameterFade, 300);
        setModuleValue(*granulator, SEGranYouL8::ParameterStretch1, 0.25);
        // Rendered before saving, from the modules' initial state. The reopened modules match only
        // if they also begin afresh, so the position reached here must not come back with the
        // patch. The player is not rendered; its settings alone are compared.
        played["looper"] = render(*looper, 20);
        played["granulator"] = render(*granulator, 20);
        XMLSerializer writer;
        writer.setWholeDocument(true);
        ASSERT_TRUE(writer.save(root, patch, &context, true));
        // One reference each for the player, the looper and the granulator.
        EXPECT_EQ(pool.getRefCount(wav), 3);
    }
    // Unloading succeeds only when no module refers to the file. It also empties the pool of it,
    // so its return below can only come from reading the patch.
    ASSERT_TRUE(pool.unload(wav)) << "the modules are gone";

    XMLSerializer reader;
    reader.setWholeDocument(true);
    std::unique_ptr<GroupHandle> loaded = reader.load(patch, &context, nullptr);
    ASSERT_NE(loaded, nullptr) << readFile(patch);
    ASSERT_NE(pool.getAudioFile(wav), nullptr) << "the media-pool section loaded the file again";
    // Modules are matched by type, which works because each type occurs once; the size check below
    // catches a missing or repeated one.
    std::map<std::string, Trunel*> byType;
    for (const auto& [id, module] : loaded->get()->getChildren())
        byType[module->getTypeId()] = module;
    ASSERT_EQ(byType.size(), 3u);
    Trunel* player = byType["com.zentor.BasicAudioFilePlayer_4"];
    Trunel* looper = byType["com.zentor.AudioFileLooper"];
    Trunel* granulator = byType["com.zentor.AudioFileGranulator"];
    // Looking up a missing type in the map would insert a null pointer, which this stops before it
    // is used.
    ASSERT_TRUE(player && looper && granulator);
    std::string chosen;
    player->getParameter(0)->getValue(chosen);
    EXPECT_EQ(chosen, name);
    int kind = -1;
    player->getParameter(BasicAudioFilePlayer::ParameterInterpolation)->getValue(kind);
    EXPECT_EQ(kind, 3);
    // Exact equality: a setting that was lost or rounded on the way through the file would change
    // the samples.
    EXPECT_EQ(render(*looper, 20), played["looper"]);
    EXPECT_EQ(render(*granulator, 20), played["granulator"]);
    // Two silent renders would also be equal, so at least one sample must differ from zero.
    bool sounds = false;
    for (float y : played["granulator"])
        sounds = sounds || y != 0.0f;
    EXPECT_TRUE(sounds);
    EXPECT_EQ(pool.getRefCount(wav), 3);
    // The group has to go first, as its modules still hold three references to the file.
    loaded.reset();
    EXPECT_TRUE(pool.unload(wav));
    setPatchServices(saved);
    Factory::destroy();
}

} // namespace
} // namespace zentor::test
