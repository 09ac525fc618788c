// The plug-in's state in the patch: the three entries, a saved and reopened
// patch, and hand-edited entries.

#include "ModulePluginFixture.h"
#include "factory/Factory.h"
#include "foundation/Base64.h"
#include "foundation/Prefs.h"
#include "foundation/SettingsKeys.h"
#include "plugins/module/ModulePluginHosting.h"
#include "support/LogCapture.h"
#include "support/ModuleBench.h"
#include "support/PatchRoundTrip.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace zentor::test
{
namespace
{

// The state expected from the State10 plug-in. It has values above 127 and a zero byte before the
// end, so code that treats the state as text or as signed characters would not reproduce it.
const unsigned char kTenBytes[10] = {1, 2, 3, 4, 5, 250, 251, 252, 0, 7};

// What Python's base64 and zlib make of the stored text: the bytes in hex.
std::string inflateWithPython(const std::string& text)
{
    // The text goes into the command as a bare shell word. That works for base64, whose letters,
    // digits, plus, slash and equals sign mean nothing special to the shell there; other text
    // would need quoting.
    const std::string command = "python3 -c 'import base64,sys,zlib; "
                                "print(zlib.decompress(base64.b64decode(sys.argv[1])).hex())' " +
                                text;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return "<no python3>";
    // One line of up to 255 characters is read, enough for the hex of 127 bytes. If Python prints
    // nothing, the result is empty and the comparison fails.
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string result = read ? line : "";
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r'))
        result.pop_back();
    return result;
}

// Saving is checked from two sides: the compressed size against zlib called here, and the stored
// text by decoding it with a separate implementation.
TEST(TrunelPlugState, TenBytesAreStoredCompressedWithTheirExactSizes)
{
    freshRecord("State10");
    ModuleBench bench(48000, 256);
    TrunelPlug& module = static_cast<TrunelPlug&>(bench.adopt(makePlug("State10")));
    module.preSave();
    ASSERT_TRUE(module.hasCustomData("pluginData"));
    EXPECT_EQ(module.getCustomData("pluginDataSize"), "10");

    // compressBound gives only an upper limit; compress2 then overwrites it with the length really
    // used. The entry must hold that length, not the limit.
    uLongf exact = compressBound(10);
    std::vector<Bytef> reference(exact);
    ASSERT_EQ(compress2(reference.data(), &exact, kTenBytes, 10, Z_DEFAULT_COMPRESSION), Z_OK);
    EXPECT_EQ(module.getCustomData("pluginDataSizeCompressed"), std::to_string(exact));
    EXPECT_EQ(inflateWithPython(module.getCustomData("pluginData")), "0102030405fafbfc0007");
    const std::vector<std::string> keys = module.getCustomDataKeys();
    // The key may be present just once, or a reader could meet two states.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "pluginData"), 1);
}

TEST(TrunelPlugState, AnEmptyStateRemovesAnOlderOne)
{
    freshRecord("State0");
    ModuleBench bench(48000, 256);
    TrunelPlug& module = static_cast<TrunelPlug&>(bench.adopt(makePlug("State0")));
    // Stands for a state saved earlier. If preSave merely skipped an empty state, these entries
    // would survive and be handed back at the next load.
    module.setCustomData("pluginData", "eJxjZGBgBAAADgAG");
    module.setCustomData("pluginDataSize", "4");
    module.setCustomData("pluginDataSizeCompressed", "12");
    module.preSave();
    // Empty entries, which the patch writer leaves out.
    EXPECT_EQ(module.getCustomData("pluginData"), "");
    EXPECT_EQ(module.getCustomData("pluginDataSize"), "");
    EXPECT_EQ(module.getCustomData("pluginDataSizeCompressed"), "");
}

// Each row edits the three entries, loads them, and counts how often the plug-in is given a state.
// Refused rows must give it nothing and leave a single error line.
TEST(TrunelPlugState, HandEditedEntriesAreRefusedWithoutHarm)
{
    // The ten bytes, compressed and encoded.
    uLongf length = compressBound(10);
    std::vector<Bytef> compressed(length);
    ASSERT_EQ(compress2(compressed.data(), &length, kTenBytes, 10, Z_DEFAULT_COMPRESSION), Z_OK);
    std::string good;
    encodeBase64(compressed.data(), length, good);

    // The uncompressed size must match exactly: 9 and 11 are both refused for ten bytes. The
    // compressed size is not decisive, as the row with 1 is still accepted. The value 4294967296
    // is 2 to the 32nd, which would turn into 0 if cut to 32 bits.
    const struct
    {
        const char* name;
        std::string text;
        std::string size;
        std::string compressedSize;
        bool handedOver;
    } cases[] = {
        {"as stored", good, "10", std::to_string(length), true},
        {"compressed size 1", good, "10", "1", true},
        {"size 4 GiB", good, "4294967296", std::to_string(length), false},
        {"size too small", good, "9", std::to_string(length), false},
        {"size too large", good, "11", std::to_string(length), false},
        {"a 1 MB text", std::string(1 << 20, 'A'), "10", "1048576", false},
        {"not a number", good, "ten", std::to_string(length), false},
        {"negative", good, "-10", std::to_string(length), false},
        {"empty text", "", "10", "0", false},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        ModuleTestRecord& record = freshRecord("State10");
        LogCapture log;
        ModuleBench bench(48000, 256);
        TrunelPlug& module = static_cast<TrunelPlug&>(bench.adopt(makePlug("State10")));
        module.setCustomData("pluginData", entry.text);
        module.setCustomData("pluginDataSize", entry.size);
        module.setCustomData("pluginDataSizeCompressed", entry.compressedSize);
        // Loading the module has already filled the call log; rewinding it leaves only what
        // postLoad causes. The captured log is cleared for the same reason.
        record.calls = 0;
        log.clear();
        module.postLoad();
        EXPECT_EQ(countOf(record, kTrunelSetState), entry.handedOver ? 1u : 0u);
        if (entry.handedOver)
        {
            // The size is checked along with the bytes, since the record's buffer is larger than
            // the state.
            EXPECT_EQ(record.stateInCount, 10);
            EXPECT_EQ(std::memcmp(record.stateIn, kTenBytes, 10), 0);
        }
        else
        {
            const std::vector<std::string> lines = log.lines();
            ASSERT_EQ(lines.size(), 1u) << log.text();
            EXPECT_EQ(lines[0].substr(0, 4), "E:0x");
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_EQ(messageOf(lines[0]).rfind("TrunelPlug::postLoad", 0), 0u) << lines[0];
        }
    }

    // Without all three entries nothing is handed over.
    ModuleTestRecord& record = freshRecord("State10");
    ModuleBench bench(48000, 256);
    TrunelPlug& module = static_cast<TrunelPlug&>(bench.adopt(makePlug("State10")));
    // The compressed size is the entry left out. Although its value may be wrong, as shown above,
    // its absence stops the handover.
    module.setCustomData("pluginData", good);
    module.setCustomData("pluginDataSize", "10");
    record.calls = 0;
    module.postLoad();
    EXPECT_EQ(countOf(record, kTrunelSetState), 0u);
}

// A patch of one module of a test plug-in, listed and made by the program's
// factory from the plug-ins folder of another program folder (the patch
// schema stays in the fixture's).
class PluginPatch
{
public:
    // The order matters. The library is copied before the scan, and the base folder points to the
    // temporary home only while the plug-ins are listed. It is put back before the module is made,
    // so that later lookups find the schema again.
    explicit PluginPatch(const std::string& plugin)
    {
        std::filesystem::create_directories(home.path() + "/plugins");
        library = home.path() + "/plugins/" + plugin + ".so";
        std::filesystem::copy_file(modulePluginPath(plugin), library);
        std::string programFolder;
        Prefs::readString(SettingsKeys::Application_baseDir_x64, &programFolder);
        Prefs::writeString(SettingsKeys::Application_baseDir_x64, home.path());
        installModulePluginHosting(TRUNEL_PLUGIN_LISTER);
        Factory::instance().rescanPlugins();
        Prefs::writeString(SettingsKeys::Application_baseDir_x64, programFolder);
        made = Factory::instance().createTrunel(&trip.context, modulePluginIdentifier(plugin));
    }
    // Runs before the members are destroyed, so the hosting is removed while the folder with the
    // library still exists.
    ~PluginPatch() { uninstallModulePluginHosting(); }

    PatchRoundTrip trip;
    TempFolder home;
    std::string library;
    Trunel* made = nullptr;
};

TEST(TrunelPlugState, ASavedAndReopenedPatchHandsTheSameBytesBack)
{
    PluginPatch patch("State10");
    ASSERT_NE(patch.made, nullptr);
    // The record comes from the copied library by its path. The copy is a different file with its
    // own data, so freshRecord("State10") would give the record of another loaded library.
    // Clearing it after the module was made leaves only later calls in the log.
    ModuleTestRecord& record = freshRecordAt(patch.library);
    patch.trip.add(patch.made);
    patch.made->setParameterDouble(patch.made->getParameter(0), 0.5);
    Trunel* reopened = patch.trip.reopen();
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(dynamic_cast<TrunelPlug*>(reopened), nullptr);
    // The plug-in's parameters, made at init, take the values kept for them.
    EXPECT_EQ(reopened->getParameterNumber(0), 0.5);
    EXPECT_NE(patch.trip.savedText().find("pluginDataSize"), std::string::npos);
    // One handover in total: the reopened module receives the state, and saving the first one
    // sends none back.
    EXPECT_EQ(countOf(record, kTrunelSetState), 1u);
    EXPECT_EQ(record.stateInCount, 10);
    EXPECT_EQ(std::memcmp(record.stateIn, kTenBytes, 10), 0);
}

// Goes one step further than the entries themselves: the old values are replaced by empty ones,
// and the written patch must not mention the key at all. The search for "pluginData" also covers
// the two size keys, which begin with it.
TEST(TrunelPlugState, AnEmptyStateLeavesNoEntriesInThePatch)
{
    PluginPatch patch("State0");
    ASSERT_NE(patch.made, nullptr);
    patch.made->setCustomData("pluginData", "eJxjZGBgBAAADgAG");
    patch.made->setCustomData("pluginDataSize", "4");
    patch.made->setCustomData("pluginDataSizeCompressed", "12");
    patch.trip.add(patch.made);
    // Reopening is what writes the text examined next.
    ASSERT_NE(patch.trip.reopen(), nullptr);
    EXPECT_EQ(patch.trip.savedText().find("pluginData"), std::string::npos) << patch.trip.savedText();
}

} // namespace
} // namespace zentor::test
