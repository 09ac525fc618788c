// A chain of gains after a noise source plays through the program at the
// level its gains give, while its modules write into the blocks of the
// modules two before them; with a cable dragged from the middle of the chain
// to the device's second input, both inputs play what they read.

#include "PluginProgramRows.h"

#include "engine/DeviceManager.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "foundation/Singleton.h"
#include "model/module/Trunel.h"
#include "model/module/TrunelLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr int kChainGains = 12;

std::string chainGainId(int index)
{
    return "UID_" + std::to_string(10 + index);
}

std::string chainGainName(int index)
{
    return "Chain Gain " + std::to_string(index + 1);
}

} // namespace

//   [Noise] -> [Chain Gain 1] -> ... -> [Chain Gain 12] -> [JACK "Out"];
//   Chain Gain 6 at 0.5, the others at 1.
TEST(ProgramChain, AChainOfGainsPlaysAtItsLevelWithItsBlocksReusedAndAgainWhenACableReadsItsMiddle)
{
    Program& program = Program::get();
    std::string device;
    std::string deviceName;
    ASSERT_TRUE(program.jackDevice(device, deviceName)) << "the program lists no JACK device";
    std::vector<std::string> elements{moduleElement("UID_1", "com.zentor.Noise", "Chain Noise", -460, -200)};
    for (int i = 0; i < kChainGains; ++i)
        elements.push_back(moduleElement(chainGainId(i), "com.zentor.Gain", chainGainName(i),
                                         -340 + (i % 6) * 110, -220 + (i / 6) * 130,
                                         i == 5 ? parameterElement(0, "0.5") : ""));
    elements.push_back(moduleElement("UID_5", device, "Out", 330, 150));
    elements.push_back(linkElement("UID_1", 0, chainGainId(0), 0));
    for (int i = 1; i < kChainGains; ++i)
        elements.push_back(linkElement(chainGainId(i - 1), 0, chainGainId(i), 0));
    elements.push_back(linkElement(chainGainId(kChainGains - 1), 0, "UID_5", 0));
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 1);
    const std::string path =
        program.openThroughOSC("gain-chain.trunel", patchDocument("Gain chain", elements));
    Prefs::writeInt(SettingsKeys::Application_neverAskAboutChanges, 0);
    ASSERT_FALSE(path.empty()) << program.logText();
    ASSERT_TRUE(program.waitUntil(
        [&] { return Singleton<DeviceManager>::instance().isPlaying(&program.instance(), true); }, 10000));

    // White noise, uniform in [-1, 1): 1/sqrt(3) RMS, halved once.
    const double expected = 20.0 * std::log10(0.5 / std::sqrt(3.0));
    // Chain Gain 9 writes into the block of the first gain (the noise's,
    // mono, is too small for a stereo module).
    Trunel* middle = program.findModule(chainGainName(8));
    ASSERT_NE(middle, nullptr);
    EXPECT_TRUE(program.waitUntil([&] { return middle->hasPooledOutputs(); }, 5000));
    EXPECT_NEAR(recordedLevel(program), expected, 0.3);

    // A second reader of Chain Gain 8's output: the gains after it keep
    // their own blocks, those before it still share, and both device inputs
    // play the halved noise.
    ASSERT_TRUE(program.cableByMouse(TrunelLink{chainGainId(7), 0, "UID_5", 1})) << program.logText();
    EXPECT_TRUE(program.waitUntil([&] { return !middle->hasPooledOutputs(); }, 5000));
    EXPECT_TRUE(program.findModule(chainGainName(2))->hasPooledOutputs());
    EXPECT_NEAR(recordedLevel(program, 0), expected, 0.3);
    EXPECT_NEAR(recordedLevel(program, 1), expected, 0.3);
}

} // namespace zentor::test
