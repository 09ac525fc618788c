/*
 * Checks which document types a module accepts and which folders presets are kept in, without
 * reading a preset file. The types go through the static presetTypeFits, module first and document
 * second. The folders depend on the base folder preference and on the user data folder.
 */
#include "serialization/PresetSerializer.h"

#include "foundation/Prefs.h"
#include "platform/paths/XdgPaths.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

namespace zentor
{
namespace
{

struct TypeCase
{
    const char* module;
    const char* document;
    bool fits;
};

// The match is not symmetric: MonoMixer8 takes presets of Mixer, but Mixer takes none of
// MonoMixer8. Within some families the trailing number does not count, so AudioFileOutput_2 takes
// AudioFileOutput_8 but not AudioFileInput_2. Upper and lower case do count.
const TypeCase kTypeCases[] = {
    {"com.zentor.DelayLine", "com.zentor.DelayLine", true},
    {"com.zentor.DelayLine", "com.zentor.delayline", false},
    {"com.zentor.DelayLine", "com.zentor.DelayLineS", false},
    {"com.zentor.MonoMixer8", "com.zentor.Mixer", true},
    {"com.zentor.Mixer", "com.zentor.MonoMixer8", false},
    {"com.zentor.MonoMixer4", "com.zentor.Mixer", false},
    {"com.zentor.BasicAudioBuffer2_2", "com.zentor.BasicAudioBuffer2Ex_4", true},
    {"com.zentor.BasicAudioBuffer2Ex_8", "com.zentor.BasicAudioBuffer2_1", true},
    {"com.zentor.BasicAudioBuffer2_2", "com.zentor.ValueList", false},
    {"com.zentor.ValueList", "com.zentor.ValueList16", true},
    {"com.zentor.ValueList", "com.zentor.MonoMixer8", false},
    {"com.zentor.MonoMixer8", "com.zentor.ValueList", false},
    {"com.zentor.GraphicalTriggeredEnvelopeS", "com.zentor.GraphicalTriggeredEnvelope", true},
    {"com.zentor.AudioFileOutput_2", "com.zentor.AudioFileOutput_8", true},
    {"com.zentor.AudioFileOutput_2", "com.zentor.AudioFileInput_2", false},
    {"com.zentor.AudioFileInput_1", "com.zentor.AudioFileInput_16", true},
    {"com.zentor.UnknownTrunel", "com.zentor.DelayLine", false},
    {"", "", true},
};

TEST(PresetTypesTest, TypeMatchTable)
{
    for (const TypeCase& c : kTypeCases)
        EXPECT_EQ(PresetSerializer::presetTypeFits(c.module, c.document), c.fits)
            << c.module << " <- " << c.document;
}

TEST(PresetTypesTest, PresetsFolders)
{
    test::TempSettings settings;
    Prefs::writeString("Application.baseDir_x64", "/opt/trunel");
    std::string folder;
    getBasePresetsDirectory(folder);
    EXPECT_EQ(folder, "/opt/trunel/presets");
    // The same string is used again, so the call must replace its content and not append to it.
    getPresetsDirectory(folder);
    EXPECT_EQ(folder, platform::trunelUserDataFolder() + "/presets");
}

} // namespace
} // namespace zentor
