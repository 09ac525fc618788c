// Preset documents: the ".tprs" format byte for byte, its schema, and reading
// documents back into a module.

#include "PresetFixture.h"

#include "AccessProbes.h"
#include "foundation/Constants.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace zentor::test
{
namespace
{

// The bytes that makeGoldenPresets must produce. One test compares its output with this file and
// another reads it back, so a change of the written format or of makeGoldenPresets needs this file
// renewed as well.
const std::string kGoldenPatch =
    std::string(TRUNEL_SOURCE_DIR) + "/tests/serialization/data/PresetTestModule.tprs";
const std::string kSchemaFile = std::string(TRUNEL_SOURCE_DIR) + "/layouts/TrunelPresets.xsd";

// True only if xmllint runs and exits with 0, so a machine without xmllint fails the check instead
// of skipping it. The document is held against the schema in the source tree.
bool validatesWithXmllint(const std::string& path, std::string* output)
{
    // xmllint reports on standard error, while runCommand collects standard output alone; 2>&1
    // joins the two so that the complaints reach output.
    return runCommand("xmllint --noout --schema '" + kSchemaFile + "' '" + path + "' 2>&1", output);
}

// Two presets after a third was removed, so the ids written restart at 0:
//   0 "Bass & <Lead> "1" café": user range 0.0001..1234567, locked, mutation
//     0.25, text with special characters, custom data (one entry empty),
//     the mutable disabled entry stored while saved;
//   1 "Pad", read-only: Level 1234567, empty text, the mutable entry unsaved.
void makeGoldenPresets(PresetTestModule& module)
{
    // Holds index 0 until removePreset(0) at the end. The presets built next are therefore 1 and 2
    // in the calls here, but 0 and 1 in the document.
    module.addPreset(false, false);

    // A preset takes the parameters' state when it is added, so these settings must come before
    // the second addPreset.
    Parameter* level = module.parameter(0);
    level->setUserMin(0.0001);
    // Seven digits on purpose: the range is written with six significant digits, so this limit
    // becomes 1.23457e+06 and reads back as 1234570.
    level->setUserMax(1234567.0);
    level->setLockedForRandom(true);
    level->setMutationFactor(0.25);
    module.setNumber(0, 2.5);
    module.setText(1, "x<y & z>");
    module.parameter(2)->setValue(true);
    module.parameter(3)->setValue(42);
    module.addPreset(false, false);
    // The two bytes at the end are é in UTF-8, while the document declares ISO-8859-1. The name
    // thus tests the change of encoding together with the escaping of &, <, > and quotes.
    module.renamePreset(1, "Bass & <Lead> \"1\" caf\xC3\xA9");
    module.setPresetCustomData(1, "Colour", "1;0.5;0;1");
    // An entry with empty text does not survive reading, which is why the read-back test erases it
    // from the expected map.
    module.setPresetCustomData(1, "empty", "");
    module.setPresetCustomData(1, "Note&<", "a \"quoted\" 'text'");
    // Parameter 5 is disabled but saveable, and this flag on the stored entry decides whether it
    // is written. It is set here and cleared for "Pad", so the golden file covers both outcomes.
    module.entry(1, 5).saved = true;

    // Back to the default range, unlocked and without mutation, so that "Pad" has no range of its
    // own and differs from the first preset in these attributes.
    level->setUserMin(0.0);
    level->setUserMax(2000000.0);
    level->setLockedForRandom(false);
    level->setMutationFactor(0.0);
    // The same seven-digit number as the limit above, now as a value. Read-back compares values
    // exactly, so here all seven digits have to be written.
    module.setNumber(0, 1234567.0);
    module.setText(1, "");
    module.parameter(3)->setValue(0);
    module.addPreset(true, false);
    module.renamePreset(2, "Pad");
    module.entry(2, 5).saved = false;

    // Removing the current preset recalls the next one; the parameter's own
    // range then stands for the entries that keep the default range.
    module.removePreset(0);
    level->setUserMin(0.0);
    level->setUserMax(2000000.0);
}

TEST_F(PresetTest, ModuleWithoutPresetsWritesTheRootOnly)
{
    auto module = make();
    EXPECT_EQ(documentOf(*module),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              "<TrunelPresets xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:noNamespaceSchemaLocation='TrunelPresets.xsd' type=\"com.zentor.test.Presets\">\n"
              "</TrunelPresets>\n");

    // The presets added here show that loading replaces what a module holds: a document without
    // presets is a successful load and leaves none behind.
    auto other = make();
    other->addPreset(false, false);
    other->addPreset(false, false);
    EXPECT_TRUE(loadDocument(*other, documentOf(*module)));
    EXPECT_TRUE(other->getPresets().empty());
}

// Equality with the golden file and validity against the schema are checked apart, since a golden
// file renewed from wrong output would still match itself.
TEST_F(PresetTest, FileEqualsTheGoldenFileAndValidates)
{
    auto module = make();
    makeGoldenPresets(*module);
    const std::string path = folder.path() + "/PresetTestModule.tprs";
    PresetSerializer serializer;
    ASSERT_TRUE(serializer.savePresetsToFile(*module, path));

    const std::string written = readFile(path);
    const std::string golden = readFile(kGoldenPatch);
    // Compared by hand instead of with EXPECT_EQ so that the output can be kept beside the test
    // binaries, ready for a diff with the golden file.
    if (written != golden)
    {
        // The unnamed stream closes at the end of this statement, and binary mode keeps the line
        // ends exactly as they were written.
        std::ofstream(std::string(TRUNEL_TEST_BINARY_DIR) + "/PresetTestModule.tprs.actual", std::ios::binary)
            << written;
        ADD_FAILURE() << "differs from " << kGoldenPatch << "; written:\n" << written;
    }
    // ADD_FAILURE does not end the test, so this check and the schema check still run after a
    // mismatch.
    EXPECT_EQ(written.find('\r'), std::string::npos);

    std::string complaints;
    EXPECT_TRUE(validatesWithXmllint(path, &complaints)) << complaints;
}

// A read-only preset taken at the default range keeps the default range,
// whatever range the parameter has when the presets are written.
TEST_F(PresetTest, AnEntryWithoutARangeOfItsOwnIsWrittenWithTheDefaultRange)
{
    auto module = make();
    module->addPreset(true, false);
    Parameter* level = module->parameter(0);
    // The preset exists already, so narrowing the parameter to 10..100 must not reach it: the
    // document still has to say 0 and 2e+06, the default 2000000 in six-digit form.
    ASSERT_TRUE(level->setUserMax(100.0));
    ASSERT_TRUE(level->setUserMin(10.0));
    const std::string written = documentOf(*module);
    EXPECT_NE(written.find("<Parameter id=\"0\" userMin=\"0\" userMax=\"2e+06\""), std::string::npos)
        << written;

    auto loaded = make();
    ASSERT_TRUE(loadDocument(*loaded, written));
    ASSERT_EQ(loaded->getPresets().size(), 1u);
    // The document does carry userMin and userMax, yet the entry must come back without a range of
    // its own. Otherwise it would stop following the default range after one save and load.
    EXPECT_FALSE(loaded->entry(0, 0).hasUserMin);
    EXPECT_FALSE(loaded->entry(0, 0).hasUserMax);
    // Writing the loaded module again must give the same text, so repeated saving does not drift.
    EXPECT_EQ(documentOf(*loaded), written);
}

TEST_F(PresetTest, GoldenFileReadsBackIntoAFreshModule)
{
    auto original = make();
    makeGoldenPresets(*original);
    auto loaded = make();
    // A preset that has to vanish: the size of 2 below would be 3 if loading added to the existing
    // presets.
    loaded->addPreset(false, false);

    // Written with LF; files from elsewhere may have CR LF.
    std::string crlf;
    // Each LF becomes CR LF, and the other characters are copied one by one.
    for (const char c : readFile(kGoldenPatch))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Both texts go into the same module, so the second pass also replaces the presets of the
    // first.
    for (const std::string& text : {readFile(kGoldenPatch), crlf})
    {
        ASSERT_TRUE(loadDocument(*loaded, text));
        ASSERT_EQ(loaded->getPresets().size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            const Preset& want = *original->getPresets()[i];
            const Preset& got = *loaded->getPresets()[i];
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.readOnly, want.readOnly);
            std::map<std::string, std::string> writtenCustomData = want.customData;
            // Empty custom data is dropped in reading, so it is taken out of a copy and the
            // original stays intact for the second pass.
            writtenCustomData.erase("empty");
            EXPECT_EQ(got.customData, writtenCustomData);
            // Ids 4 and 5 are left out because they are disabled. 4 is not read back, and 5 is
            // saved in the first preset only, where it is checked separately below.
            for (const int32_t id : {BuiltinParameter::Mode, BuiltinParameter::UseFades, 0, 1, 2, 3})
            {
                const PresetValue& a = want.values.at(id);
                const PresetValue& b = got.values.at(id);
                EXPECT_EQ(b.doubleValue, a.doubleValue) << i << " " << id;
                EXPECT_EQ(b.textValue, a.textValue) << i << " " << id;
                EXPECT_EQ(b.boolValue, a.boolValue) << i << " " << id;
                EXPECT_EQ(b.intValue, a.intValue) << i << " " << id;
                EXPECT_EQ(b.lockedForRandom, a.lockedForRandom) << i << " " << id;
                EXPECT_EQ(b.mutationFactor, a.mutationFactor) << i << " " << id;
                // Just the flags are compared in this loop. The limits themselves may lose digits,
                // as 1234567 does, and are checked with their rounded numbers after it.
                EXPECT_EQ(b.hasUserMin, a.hasUserMin) << i << " " << id;
                EXPECT_EQ(b.hasUserMax, a.hasUserMax) << i << " " << id;
            }
        }
        EXPECT_DOUBLE_EQ(loaded->entry(0, 0).userMin, 0.0001);
        EXPECT_DOUBLE_EQ(loaded->entry(0, 0).userMax, 1234570.0) << "six significant digits";
        EXPECT_EQ(loaded->entry(0, 5).doubleValue, 2.0) << "the mutable disabled entry is read back";
    }
    EXPECT_TRUE(prompt.messages.empty());
}

struct FlagCase
{
    const char* readonly; // attribute text, or null for none
    bool readOnly;
};

// An unusual spelling is not an error: all five documents must load, and a value other than "yes"
// simply leaves the preset writable.
TEST_F(PresetTest, ReadOnlyOnlyForExactlyYes)
{
    const FlagCase cases[] = {{"yes", true}, {"YES", false}, {"Yes", false}, {"no", false}, {nullptr, false}};
    auto module = make();
    for (const FlagCase& c : cases)
    {
        // A null case leaves out the whole attribute, which differs from an attribute with empty
        // text. The leading space separates it from the name attribute.
        const std::string attribute = c.readonly ? std::string(" readonly=\"") + c.readonly + "\"" : "";
        ASSERT_TRUE(loadDocument(
            *module, presetsDocument("com.zentor.test.Presets", "\t<Preset id=\"0\" name=\"P\"" + attribute +
                                                                    ">\n"
                                                                    "\t</Preset>\n")));
        ASSERT_EQ(module->getPresets().size(), 1u);
        EXPECT_EQ(module->getPresets()[0]->readOnly, c.readOnly) << (c.readonly ? c.readonly : "absent");
    }
}

// One document mixes good, unreadable, unknown, disabled and empty elements. The load must succeed
// in spite of them, so each element is judged on its own and problems end up in the log alone.
TEST_F(PresetTest, ParameterElementsAreRead)
{
    auto module = make();
    // The ids run 5, then 2, so an order taken from the ids would put "Two" first.
    const std::string presets =
        "\t<Preset id=\"5\" name=\"Five\" readonly=\"no\">\n"
        "\t\t<Parameter id=\"0\" userMin=\"1\" userMax=\"9\" lockedForRandom=\"True\" mutationFactor=\"0.5\">"
        "3.5</Parameter>\n"
        "\t\t<Parameter id=\"3\" userMin=\"abc\" userMax=\"\" lockedForRandom=\"true\" mutationFactor=\"x\">"
        "12</Parameter>\n"
        "\t\t<Parameter id=\"77\" userMin=\"abc\" userMax=\"1\" lockedForRandom=\"false\" "
        "mutationFactor=\"1\">"
        "1</Parameter>\n"
        "\t\t<Parameter id=\"4\" userMin=\"0\" userMax=\"10\" lockedForRandom=\"false\" mutationFactor=\"0\">"
        "9</Parameter>\n"
        "\t\t<Parameter id=\"1\" userMin=\"0\" userMax=\"0\" lockedForRandom=\"false\" mutationFactor=\"0\">"
        "</Parameter>\n"
        "\t\t<CustomData name=\"kept\">a &amp; b</CustomData>\n"
        "\t\t<CustomData name=\"none\"></CustomData>\n"
        "\t</Preset>\n"
        "\t<Preset id=\"2\" name=\"Two\">\n"
        "\t</Preset>\n";
    // Has to exist before the load, because the messages checked at the end are logged during it.
    LogCapture log;
    ASSERT_TRUE(loadDocument(*module, presetsDocument("com.zentor.test.Presets", presets)));

    ASSERT_EQ(module->getPresets().size(), 2u);
    EXPECT_EQ(module->getPresets()[0]->name, "Five") << "document order, ids ignored";
    EXPECT_EQ(module->getPresets()[1]->name, "Two");

    // The parameter's default is 5 with the range 0..2000000, so 3.5 and 1..9 can only come from
    // the document.
    const PresetValue& level = module->entry(0, 0);
    EXPECT_EQ(level.doubleValue, 3.5);
    EXPECT_EQ(level.userMin, 1.0);
    EXPECT_EQ(level.userMax, 9.0);
    EXPECT_FALSE(level.lockedForRandom) << "\"True\" is not \"true\"";
    EXPECT_EQ(level.mutationFactor, 0.5);

    // Unreadable numbers fall back on the parameter's own values.
    const PresetValue& steps = module->entry(0, 3);
    EXPECT_EQ(steps.intValue, 12);
    EXPECT_EQ(steps.userMin, 0.0);
    EXPECT_EQ(steps.userMax, 100.0);
    EXPECT_TRUE(steps.lockedForRandom);
    EXPECT_EQ(steps.mutationFactor, module->parameter(3)->getMutationFactor());

    // The document says 9 for this parameter; 1.0 is its default value.
    EXPECT_EQ(module->entry(0, 4).doubleValue, 1.0) << "a disabled parameter is not read back";
    // The default is "abc", so this tells an empty value that was read from an element that was
    // skipped.
    EXPECT_EQ(module->entry(0, 1).textValue, "") << "an empty element is an empty value";
    EXPECT_EQ(module->getPresets()[0]->values.count(77), 0u);
    EXPECT_EQ(module->getPresets()[0]->customData, (std::map<std::string, std::string>{{"kept", "a & b"}}));

    // The first three come from parameter 3: "abc", the empty userMax and "x". The last two come
    // from id 77, whose limits are read before the parameter is found to be unknown. The disabled
    // parameter 4 logs no error.
    const std::vector<std::string> expectedErrors = {
        "PresetSerializer uMin can't read data",
        "PresetSerializer uMax can't read data",
        "PresetSerializer mutationFactor can't read data",
        "PresetSerializer uMin can't read data",
        "and not param!",
    };
    // A line counts as an error if it starts with "E:". The lists are compared whole, so an extra
    // error or a changed order fails too.
    std::vector<std::string> errors;
    for (const std::string& line : log.lines())
        if (line.rfind("E:", 0) == 0)
            errors.push_back(messageOf(line));
    EXPECT_EQ(errors, expectedErrors);
}

// The type rule itself has its own table test. Here both entry points, the mere question and the
// real load, must give the same answer for the same file.
TEST_F(PresetTest, DocumentTypeDecidesWhetherPresetsLoad)
{
    const struct
    {
        const char* moduleType;
        const char* documentType;
        bool loads;
    } cases[] = {
        {"com.zentor.MonoMixer8", "com.zentor.Mixer", true},
        {"com.zentor.BasicAudioBuffer2_2", "com.zentor.BasicAudioBuffer2Ex_4", true},
        {"com.zentor.MonoMixer8", "com.zentor.ValueList", false},
    };
    const std::string onePreset = "\t<Preset id=\"0\" name=\"Loaded\" readonly=\"no\">\n\t</Preset>\n";
    for (const auto& c : cases)
    {
        auto module = make(c.moduleType);
        // Gives a refused load something to leave untouched: the name "Preset 1" must still be
        // there afterwards.
        module->addPreset(false, false);
        const std::string path = folder.write("typed.tprs", presetsDocument(c.documentType, onePreset));
        PresetSerializer serializer;
        EXPECT_EQ(serializer.presetsBelongsToTrunel(*module, path), c.loads) << c.documentType;
        // Cleared between the two calls so that the texts checked below come from the load alone.
        prompt.messages.clear();
        EXPECT_EQ(serializer.loadPresetsFromFile(*module, path), c.loads) << c.documentType;
        EXPECT_EQ(module->getPresets()[0]->name, c.loads ? "Loaded" : "Preset 1");
        EXPECT_EQ(prompt.errorTexts(),
                  c.loads ? std::vector<std::string>{}
                          : std::vector<std::string>{"Presets are not for this type of trunel"});
    }
}

// A failed load must leave the module as it was, so the same module serves all three files and is
// checked after each.
TEST_F(PresetTest, UnparsableFilesChangeNothing)
{
    auto module = make();
    module->addPreset(false, false);
    // Not well-formed: the Preset element is opened but never closed.
    const std::string broken = folder.write(
        "broken.tprs", presetsDocument("com.zentor.test.Presets", "\t<Preset id=\"0\" name=\"P\">\n"));
    // Well-formed, but the schema knows no colour attribute, so it is validation that has to
    // reject this one.
    const std::string invalid =
        folder.write("invalid.tprs", presetsDocument("com.zentor.test.Presets",
                                                     "\t<Preset id=\"0\" name=\"P\" colour=\"red\"/>\n"));
    LogCapture log;
    PresetSerializer serializer;
    // The third path names a file that was not written, so opening fails before there is anything
    // to parse.
    for (const std::string& path : {broken, invalid, folder.path() + "/missing.tprs"})
    {
        prompt.messages.clear();
        EXPECT_FALSE(serializer.presetsBelongsToTrunel(*module, path));
        EXPECT_TRUE(prompt.messages.empty()) << "only logged";
        EXPECT_FALSE(serializer.loadPresetsFromFile(*module, path));
        ASSERT_EQ(prompt.errorTexts().size(), 1u) << path;
        // Searching backwards from position 0 makes this a test for the beginning of the text. The
        // message names the file first and gives the line further on.
        EXPECT_EQ(prompt.errorTexts()[0].rfind("Unable to load " + path + "\n", 0), 0u)
            << prompt.errorTexts()[0];
        EXPECT_NE(prompt.errorTexts()[0].find("\nLine: "), std::string::npos);
        ASSERT_EQ(module->getPresets().size(), 1u);
        EXPECT_EQ(module->getPresets()[0]->name, "Preset 1");
    }
    // The log gets this line for a failed load as well, so "done" does not mean that presets were
    // loaded.
    EXPECT_TRUE(log.contains("PresetSerializer::loadPresetsFromFile " + broken + " done!"));
    EXPECT_TRUE(log.contains("PresetSerializer::presetsBelongsToTrunel " + broken));
}

// The extra attribute would fail the schema just as colour does in the test above. With a DOCTYPE
// in the document, the load must succeed all the same.
TEST_F(PresetTest, OldDoctypeFilesLoadWithoutValidation)
{
    auto module = make();
    const std::string old = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                            "<!DOCTYPE TrunelPresets SYSTEM \"TrunelPresets.dtd\">\n"
                            "<TrunelPresets type=\"com.zentor.test.Presets\">\n"
                            "\t<Preset id=\"0\" name=\"Old\" extra=\"kept apart\"/>\n"
                            "</TrunelPresets>\n";
    ASSERT_TRUE(loadDocument(*module, old));
    ASSERT_EQ(module->getPresets().size(), 1u);
    EXPECT_EQ(module->getPresets()[0]->name, "Old");
}

TEST_F(PresetTest, PresetFilesOpenNothingElse)
{
    const std::string secret = folder.write("secret.txt", "SECRET");
    // Counts connections, so a request for the entity or the schema shows up even if its answer
    // were ignored.
    ConnectionCounter server;
    ASSERT_TRUE(server.listening());
    // Starts after the file has been written, since the writing itself opens the file.
    FileOpenWatch watch(secret);
    ASSERT_TRUE(watch.watching());

    auto module = make();
    const std::string withEntities = presetsWithOutsideEntities("Old", secret, server.url("/u"));
    const std::string remoteSchema = presetsWithSchemaAt(server.url("/TrunelPresets.xsd"));

    LogCapture log;
    // The results are not checked on purpose: these documents may load or be refused, as long as
    // neither the file nor the server is touched.
    loadDocument(*module, withEntities);
    loadDocument(*module, remoteSchema);
    EXPECT_FALSE(watch.touched());
    EXPECT_EQ(server.connections(), 0);
    for (const auto& preset : module->getPresets())
        for (const auto& [name, text] : preset->customData)
            EXPECT_EQ(text.find("SECRET"), std::string::npos);
}

} // namespace
} // namespace zentor::test
