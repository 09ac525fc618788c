/*
 * Checks how a VST2 plug-in's state is stored in a module's custom data by preSave() and given
 * back by postLoad(), and how VSTFxBank reads and writes bank images. Tests that reopen a state
 * copy the map out of a first module into a fresh one before init(), then call postLoad(). A
 * separate holder on the same plug-in path sets the plug-in's behaviour and reads back its call
 * counts, journal and current program. The bank tests need no plug-in: they build big-endian
 * images by hand and compare bytes.
 */
#include "VSTTestPlugins.h"
#include "foundation/Base64.h"
#include "plugins/vst2/VSTFxBank.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

namespace zentor::test
{
namespace
{

using CustomData = Trunel::CustomDataMap;

// The chunk test plug-in saved by one module and read back by a fresh one,
// as a patch's save and reopening do.
class ChunkState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The holder opens the plug-in before any module does and outlives the modules of the test
        // body, so settings and counts carry over from the saving module to the reading one.
        holder = std::make_unique<LoadedPlugin>(path, true);
        holder->configure("reset", 0);
    }
    void TearDown() override { holder.reset(); }

    // The before hook runs after init() and ahead of preSave(), so it can change the live plug-in
    // and have that change land in the saved data. The map is returned by value, as the saving
    // module dies here.
    CustomData save(const std::function<void(TrunelVST&)>& before = [](TrunelVST&) {})
    {
        PluginModule saving(path);
        EXPECT_TRUE(saving.init());
        before(*saving.module);
        saving.module->preSave();
        return saving.module->getCustomDataMap();
    }
    // A fresh module given the saved custom data, loaded and read back.
    std::unique_ptr<PluginModule> reopen(const CustomData& data)
    {
        auto reading = std::make_unique<PluginModule>(path);
        // The data goes in before init(), and postLoad() comes last because it is the step that
        // reads the data back.
        for (const auto& entry : data)
            reading->module->setCustomData(entry.first, entry.second);
        EXPECT_TRUE(reading->init());
        // Calls made during init() are dropped here, so that the journal a test reads starts with
        // postLoad().
        holder->clearJournal();
        reading->module->postLoad();
        return reading;
    }

    const std::string path = testPluginPath("Chunk");
    std::unique_ptr<LoadedPlugin> holder;
};

