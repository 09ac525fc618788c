// Settings changed on one thread while another reads them: a receiving
// thread converting texts by a list that the GUI side keeps replacing, and
// creators sending by an address and list replaced while they tick. Every
// value seen is one of a whole copy's; under ThreadSanitizer the program
// must stay free of reports.

#include "RecordingOSCServices.h"
#include "model/parameters/Parameter.h"
#include "modules/osc/OSCCreator.h"
#include "modules/osc/OSCExtractor.h"
#include "support/ModuleBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zentor::test
{
namespace
{

// Sets the text parameter and fires it, as an editor does, until stopped.
std::thread alternate(Trunel& module, int32_t id, std::vector<std::string> texts, std::atomic<bool>& stop)
{
    return std::thread(
        [&module, id, texts, &stop]
        {
            Parameter* parameter = module.getParameter(id);
            for (size_t i = 0; !stop.load(); ++i)
            {
                module.setParameterText(parameter, texts[i % texts.size()]);
                module.fireParameterUpdate(parameter, true);
            }
        });
}

TEST(OSCConcurrency, AListReplacedWhileMessagesArriveIsSeenWhole)
{
    RecordingOSCServices services;
    InstalledOSCServices installed(services);
    ModuleBench bench(44100, 64);
    auto& module = static_cast<OSCExtractor&>(bench.create("com.zentor.OSCExtractor2_1"));
    bench.setParameterText(OSCExtractor::ParameterAddress, "foo");
    bench.deliverCommands();
    bench.setParameter(2, OSCExtractor2::ListIndex);
    bench.setParameterText(3, "a;b");
    std::atomic<bool> stop{false};
    std::thread changer = alternate(module, 3, {"a;b", "b;a", "x;a;b"}, stop);
    std::thread receiver(
        [&]
        {
            for (int i = 0; i < 20000; ++i)
                module.oscCallback("/foo", {OSCArgument::fromString("a")});
        });
    for (int b = 0; b < 200; ++b)
        bench.run(1);
    receiver.join();
    stop.store(true);
    changer.join();
    while (module.queuedFrames() > 0)
        bench.run(1);
    const std::set<float> seen(bench.output(0).begin(), bench.output(0).end());
    for (float value : seen)
        EXPECT_TRUE(value == 0.0f || value == 1.0f) << value;
}

TEST(OSCConcurrency, AddressAndListReplacedWhileACreatorSendsAreSeenWhole)
{
    RecordingOSCServices services;
    InstalledOSCServices installed(services);
    ModuleBench bench(44100, 64);
    Trunel& module = bench.create("com.zentor.OSCCreator2_1");
    bench.setParameter(1, OSCCreator2::IndexedText);
    bench.setParameterText(OSCCreator::ParameterAddress, "a");
    bench.setParameterText(2, "x;y");
    bench.setAudioInput(0, 1.0f);
    bench.setAudioInput(1, [](uint64_t frame) { return frame % 32 == 0 ? 1.0f : 0.0f; });
    std::atomic<bool> stop{false};
    std::thread addresses = alternate(module, OSCCreator::ParameterAddress, {"a", "/b"}, stop);
    std::thread lists = alternate(module, 2, {"x;y", "z;y"}, stop);
    for (int b = 0; b < 500 && services.sends.size() + 2 < RecordingOSCServices::kRoom; ++b)
        bench.runCycles(1);
    stop.store(true);
    addresses.join();
    lists.join();
    ASSERT_GT(services.sends.size(), 0u);
    for (const std::string& sent : services.describedSends())
        EXPECT_TRUE(sent == "/a s \"y\"" || sent == "/b s \"y\"") << sent;
}

} // namespace
} // namespace zentor::test
