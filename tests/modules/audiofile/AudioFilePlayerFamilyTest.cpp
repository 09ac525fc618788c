// The media-pool players' registry rows, and what each type declares.

#include "model/parameters/Parameter.h"
#include "modules/audiofile/AudioFilePlayers.h"
#include "support/BuiltinFamilyCheck.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

// A player type added to or removed from the binding function changes the count of 11, which has
// to follow.
TEST(AudioFilePlayers, BoundRowsCreateTheirTypes)
{
    EXPECT_EQ(expectBoundRowsCreateTheirTypes(bindAudioFilePlayers), 11u);
    expectBuiltIntoTheProgram(bindAudioFilePlayers);
}

// Puts the id in front of each name, so a parameter that moved to another id fails even if its
// name is the same. Ids without a parameter are skipped, which is how the indexed player's list
// can start at 1.
std::vector<std::string> playerParameterNames(Trunel& module)
{
    std::vector<std::string> names;
    // The highest id expected below is the granulator's 10, so one added at 11 would also show up.
    for (int32_t id = 0; id < 12; ++id)
        if (Parameter* parameter = module.getParameter(id))
            names.push_back(std::to_string(id) + " " + parameter->getName());
    return names;
}

TEST(AudioFilePlayers, DeclareTheirNamesPortsAndParameters)
{
    // The lists are in channel order, so they fix the index of each port as well as its name.
    const std::vector<std::string> playerInputs = {
        "Play Trigger", "Play Gate", "Play Position [0, (# of samples in file-1)]", "Play Amplitude"};
    std::vector<std::string> indexedInputs = playerInputs;
    // The indexed player puts the file index first and moves the other four inputs up by one.
    indexedInputs.insert(indexedInputs.begin(), "Audio File index [0, # of files in MediaPool]");
    const struct
    {
        const char* type;
        const char* name;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        std::vector<std::string> parameters;
    } cases[] = {
        {"com.zentor.BasicAudioFilePlayer",
         "Basic Audio File Player",
         playerInputs,
         {"Audio Output L", "Audio Output R", "# of samples in audio file", "Sample rate of audio file"},
         {"0 Audio File", "1 MediaPool Shortcut", "2 Interpolation"}},
        {"com.zentor.BasicAudioFilePlayer_4",
         "Basic Audio File Player",
         playerInputs,
         {"Sample Output Channel 1", "Sample Output Channel 2", "Sample Output Channel 3",
          "Sample Output Channel 4", "# of samples in audio file", "Sample rate of audio file"},
         {"0 Audio File", "1 MediaPool Shortcut", "2 Interpolation"}},
        {"com.zentor.BasicAudioFilePlayer2",
         "Basic Audio File Player 2",
         indexedInputs,
         {"Audio Output L", "Audio Output R", "# of samples in audio file", "Sample rate of audio file"},
         {"1 MediaPool Shortcut", "2 Interpolation"}},
        {"com.zentor.AudioFileLooper",
         "Tassik Looper",
         {},
         {"Sample Output Channel 1", "Sample Output Channel 2"},
         {"0 Audio File", "1 MediaPool Shortcut", "2 Speed", "3 Amplitude", "4 Interpolation"}},
        {"com.zentor.AudioFileGranulator",
         "Audio File Granulator",
         {},
         {"Sample Output Channel 1", "Sample Output Channel 2"},
         {"0 Audio File", "1 MediaPool Shortcut", "2 Min Static Length", "3 Max Static Length",
          "4 Zero Percent", "5 Min Pitch", "6 Max Pitch", "7 Change Pitch", "8 Stretch 1", "9 Stretch 2",
          "10 Fade"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        ModuleBench bench;
        Trunel& module = bench.create(c.type);
        // The two-channel and four-channel players show the same name, so only the type id tells
        // them apart.
        EXPECT_EQ(module.getTypeName(), c.name);
        EXPECT_EQ(channelNames(module, 0), c.inputs);
        EXPECT_EQ(channelNames(module, 1), c.outputs);
        EXPECT_EQ(playerParameterNames(module), c.parameters);
    }
    ModuleBench bench;
    // Eight sample outputs and the two that describe the file, its length and its rate, make 10.
    Trunel& eight = bench.create("com.zentor.BasicAudioFilePlayer2_8");
    EXPECT_EQ(channelNames(eight, 1).size(), 10u);
    Parameter* interpolation = eight.getParameter(2);
    // The parameter's value is an index into this list, so a new order would change what a stored
    // number selects.
    EXPECT_EQ(interpolation->getChoices(),
              (std::vector<std::string>{"Truncation", "Rounding", "2-point linear", "4-point spline4",
                                        "4-point hermite", "6-point spline"}));
    // Starts outside the list, so a read that leaves it untouched fails the check. The default 5
    // is the last choice, "6-point spline".
    int kind = -1;
    interpolation->getValue(kind);
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(eight.getParameter(1)->getGuiType(), 8);
}

} // namespace
} // namespace zentor::test