// Runs python3 on the script with the argument; its first output line.
std::string python(const std::string& script, const std::string& argument)
{
    TempFolder folder;
    const std::string file = folder.path() + "/script.py";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before python3 opens it.
    std::ofstream(file) << script;
    const std::string command = "python3 " + file + " " + argument;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    // Holds 255 characters and the terminator; a longer first line would be cut. A script that
    // fails before printing gives an empty string, which then fails the caller's comparison.
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    std::string text = read ? line : "";
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

TEST_F(ChunkState, AChunkIsSavedCompressedAndEncodedWithItsSizeAndSum)
{
    const CustomData data = save();
    ASSERT_EQ(data.count("VSTChunk"), 1u);
    EXPECT_EQ(data.at("VSTChunkSize"), "1000");
    EXPECT_EQ(data.at("VSTChunkCompressed"), "yes");
    EXPECT_EQ(data.at("curProg"), "0");
    // Read by tools that are not the code under test: the length of the
    // inflated stream and the signed byte sum of the compressed one.
    TempFolder folder;
    const std::string textFile = folder.path() + "/chunk.txt";
    std::ofstream(textFile) << data.at("VSTChunk");
    // Base64 is undone first, so both figures describe the compressed bytes. A byte above 127
    // counts as negative: 200 adds -56, and 255 adds -1.
    const std::string script = "import base64, sys, zlib\n"
                               "packed = base64.b64decode(open(sys.argv[1]).read())\n"
                               "signed = sum(b - 256 if b > 127 else b for b in packed)\n"
                               "print(len(zlib.decompress(packed)), signed)\n";
    EXPECT_EQ(python(script, textFile), "1000 " + data.at("VSTChunkSum"));
}

TEST_F(ChunkState, AReopenedModuleGivesThePluginTheSameChunkAndForgetsTheCustomData)
{
    CustomData data = save([](TrunelVST& module) { module.dispatch(effSetProgram, 0, 2); });
    EXPECT_EQ(data.at("curProg"), "2");
    // Moves the plug-in off program 2 after the save, so that finding 2 again below proves that
    // postLoad() set it.
    holder->configure("current", 0);
    LogCapture log;
    auto reading = reopen(data);
    EXPECT_EQ(holder->value("setChunkCalls"), 1);
    EXPECT_EQ(holder->value("setChunkMatches"), 1);
    EXPECT_EQ(holder->value("currentProgram"), 2);
    // postLoad() empties the map once it has used it, so a later save starts from no old keys.
    EXPECT_TRUE(reading->module->getCustomDataMap().empty());
    EXPECT_EQ(log.count("setting plug to program:2"), 1u) << log.text();
    // Saving again writes the state anew, without "uniqueID".
    reading->module->preSave();
    EXPECT_EQ(reading->module->getCustomDataMap().count("VSTChunk"), 1u);
    EXPECT_EQ(reading->module->getCustomDataMap().count("uniqueID"), 0u);
}

TEST_F(ChunkState, AStateThatDoesNotMatchItsSizeOrSumIsNotSent)
{
    const CustomData saved = save();
    std::string raw;
    {
        unsigned char bytes[1000];
        // The same 1000 bytes the plug-in gives as its chunk, which setChunkMatches confirms in
        // the accepted case. The pattern wraps at 256: index 36 gives 255 and index 37 gives 6.
        for (int i = 0; i < 1000; ++i)
            bytes[i] = static_cast<unsigned char>((i * 7 + 3) & 0xff);
        // The encoder fills the text and returns the byte sum to be stored with it. Both are
        // packed into one string and split again below, which works because '|' is not a base64
        // character.
        const int64_t sum = encodeBase64(bytes, sizeof bytes, raw);
        raw += "|" + std::to_string(sum);
    }
    const std::string rawText = raw.substr(0, raw.find('|'));
    const std::string rawSum = raw.substr(raw.find('|') + 1);
    const std::string sizeLine = " has different chunk size between save and load";
    const std::string sumLine = " has a chunk checksum failure";
    // Each edit breaks one thing in a good state, except the second, which swaps in a consistent
    // uncompressed block. With "Yes" the key does not match, so the compressed bytes are taken as
    // they are and their length is not 1000. The size 4000000000 is above the signed 32-bit limit
    // of 2147483647, while 90000000 fits but is far more than deflate's roughly 1032 to 1 could
    // yield from so short a stream.
    const struct
    {
        const char* name;
        std::function<void(CustomData&)> edit;
        const char* error; // null: sent
    } cases[] = {
        {"one changed character",
         [](CustomData& d)
         {
             std::string& text = d["VSTChunk"];
             // Picks a letter that differs from the present one, so the text is sure to change yet
             // stays valid base64 of the same length. The sum is thus what gives it away.
             text[text.size() / 2] = text[text.size() / 2] == 'A' ? 'B' : 'A';
         },
         "checksum"},
        {"plain base64 without the compressed key",
         [&](CustomData& d)
         {
             d.erase("VSTChunkCompressed");
             d["VSTChunk"] = rawText;
             d["VSTChunkSum"] = rawSum;
         },
         nullptr},
        {"\"Yes\" is not compressed", [](CustomData& d) { d["VSTChunkCompressed"] = "Yes"; }, "size"},
        {"a size past the readers' bound", [](CustomData& d) { d["VSTChunkSize"] = "4000000000"; }, "size"},
        {"a size no stream of that length inflates to", [](CustomData& d) { d["VSTChunkSize"] = "90000000"; },
         "size"},
        {"a size of 0", [](CustomData& d) { d["VSTChunkSize"] = "0"; }, "size"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        CustomData data = saved;
        // The save held program 0, so 1 shows that the program is applied even where the chunk is
        // refused.
        data["curProg"] = "1";
        test.edit(data);
        // The accepted case leaves a setChunk call counted, and later cases expect 0, so the
        // counts have to start anew for each.
        holder->configure("reset", 0);
        LogCapture log;
        auto reading = reopen(data);
        const std::string text = log.text();
        if (!test.error)
        {
            EXPECT_EQ(holder->value("setChunkCalls"), 1);
            EXPECT_EQ(holder->value("setChunkMatches"), 1);
        }
        else
        {
            EXPECT_EQ(holder->value("setChunkCalls"), 0);
            const std::string& line = std::string(test.error) == "size" ? sizeLine : sumLine;
            EXPECT_NE(text.find(line), std::string::npos) << text;
        }
        // The programs are still refreshed and the program applied.
        EXPECT_FALSE(journalWith(holder->journal(), "dispatch effGetProgramNameIndexed").empty());
        EXPECT_EQ(holder->value("currentProgram"), 1);
        EXPECT_TRUE(reading->module->getCustomDataMap().empty());
    }
}

TEST_F(ChunkState, ANegativeProgramIsLoggedAndLeftAlone)
{
    CustomData data = save();
    data["curProg"] = "-1";
    // Set after the save and away from 0, so that a negative number turned into program 0 would be
    // noticed.
    holder->configure("current", 2);
    LogCapture log;
    auto reading = reopen(data);
    EXPECT_EQ(log.count("cprog is negative?!?!?!?!"), 1u) << log.text();
    EXPECT_EQ(holder->value("currentProgram"), 2);
}

TEST_F(ChunkState, ASaveThatStoresNoBlockLeavesNoOldBlockBehind)
{
    PluginModule saving(path);
    ASSERT_TRUE(saving.init());
    saving.module->preSave();
    ASSERT_EQ(saving.module->getCustomDataMap().count("VSTChunk"), 1u);
    // The first save has already stored a block, so from here on the next save must remove those
    // keys and not just skip writing them.
    holder->configure("chunkSize", 0);
    LogCapture log;
    saving.module->preSave();
    // The second save in this state checks that the message is logged once per module and not at
    // every save.
    saving.module->preSave();
    EXPECT_EQ(
        log.count(
            "VST: TestPlugin said it supported chunks but has changed its mind and doesn't want to give "
            "them"),
        1u)
        << log.text();
    for (const char* key : {"VSTChunk", "VSTChunkSize", "VSTChunkSum", "VSTChunkCompressed"})
        EXPECT_EQ(saving.module->getCustomDataMap().count(key), 0u) << key;
    // The program number does not depend on the chunk and is still saved.
    EXPECT_EQ(saving.module->getCustomDataMap().count("curProg"), 1u);
}

TEST_F(ChunkState, AFaultGivingTheChunkStoresNothingAndTheSaveEnds)
{
    SKIP_UNLESS_FAULTS_USABLE();
    holder->configure("chunkFault", 1);
    LogCapture log;
    PluginModule saving(path);
    ASSERT_TRUE(saving.init());
    saving.module->preSave();
    const std::string name = saving.module->getName();
    EXPECT_NE(log.text().find(name + " save chunk crash..."), std::string::npos) << log.text();
    EXPECT_EQ(saving.module->getCustomDataMap().count("VSTChunk"), 0u);
    // The closing log line shows that preSave() ran to its end after the fault was caught.
    EXPECT_EQ(log.count("TrunelVST::preSave()" + name + " out"), 1u);
}

TEST(TrunelVSTState, APluginWithoutChunksOrProgramsKeepsNoStateKeys)
{
    const std::string path = testPluginPath("Programs");
    LoadedPlugin holder(path, true);
    holder.configure("reset", 0);
    holder.configure("programs", 0);
    PluginModule saving(path);
    ASSERT_TRUE(saving.init());
    saving.module->preSave();
    for (const char* key : {"VSTChunk", "VSTChunkSize", "VSTChunkSum", "VSTChunkCompressed", "curProg"})
        EXPECT_EQ(saving.module->getCustomDataMap().count(key), 0u) << key;
}

} // namespace
} // namespace zentor::test

