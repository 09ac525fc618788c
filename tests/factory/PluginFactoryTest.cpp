// The module plug-in factory scanning libraries built for the test (see
// tests.cmake and plugins/), copied into a program folder of its own:
//
//   plugins/failing.so       five types, the second fails, odd texts
//   plugins/nofill.so        no "fillTrunelInfo"
//   plugins/notes.so         a text file with the library suffix
//   plugins/sub/zero.so      no types
//   plugins/valid.so         two types
//   plugins/.hidden/valid.so never looked at

#include "factory/PluginFactory.h"
#include "factory/PluginModuleMaker.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "model/module/Trunel.h"
#include "support/LogCapture.h"
#include "support/RecordingContext.h"
#include "support/TempFolder.h"

#include "engine_records/InstanceEvent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace zentor
{
namespace
{

namespace fs = std::filesystem;

class PlugModule : public Trunel
{
public:
    PlugModule(const std::string& identifier, const std::string& displayName, const std::string& path)
        : libraryPath(path)
    {
        setTypeId(identifier);
        setTypeName(displayName);
    }
    void process() override {}
    std::string libraryPath;
};

class RecordingPluginModuleMaker : public PluginModuleMaker
{
public:
    Trunel* makeTrunelPlug(const std::string& identifier, const std::string& displayName,
                           const std::string& libraryPath) override
    {
        return new PlugModule(identifier, displayName, libraryPath);
    }
};

class PluginFactoryTest : public ::testing::Test
{
protected:
    PluginFactoryTest() : plugins(home.path() + "/plugins")
    {
        Prefs::writeString(SettingsKeys::Application_baseDir_x64, home.path());
        fs::create_directories(plugins + "/sub");
        fs::create_directories(plugins + "/.hidden");
        const std::string built = TRUNEL_TEST_PLUGIN_DIR;
        fs::copy_file(built + "/FailingPlugin.so", plugins + "/failing.so");
        fs::copy_file(built + "/NoFillPlugin.so", plugins + "/nofill.so");
        fs::copy_file(built + "/EmptyPlugin.so", plugins + "/sub/zero.so");
        fs::copy_file(built + "/ValidPlugin.so", plugins + "/valid.so");
        fs::copy_file(built + "/ValidPlugin.so", plugins + "/.hidden/valid.so");
        home.write("plugins/notes.so", "These are notes, not a library.\n");
        setPluginModuleMaker(&maker);
    }
    ~PluginFactoryTest() override { setPluginModuleMaker(nullptr); }

    std::vector<TrunelDescription> list(PluginFactory& factory)
    {
        std::vector<TrunelDescription> descriptions;
        factory.getDescriptions(descriptions);
        return descriptions;
    }

    std::string nameOf(std::unique_ptr<Trunel>& module)
    {
        if (!module)
            return "<no module>";
        std::vector<InstanceEvent> events = context.takeEvents();
        if (events.size() != 1 || events[0].kind != InstanceEventRenameTrunel)
            return "<no single rename>";
        return std::string(events[0].getText());
    }

    test::TempFolder home;
    const std::string plugins;
    RecordingPluginModuleMaker maker;
    test::RecordingContext context;
};

TEST_F(PluginFactoryTest, AScanLogsEachLibraryInPathOrderAndSkipsWhatIsNoPlugin)
{
    test::LogCapture log;
    PluginFactory factory;

    struct Line
    {
        char kind;
        std::string text;
        bool loaderText; // the loader's reason, naming `text` (a path)
    };
    auto info = [](const std::string& text) { return Line{'I', text, false}; };
    auto error = [](const std::string& text) { return Line{'E', text, false}; };
    auto loader = [](const std::string& path) { return Line{'E', path, true}; };
    const std::vector<Line> expected = {
        info("attempting to load: " + plugins + "/failing.so"),
        info("before queriying numTrunels"),
        info("5 trunels"),
        info("before filling info: 0"),
        info("back from filling info: 0"),
        info("before filling info: 1"),
        error("fillTrunelInfo failed"),
        info("before filling info: 2"),
        info("back from filling info: 2"),
        info("before filling info: 3"),
        info("back from filling info: 3"),
        info("before filling info: 4"),
        info("back from filling info: 4"),
        info("attempting to load: " + plugins + "/nofill.so"),
        error(plugins + "/nofill.so is not a Trunel plugin2! "),
        loader(plugins + "/nofill.so"),
        info("attempting to load: " + plugins + "/notes.so"),
        error(plugins + "/notes.so is not a Trunel plugin1! "),
        loader(plugins + "/notes.so"),
        info("attempting to load: " + plugins + "/sub/zero.so"),
        info("before queriying numTrunels"),
        info("0 trunels"),
        info("attempting to load: " + plugins + "/valid.so"),
        info("before queriying numTrunels"),
        info("2 trunels"),
        info("before filling info: 0"),
        info("back from filling info: 0"),
        info("before filling info: 1"),
        info("back from filling info: 1"),
    };
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), expected.size()) << log.text();
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(lines[i].substr(0, 4), std::string(1, expected[i].kind) + ":0x");
        const std::string message = test::messageOf(lines[i]);
        if (expected[i].loaderText)
            EXPECT_NE(message.find(expected[i].text), std::string::npos);
        else
            EXPECT_EQ(message, expected[i].text);
    }

    // Listing logs nothing.
    log.clear();
    list(factory);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PluginFactoryTest, TypesAreKeptByIdentifierAndMenuPathWithTheLastLibraryPath)
{
    PluginFactory factory;
    struct Expected
    {
        std::string identifier;
        std::string displayName;
        std::string menuPath;
        std::string library;
    };
    const Expected expected[] = {
        // Nothing written: empty texts, listed like any other.
        {"", "", "", "failing.so"},
        // One key in two libraries: the first description, the last path.
        {"com.test.plugin.Echo", "Echo Again", "Plugins\tEcho", "valid.so"},
        {"com.test.plugin.Tone", "Tone Other", "Other\tTone", "failing.so"},
        {"com.test.plugin.Tone", "Tone", "Plugins\tSynth\tTone", "valid.so"},
        // A text that fills its field is read up to the field's end.
        {std::string(512, 'x'), "Long", "Long\t", "failing.so"},
    };
    const std::vector<TrunelDescription> descriptions = list(factory);
    ASSERT_EQ(descriptions.size(), std::size(expected));
    for (std::size_t i = 0; i < descriptions.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(descriptions[i].identifier, expected[i].identifier);
        EXPECT_EQ(descriptions[i].displayName, expected[i].displayName);
        EXPECT_EQ(descriptions[i].menuPath, expected[i].menuPath);
        EXPECT_EQ(descriptions[i].reference, "");
        EXPECT_EQ(descriptions[i].kind, 0);
        EXPECT_EQ(factory.getLibraries().at(descriptions[i]), plugins + "/" + expected[i].library);
    }
}

