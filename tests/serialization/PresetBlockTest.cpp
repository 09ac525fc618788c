// The compressed Presets block that patches keep inside each module element.

#include "PresetFixture.h"

#include "AccessProbes.h"
#include "foundation/Base64.h"
#include "serialization/DocumentParser.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOMElement.hpp>

#include <zlib.h>

#include <algorithm>
#include <random>
#include <sstream>

namespace zentor::test
{
namespace
{

// Checks the compressed Presets block from both sides: what the serializer writes for a module,
// and what a module holds after reading a good, damaged or foreign block. Blocks come from a real
// module through blockOfModule, or from blockOf, which packs any raw text under a size the test
// picks. parseBlock splits a written line into its parts, while patchAround and loadBlocks wrap a
// line in a small patch and feed it to a module. Reader modules mostly start with "Kept 1" and
// "Kept 2", so a rejected block shows as those two names still being there.
struct Block
{
    std::string line;
    // Size of the inflated data, which is larger than the document by one byte for each line break
    // in it.
    uint64_t uSize = 0;
    // Kept as text because the sum can be negative and is compared digit for digit.
    std::string checkSum;
    std::string text;
};

// The parts of a block line "<tabs><Presets uSize="n" checkSum="s">text</Presets>\n";
// an empty text when the line has another form.
Block parseBlock(const std::string& line)
{
    Block block;
    // Stored before any early return, so a failed assertion can print the line that did not match.
    block.line = line;
    const size_t start = line.find_first_not_of('\t');
    const std::string head = "<Presets uSize=\"";
    const std::string tail = "</Presets>\n";
    if (start == std::string::npos || line.compare(start, head.size(), head) != 0 ||
        line.size() < tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return block;
    size_t position = start + head.size();
    const size_t sizeEnd = line.find('"', position);
    const std::string middle = "\" checkSum=\"";
    if (sizeEnd == std::string::npos || line.compare(sizeEnd, middle.size(), middle) != 0)
        return block;
    const std::string size = line.substr(position, sizeEnd - position);
    position = sizeEnd + middle.size();
    const size_t sumEnd = line.find("\">", position);
    if (sumEnd == std::string::npos || size.empty() ||
        size.find_first_not_of("0123456789") != std::string::npos)
        return block;
    const std::string sum = line.substr(position, sumEnd - position);
    // The closing tag holds no quote, so the "> found above ends at or before the tail and this
    // length cannot wrap below zero.
    const std::string text = line.substr(sumEnd + 2, line.size() - tail.size() - sumEnd - 2);
    if (text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=") !=
        std::string::npos)
        return block;
    // std::stoull would accept a leading sign or blanks and throw on an empty string; the digits
    // check above rules these out.
    block.uSize = std::stoull(size);
    block.checkSum = sum;
    block.text = text;
    return block;
}

// A module element of a patch around a block, as the module reader sees it.
std::string patchAround(const std::string& blockLine)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Trunel id=\"UID_1\">\n" + blockLine +
           "</Trunel>\n";
}

// A Presets element from a raw document, made here as the writer would.
std::string blockOf(const std::string& raw, uint64_t uSize)
{
    // compressBound gives the worst-case size for the buffer; compress then overwrites length with
    // the bytes really used, and only those are encoded.
    uLongf length = compressBound(raw.size());
    std::vector<unsigned char> compressed(length);
    compress(compressed.data(), &length, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    std::string text;
    // encodeBase64 also returns the byte sum of the compressed data, so the checksum is right even
    // when uSize is deliberately wrong.
    const int64_t sum = encodeBase64(compressed.data(), length, text);
    return "\t\t<Presets uSize=\"" + std::to_string(uSize) + "\" checkSum=\"" + std::to_string(sum) + "\">" +
           text + "</Presets>\n";
}

class PresetBlockTest : public PresetTest
{
protected:
    std::string blockOfModule(Trunel& module, int depth = 2)
    {
        std::ostringstream stream;
        PresetSerializer serializer;
        serializer.savePresetsToStreamCompressed(stream, module, depth);
        return stream.str();
    }

    // Parses a patch fragment and hands every child of its root to the module.
    void loadBlocks(const std::string& patch, Trunel& module)
    {
        DocumentParser parser{DocumentParser::WithoutValidation{}};
        parser.parseBuffer(patch.data(), patch.size(), "fake");
        PresetSerializer serializer;
        // Every child is passed on, including the whitespace text between elements and elements of
        // other names, so the serializer itself has to pick out the Presets elements.
        for (const xercesc::DOMNode* child = parser.getDocumentElement()->getFirstChild(); child != nullptr;
             child = child->getNextSibling())
            serializer.loadPresetsCompressed(child, module);
    }

    // A module with two presets named "Kept 1" and "Kept 2".
    std::unique_ptr<PresetTestModule> moduleWithPresets()
    {
        auto module = make();
        module->addPreset(false, false);
        module->addPreset(false, false);
        module->renamePreset(0, "Kept 1");
        module->renamePreset(1, "Kept 2");
        return module;
    }

    static std::vector<std::string> presetNames(Trunel& module)
    {
        std::vector<std::string> names;
        module.getPresetNames(names);
        return names;
    }

    // Values are set before each addPreset because a preset takes the module's values at that
    // moment: preset 0 gets the text, preset 1 also the 7.25. The second preset is added
    // read-only.
    std::unique_ptr<PresetTestModule> source()
    {
        auto module = make();
        module->setText(1, "a & b <c>");
        module->addPreset(false, false);
        module->setNumber(0, 7.25);
        module->addPreset(true, false);
        // \xE9 is a single byte, an accented e in ISO-8859-1 and not valid UTF-8 by itself, so the
        // name also exercises the encoding.
        module->renamePreset(1, "Second \xE9");
        module->setPresetCustomData(1, "Data", "x\"y");
        return module;
    }
};

TEST_F(PresetBlockTest, ModuleWithoutPresetsWritesNoBlock)
{
    auto module = make();
    EXPECT_EQ(blockOfModule(*module), "");

    auto reader = moduleWithPresets();
    // An element that is not a Presets block must leave the presets already in the module alone.
    loadBlocks(patchAround("\t\t<Other/>\n"), *reader);
    EXPECT_EQ(presetNames(*reader), (std::vector<std::string>{"Kept 1", "Kept 2"}));
}

TEST_F(PresetBlockTest, BlockDecodesFromOutsideToTheDocument)
{
    auto module = source();
    const Block block = parseBlock(blockOfModule(*module, 3));
    ASSERT_FALSE(block.text.empty()) << block.line;
    EXPECT_EQ(block.line.rfind("\t\t\t<Presets ", 0), 0u);

    const std::string document = documentOf(*module);
    const size_t lineBreaks = std::count(document.begin(), document.end(), '\n');
    // A document of 100 bytes with 4 line breaks is written with uSize 104, and the inflated data
    // ends in 4 zero bytes, as the comparison with raw below confirms.
    EXPECT_EQ(block.uSize, document.size() + lineBreaks);

    const std::string encoded = folder.write("block.b64", block.text);
    std::string raw;
    // Decoding with base64 and Python's zlib keeps the check independent of the program's own
    // reader, which could share a mistake with the writer.
    ASSERT_TRUE(runCommand("base64 -d < '" + encoded +
                               "' | /usr/bin/python3 -c 'import sys, zlib; "
                               "sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))'",
                           &raw));
    EXPECT_EQ(raw, document + std::string(lineBreaks, '\0'));

    std::string sum;
    // The sum runs over the compressed bytes, not the base64 text, and takes each byte as signed:
    // 0x78 0x9C counts as 120 - 100 = 20.
    ASSERT_TRUE(
        runCommand("base64 -d < '" + encoded +
                       "' | /usr/bin/python3 -c 'import sys; "
                       "print(sum(b - 256 if b > 127 else b for b in sys.stdin.buffer.read()), end=\"\")'",
                   &sum));
    EXPECT_EQ(sum, block.checkSum);
}

TEST_F(PresetBlockTest, BlockLoadsIntoAnotherModule)
{
    auto module = source();
    const std::string line = blockOfModule(*module);
    auto reader = moduleWithPresets();
    LogCapture log;
    loadBlocks(patchAround(line), *reader);
    EXPECT_EQ(presetNames(*reader), presetNames(*module));
    EXPECT_EQ(reader->getPresets()[1]->readOnly, true);
    EXPECT_EQ(reader->entry(0, 1).textValue, "a & b <c>");
    EXPECT_EQ(reader->entry(1, 0).doubleValue, 7.25);
    EXPECT_EQ(reader->getPresets()[1]->customData.at("Data"), "x\"y");
    EXPECT_TRUE(prompt.messages.empty());
    // Searching for "rror" catches both "Error" and "error".
    for (const std::string& message : log.messages())
        EXPECT_EQ(message.find("rror"), std::string::npos) << message;
}

TEST_F(PresetBlockTest, NegativeCheckSumIsWrittenAndMatches)
{
    // Incompressible text makes bytes of 128 and above half of the data.
    auto module = make();
    // The sign of the sum depends on the exact bytes, so the seed is fixed. Another seed, length
    // or character range may give a positive sum and stop the test at the '-' assertion.
    std::mt19937 random(1234);
    std::string noise;
    for (int i = 0; i < 20000; ++i)
        noise += static_cast<char>(0x21 + random() % 90);
    module->addPreset(false, false);
    module->setPresetCustomData(0, "Noise", noise);
    const Block block = parseBlock(blockOfModule(*module));
    ASSERT_FALSE(block.checkSum.empty()) << block.line.substr(0, 80);
    ASSERT_EQ(block.checkSum[0], '-');

    auto reader = make();
    LogCapture log;
    loadBlocks(patchAround(block.line), *reader);
    ASSERT_EQ(reader->getPresets().size(), 1u);
    EXPECT_EQ(reader->getPresets()[0]->customData.at("Noise"), noise);
}

TEST_F(PresetBlockTest, ChangedCharacterGivesOneMismatchLine)
{
    auto module = source();
    Block block = parseBlock(blockOfModule(*module));
    ASSERT_FALSE(block.text.empty());
    std::string changed = block.line;
    // The first '>' ends the opening tag, so this is the first base64 character.
    const size_t first = changed.find('>') + 1;
    // The choice makes sure the character really changes. A usual zlib stream starts with 0x78,
    // shown as 'e'; 'f' turns that byte into 0x7C and raises the sum by 4.
    changed[first] = changed[first] == 'e' ? 'f' : 'e';

    auto reader = moduleWithPresets();
    auto next = make();
    LogCapture log;
    // The next module's block still loads.
    loadBlocks(patchAround(changed), *reader);
    loadBlocks(patchAround(block.line), *next);
    EXPECT_EQ(log.count("Presets checksum mismatch for " + reader->getUID()), 1u);
    // Counts all error lines, so a mismatch must not be followed by a second error from inflating
    // or parsing the same data.
    size_t errors = 0;
    for (const std::string& line : log.lines())
        errors += line.rfind("E:", 0) == 0;
    EXPECT_EQ(errors, 1u);
    EXPECT_EQ(presetNames(*reader), (std::vector<std::string>{"Kept 1", "Kept 2"}));
    EXPECT_EQ(presetNames(*next), presetNames(*module));
}

TEST_F(PresetBlockTest, EmptyBlock)
{
    auto reader = moduleWithPresets();
    LogCapture log;
    // No bytes sum to 0, so the first element matches its checksum and only the second, which
    // claims 5, is reported. Neither may clear the presets.
    loadBlocks(patchAround("<Presets uSize=\"0\" checkSum=\"0\"></Presets>\n"
                           "<Presets uSize=\"100\" checkSum=\"5\"/>\n"),
               *reader);
    EXPECT_EQ(log.count("Presets checksum mismatch for " + reader->getUID()), 1u);
    EXPECT_EQ(presetNames(*reader), (std::vector<std::string>{"Kept 1", "Kept 2"}));
}

// A block that cannot be inflated or parsed costs only its module's presets.
TEST_F(PresetBlockTest, BadBlocksCostOnlyTheirModulesPresets)
{
    auto module = source();
    const std::string document = documentOf(*module);
    // Same layout as the writer's: the document followed by one zero byte for each line break.
    const std::string raw = document + std::string(std::count(document.begin(), document.end(), '\n'), '\0');
    const std::string invalidDocument = presetsDocument("com.zentor.test.Presets", "\t<Unknown/>\n");
    const std::string brokenDocument = presetsDocument("com.zentor.test.Presets", "\t<Preset id=\"0\">\n");
    // Each checksum here is correct, so the rejection has to come from a later step. "QUJD" is
    // base64 for "ABC", whose sum is 65 + 66 + 67 = 198. Cut to 32 bits, 99999999999 would become
    // 1215752191. The invalid document is well-formed but has an element the format does not know;
    // the broken one never closes its Preset.
    const struct
    {
        const char* label;
        std::string line;
    } blocks[] = {
        {"size too small", blockOf(raw, 10)},
        {"size beyond what the data can hold", blockOf(raw, 4294967295u)},
        {"size beyond 32 bits", blockOf(raw, 99999999999u)},
        {"not zlib data",
         "<Presets uSize=\"100\" checkSum=\"" + std::to_string(int('A') + 'B' + 'C') + "\">QUJD</Presets>\n"},
        {"invalid document", blockOf(invalidDocument, invalidDocument.size())},
        {"broken document", blockOf(brokenDocument, brokenDocument.size())},
    };
    for (const auto& b : blocks)
    {
        auto reader = moduleWithPresets();
        LogCapture log;
        // An exception leaving the loader would end the reading of the whole patch, not just of
        // this module's presets.
        ASSERT_NO_THROW(loadBlocks(patchAround(b.line), *reader)) << b.label;
        EXPECT_EQ(presetNames(*reader), (std::vector<std::string>{"Kept 1", "Kept 2"})) << b.label;
        bool logged = false;
        for (const std::string& line : log.lines())
            logged = logged || line.rfind("E:", 0) == 0;
        EXPECT_TRUE(logged) << b.label;
        EXPECT_TRUE(prompt.messages.empty()) << b.label;
    }

    // The parse error names the buffer "presets".
    auto reader = moduleWithPresets();
    LogCapture log;
    loadBlocks(patchAround(blockOf(invalidDocument, invalidDocument.size())), *reader);
    EXPECT_NE(log.text().find("Error at file \"presets\", line "), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("Unable to load presets of " + reader->getUID()), std::string::npos)
        << log.text();
}

TEST_F(PresetBlockTest, ForeignTypeTellsOnlyOrdinaryModules)
{
    auto other = source();
    // The type id is changed before writing, so the block carries a type the readers do not have.
    other->setTypeId("com.zentor.DelayLine");
    const std::string line = blockOfModule(*other);

    auto ordinary = moduleWithPresets();
    loadBlocks(patchAround(line), *ordinary);
    EXPECT_EQ(prompt.errorTexts(), std::vector<std::string>{"Presets are not for this type of trunel"});
    EXPECT_EQ(presetNames(*ordinary), (std::vector<std::string>{"Kept 1", "Kept 2"}));

    // Cleared so that the empty check below covers just the two modules that must stay quiet, the
    // placeholder and the hosted plug-in.
    prompt.messages.clear();
    auto placeholder = make("com.zentor.UnknownTrunel");
    loadBlocks(patchAround(line), *placeholder);
    // Static so that the lambda below can use it without a capture.
    static PresetTestModule* hostedPlugIn = nullptr;
    auto plugIn = moduleWithPresets();
    hostedPlugIn = plugIn.get();
    PresetSerializer::setTrunelVSTTest([](const Trunel& module) { return &module == hostedPlugIn; });
    loadBlocks(patchAround(line), *plugIn);
    // The test function is set on the class, not on one serializer, so it would stay in force for
    // later tests if it were not reset.
    PresetSerializer::setTrunelVSTTest(nullptr);
    EXPECT_TRUE(prompt.messages.empty());
    EXPECT_EQ(presetNames(*plugIn), (std::vector<std::string>{"Kept 1", "Kept 2"}));
}

TEST_F(PresetBlockTest, InnerDocumentOpensNothingElse)
{
    const std::string secret = folder.write("secret.txt", "SECRET");
    ConnectionCounter server;
    ASSERT_TRUE(server.listening());
    // The watch starts after the file is written, so the test's own write is not counted. The
    // assertions on server and watch keep the final checks from passing merely because nothing was
    // listening.
    FileOpenWatch watch(secret);
    ASSERT_TRUE(watch.watching());

    const std::string withEntities = presetsWithOutsideEntities("P", secret, server.url("/u"));
    const std::string remoteSchema = presetsWithSchemaAt(server.url("/s.xsd"));

    auto reader = make();
    LogCapture log;
    loadBlocks(patchAround(blockOf(withEntities, withEntities.size())), *reader);
    // The document with outside entities still loads its preset; just the entity's content must be
    // absent.
    ASSERT_EQ(reader->getPresets().size(), 1u);
    EXPECT_EQ(reader->getPresets()[0]->customData.at("c").find("SECRET"), std::string::npos);
    loadBlocks(patchAround(blockOf(remoteSchema, remoteSchema.size())), *reader);
    // Checked after both loads, so it covers the entities as well as the schema location.
    EXPECT_FALSE(watch.touched());
    EXPECT_EQ(server.connections(), 0);
}

} // namespace
} // namespace zentor::test