namespace zentor::test
{
namespace
{

TEST(TrunelVSTState, APluginWithProgramsButNoChunksKeepsAParameterBank)
{
    const std::string path = testPluginPath("Programs");
    LoadedPlugin holder(path, true);
    holder.configure("reset", 0);
    holder.configure("programs", 3);
    holder.configure("params", 4);
    CustomData data;
    {
        PluginModule saving(path);
        ASSERT_TRUE(saving.init());
        // 0.625 is 5/8, exact in a float, so it can be compared as text in the journal later.
        saving.module->setPluginParameter(2, 0.625f);
        saving.module->preSave();
        data = saving.module->getCustomDataMap();
    }
    ASSERT_EQ(data.count("VSTChunk"), 1u);
    // 156 + 3 x (56 + 4 x 4).
    EXPECT_EQ(data.at("VSTChunkSize"), "372");

    // Takes the plug-in back to its default values, so that parameter 2 differs from the bank
    // again; the program and parameter counts have to be given anew and must match the saved ones.
    holder.configure("reset", 0);
    holder.configure("programs", 3);
    holder.configure("params", 4);
    PluginModule reading(path);
    for (const auto& entry : data)
        reading.module->setCustomData(entry.first, entry.second);
    ASSERT_TRUE(reading.init());
    holder.clearJournal();
    reading.module->postLoad();
    const std::vector<std::string> journal = holder.journal();
    EXPECT_EQ(journalWith(journal, "dispatch effSetProgramName").size(), 3u);
    // Only the value the plug-in does not hold already is sent.
    EXPECT_EQ(journalWith(journal, "setParameter "), (std::vector<std::string>{"setParameter 2 0.625"}));
    EXPECT_TRUE(reading.module->getCustomDataMap().empty());
}

// A big-endian image written field by field, as the published layouts say.
class Image
{
public:
    // Copies exactly four characters without a terminator, so the argument must hold at least
    // four.
    Image& text(const char* four)
    {
        bytes.insert(bytes.end(), four, four + 4);
        return *this;
    }
    // Highest byte first: 284 is written as 0, 0, 1, 28.
    Image& number(uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(value >> shift));
        return *this;
    }
    Image& zeros(size_t count)
    {
        bytes.insert(bytes.end(), count, 0);
        return *this;
    }
    // Seven fields of 4 bytes and 128 zeros make 156 bytes. The size field is left 0, and since
    // accepted images must come back byte for byte, the bank has to keep it as loaded.
    Image& bankHeader(uint32_t programs)
    {
        return text("CcnK").number(0).text("FxBk").number(1).number(7).number(1).number(programs).zeros(128);
    }
    // The claimed count and the number of values written are separate, so a record can lie about
    // its length. The size field leaves out the first 8 bytes: 3 parameters give 48 + 12 = 60 for
    // a record of 68. A count of 0x80000000 wraps the product to 0, so that record's size field
    // reads a harmless-looking 48.
    Image& program(uint32_t parameters, uint32_t values)
    {
        text("CcnK")
            .number(48 + 4 * parameters)
            .text("FxCk")
            .number(1)
            .number(7)
            .number(1)
            .number(parameters);
        zeros(28);
        for (uint32_t i = 0; i < values; ++i)
            number(0x3f000000); // 0.5
        return *this;
    }
    std::vector<unsigned char> bytes;
};

TEST(VSTFxBank, DamagedAndCraftedImagesAreRefusedAndGoodOnesRoundTrip)
{
    // Counts are tried both as negative numbers and as huge ones that could overflow a length
    // calculation. The record claiming 1000 values would need 56 + 4000 bytes where 68 remain, and
    // the one cut short lacks its last 4 bytes.
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        bool accepted;
    } cases[] = {
        {"a bank of 2 x 3", Image().bankHeader(2).program(3, 3).program(3, 3).bytes, true},
        {"mixed counts, each record at its own stride",
         Image().bankHeader(2).program(1, 1).program(3, 3).bytes, true},
        {"numPrograms -1", Image().bankHeader(0xffffffffu).program(3, 3).bytes, false},
        {"numPrograms 0x7fffffff", Image().bankHeader(0x7fffffffu).program(3, 3).bytes, false},
        {"a record that claims more values than the image holds",
         Image().bankHeader(2).program(3, 3).program(1000, 3).bytes, false},
        {"a negative parameter count", Image().bankHeader(1).program(0x80000000u, 0).bytes, false},
        {"cut short", Image().bankHeader(2).program(3, 3).program(3, 2).bytes, false},
        {"version 2",
         Image().text("CcnK").number(0).text("FxCk").number(2).number(7).number(1).number(0).zeros(28).bytes,
         false},
        {"a chunk size past the end",
         Image()
             .text("CcnK")
             .number(0)
             .text("FBCh")
             .number(1)
             .number(7)
             .number(1)
             .number(1)
             .zeros(128)
             .number(0xfffffff0u)
             .bytes,
         false},
        {"another magic", Image().text("CcnK").number(0).text("FXB ").number(1).zeros(200).bytes, false},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        VSTFxBank bank;
        EXPECT_EQ(bank.loadImage(test.bytes.data(), test.bytes.size()), test.accepted);
        if (!test.accepted)
        {
            // A refused image must leave nothing half loaded behind.
            EXPECT_TRUE(bank.isEmpty());
            continue;
        }
        std::vector<unsigned char> image;
        ASSERT_TRUE(bank.getBankImage(image));
        EXPECT_EQ(image, test.bytes);
        // In the mixed case the first record is 60 bytes long, so the second starts at 156 + 60 =
        // 216. Stepping by the second record's 68 bytes would land at 224 and misread it.
        const unsigned char* second = bank.getProgram(1);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(VSTFxBank::getRecordParameters(second), 3);
        EXPECT_EQ(VSTFxBank::getRecordValue(second, 2), 0.5f);
        // Both accepted banks hold two programs, so index 2 is the first one past the end.
        EXPECT_EQ(bank.getProgram(2), nullptr);
    }
}

