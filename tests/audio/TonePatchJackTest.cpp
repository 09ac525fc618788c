// End to end: a patch file that the test writes (two constants into a basic
// oscillator into the JACK duplex device) opened through the patch reader
// and the factory front, played through a JACK server of the test's own on
// its dummy driver at 48000 Hz; a JACK client of the test records what the
// device plays, and the recording has the tone's frequency and level.
//
//   [Constant 997] --freq--> [Oscillator, Sine] --> [JACK duplex device]
//   [Constant 0.25] --amp--/

#include "DummyJackServer.h"
#include "RecordingContinuity.h"
#include "devices/AudioDevice.h"
#include "devices/DeviceModules.h"
#include "engine/InstanceFixture.h"
#include "engine_records/DSPInfo.h"
#include "factory/BasicTrunelsFactory.h"
#include "factory/Factory.h"
#include "factory/FactoryEnvironment.h"
#include "factory_binder/BuiltinModuleBinder.h"
#include "factory_binder/DeviceModuleMaker.h"
#include "foundation/Prefs.h"
#include "foundation/Time.h"
#include "model/parameters/Parameter.h"
#include "modules/oscillators/Oscillators.h"
#include "serialization/ParserLibrary.h"
#include "serialization/XMLSerializer.h"
#include "support/BuildPaths.h"
#include "support/BuiltinOnlyEnvironment.h"
#include "support/ModuleBench.h"
#include "support/RealtimeGuard.h"
#include "support/SignalAnalysis.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace zentor::test
{
namespace
{

constexpr int kToneRate = 48000;
constexpr size_t kTonePeriod = 256;
constexpr double kFrequency = 997.0;
constexpr double kLevel = 0.25;

// One audio output holding parameter 0 "Value" in every sample.
class ConstantValue : public Trunel
{
public:
    ConstantValue()
    {
        setTypeId("com.zentor.test.Constant");
        setTypeName("Constant");
        setChannelCount(ChannelDirectionOutput, ChannelKindAudio, 1);
        parameters[0] = new Parameter(this, 0, "Value", 0.0, GuiType::Slider, true, "", 3, -100000.0,
                                      100000.0, 0.001, DisplayCurve::Linear, "");
    }
    void parameterUpdate(int32_t id, Parameter* parameter) override
    {
        Trunel::parameterUpdate(id, parameter);
        double v = 0.0;
        if (getParameter(0)->getValue(v))
            value.store(float(v));
    }
    void process() override { std::fill_n(getSampleOut(0), getDSPInfo()->blockSize, value.load()); }

private:
    std::atomic<float> value{0.0f};
};

// clang-format off
constexpr BuiltinModuleRow toneRows[] = {
    {"Building Blocks\tOscillators\t", "com.zentor.Oscillator", "Basic Oscillator", "ToneGenerator", arguments()},
    {"Test\t", "com.zentor.test.Constant", "Constant", "Constant", arguments()},
};
// clang-format on

// The factory front with the oscillators and the test constant built in,
// the device factories as the program has them, and no plug-ins or groups.
class ToneEnvironment : public BuiltinOnlyEnvironment
{
public:
    ToneEnvironment()
        : BuiltinOnlyEnvironment(toneRows, std::size(toneRows),
                                 [](BuiltinModuleBinder& binder)
                                 {
                                     bindOscillators(binder);
                                     binder.bind<ConstantValue>("Constant");
                                 })
    {
    }
};

// A parameter whose user range is the given one.
std::string parameter(int id, const std::string& value, const std::string& userMin,
                      const std::string& userMax)
{
    return "\t\t\t<Parameter id=\"" + std::to_string(id) + "\" userMin=\"" + userMin + "\" userMax=\"" +
           userMax + "\" lockedForRandom=\"false\" mutationFactor=\"0.1\">" + value + "</Parameter>\n";
}

std::string constantValue(double value)
{
    return parameter(0, std::to_string(value), "-100000", "100000");
}

std::string module(const std::string& id, const std::string& type, const std::string& name,
                   const std::string& parameters)
{
    return "\t\t<Trunel id=\"" + id + "\" type=\"" + type + "\" displayName=\"" + name +
           "\" processingMode=\"process\">\n\t\t\t<Geometry x=\"0\" y=\"0\" w=\"120\" h=\"60\"/>\n" +
           parameters + "\t\t</Trunel>\n";
}

std::string link(const std::string& from, const std::string& to, int input)
{
    return "\t\t<Link producerId=\"" + from + "\" producerChannel=\"0\" listenerId=\"" + to +
           "\" listenerChannel=\"" + std::to_string(input) + "\"/>\n";
}

class TonePatchJack : public InstanceTest
{
protected:
    TonePatchJack() : jack(kToneRate, int(kTonePeriod)) {}
    ~TonePatchJack() override
    {
        if (services.document)
            services.document->root.reset();
        instance.reset();
        Factory::destroy();
        setFactoryEnvironment(nullptr);
        setDeviceModuleMaker(nullptr);
        devices().close();
        Singleton<DeviceManager>::destroy();
    }

    static bool hasJackDevice()
    {
        for (int i = 0; i < devices().getNumAudioDevices(); ++i)
            if (devices().getAudioDeviceInfo(i)->apiName == "JACK Audio Connection Kit")
                return true;
        return false;
    }

    // The JACK duplex device's entry in the factory front.
    bool findJackDevice(TrunelDescription& out)
    {
        std::vector<TrunelDescription> listed;
        Factory::instance().getDescriptions(listed);
        for (const TrunelDescription& entry : listed)
            if (entry.menuPath.find("JACK Audio Connection Kit") != std::string::npos &&
                entry.identifier.rfind("AudioDuplex_", 0) == 0)
            {
                out = entry;
                return true;
            }
        return false;
    }

    std::string writePatch(const TrunelDescription& device)
    {
        const std::string sine = parameter(0, "0.0", "0", "5") + parameter(1, "1", "0", "1");
        const std::string body =
            module("UID_2", "com.zentor.test.Constant", "Frequency", constantValue(kFrequency)) +
            module("UID_3", "com.zentor.test.Constant", "Level", constantValue(kLevel)) +
            module("UID_4", "com.zentor.Oscillator", "Tone", sine) +
            module("UID_5", device.identifier, device.displayName, "") + link("UID_2", "UID_4", 0) +
            link("UID_3", "UID_4", 1) + link("UID_4", "UID_5", 0);
        const std::string document =
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
            "<BoardLayout xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:noNamespaceSchemaLocation='Trunel.xsd' scaleFactor=\"-1\">\n"
            "\t<TrunelGroup id=\"UID_1\" displayName=\"Tone\" zoom=\"1\" processingMode=\"process\" "
            "version=\"1.0\">\n" +
            body + "\t</TrunelGroup>\n</BoardLayout>\n";
        return folder.write("tone.trunel", document);
    }

    ParserLibrary library;
    TempSettings settings;
    TempFolder folder;
    DummyJackServer jack;
    ToneEnvironment environment;
    // Over every callback of the server's thread.
    RealtimeGuard guard;
};

TEST_F(TonePatchJack, APatchFileOpensAndPlaysItsToneThroughJack)
{
    ASSERT_TRUE(jack.running) << "jackd did not start";
    // A server that has only just come up may refuse the first client.
    for (int attempt = 0; attempt < 5 && !hasJackDevice(); ++attempt)
    {
        if (attempt > 0)
        {
            devices().close();
            sleepMs(1000);
        }
        devices().init();
    }
    ASSERT_TRUE(hasJackDevice());
    installDeviceModules();
    // The schema comes from the source tree's "layouts".
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    setFactoryEnvironment(&environment);
    TrunelInstance& running = make(kToneRate, 256);
    TrunelDescription jackDevice;
    ASSERT_TRUE(findJackDevice(jackDevice)) << "no JACK duplex device";

    const std::string path = writePatch(jackDevice);
    XMLSerializer serializer;
    serializer.setWholeDocument(true);
    std::unique_ptr<GroupHandle> handle = serializer.load(path, &running, nullptr);
    ASSERT_TRUE(handle && handle->get()) << "the patch did not load";
    TrunelGroup* root = handle->get();
    handle->assign(nullptr, false);
    services.document->root.reset(root);

    AudioDevice* device = nullptr;
    Trunel* tone = nullptr;
    for (const auto& [id, child] : root->getChildren())
    {
        if (auto* found = dynamic_cast<AudioDevice*>(child))
            device = found;
        if (child->getTypeId() == "com.zentor.Oscillator")
            tone = child;
    }
    ASSERT_NE(device, nullptr) << "no audio device in the loaded patch";
    ASSERT_NE(tone, nullptr) << "no oscillator in the loaded patch";
    EXPECT_EQ(root->getChildren().size(), 4u);
    device->acquire();

    JackRecorder recorder(jack.name, size_t(kToneRate) * 30);
    ASSERT_TRUE(recorder.isActive());
    ASSERT_TRUE(devices().requestPlayStop(&running, true));
    const std::vector<std::string> outputs = recorder.foreignPorts(JackPortIsOutput);
    ASSERT_FALSE(outputs.empty());
    ASSERT_TRUE(recorder.connect(outputs.front(), recorder.portName()));
    // A stream that is slow to start on a loaded machine must not shorten
    // what is measured: the wait is for two and a half seconds of the tone.
    const size_t enough = size_t(kToneRate) * 5 / 2;
    ASSERT_TRUE(waitUntil(
        [&]
        {
            const size_t from = recorder.firstSound();
            const size_t count = recorder.recorded();
            return from < count && count - from >= enough;
        }))
        << "too little of the tone was heard";
    ASSERT_TRUE(devices().requestPlayStop(&running, false));
    const std::vector<float> heard = recorder.take();
    const size_t xruns = recorder.xruns();

    // From a quarter second after the first sound on, every block is the
    // tone at one frequency, level and running phase, but for whole blocks
    // of cycles that the server reported as late.
    const size_t from = recorder.firstSound() + kToneRate / 4;
    const Continuity played = toneContinuity(heard, from, kTonePeriod, kFrequency, kLevel, kToneRate);
    EXPECT_EQ(played.fault, "");
    // A late cycle that the server reports once can cost the block after it too.
    EXPECT_LE(played.lostBlocks, 2 * xruns) << "blocks lost without an xrun (" << xruns << " reported)";
    EXPECT_NEAR(played.frequency, kFrequency, 0.5);
    EXPECT_NEAR(played.level, kLevel, 0.02 * kLevel);

    const std::vector<float> second(heard.begin() + long(from), heard.begin() + long(from) + kToneRate);
    if (const char* wavFolder = std::getenv("TRUNEL_TEST_WAV_DIR"))
        ModuleBench::writeWav(std::string(wavFolder) + "/tone-patch.wav", second, kToneRate);
    EXPECT_NEAR(measureFrequency(second, kToneRate), kFrequency, 1.0);
    float peak = 0.0f;
    for (float v : second)
        peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, kLevel, 0.001);
}

} // namespace
} // namespace zentor::test