TEST_F(PluginFactoryTest, ModulesAreNamedByACountPerIdentifierThatOutlivesRescans)
{
    PluginFactory factory;

    // Two types of one identifier: the first menu path in description order.
    std::unique_ptr<Trunel> tone(factory.createTrunel(&context, "com.test.plugin.Tone"));
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->getTypeId(), "com.test.plugin.Tone");
    EXPECT_EQ(tone->getTypeName(), "Tone Other");
    EXPECT_EQ(static_cast<PlugModule&>(*tone).libraryPath, plugins + "/failing.so");
    EXPECT_EQ(tone->getContext(), &context);
    EXPECT_EQ(nameOf(tone), "Tone Other_0");
    std::unique_ptr<Trunel> again(factory.createTrunel(&context, "com.test.plugin.Tone"));
    EXPECT_EQ(nameOf(again), "Tone Other_1");

    // Requests count whether or not a module follows.
    EXPECT_EQ(factory.createTrunel(&context, "com.test.plugin.Missing"), nullptr);
    setPluginModuleMaker(nullptr);
    EXPECT_EQ(factory.createTrunel(&context, "com.test.plugin.Echo"), nullptr);
    setPluginModuleMaker(&maker);
    std::unique_ptr<Trunel> echo(factory.createTrunel(&context, "com.test.plugin.Echo"));
    EXPECT_EQ(nameOf(echo), "Echo Again_1");

    // A rescan or refresh lists the same and keeps counting.
    factory.rescan();
    EXPECT_EQ(list(factory).size(), 5u);
    EXPECT_TRUE(factory.refresh());
    EXPECT_EQ(list(factory).size(), 5u);
    std::unique_ptr<Trunel> third(factory.createTrunel(&context, "com.test.plugin.Tone"));
    EXPECT_EQ(nameOf(third), "Tone Other_2");

    // clear forgets both; a later scan numbers from 0 again.
    factory.clear();
    EXPECT_TRUE(list(factory).empty());
    EXPECT_EQ(factory.createTrunel(&context, "com.test.plugin.Tone"), nullptr);
    factory.rescan();
    std::unique_ptr<Trunel> fresh(factory.createTrunel(&context, "com.test.plugin.Echo"));
    EXPECT_EQ(nameOf(fresh), "Echo Again_0");
}

TEST_F(PluginFactoryTest, WithoutAPluginsFolderNothingIsListedOrLogged)
{
    fs::remove_all(plugins);
    test::LogCapture log;
    PluginFactory factory;
    EXPECT_TRUE(list(factory).empty());
    EXPECT_TRUE(factory.refresh());
    EXPECT_TRUE(log.lines().empty()) << log.text();

    // A file named "plugins" is no folder either.
    home.write("plugins", "not a folder");
    factory.rescan();
    EXPECT_TRUE(list(factory).empty());
    EXPECT_TRUE(log.lines().empty()) << log.text();
}

} // namespace
} // namespace zentor