TEST(VSTFxBank, ABankOfTwoProgramsOfThreeIs292BytesWithItsNamesCut)
{
    VSTFxBank bank;
    ASSERT_TRUE(bank.setSize(2, 3, false));
    VSTFxBank::setRecordName(bank.getProgram(0), std::string(40, 'n'));
    bank.setIdentity(0x54737441, 3);
    std::vector<unsigned char> image;
    ASSERT_TRUE(bank.getBankImage(image));
    // 156 for the header plus 2 x (56 + 3 x 4) for the records.
    ASSERT_EQ(image.size(), 292u);
    // Bytes 4 to 7 hold the bank's size without its first two fields: 292 - 8 = 284.
    EXPECT_EQ(Image().number(284).bytes, std::vector<unsigned char>(image.begin() + 4, image.begin() + 8));
    EXPECT_EQ(VSTFxBank::getRecordName(bank.getProgram(0)), std::string(27, 'n'));
    // The name field starts 28 bytes into the record and is 28 bytes long; its last byte stays 0,
    // which is why 27 of the 40 letters survive.
    EXPECT_EQ(image[156 + 28 + 27], 0);
    // The first record's own size field, counted the same way: 68 - 8 = 60.
    EXPECT_EQ(Image().number(60).bytes,
              std::vector<unsigned char>(image.begin() + 156 + 4, image.begin() + 160 + 4));
}

} // namespace
} // namespace zentor::test
