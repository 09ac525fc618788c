// The plug-in's state in the patch and its preset files; the golden
// presets are written by write_vstpreset.py from the published layout.

#include "RecordingVST3EditorWindow.h"
#include "VST3Recorder.h"
#include "foundation/Base64.h"
#include "model/parameters/Parameter.h"
#include "plugins/PluginStateBlock.h"
#include "plugins/vst3/VST3PresetFile.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

namespace zentor::test
{
namespace
{

// The order matters: the block's text comes first, then its checksum, then its size.
// decodeStateBlock takes text, size and checksum, so the editor test below passes entries 0, 2 and
// 1.
const char* const kComponentKeys[] = {"VST3ComponentState", "VST3ComponentStateCheckSum",
                                      "VST3ComponentStateSize"};
const char* const kControllerKeys[] = {"VST3ControllerState", "VST3ControllerStateCheckSum",
                                       "VST3ControllerStateSize"};
// Goes to the script as the class of a golden preset. It has to match the class the "Recorder"
// bench loads, because a file whose class text differs in one character is refused, as the preset
// test shows.
constexpr char kClassText[] = "54524E4C4D4F4433434F4D5030303031";

// Gives the eight bytes of the double as they lie in memory, with the tail behind them. A
// controller state that starts this way sets parameter 1: doubleBytes(0.375, ...) shows up as
// 0.375 on the module. The tail makes the state longer than the number, so a state cut after eight
// bytes would not compare equal.
std::string doubleBytes(double value, const std::string& tail = "")
{
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes + tail;
}

// Two lower-case digits per byte, high half first: 0xff becomes "ff" and 0x01 becomes "01". The
// loop variable is unsigned because a negative char, shifted right, would index before the table.
std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
        out += {digits[c >> 4], digits[c & 15]};
    return out;
}

// A file that can't be opened gives an empty string, so a caller comparing contents sees a
// mismatch and not an error. Binary mode and stream buffer iterators keep zero bytes and white
// space as they are.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the command through the shell and collects its standard output. The bytes are appended by
// count and not as a C string, so zero bytes survive. The exit status is dropped and a pipe that
// can't be opened gives an empty text; the caller judges by the text alone.
std::string runText(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// A golden preset of the test class, written by the script.
std::string writeGolden(const std::string& path, const std::string& component, const std::string* controller)
{
    // The state travels as hex because a command-line argument can't hold a zero byte. The path
    // stands in single quotes for the shell, so it may contain spaces but no single quote.
    std::string command = std::string("python3 ") + TRUNEL_VST3_TEST_SOURCE_DIR + "/write_vstpreset.py '" +
                          path + "' " + kClassText + " '" + hexOf(component) + "'";
    // Without a controller state the argument is left off altogether, which gives a preset with
    // the component chunk alone. An empty state would still add an argument.
    if (controller)
        command += " '" + hexOf(*controller) + "'";
    // EXPECT and not ASSERT, because ASSERT leaves with a plain return and can't stand in a
    // function that returns a value. After a failure the caller gets whatever the path holds.
    EXPECT_EQ(std::system(command.c_str()), 0) << "python3 must run write_vstpreset.py";
    return readFile(path);
}

bool hasAll(const Trunel& module, const char* const (&keys)[3])
{
    for (const char* key : keys)
        if (!module.hasCustomData(key))
            return false;
    return true;
}

// Not the opposite of hasAll: with one or two of the three keys present, hasAll is false and
// hasAny is true. A test that a block is gone therefore checks that hasAny is false, which also
// catches a block removed in part.
bool hasAny(const Trunel& module, const char* const (&keys)[3])
{
    for (const char* key : keys)
        if (module.hasCustomData(key))
            return true;
    return false;
}

// The keys of one module copied into another, as a patch carries them.
void carryKeys(TrunelVST3& from, TrunelVST3& to)
{
    // Entries are added or replaced; a key the target has and the source lacks would stay. The
    // tests therefore carry into a freshly made module.
    for (const auto& entry : from.getCustomDataMap())
        to.setCustomData(entry.first, entry.second);
}

// One save is checked three ways: the keys against the state's length and checksum, the block
// through outside tools, and the whole through a second module that loads it. The single component
// follows in benches of its own, since one object there plays both halves.
TEST(TrunelVST3State, BlocksGoIntoThePatchAndComeBack)
{
    TempFolder folder;
    ModuleJournal journal;
    // Control bytes and 0xff are in the state so that handling it as text would show. It is 28
    // bytes long, and the controller's is 23: eight for the double and fifteen for the tail.
    const std::string component = "component state \x01\x02\xff and more";
    const std::string controller = doubleBytes(0.375, "controller tail");
    std::string saved;
    {
        RecorderBench r;
        r.setState(0, component);
        r.setState(1, controller);
        // This call fetches the state from both halves and writes the six keys; setState on the
        // bench just sets what the halves will answer.
        r.module->preSave();
        ASSERT_TRUE(hasAll(*r.module, kComponentKeys));
        ASSERT_TRUE(hasAll(*r.module, kControllerKeys));
        // The size key counts the bytes before compression, 28 here, and not the length of the
        // Base64 text or of the packed data.
        EXPECT_EQ(r.module->getCustomData("VST3ComponentStateSize"), std::to_string(component.size()));
        EXPECT_EQ(r.module->getCustomData("VST3ControllerStateSize"), std::to_string(controller.size()));
        // Outside tools read the block.
        const std::string blockFile = folder.path() + "/block";
        // The stream is a temporary, so it is closed at the end of this statement and the file is
        // complete before the shell command reads it.
        std::ofstream(blockFile) << r.module->getCustomData("VST3ComponentState");
        EXPECT_EQ(runText("base64 -d '" + blockFile +
                          "' | python3 -c 'import sys, zlib; "
                          "sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))'"),
                  component);
        // The checksum is the signed byte sum of the compressed bytes.
        std::vector<unsigned char> bytes(r.module->getCustomData("VST3ComponentState").size());
        size_t count = 0;
        int64_t sum = 0;
        // A buffer as long as the text is always enough, as Base64 turns four characters into at
        // most three bytes. The call also returns the byte sum, which is what the checksum key
        // must hold in decimal.
        decodeBase64(r.module->getCustomData("VST3ComponentState"), &count, &sum, bytes.data(), bytes.size());
        EXPECT_EQ(r.module->getCustomData("VST3ComponentStateCheckSum"), std::to_string(sum));

        RecorderBench loaded;
        carryKeys(*r.module, *loaded.module);
        journal.clear();
        loaded.bench.run(1);
        loaded.module->postLoad();
        EXPECT_EQ(loaded.receivedState(0), component);
        EXPECT_EQ(loaded.receivedState(1), controller);
        EXPECT_GE(journal.position("Recorder setComponentState 8 " + component.substr(0, 4)), 0);
        // The controller's values show on the module, and go nowhere.
        double value = 0.0;
        // The number came in with the controller's state, so the module has to read its parameters
        // back from the controller after the load.
        loaded.module->getParameter(1)->getValue(value);
        EXPECT_DOUBLE_EQ(value, 0.375);
        // change(1) is null when the last block carried no point for parameter 1. A value sent on
        // as an edit here would override what the processor has just restored.
        loaded.bench.run(1);
        EXPECT_EQ(loaded.change(1), nullptr);
    }

    // A single component: the three component keys, and on load setState
    // then setComponentState of the same block on the one object.
    RecorderBench single("Single");
    single.setState(0, "single state");
    single.module->preSave();
    EXPECT_TRUE(hasAll(*single.module, kComponentKeys));
    EXPECT_FALSE(hasAny(*single.module, kControllerKeys));
    RecorderBench again("Single");
    carryKeys(*single.module, *again.module);
    journal.clear();
    again.module->postLoad();
    // The 12 is the length of "single state". position gives -1 for a line that isn't there, so
    // the first check must hold before the comparison of the two positions says anything about
    // order.
    const int setState = journal.position("Single component setState 12");
    const int setComponent = journal.position("Single setComponentState 8 sing");
    EXPECT_GE(setState, 0);
    EXPECT_GT(setComponent, setState);
}

// An edit in the plug-in's own editor on a box no block reaches, running or
// stopped, is in the component state a save takes: the processor is handed
// it in a block of no samples first, and a stopped one is started for that
// block only. The next block carries no second point of it.
TEST(TrunelVST3State, AnEditorsEditOnABoxNoBlockReachesIsInTheSavedState)
{
    // The two rows differ in whether the bench is started before the edit. They use different
    // values so that the saved number can be told from the other row's.
    const struct
    {
        const char* name;
        bool running;
        double value;
    } rows[] = {{"running", true, 0.8}, {"stopped", false, 0.3}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The editor bundle's component state is its processor's "Gain".
        RecorderBench r("Editor");
        if (row.running)
            r.bench.start();
        ModuleJournal journal;
        ASSERT_EQ(r.performEdit(1, row.value), vst3::kResultOk);
        r.module->preSave();
        std::vector<unsigned char> bytes;
        // The saved keys are decoded and not compared as text, since the test is about the value
        // inside. The plain state must be exactly one double, which is checked before the copy
        // reads eight bytes from it.
        ASSERT_EQ(decodeStateBlock(r.module->getCustomData(kComponentKeys[0]),
                                   r.module->getCustomData(kComponentKeys[2]),
                                   r.module->getCustomData(kComponentKeys[1]), 1 << 20, bytes),
                  StateBlockResult::Ok);
        ASSERT_EQ(bytes.size(), sizeof(double));
        double saved = 0.0;
        std::memcpy(&saved, bytes.data(), sizeof saved);
        EXPECT_DOUBLE_EQ(saved, row.value);
        const int on = journal.position("Editor setActive 1");
        const int off = journal.position("Editor setActive 0");
        // A running processor must stay active through the save, so no "setActive 0" may appear. A
        // stopped one has to be switched off again after the block that delivers the edit.
        if (row.running)
            EXPECT_EQ(off, -1);
        else
            EXPECT_GT(off, on);
    }

    RecorderBench r;
    r.bench.start();
    r.bench.run(1);
    ASSERT_EQ(r.performEdit(1, 0.625), vst3::kResultOk);
    r.module->preSave();
    // After the save the last block seen has no samples and carries the edit, 0.625. The ordinary
    // block that follows has 64 samples and no point for parameter 1, so the edit was handed over
    // once.
    EXPECT_EQ(r.shared->numSamples, 0);
    ASSERT_NE(r.change(1), nullptr);
    EXPECT_DOUBLE_EQ(r.change(1)->values[0], 0.625);
    r.bench.run(1);
    EXPECT_EQ(r.shared->numSamples, 64);
    EXPECT_EQ(r.change(1), nullptr);
}

// Each row first saves good states, so that there are older keys to leave behind, and then makes
// the component answer differently. An "x" comes with both refusing results: the result code has
// to decide there, while in the first row the result is good and the lack of bytes decides.
TEST(TrunelVST3State, ASaveWithoutStateLeavesNoOlderBlock)
{
    const struct
    {
        const char* name;
        std::string bytes;
        vst3::tresult result;
        const char* line;
    } cases[] = {
        {"empty", "", vst3::kResultOk, nullptr},
        {"not implemented", "x", vst3::kNotImplemented, nullptr},
        {"failed", "x", vst3::kResultFalse, " Can't get state from component"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecorderBench r;
        r.setState(0, "older");
        r.setState(1, "older controller");
        r.module->preSave();
        ASSERT_TRUE(hasAll(*r.module, kComponentKeys));
        LogCapture log;
        r.setState(0, c.bytes, c.result);
        r.module->preSave();
        EXPECT_FALSE(hasAny(*r.module, kComponentKeys));
        // The halves are saved independently: the controller still answers, so its three keys must
        // remain although the component's are gone.
        EXPECT_TRUE(hasAll(*r.module, kControllerKeys));
        if (c.line)
            EXPECT_TRUE(log.contains(r.module->getName() + c.line));
    }
}

// The load must check a block completely before it hands over anything. Starting from one good
// save of 3005 bytes, each row spoils the text, the size or the sum, and then neither the
// component's setState nor the controller's setComponentState may be called.
TEST(TrunelVST3State, ABrokenBlockReachesNeitherHalf)
{
    RecorderBench source;
    const std::string component = std::string(3000, 'a') + "state";
    source.setState(0, component);
    source.setState(1, "");
    source.module->preSave();
    const std::string text = source.module->getCustomData("VST3ComponentState");
    const std::string size = source.module->getCustomData("VST3ComponentStateSize");
    const int64_t sum = std::stoll(source.module->getCustomData("VST3ComponentStateCheckSum"));
    // Some rows aim at numbers cut to 32 bits. Adding 2^32 to the sum leaves its low 32 bits
    // unchanged, and a size of 4294967296 would become 0. The sizes one off are 3006 and 3004
    // against 3005 real bytes. The text of 1048576 letters decodes to 786432 bytes under a size
    // and a sum made for the small block.
    const struct
    {
        const char* name;
        std::string text, size, sum;
        const char* line;
    } cases[] = {
        {"the sum altered", text, size, std::to_string(sum + 1), " has a chunk checksum failure"},
        {"the sum beyond 32 bits", text, size, std::to_string(sum + (int64_t(1) << 32)),
         " has a chunk checksum failure"},
        {"4 GiB", text, "4294967296", std::to_string(sum), " has a chunk size failure"},
        {"one byte more", text, std::to_string(component.size() + 1), std::to_string(sum),
         " has a chunk size failure"},
        {"one byte less", text, std::to_string(component.size() - 1), std::to_string(sum),
         " has a chunk size failure"},
        {"a negative size", text, "-5", std::to_string(sum), " has a chunk size failure"},
        {"1 MB of text", std::string(1 << 20, 'Q'), size, std::to_string(sum),
         " has a chunk checksum failure"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecorderBench r;
        // The state a fresh component holds, taken before the load so that "unchanged" can be
        // checked without knowing what it is.
        const std::string before = r.receivedState(0);
        r.module->setCustomData("VST3ComponentState", c.text);
        r.module->setCustomData("VST3ComponentStateSize", c.size);
        r.module->setCustomData("VST3ComponentStateCheckSum", c.sum);
        ModuleJournal journal;
        LogCapture log;
        r.module->postLoad();
        EXPECT_EQ(log.count(r.module->getName() + c.line), 1u);
        EXPECT_EQ(r.receivedState(0), before);
        EXPECT_EQ(journal.count("Recorder component setState " + std::to_string(component.size())), 0u);
        for (const std::string& line : journal.lines())
            EXPECT_EQ(line.find("setComponentState"), std::string::npos) << line;
    }

    // A missing key restores nothing, silently.
    for (const char* missing : kComponentKeys)
    {
        SCOPED_TRACE(missing);
        RecorderBench r;
        carryKeys(*source.module, *r.module);
        // The other two keys stay valid, so the outcome depends on the missing one alone.
        r.module->removeCustomData(missing);
        ModuleJournal journal;
        LogCapture log;
        r.module->postLoad();
        for (const std::string& line : journal.lines())
            EXPECT_EQ(line.find("component setState"), std::string::npos) << line;
        // rfind with start 0 can match at the beginning only, so it gives 0 exactly for lines that
        // begin with "E:" and npos for others.
        for (const std::string& line : log.lines())
            EXPECT_NE(line.rfind("E:", 0), 0u) << line;
    }
}

TEST(TrunelVST3State, ANegativeChecksumIsWrittenWithItsSignAndMatches)
{
    RecorderBench r;
    // Bytes whose compressed form sums below zero.
    std::string state;
    int64_t sum = 0;
    // The sum is taken over the compressed bytes, so it can't be set directly. The loop tries up
    // to 199 states and stops at the first whose sum is negative. Seed 1 gives the bytes 0x80,
    // 0xA5, 0xCA, 0xEF, 0x94 and so on; all lie between 0x80 and 0xFF.
    for (int seed = 1; seed < 200 && sum >= 0; ++seed)
    {
        state.clear();
        for (int i = 0; i < 64; ++i)
            state.push_back(char(0x80 + ((i * seed * 37) & 0x7F)));
        std::vector<unsigned char> packed;
        compressStateBytes(reinterpret_cast<const unsigned char*>(state.data()), state.size(), packed);
        std::string text;
        sum = encodeBase64(packed.data(), packed.size(), text);
    }
    // Without a negative sum the rest would prove nothing, so the test ends here if the search
    // found none.
    ASSERT_LT(sum, 0);
    r.setState(0, state);
    r.module->preSave();
    // This holds as long as the module packs its state to the same bytes as compressStateBytes
    // does in the search above.
    EXPECT_EQ(r.module->getCustomData("VST3ComponentStateCheckSum"), std::to_string(sum));
    EXPECT_EQ(r.module->getCustomData("VST3ComponentStateCheckSum")[0], '-');
    RecorderBench loaded;
    carryKeys(*r.module, *loaded.module);
    loaded.module->postLoad();
    EXPECT_EQ(loaded.receivedState(0), state);
}

// Points HOME at an empty temporary folder, so that presets are saved and searched there and not
// in the user's own folders. It has to exist before the module under test is loaded, since the
// load looks for preset files.
struct PresetHome
{
    // The environment entry needs the folder's path, so folder must be declared before home:
    // members are set up in the order of declaration, whatever this list says. They go in reverse,
    // the variable before the folder.
    PresetHome() : home("HOME", folder.path()) {}
    std::string presetFolder() const { return folder.path() + "/.vst3/presets/Test Vendor/Recorder"; }
    TempFolder folder;
    ScopedEnv home;
};

TEST(TrunelVST3Presets, SavedFilesHaveThePublishedLayoutAndGoldensLoad)
{
    PresetHome home;
    RecorderBench r;
    const std::string component = "preset component";
    const std::string controller = doubleBytes(0.625, "cont");
    r.setState(0, component);
    r.setState(1, controller);
    // Entries count from 0, so this number is also the index the next saved preset will get.
    const int32_t entriesBefore = r.module->getPresetCount();
    ASSERT_TRUE(r.module->savePreset("Mine"));
    const std::string path = home.presetFolder() + "/Mine.vstpreset";
    const std::string golden = writeGolden(home.folder.path() + "/golden.vstpreset", component, &controller);
    EXPECT_EQ(readFile(path), golden);
    EXPECT_EQ(r.module->getPresetCount(), entriesBefore + 1);
    EXPECT_EQ(r.module->getPresetPaths().at(entriesBefore), path);
    // An entry holds a program's index or, for a file, -1.
    EXPECT_EQ(r.module->getPresetProgramIndex().at(entriesBefore), -1);

    // The same name again overwrites the file and adds an entry.
    r.setState(0, "second");
    ASSERT_TRUE(r.module->savePreset("Mine"));
    EXPECT_EQ(r.module->getPresetCount(), entriesBefore + 2);
    EXPECT_EQ(readFile(path), writeGolden(home.folder.path() + "/second.vstpreset", "second", &controller));

    // Goldens load: the component, its state to the controller, then the
    // controller's own, and the controller's values on the module.
    const struct
    {
        const char* name;
        std::string component;
        bool withController;
        double value;
    } goldens[] = {
        {"both chunks", "golden component", true, 0.875},
        {"the component only", doubleBytes(0.25, "c"), false, 0.25},
    };
    for (const auto& g : goldens)
    {
        SCOPED_TRACE(g.name);
        // Eleven bytes: the double and "xyz". In the row without a controller chunk it isn't
        // written, and the 0.25 has to reach the controller through the component's state.
        const std::string cont = doubleBytes(g.value, "xyz");
        const std::string file = home.folder.path() + "/load.vstpreset";
        writeGolden(file, g.component, g.withController ? &cont : nullptr);
        ModuleJournal journal;
        // The text behind the command's name must not keep the command from being recognised.
        EXPECT_TRUE(r.module->handleCommand("VST3_LoadPreset and more", file));
        EXPECT_EQ(r.receivedState(0), g.component);
        const int comp =
            journal.position("Recorder component setState " + std::to_string(g.component.size()));
        int toController = -1;
        const std::vector<std::string> lines = journal.lines();
        // Searched by the beginning of the line, because in the second row the state starts with
        // the raw bytes of a double and not with letters. The first match ends the loop, and -1
        // remains if there is none.
        for (size_t i = 0; i < lines.size() && toController < 0; ++i)
            if (lines[i].rfind("Recorder setComponentState 8", 0) == 0)
                toController = int(i);
        EXPECT_GE(comp, 0);
        EXPECT_GT(toController, comp);
        if (g.withController)
            EXPECT_GT(journal.position("Recorder controller setState " + std::to_string(cont.size())),
                      toController);
        double value = 0.0;
        r.module->getParameter(1)->getValue(value);
        EXPECT_DOUBLE_EQ(value, g.value);
    }

    // Not a preset of this class, not a preset, not there: nothing changes.
    const std::string other = home.folder.path() + "/other.vstpreset";
    std::string otherBytes = golden;
    // In the preset layout the class text follows a four-byte mark and a four-byte version, so
    // byte 8 is its first character. The file stays well formed but belongs to another class.
    otherBytes[8] = 'F';
    std::ofstream(other, std::ios::binary) << otherBytes;
    const std::string before = r.receivedState(0);
    EXPECT_FALSE(r.module->loadPreset(other));
    EXPECT_FALSE(r.module->loadPreset(home.folder.path() + "/missing.vstpreset"));
    // The right mark with nothing behind it: the header itself is cut short.
    std::ofstream(home.folder.path() + "/short.vstpreset") << "VST3";
    EXPECT_FALSE(r.module->loadPreset(home.folder.path() + "/short.vstpreset"));
    EXPECT_EQ(r.receivedState(0), before);
}

TEST(TrunelVST3Presets, BadNamesAndFailedWritesAddNoEntry)
{
    PresetHome home;
    RecorderBench r;
    r.setState(0, "state");
    const int32_t count = r.module->getPresetCount();
    // A separator of either kind would lead into another folder, a leading dot would hide the
    // file, and an empty name leaves nothing to call it.
    for (const char* name : {"a/b", "a\\b", ".hidden", ""})
    {
        SCOPED_TRACE(name);
        // Empties the list of errors first, so that the count below belongs to this name.
        r.bench.context().takeErrors();
        EXPECT_FALSE(r.module->savePreset(name));
        EXPECT_EQ(r.bench.context().takeErrors().size(), 1u);
        EXPECT_EQ(r.module->getPresetCount(), count);
    }
    ASSERT_TRUE(r.module->savePreset("Kept"));
    const std::string path = home.presetFolder() + "/Kept.vstpreset";
    const std::string old = readFile(path);
    r.setState(0, std::string(64 * 1024, 'z'));
    // The limit holds for a whole process, so it is set in a child. The state of 65536 bytes can't
    // fit into 4096, and the save has to fail halfway without harming the older file.
    runInChildWithFileSizeLimit(
        4096,
        [&]
        {
            const bool saved = r.module->savePreset("Kept");
            const bool kept = readFile(path) == old;
            const bool told = r.bench.context().takeErrors().size() == 1;
            // The child reports through its exit status, 0 if everything held, since a failed
            // check there would not reach this process. _exit skips the destructors, which would
            // otherwise remove the temporary folder the parent still reads.
            _exit(!saved && kept && told && r.module->getPresetCount() == count + 1 ? 0 : 1);
        });
    EXPECT_EQ(readFile(path), old);
}

TEST(TrunelVST3Presets, PresetNumberSendsAProgramOrLoadsAFileOnTheNextIdle)
{
    PresetHome home;
    RecorderBench r;
    r.setState(0, "file state");
    ASSERT_TRUE(r.module->savePreset("File"));
    const int32_t fileEntry = r.module->getPresetCount() - 1;
    ASSERT_EQ(r.module->getPresetProgramIndex().at(5), 5);
    RecordingVST3EditorWindow window;
    r.module->attachEditor(&window);

    r.bench.run(1);
    r.bench.setParameter(BuiltinParameter::PresetNumber, 5);
    r.bench.run(1);
    ASSERT_NE(r.change(303), nullptr);
    // Program 5 is sent as a normalized value, 5 / 7 or about 0.714, in the next block. The
    // controller gets the same value later, on the GUI idle pass.
    EXPECT_DOUBLE_EQ(r.change(303)->values[0], 5.0 / 7.0);
    r.bench.guiIdle();
    EXPECT_DOUBLE_EQ(r.controllerValue(303), 5.0 / 7.0);
    EXPECT_EQ(window.marked, std::vector<int32_t>{BuiltinParameter::PresetNumber});

    // A file entry: nothing at once, the load on the next idle pass.
    r.setState(0, "other");
    r.module->preSave();
    ModuleJournal journal;
    r.bench.setParameter(BuiltinParameter::PresetNumber, fileEntry);
    // The 10 is the length of "file state", the state in the file. Setting the parameter must only
    // post a command, as it may happen on a thread that can't load files.
    EXPECT_EQ(journal.count("Recorder component setState 10"), 0u);
    const std::vector<InstanceEvent> commands = r.bench.context().takeCommandEvents();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].getTrunelId(), r.module->getUID());
    EXPECT_EQ(commands[0].getFirstText(), "VST3_LoadPreset");
    EXPECT_EQ(commands[0].getSecondText(), home.presetFolder() + "/File.vstpreset");
    // takeCommandEvents has removed the command from the context, so it is put back for
    // deliverCommands to hand to the module.
    r.bench.context().pushEvent(InstanceEventTrunelCommand, const_cast<InstanceEvent*>(&commands[0]));
    EXPECT_EQ(r.bench.deliverCommands(), 1u);
    EXPECT_EQ(r.receivedState(0), "file state");
    // The window goes before the module, which would close it.
    r.module->attachEditor(nullptr);
}

// A preset path longer than a posted command holds is not cut: the load
// names the entry and the GUI thread finds its file.
TEST(TrunelVST3Presets, PresetNumberLoadsAFileWhosePathDoesNotFitTheEvent)
{
    PresetHome home;
    RecorderBench r;
    r.setState(0, "long state");
    // With its extension the file name has 210 characters, which common file systems accept, while
    // the whole path is too long for the event.
    const std::string name(200, 'p');
    ASSERT_TRUE(r.module->savePreset(name));
    const std::string path = home.presetFolder() + "/" + name + ".vstpreset";
    // Guards the premise: if the event's room for the second text grew beyond this path, the test
    // would pass without trying the long case.
    ASSERT_GE(path.size(), InstanceEvent::payloadSize - InstanceEvent::secondTextOffset);
    r.setState(0, "other");
    r.bench.setParameter(BuiltinParameter::PresetNumber, r.module->getPresetCount() - 1);
    EXPECT_EQ(r.bench.deliverCommands(), 1u);
    EXPECT_EQ(r.receivedState(0), "long state");
}

// "Preset Number" set on another thread (OSC, HID, a modulator) while the
// GUI thread saves presets: every load posted names a saved file.
TEST(TrunelVST3Presets, PresetNumberOnAnotherThreadWhileSavesAddEntries)
{
    PresetHome home;
    RecorderBench r;
    r.setState(0, "state");
    const int32_t firstFile = r.module->getPresetCount();
    constexpr int32_t kSaves = 24;
    Parameter* presetNumber = r.module->getParameter(BuiltinParameter::PresetNumber);
    ASSERT_NE(presetNumber, nullptr);
    std::atomic<bool> done{false};
    std::thread setter(
        [&]
        {
            for (int32_t n = 0; !done.load(); ++n)
            {
                // Runs round the 24 indices the saves will fill, starting at the first. Early on
                // many of them don't exist yet, so the module meets indices without an entry as
                // well as entries being added.
                r.module->setParameterDouble(presetNumber, double(firstFile + n % kSaves));
                r.module->fireParameterUpdate(presetNumber, true);
            }
        });
    std::set<std::string> saved;
    for (int32_t n = 0; n < kSaves; ++n)
    {
        const std::string name = "Thread " + std::to_string(n);
        ASSERT_TRUE(r.module->savePreset(name));
        saved.insert(home.presetFolder() + "/" + name + ".vstpreset");
    }
    done = true;
    // The thread must have ended before the events are taken, so that nothing is posted during the
    // checks.
    setter.join();
    EXPECT_EQ(r.module->getPresetCount(), firstFile + kSaves);
    const std::vector<InstanceEvent> commands = r.bench.context().takeCommandEvents();
    // Without at least one posted load the loop below would check nothing.
    EXPECT_FALSE(commands.empty());
    for (const InstanceEvent& command : commands)
    {
        EXPECT_EQ(command.getFirstText(), "VST3_LoadPreset");
        EXPECT_EQ(saved.count(std::string(command.getSecondText())), 1u) << command.getSecondText();
    }
}

} // namespace
} // namespace zentor::test
