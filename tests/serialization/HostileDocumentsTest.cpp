// Hostile documents through the real patch, selection and preset readers.
// Each read runs in a child process with a time limit and a memory bound: a
// refused document ends in the reader's error line with nothing built, an
// extreme but acceptable one loads as it should, and the next load works.
//
// The memory bound: without AddressSanitizer the child's address space is
// limited (RLIMIT_AS, 1 GiB more than the test program had when it forked),
// so an allocation beyond it fails inside the read, and its peak resident
// size must stay below 1 GiB. AddressSanitizer needs terabytes of address
// space and keeps freed memory in quarantine, so there a thread of the child
// samples the sanitizer's count of live heap bytes, whose peak must stay
// below 1 GiB. The large documents are made by the test; none is kept in the
// repository.

#include "ReaderFixture.h"

#include "foundation/Base64.h"
#include "foundation/Prefs.h"
#include "foundation/ResidentGrowth.h"
#include "model/polyphony/PolyphonicTrunel.h"
#include "modules/samplers/SampleMaps.h"
#include "serialization/CatalogSerializer.h"
#include "serialization/ReadLimits.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, while Clang answers through __has_feature. The
// Clang test below is nested in a branch of its own because a preprocessor without __has_feature
// could not parse the call, even behind a defined() check on the same line.
#define TRUNEL_HOSTILE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRUNEL_HOSTILE_ASAN 1
#endif
#endif

#ifdef TRUNEL_HOSTILE_ASAN
#include <atomic>
#include <thread>
// Declared by hand with C linkage, so no sanitizer header is needed. It gives the bytes now
// allocated on the heap, without freed memory still in quarantine.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace zentor::test
{
namespace
{

// Used twice: as the address space a child may add to what it had at the fork, and as the ceiling
// for the peak that the parent checks afterwards.
constexpr long kMemoryBound = 1L << 30;
// The parent kills a child that runs longer than this. The check after the run compares against
// the same number, so a killed row fails on its time as well as on its problem text.
constexpr double kTimeLimitSeconds = 30.0;
const char kHostileDeclaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

// Reserves the whole length first, so the text grows without reallocation. That matters for the
// large documents: 15,000,000 times "<a/>" is 60 MB, and growth by copying would hold the old and
// the new buffer at once.
std::string repeated(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The document's declaration and a DOCTYPE with one entity of 1 MiB.
std::string withLargeEntity(const std::string& root)
{
    // A reference "&e;" costs three bytes and stands for 1 MiB of text. With 900 references a
    // document of little more than 1 MiB asks the reader for 900 MiB.
    return std::string(kHostileDeclaration) + "<!DOCTYPE " + root + " [<!ENTITY e \"" +
           std::string(1 << 20, 'x') + "\">]>\n";
}

size_t addressSpaceInUse()
{
    // The first number in statm is the total virtual size in pages, which is the quantity
    // RLIMIT_AS limits. With 4 KiB pages, 50,000 pages give 204,800,000 bytes.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

void limitAddressSpace(size_t bytes)
{
#ifndef TRUNEL_HOSTILE_ASAN
    // Reads the limit before changing it, so that the hard limit goes back as it was. Since just
    // the soft limit moves, a row can lower it for one read and raise it again afterwards.
    rlimit limit = {};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = bytes;
    // setrlimit rejects a soft limit above the hard one, which would leave the old limit in force.
    // Where the hard limit is the lower, that is used instead.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < bytes)
        limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_AS, &limit);
#else
    (void)bytes;
#endif
}

// What a check in the child found wrong, one line each.
class Problems
{
public:
    // A failed condition adds a line and the check goes on, so one run reports everything it
    // found. gtest assertions would not do here: the checks run in the child, whose failure
    // records the parent does not see.
    void expect(bool condition, const std::string& what)
    {
        if (!condition)
            text += what + "\n";
    }
    // Empty means that all checks held. This text is what travels from the child to the parent.
    std::string text;
};

// What the parent knows of one child after it has ended. The defaults describe a run that did not
// finish, which is what is returned when no pipe could be made.
struct Outcome
{
    // True if the child exited by itself with status 0, which it does after its whole report went
    // into the pipe. Failed checks do not make it false; they are in problems.
    bool finished = false;
    double seconds = 0.0;
    // Peak resident size, or under AddressSanitizer peak live heap.
    uint64_t peakBytes = 0;
    std::string problems;
};

// Runs the read and measures its peak live heap where the sanitizer counts it.
std::string readMeasured(const std::function<std::string()>& read, uint64_t& peak)
{
#ifdef TRUNEL_HOSTILE_ASAN
    // The flag stops the sampler and the other atomic carries its result. The sampler is the sole
    // writer of highest while it runs, so a load followed by a store is enough and no
    // compare-and-exchange is needed.
    std::atomic<bool> done{false};
    std::atomic<uint64_t> highest{0};
    std::thread sampler(
        [&]
        {
            while (!done.load())
            {
                const uint64_t now = __sanitizer_get_current_allocated_bytes();
                if (now > highest.load())
                    highest.store(now);
                // One sample a millisecond. A peak that comes and goes between two samples is not
                // seen, so the result is a lower bound of the true peak.
                usleep(1000);
            }
        });
    std::string problems;
    try
    {
        problems = read();
    }
    catch (...)
    {
        // The sampler must be joined before the exception leaves this function, because destroying
        // a std::thread that is still joinable ends the process. The rethrow then lets the caller
        // turn the exception into a problem text.
        done.store(true);
        sampler.join();
        throw;
    }
    done.store(true);
    sampler.join();
    // Read after the join, so the sampler's last store is included.
    peak = highest.load();
    return problems;
#else
    // Zero tells the parent that no heap was sampled, and it then keeps the resident size reported
    // by the kernel.
    peak = 0;
    return read();
#endif
}

// Runs the read in a child process; its problems come back through a pipe.
Outcome runLimited(const std::function<std::string()>& read)
{
    // The read end stays with the parent and the write end with the child; each side closes the
    // one it does not use.
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const auto start = std::chrono::steady_clock::now();
    // The child works on its own copy of the fixture and of the documents made so far. Whatever a
    // read does to the context, the log or the module registry ends with the child, so each row
    // starts from the same state.
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        // The limit counts from what is mapped at this moment, since the test program and its
        // documents already take address space. A child that starts with 300 MiB mapped is held to
        // 1324 MiB.
        limitAddressSpace(addressSpaceInUse() + kMemoryBound);
        std::string problems;
        uint64_t peak = 0;
        try
        {
            problems = readMeasured(read, peak);
        }
        catch (const std::exception& exception)
        {
            // A failed allocation that the reader does not handle itself arrives here as
            // std::bad_alloc. It becomes a problem text, so the row fails with a reason instead of
            // an abort.
            problems = std::string("exception: ") + exception.what();
        }
        catch (...)
        {
            problems = "an exception";
        }
        // The parent reads the pipe after the child has ended, so the report must fit in the
        // pipe's buffer or both would wait for each other. With the line for the peak in front,
        // 4000 characters stay within 4096 bytes.
        if (problems.size() > 4000)
            problems.resize(4000);
        // The first line is the peak in bytes and the rest is the problem text. A run without
        // problems under the resident measure sends just "0" and a line break.
        problems = std::to_string(peak) + "\n" + problems;
        const ssize_t written = ::write(channel[1], problems.data(), problems.size());
        // _exit leaves without running static destructors or exit handlers, which belong to the
        // parent's test run. It does not flush stdio either, so output printed in the child has to
        // be flushed before this point. A short write ends in status 1.
        _exit(written == ssize_t(problems.size()) ? 0 : 1);
    }
    // Without this the parent would itself hold a write end, and the read loop below would wait
    // forever for the end of the pipe.
    close(channel[1]);
    Outcome outcome;
    int status = 0;
    rusage usage = {};
    while (true)
    {
        // With WNOHANG the call returns 0 while the child runs, so the parent can keep checking
        // the clock. When the child has ended, it also yields that child's resource usage.
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done == child)
            break;
        if (outcome.seconds > kTimeLimitSeconds)
        {
            kill(child, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon. It is needed to reap the
            // child, which would otherwise stay behind as a zombie.
            wait4(child, &status, 0, &usage);
            close(channel[0]);
            outcome.problems = "killed after the time limit";
            return outcome;
        }
        // Polling every 10 ms means the measured time can exceed the real one by about that much,
        // which is small beside limits of seconds.
        usleep(10000);
    }
    // The child is gone by now, but what it wrote is still in the pipe. The loop ends when read
    // returns 0, as no write end is left open.
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0)
        outcome.problems.append(buffer, static_cast<size_t>(count));
    close(channel[0]);
    // A child ended by a signal, such as a crash, fails WIFEXITED and so does not count as
    // finished even if it had already written its report.
    outcome.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Linux gives ru_maxrss in KiB, hence the factor.
    outcome.peakBytes = uint64_t(usage.ru_maxrss) * 1024;
    const size_t line = outcome.problems.find('\n');
    if (outcome.finished && line != std::string::npos)
    {
        // strtoull stops at the line break after the number. A value other than 0 is the sampled
        // live heap and replaces the resident size, which under AddressSanitizer would include
        // quarantined memory.
        const uint64_t heap = std::strtoull(outcome.problems.c_str(), nullptr, 10);
        if (heap != 0)
            outcome.peakBytes = heap;
        // Removes the line with the peak, so that an empty text again means no problem. From
        // "0\nthe patch was built\n" the second line remains.
        outcome.problems.erase(0, line + 1);
    }
    // The raw wait status tells a signal from an exit: a child killed by SIGKILL gives 9, one that
    // exited with 1 gives 256.
    if (!outcome.finished)
        outcome.problems += "the child ended with status " + std::to_string(status);
    return outcome;
}

// A zlib stream of the document followed by `zeros` zero bytes, made in
// pieces, and the base64 block text with its check sum.
struct PresetBlock
{
    // The base64 text that goes between the Presets tags.
    std::string text;
    // The value encodeBase64 returned for these bytes. It is written as the block's checkSum, so
    // that a block is not refused for a wrong sum when another rule is being tested.
    int64_t checkSum = 0;
};

// Compresses in pieces so that the inflated size is never held in memory: 1 GiB of zeros passes
// through one buffer of 1 MiB. With zeros at 0 the result is a plain compressed document.
PresetBlock compressedWithZeros(const std::string& document, uint64_t zeros)
{
    z_stream stream = {};
    deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    std::string compressed;
    std::vector<unsigned char> out(1 << 16);
    const std::vector<unsigned char> empty(1 << 20, 0);
    const auto pump = [&](const unsigned char* data, size_t length, int flush)
    {
        // zlib's next_in may be declared without const, although deflate does not write to the
        // input.
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(length);
        // Runs again whenever the 64 KiB output buffer was filled to the end, because deflate may
        // then hold more output. Stopping after one call would lose part of the stream.
        do
        {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in != 0));
    };
    pump(reinterpret_cast<const unsigned char*>(document.data()), document.size(), Z_NO_FLUSH);
    for (uint64_t left = zeros; left > 0;)
    {
        // Every piece is a full buffer except perhaps the last. 2.5 MiB would go out as 1 MiB, 1
        // MiB and 0.5 MiB.
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(left, empty.size()));
        pump(empty.data(), piece, Z_NO_FLUSH);
        left -= piece;
    }
    // No input is left, and Z_FINISH makes deflate write what it still holds and the closing check
    // value. Without it the stream would be cut short and fail for that reason alone.
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    PresetBlock block;
    block.checkSum = encodeBase64(reinterpret_cast<const unsigned char*>(compressed.data()),
                                  compressed.size(), block.text);
    return block;
}

// Each helper named refused... performs one read, gathers what went wrong and returns it as text,
// empty if all was as expected. They build on each other: the read first, then expectRefused for
// the message, then expectNextLoadWorks for the state left behind.
class HostileDocuments : public RealWrappersReaderTest
{
protected:
    HostileDocuments()
    {
        // Written before any child is forked, so each child finds the file. Its one module,
        // UID_ok, is what expectNextLoadWorks looks for.
        good = write("good.trunel",
                     oldDocument(rootGroup("<Trunel id=\"UID_ok\" type=\"com.zentor.test.Patch\"/>\n")));
    }

    std::string patchWith(const std::string& body, const std::string& groupAttributes = "") const
    {
        return oldDocument(rootGroup(body, groupAttributes));
    }

    // The checks after a read: the error shown names the reason, and a good
    // patch loads next.
    void expectRefused(Problems& problems, const std::string& reason)
    {
        // One matching text among the errors shown is enough, since the reader may show others
        // too. The log is checked separately below, because the reason has to reach both.
        bool shown = false;
        for (const std::string& text : prompt.errorTexts())
            shown = shown || text.find(reason) != std::string::npos;
        problems.expect(shown, "no error shown with \"" + reason + "\"");
        problems.expect(log.text().find(reason) != std::string::npos, "no log line with \"" + reason + "\"");
    }
    void expectNextLoadWorks(Problems& problems)
    {
        // Emptied first, so that patches kept from earlier loads are not there when the good one
        // is read. Call this after the checks on the module registry, as the good patch adds
        // modules of its own.
        loaded.clear();
        TrunelGroup* root = load(good);
        problems.expect(root != nullptr && root->findTrunel("UID_ok") != nullptr, "the next load failed");
    }

    std::string refusedPatch(const std::string& path, const std::string& reason)
    {
        Problems problems;
        // The count is taken before the read because the fixture may already have modules alive. A
        // reader that built 50 modules before it met the fault must have destroyed all of them for
        // the counts to agree.
        const size_t before = Trunel::getTrunelRegistry().size();
        problems.expect(load(path) == nullptr, "the patch was built");
        problems.expect(Trunel::getTrunelRegistry().size() == before, "modules were left alive");
        expectRefused(problems, reason);
        expectNextLoadWorks(problems);
        return problems.text;
    }

    std::string refusedSelection(const std::string& text, const std::string& reason)
    {
        // A selection is read from text into an existing group, so a refusal has to leave that
        // group without children. The target is new and empty, which makes any child one from the
        // refused text.
        Problems problems;
        TrunelGroup target;
        target.init(&context, &dsp);
        XMLSerializer reader;
        Trunel* last = nullptr;
        problems.expect(!reader.build(text, target, &context, nullptr, false, &last, false),
                        "the selection was read");
        problems.expect(target.getChildren().empty(), "the selection built modules");
        expectRefused(problems, reason);
        expectNextLoadWorks(problems);
        return problems.text;
    }

    std::string refusedPresets(const std::string& path, const std::string& reason)
    {
        Problems problems;
        PatchModule module;
        module.init(&context, &dsp);
        // Just the number of presets is compared here, on a module that had none added.
        const size_t presets = module.getPresets().size();
        PresetSerializer reader;
        problems.expect(!reader.loadPresetsFromFile(module, path), "the presets file was read");
        problems.expect(module.getPresets().size() == presets, "the module's presets changed");
        expectRefused(problems, reason);
        expectNextLoadWorks(problems);
        return problems.text;
    }

    // A patch whose module carries the block: the patch loads, the block is
    // refused with the line, and the module keeps its own presets.
    std::string refusedBlock(const std::string& path, const std::string& line)
    {
        // Unlike the other helpers, this one expects the load to succeed: a bad preset block costs
        // the module its block and not the user the patch. The reason is looked for in the log.
        Problems problems;
        TrunelGroup* root = load(path);
        problems.expect(root != nullptr && root->findTrunel("UID_M") != nullptr, "the patch did not load");
        if (root != nullptr && root->findTrunel("UID_M") != nullptr)
            for (const auto& preset : root->findTrunel("UID_M")->getPresets())
                problems.expect(preset->name != "Hostile", "the block's preset was read");
        problems.expect(log.text().find(line) != std::string::npos, "no log line with \"" + line + "\"");
        expectNextLoadWorks(problems);
        return problems.text;
    }

    std::string good;
};

// The documents are made in the parent, once, and the rows then read them in children. The
// expected texts are parts of the readers' messages, so a row fails if the document is refused for
// a reason other than the one it was made for.
TEST_F(HostileDocuments, EndInTheReadersErrorWithinTimeAndMemory)
{
    const std::string tooDeep = "nests elements deeper than " + std::to_string(kMaxElementDepth) + " levels";
    const std::string tooLarge = "larger than 64 MiB, the most the reader accepts";
    // The beginning of the budget message below as well. It matches whether the parser's budget or
    // the heap ran out, which the out-of-memory row needs because that depends on the build.
    const std::string tooMuchMemory = "needs more memory than";
    const std::string overBudget = "needs more memory than its read may use";

    // Here the references stand in an attribute value, so the whole expansion would have to become
    // one string.
    const std::string entityPatch =
        write("entity.trunel", withLargeEntity("BoardLayout") +
                                   "<BoardLayout>\n<TrunelGroup id=\"UID_R\" displayName=\"" +
                                   repeated("&e;", 900) + "\"/>\n</BoardLayout>\n");
    const std::string entityPresets =
        write("entity.tprs", withLargeEntity("TrunelPresets") +
                                 "<TrunelPresets type=\"com.zentor.test.Patch\"><Preset id=\"0\" name=\"" +
                                 repeated("&e;", 900) + "\"/></TrunelPresets>\n");
    // Each group has its own id, so that the depth is the reason for the refusal and not a
    // repeated id. All end tags are present, which keeps the document well formed.
    std::string nestedGroups;
    for (int level = 0; level < 30000; ++level)
        nestedGroups += "<TrunelGroup id=\"UID_N" + std::to_string(level) + "\">";
    nestedGroups += repeated("</TrunelGroup>", 30000);
    const std::string deepPatch = write("deep.trunel", patchWith(nestedGroups));

    // A 100 MB attribute, written in pieces.
    const std::string hugeAttribute = folder.path() + "/attribute.trunel";
    {
        // The inner block closes the stream, and so flushes it, before a reader opens the file.
        // Writing 100 pieces of 1 MiB spares the parent a 100 MiB string, which every child would
        // inherit.
        std::ofstream out(hugeAttribute, std::ios::binary);
        out << kHostileDeclaration
            << "<!DOCTYPE BoardLayout>\n<BoardLayout><TrunelGroup id=\"UID_R\" displayName=\"";
        const std::string piece(1 << 20, 'a');
        for (int i = 0; i < 100; ++i)
            out << piece;
        out << "\"/></BoardLayout>\n";
    }
    const std::string hugePresets = folder.path() + "/attribute.tprs";
    {
        std::ofstream out(hugePresets, std::ios::binary);
        out << kHostileDeclaration << "<!DOCTYPE TrunelPresets>\n<TrunelPresets type=\"";
        const std::string piece(1 << 20, 'a');
        for (int i = 0; i < 100; ++i)
            out << piece;
        out << "\"/>\n";
    }

    // Presets that inflate to 1 GiB: declared as such, and declared as 32 MiB.
    const std::string presetsDocument =
        std::string(kHostileDeclaration) +
        "<!DOCTYPE TrunelPresets>\n<TrunelPresets type=\"com.zentor.test.Patch\">"
        "<Preset id=\"0\" name=\"Hostile\"/></TrunelPresets>\n";
    // Exactly 1 GiB with the document itself counted, as the zeros are this number less the
    // document's length. The declaration in honest.trunel is therefore true to the byte.
    const uint64_t inflated = uint64_t(1) << 30;
    const PresetBlock bomb = compressedWithZeros(presetsDocument, inflated - presetsDocument.size());
    const auto blockPatch = [&](const char* name, uint64_t declared)
    {
        // Both patches carry the same block and the same check sum and differ in uSize alone.
        return write(name,
                     patchWith("<Trunel id=\"UID_M\" type=\"com.zentor.test.Patch\">\n<Presets uSize=\"" +
                               std::to_string(declared) + "\" checkSum=\"" + std::to_string(bomb.checkSum) +
                               "\">" + bomb.text + "</Presets>\n</Trunel>\n"));
    };
    const std::string honestBomb = blockPatch("honest.trunel", inflated);
    // 32 MiB is under the bound of 64 MiB, so the declared size is accepted and the refusal has to
    // come from inflating, when the data does not fit the size given.
    const std::string lyingBomb = blockPatch("lying.trunel", uint64_t(32) << 20);

    // 256 voices of a voice 20 groups deep: one setChannels and one mode
    // change per group and voice.
    std::string voice = "<Trunel id=\"UID_VM\" type=\"com.zentor.test.Patch\"/>\n";
    // Wraps from the inside out, so UID_V19 is the innermost group and UID_V0 the outermost. With
    // 256 voices that makes 5120 groups from a text of a few lines.
    for (int level = 19; level >= 0; --level)
        voice = "<TrunelGroup id=\"UID_V" + std::to_string(level) + "\">\n" + voice + "</TrunelGroup>\n";
    const std::string voices =
        write("voices.trunel", patchWith("<PolyphonyAdapter id=\"UID_P\" polyphony=\"256\">\n" + voice +
                                         "</PolyphonyAdapter>\n"));

    const std::string extremes = write(
        "extremes.trunel",
        patchWith(
            "<Trunel id=\"UID_M\" type=\"com.zentor.test.Patch\">\n<Parameter id=\"0\">1e308</Parameter>\n"
            "</Trunel>\n<Trunel id=\"UID_N\" type=\"com.zentor.test.Patch\">\n"
            "<Parameter id=\"0\">NaN</Parameter>\n</Trunel>\n",
            " zoom=\"1e308\""));

    // About 200 MiB of parser memory for 4 MB of tiny elements.
    const std::string tinyElements = write("tiny.trunel", patchWith(repeated("<a/>", 1000000)));

    // Modules the read builds before it reaches the fault at the end, in an
    // old document and in a validated one.
    std::string builtFirst;
    // These modules are valid, with a parameter each, so there is something to clean up when the
    // fault comes. A fault at the start would not test that.
    for (int i = 0; i < 50; ++i)
        builtFirst += "<Trunel id=\"UID_B" + std::to_string(i) +
                      "\" type=\"com.zentor.test.Patch\">\n<Parameter id=\"0\">0.5</Parameter>\n</Trunel>\n";
    // The last Trunel element is closed by another name, which no parser can accept. The text is
    // well formed up to there.
    const std::string lateTagFault = write(
        "late-tag.trunel", patchWith(builtFirst + "<Trunel id=\"UID_Z\" type=\"com.zentor.test.Patch\">\n"
                                                  "</Wrong>\n"));
    // Names a schema instead of a DOCTYPE, so it is written out here without oldDocument. The
    // unknown element is well formed and is an error by the schema alone.
    const std::string lateSchemaFault =
        write("late-schema.trunel", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<BoardLayout "
                                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                    "xsi:noNamespaceSchemaLocation='Trunel.xsd'>\n" +
                                        rootGroup(builtFirst + "<Unknown/>\n") + "</BoardLayout>\n");

    // The functions refer to the strings above by reference and run in the child, so these strings
    // must live until the loop below has ended.
    const struct
    {
        const char* label;
        std::function<std::string()> read;
    } rows[] = {
        {"entity expansion, patch", [&] { return refusedPatch(entityPatch, overBudget); }},
        {"entity expansion, selection",
         [&]
         {
             // The selection's text is put together inside the child, and so counts toward that
             // child's memory. It stays small, as the entity is not expanded before the parser
             // does it.
             return refusedSelection(
                 withLargeEntity("TrunelSelection") +
                     "<TrunelSelection><Trunel id=\"UID_S\" type=\"com.zentor.test.Patch\" "
                     "displayName=\"" +
                     repeated("&e;", 900) + "\"/></TrunelSelection>\n",
                 overBudget);
         }},
        {"entity expansion, presets file", [&] { return refusedPresets(entityPresets, overBudget); }},
        {"preset block declaring 1 GiB",
         [&] { return refusedBlock(honestBomb, "is above the 64 MiB a document may have"); }},
        {"preset block inflating past its size", [&]
         { return refusedBlock(lyingBomb, "PresetSerializer::loadPresetsCompressed uncompress error: "); }},
        {"30000 nested groups", [&] { return refusedPatch(deepPatch, tooDeep); }},
        {"modules, then a tag that does not match",
         [&] { return refusedPatch(lateTagFault, "expected end of tag 'Trunel'"); }},
        {"modules, then an element the schema does not know",
         [&] { return refusedPatch(lateSchemaFault, "Unknown"); }},
        {"a selection 30000 deep", [&]
         { return refusedSelection("<TrunelSelection>" + nestedGroups + "</TrunelSelection>", tooDeep); }},
        {"100 MB attribute, patch", [&] { return refusedPatch(hugeAttribute, tooLarge); }},
        {"100 MB attribute, selection",
         [&]
         {
             return refusedSelection("<TrunelSelection><Trunel id=\"UID_S\" displayName=\"" +
                                         std::string(100u << 20, 'a') + "\"/></TrunelSelection>",
                                     tooLarge);
         }},
        {"100 MB attribute, presets file", [&] { return refusedPresets(hugePresets, tooLarge); }},
        {"out of memory inside the parser",
         [&]
         {
             // Without AddressSanitizer the heap itself runs out; with it, the
             // parser's budget does.
             limitAddressSpace(addressSpaceInUse() + (size_t(48) << 20));
             // The limit was lowered to 48 MiB above the present use for this one read. The checks
             // below have to wait until it is raised again.
             const size_t before = Trunel::getTrunelRegistry().size();
             const bool built = load(tinyElements) != nullptr;
             // Raised before any check, because the messages and the next load need memory
             // themselves. The bound is taken anew from the present use.
             limitAddressSpace(addressSpaceInUse() + kMemoryBound);
             Problems problems;
             problems.expect(!built, "the patch was built");
             problems.expect(Trunel::getTrunelRegistry().size() == before, "modules were left alive");
             expectRefused(problems, tooMuchMemory);
             expectNextLoadWorks(problems);
             return problems.text;
         }},
        {"256 voices in 20 nested groups",
         [&]
         {
             Problems problems;
             TrunelGroup* root = load(voices);
             auto* polyphonic =
                 root != nullptr ? dynamic_cast<PolyphonicTrunel*>(root->findTrunel("UID_P")) : nullptr;
             // Being loaded is not enough: the full 256 voices must be there, which shows that a
             // large but acceptable count is not cut down.
             problems.expect(polyphonic != nullptr && polyphonic->getVoiceCount() == 256,
                             "the polyphonic module has not 256 voices");
             expectNextLoadWorks(problems);
             return problems.text;
         }},
        {"1e308 and NaN values",
         [&]
         {
             Problems problems;
             TrunelGroup* root = load(extremes);
             Trunel* large = root != nullptr ? root->findTrunel("UID_M") : nullptr;
             Trunel* notANumber = root != nullptr ? root->findTrunel("UID_N") : nullptr;
             problems.expect(large != nullptr && notANumber != nullptr, "the patch did not load");
             // The comparisons below use both modules, so the row ends here with its text when
             // either is missing.
             if (large == nullptr || notANumber == nullptr)
                 return problems.text;
             double level = 0.0;
             large->getParameter(0)->getValue(level);
             double kept = 0.0;
             notANumber->getParameter(0)->getValue(kept);
             // 1e308 is a finite double far above the range and has to end at the upper limit, 10.
             // NaN compares false with both limits, so it passes through an ordinary clamp and
             // needs a case of its own; the expected value is 5. The zoom is held to 100 in the
             // same way.
             problems.expect(level == 10.0, "1e308 for a range of 0 to 10 gave " + std::to_string(level));
             problems.expect(kept == 5.0, "NaN gave " + std::to_string(kept));
             problems.expect(root->getZoom() == 100.0, "zoom 1e308 gave " + std::to_string(root->getZoom()));
             expectNextLoadWorks(problems);
             return problems.text;
         }},
    };
    for (const auto& row : rows)
    {
        // Adds the row's label to each failure below, as all rows share the same lines.
        SCOPED_TRACE(row.label);
        const Outcome outcome = runLimited(row.read);
        std::printf("%s: %.2f s, %llu MiB\n", row.label, outcome.seconds,
                    static_cast<unsigned long long>(outcome.peakBytes >> 20));
        EXPECT_TRUE(outcome.finished) << outcome.problems;
        EXPECT_EQ(outcome.problems, "");
        EXPECT_LT(outcome.seconds, kTimeLimitSeconds);
        // The bound is a signed long and the peak unsigned, so the cast keeps the comparison
        // between equal types. The shift turns bytes into MiB for the message.
        EXPECT_LT(outcome.peakBytes, uint64_t(kMemoryBound)) << (outcome.peakBytes >> 20) << " MiB";
    }
}

// The bounds of one row of the readers' table: the read itself, after the
// document was made, within 2 s and 200 MiB above what the child used before.
// Under AddressSanitizer on a shared machine the reads measured up to about
// 2.1 s, so the bound there is three times as wide; a reader that builds what
// it should refuse takes minutes.
#ifdef TRUNEL_HOSTILE_ASAN
constexpr double kRowSeconds = 6.0;
#else
constexpr double kRowSeconds = 2.0;
#endif
// Counted above what the child used before the read, so the documents it inherited from the parent
// are not charged to the row.
constexpr uint64_t kRowBytes = uint64_t(200) << 20;

#ifndef TRUNEL_HOSTILE_ASAN
// Finds the line that begins with the name and returns its value in bytes. The name must include
// the colon: for "VmRSS:" and a line with 2048 kB the result is 2,097,152. An unknown name gives
// 0.
uint64_t statusField(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(name, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(name), nullptr, 10) * 1024;
    return 0;
}
#endif

// Runs the read (in the child) and adds a problem when it took longer or
// used more than a row may: resident memory (its peak reset first), or under
// AddressSanitizer the sampled live heap.
std::string withinRowBounds(const std::string& label, const std::function<std::string()>& read)
{
    // The time covers everything the row's function does, its checks and the load of the good
    // patch included, and not just the refused read.
    const auto start = std::chrono::steady_clock::now();
    uint64_t used = 0;
    std::string problems;
#ifdef TRUNEL_HOSTILE_ASAN
    const uint64_t before = __sanitizer_get_current_allocated_bytes();
    uint64_t peak = 0;
    problems = readMeasured(read, peak);
    // Both numbers are unsigned, so the comparison keeps a peak below the starting value from
    // wrapping to a huge one. The resident branch does the same.
    used = peak > before ? peak - before : 0;
#else
    {
        // Writing 5 to clear_refs sets the kernel's peak, VmHWM, back to the present resident
        // size. Otherwise a higher peak from before the read would be counted as its own. The
        // block closes the stream, so the reset has happened before the first measurement.
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const uint64_t before = statusField("VmRSS:");
    problems = read();
    const uint64_t peak = statusField("VmHWM:");
    used = peak > before ? peak - before : 0;
#endif
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: read in %.2f s, %llu MiB\n", label.c_str(), seconds,
                static_cast<unsigned long long>(used >> 20));
    // The child leaves through _exit, which does not flush stdio, so the line would be lost
    // without this.
    std::fflush(stdout);
    // A bound that is passed becomes one more line of problem text. It reaches the parent the same
    // way as a failed check, with any lines the read itself returned kept in front.
    if (seconds > kRowSeconds)
        problems += "the read took " + std::to_string(seconds) + " s\n";
    if (used > kRowBytes)
        problems += "the read used " + std::to_string(used >> 20) + " MiB\n";
    return problems;
}

// Every preset of the module, as its document writes it.
std::string presetsText(Trunel& module)
{
    // Comparing this text before and after a read finds changed names, values or order, which a
    // count of presets would miss. The count is put in front so that it is compared as well.
    std::ostringstream text;
    PresetSerializer().savePresetsToStream(text, module);
    return std::to_string(module.getPresets().size()) + "\n" + text.str();
}

// Adds readers that the base class does not cover, the catalog and the group headers, and stricter
// checks on presets: the module has presets before the read, so partial changes can be seen.
class HostileReaders : public HostileDocuments
{
protected:
    // A module with two presets of their own values.
    void givePresets(Trunel& module)
    {
        // The parameter is set to 3.0 after the first preset exists and before the second is
        // added. Preset 0 is selected at the end, so the read that follows starts from a known
        // current preset.
        module.addPreset(false, false);
        module.renamePreset(0, "Own 1");
        module.getParameter(0)->setValue(3.0);
        module.addPreset(true, false);
        module.renamePreset(1, "Own 2");
        module.setPreset(0);
    }

    // A presets file read by a module with presets: refused, the presets
    // exactly as they were.
    std::string refusedPresetsKept(const std::string& path, const std::string& reason)
    {
        Problems problems;
        PatchModule module;
        module.init(&context, &dsp);
        givePresets(module);
        // Taken after givePresets and before the read. A reader that cleared the presets first and
        // failed afterwards would pass a test on its return value but not this one.
        const std::string before = presetsText(module);
        problems.expect(!PresetSerializer().loadPresetsFromFile(module, path), "the presets file was read");
        problems.expect(presetsText(module) == before, "the module's presets changed");
        expectRefused(problems, reason);
        return problems.text;
    }

    // A patch whose module UID_M carries the block and a second module: the
    // patch loads whole, the block's module keeps the presets it has without
    // one, and the user is told.
    std::string droppedBlock(const std::string& path, const std::string& reason)
    {
        Problems problems;
        TrunelGroup* root = load(path);
        Trunel* module = root != nullptr ? root->findTrunel("UID_M") : nullptr;
        // UID_O stands after the module with the block, so finding it shows that reading went on
        // past the refused block.
        problems.expect(module != nullptr && root->findTrunel("UID_O") != nullptr,
                        "the patch did not load whole");
        if (module != nullptr)
            problems.expect(module->getPresets().empty(), "the block's presets were read");
        // The message to the user names the module, while the reason itself is looked for in the
        // log below. The two are checked apart because they are different texts.
        bool told = false;
        for (const std::string& text : prompt.errorTexts())
            told = told || text.find("The presets of UID_M could not be read") != std::string::npos;
        problems.expect(told, "no warning about the presets of UID_M");
        problems.expect(log.text().find(reason) != std::string::npos, "no log line with \"" + reason + "\"");
        expectNextLoadWorks(problems);
        return problems.text;
    }

    std::string refusedCatalog(const std::string& path, const std::string& reason)
    {
        Problems problems;
        std::vector<CatalogEntry> entries;
        std::string message;
        // This reader reports a refusal by throwing. If it does not throw, the message stays empty
        // and the check on the reason fails; an exception of another type goes on to runLimited
        // and becomes a problem there.
        try
        {
            CatalogSerializer().readCatalogFile(path, entries);
        }
        catch (const CatalogException& exception)
        {
            message = exception.what();
        }
        problems.expect(entries.empty(), "catalog entries were read");
        problems.expect(message.find(reason) != std::string::npos,
                        "the catalog refusal \"" + message + "\" lacks \"" + reason + "\"");
        return problems.text;
    }

    std::string refusedGroupHeader(const std::string& path, const std::string& reason)
    {
        Problems problems;
        // The group header reader takes a list of files and signals a refusal by returning no
        // record for the file. The log must name the path, since with several files the user could
        // not tell which one failed.
        problems.expect(CatalogSerializer().updateGroupsCache({path}, false, false).empty(),
                        "the group file gave a record");
        expectRefused(problems, reason);
        problems.expect(log.text().find("Unable to parse " + path + "\n") != std::string::npos,
                        "the log does not name the file");
        return problems.text;
    }
};

TEST_F(HostileReaders, EveryReaderRefusesEveryHostileDocumentWithinTimeAndMemory)
{
    const std::string badDeclarationReason = "does not support the requested type of object or operation";
    // The numbers in the expected texts come from the readers' own limits, so these texts follow
    // when a limit is changed. The documents with fixed counts below must still stay above the
    // limits.
    const std::string tooManyAttributes =
        "more than " + std::to_string(kMaxAttributesPerElement) + " attributes";
    const std::string tooManyElements = "more than " + std::to_string(kMaxElements) + " elements";
    const std::string tooManyPresets = "more than " + std::to_string(kMaxPresets) + " presets";
    const std::string tooDeep = "deeper than " + std::to_string(kMaxElementDepth) + " levels";
    const std::string tooManyModules = "more than " + std::to_string(kMaxBuiltModules) + " modules";
    const std::string overBudget = "needs more memory than its read may use";
    const std::string tooMuchMemoryBuilt = "hold more than " + std::to_string(kMaxBuiltBytes >> 20) + " MiB";

    // Made once, in memory, and used by every reader: each is refused before
    // its root element matters.
    const std::string badDeclaration =
        "<?xml version=\"1.0x\"?>\n<TrunelPresets type=\"com.zentor.test.Patch\"/>\n";
    const std::string entities = withLargeEntity("TrunelPresets") +
                                 "<TrunelPresets type=\"com.zentor.test.Patch\">" + repeated("&e;", 900) +
                                 "</TrunelPresets>\n";
    // Each attribute has a name of its own, a0 to a199999. A repeated name would not be well
    // formed, and the document could then be refused for that instead of for its count.
    std::string attributes = std::string(kHostileDeclaration) + "<!DOCTYPE TrunelPresets>\n<TrunelPresets";
    for (int i = 0; i < 200000; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    attributes += "/>\n";
    const std::string elementsHead =
        std::string(kHostileDeclaration) +
        "<!DOCTYPE TrunelPresets>\n<TrunelPresets type=\"com.zentor.test.Patch\">";
    // About 57 MiB, under the 64 MiB a document may have, so it is the count of elements that has
    // to stop the reader and not the size. The next document, 6.6 million times nine bytes, is
    // kept below the bound in the same way.
    const std::string elements = elementsHead + repeated("<a/>", 15000000) + "</TrunelPresets>\n";
    const std::string presets = elementsHead + repeated("<Preset/>", 6600000) + "</TrunelPresets>\n";
    // One preset more than allowed, the smallest count the bound must refuse.
    const std::string somePresets =
        elementsHead + repeated("<Preset name=\"Hostile\"/>", kMaxPresets + 1) + "</TrunelPresets>\n";
    // Presets that fill the most a document may have, 64 MiB.
    const std::string onePreset =
        "<Preset id=\"0\" name=\"Hostile\"><Parameter id=\"0\">1</Parameter></Preset>";
    // The division rounds down, so the text comes as near to 64 MiB as whole presets allow and
    // does not pass it. A preset takes 70 bytes, which gives about 958,700 of them with two
    // elements each; the row expects the element count to refuse it.
    std::string fullBlock = elementsHead;
    const std::string end = "</TrunelPresets>\n";
    fullBlock +=
        repeated(onePreset, ((size_t(64) << 20) - elementsHead.size() - end.size()) / onePreset.size());
    fullBlock += end;
    std::string voice;
    for (int i = 0; i < 1000; ++i)
        voice += "<Trunel id=\"UID_V" + std::to_string(i) + "\" type=\"com.zentor.test.Patch\"/>\n";
    // The text has about 1000 modules, but 256 voices would make 256,000 of them. The reader
    // therefore has to count copies and not just the elements it reads.
    const std::string voices =
        "<PolyphonyAdapter id=\"UID_P\" polyphony=\"256\">\n<TrunelGroup id=\"UID_VG\">\n" + voice +
        "</TrunelGroup>\n</PolyphonyAdapter>\n";

    // Voices of sample maps, each of which fills a node pool when made: few
    // modules, much memory.
    const auto mapVoices = [](int maps, int polyphony)
    {
        std::string voice;
        for (int i = 0; i < maps; ++i)
            voice += "<Trunel id=\"UID_S" + std::to_string(i) + "\" type=\"com.zentor.SampleMap\"/>\n";
        return "<PolyphonyAdapter id=\"UID_P\" polyphony=\"" + std::to_string(polyphony) +
               "\">\n<TrunelGroup id=\"UID_VG\">\n" + voice + "</TrunelGroup>\n</PolyphonyAdapter>\n";
    };
    // 33 maps in 256 voices are 8448 maps, few enough for the bound on modules, so the refusal
    // must come from the memory they would hold.
    const std::string manyMaps = mapVoices(33, 256);
    const std::string manyMapsPatch = write("maps.trunel", patchWith(manyMaps));
    // The acceptable counterpart: the same kind of document with 3 maps in 4 voices has to load,
    // so the memory rule does not refuse sample maps as such.
    const std::string fewMapsPatch = write("fewmaps.trunel", patchWith(mapVoices(3, 4)));

    // Modules that fill 4 MiB each and declare nothing: what the readers
    // build is measured. These rows watch with a limit of 64 MiB, which the
    // readers' own watches share.
    constexpr uint64_t kWatchLimit = uint64_t(64) << 20;
    const std::string tookTooMuch = "took more than 64 MiB of memory";
    // 64 modules of 4 MiB would take 256 MiB, four times the watch's limit, so the reader has to
    // stop partway with modules already built.
    std::string touching;
    for (int i = 0; i < 64; ++i)
        touching += "<Trunel id=\"UID_T" + std::to_string(i) + "\" type=\"com.zentor.test.Touching\"/>\n";
    const std::string touchingPatch = write("touching.trunel", patchWith(touching));
    // Small enough to load with its single voice. The row for it raises the number of voices
    // afterwards, which tests growth outside a read.
    const std::string touchingVoice =
        write("touchingvoice.trunel",
              patchWith("<PolyphonyAdapter id=\"UID_P\" polyphony=\"1\">\n<TrunelGroup id=\"UID_VG\">\n"
                        "<Trunel id=\"UID_T\" type=\"com.zentor.test.Touching\"/>\n</TrunelGroup>\n"
                        "</PolyphonyAdapter>\n"));

    // One file serves several readers: the same bytes go to the patch, presets, catalog and group
    // header rows.
    const std::string badDeclarationFile = write("declaration.xml", badDeclaration);
    const std::string entitiesFile = write("entities.xml", entities);
    const std::string attributesFile = write("attributes.xml", attributes);
    const std::string elementsFile = write("elements.xml", elements);
    const std::string presetsFile = write("presets.tprs", presets);
    const std::string somePresetsFile = write("some.tprs", somePresets);

    const auto blockPatch = [&](const std::string& name, const std::string& document)
    {
        // The true size and the true check sum are written with the block, so it inflates without
        // error and the document inside is what has to be refused.
        const PresetBlock block = compressedWithZeros(document, 0);
        return write(
            name,
            patchWith("<Trunel id=\"UID_M\" type=\"com.zentor.test.Patch\">\n<Presets uSize=\"" +
                      std::to_string(document.size()) + "\" checkSum=\"" + std::to_string(block.checkSum) +
                      "\">" + block.text +
                      "</Presets>\n</Trunel>\n<Trunel id=\"UID_O\" type=\"com.zentor.test.Patch\"/>\n"));
    };
    const std::string b1Patch = blockPatch("b1.trunel", badDeclaration);
    const std::string b2Patch = blockPatch("b2.trunel", entities);
    const std::string b3Patch = blockPatch("b3.trunel", attributes);
    const std::string b4Patch = blockPatch("b4.trunel", elements);
    const std::string b5Patch = blockPatch("b5.trunel", presets);
    const std::string b6Patch = blockPatch("b6.trunel", somePresets);
    const std::string b7Patch = blockPatch("b7.trunel", fullBlock);
    const std::string voicesPatch = write("voices.trunel", patchWith(voices));
    const auto nestedGroups = [](int levels)
    {
        std::string text;
        for (int level = 0; level < levels; ++level)
            text += "<TrunelGroup id=\"UID_N" + std::to_string(level) + "\">";
        return text + repeated("</TrunelGroup>", size_t(levels));
    };
    // A depth far beyond the limit, to show that the reader stops at the limit instead of
    // following the nesting down, where recursion could exhaust the stack.
    const std::string deepPatch = write("deep.trunel", patchWith(nestedGroups(200000)));
    const std::string deepSelection = "<TrunelSelection>" + nestedGroups(200000) + "</TrunelSelection>";
    // With the document and the root group, 100 levels of elements.
    const std::string legalPatch = write("legal.trunel", patchWith(nestedGroups(98)));
    const auto selectionOf = [](const std::string& body)
    { return "<TrunelSelection>" + body + "</TrunelSelection>"; };

    const struct
    {
        std::string label;
        std::function<std::string()> read;
    } rows[] = {
        {"bad declaration, patch", [&] { return refusedPatch(badDeclarationFile, badDeclarationReason); }},
        {"bad declaration, presets file",
         [&] { return refusedPresetsKept(badDeclarationFile, badDeclarationReason); }},
        {"bad declaration, presets block", [&] { return droppedBlock(b1Patch, badDeclarationReason); }},
        {"bad declaration, selection",
         [&] { return refusedSelection(badDeclaration, badDeclarationReason); }},
        {"bad declaration, catalog",
         [&] { return refusedCatalog(badDeclarationFile, badDeclarationReason); }},
        {"bad declaration, group header",
         [&] { return refusedGroupHeader(badDeclarationFile, badDeclarationReason); }},

        {"entities, patch", [&] { return refusedPatch(entitiesFile, overBudget); }},
        {"entities, presets file", [&] { return refusedPresetsKept(entitiesFile, overBudget); }},
        {"entities, presets block", [&] { return droppedBlock(b2Patch, overBudget); }},
        {"entities, selection", [&] { return refusedSelection(entities, overBudget); }},
        {"entities, catalog", [&] { return refusedCatalog(entitiesFile, overBudget); }},
        {"entities, group header", [&] { return refusedGroupHeader(entitiesFile, overBudget); }},

        {"200000 attributes, patch", [&] { return refusedPatch(attributesFile, tooManyAttributes); }},
        {"200000 attributes, presets file",
         [&] { return refusedPresetsKept(attributesFile, tooManyAttributes); }},
        {"200000 attributes, presets block", [&] { return droppedBlock(b3Patch, tooManyAttributes); }},
        {"200000 attributes, selection", [&] { return refusedSelection(attributes, tooManyAttributes); }},
        {"200000 attributes, catalog", [&] { return refusedCatalog(attributesFile, tooManyAttributes); }},
        {"200000 attributes, group header",
         [&] { return refusedGroupHeader(attributesFile, tooManyAttributes); }},

        {"15 million elements, patch", [&] { return refusedPatch(elementsFile, tooManyElements); }},
        {"15 million elements, presets file",
         [&] { return refusedPresetsKept(elementsFile, tooManyElements); }},
        {"15 million elements, presets block", [&] { return droppedBlock(b4Patch, tooManyElements); }},
        {"15 million elements, selection", [&] { return refusedSelection(elements, tooManyElements); }},
        // The catalog's own bound comes first.
        {"15 million elements, catalog",
         [&] { return refusedCatalog(elementsFile, "more than the 4 MiB it may send"); }},
        {"15 million elements, group header",
         [&] { return refusedGroupHeader(elementsFile, tooManyElements); }},

        {"6.6 million presets, presets file",
         [&] { return refusedPresetsKept(presetsFile, tooManyElements); }},
        {"6.6 million presets, presets block", [&] { return droppedBlock(b5Patch, tooManyElements); }},
        {"4097 presets, presets file", [&] { return refusedPresetsKept(somePresetsFile, tooManyPresets); }},
        {"4097 presets, presets block", [&] { return droppedBlock(b6Patch, tooManyPresets); }},

        {"256 voices of 1000 modules, patch", [&] { return refusedPatch(voicesPatch, tooManyModules); }},
        {"256 voices of 1000 modules, selection",
         [&] { return refusedSelection(selectionOf(voices), tooManyModules); }},

        {"256 voices of 33 sample maps, patch",
         [&] { return refusedPatch(manyMapsPatch, tooMuchMemoryBuilt); }},
        {"256 voices of 33 sample maps, selection",
         [&] { return refusedSelection(selectionOf(manyMaps), tooMuchMemoryBuilt); }},
        {"4 voices of 3 sample maps, patch",
         [&]
         {
             // This row expects success and looks into each voice, because a voice with some of
             // its maps left out would still count as a voice.
             Problems problems;
             TrunelGroup* root = load(fewMapsPatch);
             auto* polyphonic =
                 root != nullptr ? dynamic_cast<PolyphonicTrunel*>(root->findTrunel("UID_P")) : nullptr;
             problems.expect(polyphonic != nullptr && polyphonic->getVoiceCount() == 4,
                             "the polyphonic module has not 4 voices");
             if (polyphonic != nullptr)
                 for (TrunelGroup* voice : polyphonic->getVoices())
                 {
                     size_t maps = 0;
                     for (const auto& child : voice->getChildren())
                         maps += dynamic_cast<SampleMap*>(child.second) != nullptr ? 1 : 0;
                     problems.expect(maps == 3, "a voice has " + std::to_string(maps) + " sample maps");
                 }
             expectNextLoadWorks(problems);
             return problems.text;
         }},
        {"64 modules of 4 MiB, patch",
         [&]
         {
             Problems problems;
             const size_t before = Trunel::getTrunelRegistry().size();
             {
                 // The inner block ends the watch before the checks, so that the load of the good
                 // patch is not held to 64 MiB too.
                 ResidentGrowthWatch watch(kWatchLimit);
                 problems.expect(load(touchingPatch) == nullptr, "the patch was built");
             }
             problems.expect(Trunel::getTrunelRegistry().size() == before, "modules were left alive");
             expectRefused(problems, tookTooMuch);
             expectNextLoadWorks(problems);
             return problems.text;
         }},
        {"64 modules of 4 MiB, selection",
         [&]
         {
             Problems problems;
             TrunelGroup target;
             target.init(&context, &dsp);
             {
                 ResidentGrowthWatch watch(kWatchLimit);
                 XMLSerializer reader;
                 Trunel* last = nullptr;
                 problems.expect(
                     !reader.build(selectionOf(touching), target, &context, nullptr, false, &last, false),
                     "the selection was read");
             }
             // The watch stops the read after some modules were made, so this checks that those
             // were taken out of the target again.
             problems.expect(target.getChildren().empty(), "the selection left modules");
             expectRefused(problems, tookTooMuch);
             expectNextLoadWorks(problems);
             return problems.text;
         }},
        {"voices of 4 MiB made later",
         [&]
         {
             Problems problems;
             TrunelGroup* root = load(touchingVoice);
             auto* polyphonic =
                 root != nullptr ? dynamic_cast<PolyphonicTrunel*>(root->findTrunel("UID_P")) : nullptr;
             problems.expect(polyphonic != nullptr && polyphonic->getVoiceCount() == 1,
                             "the patch did not load");
             if (polyphonic == nullptr)
                 return problems.text;
             {
                 // The patch was loaded before the watch began, so just the growth caused by
                 // setVoiceCount is measured.
                 ResidentGrowthWatch watch(kWatchLimit);
                 polyphonic->setVoiceCount(64);
             }
             // The exact number depends on what else takes memory, so the row asks for some new
             // voices but fewer than 64. At 4 MiB each, about 16 reach the limit.
             const uint64_t made = polyphonic->getVoiceCount();
             problems.expect(made > 1 && made < 64, std::to_string(made) + " voices were made");
             // The list holds one group more than the count of voices. The two must still agree
             // after growth was cut short, or a half-made voice would have been left in the list.
             problems.expect(polyphonic->getVoices().size() == made + 1, "voices and count differ");
             problems.expect(log.text().find(tookTooMuch) != std::string::npos,
                             "no log line with \"" + tookTooMuch + "\"");
             // With the watch gone, the module must follow a new count again: being stopped once
             // must not leave it unable to change.
             polyphonic->setVoiceCount(4);
             problems.expect(polyphonic->getVoiceCount() == 4, "the voices were not made afterwards");
             return problems.text;
         }},
        {"200000 levels, patch", [&] { return refusedPatch(deepPatch, tooDeep); }},
        {"200000 levels, selection", [&] { return refusedSelection(deepSelection, tooDeep); }},
        {"100 levels, patch",
         [&]
         {
             Problems problems;
             TrunelGroup* root = load(legalPatch);
             // The groups are numbered from 0, so UID_N97 is the innermost of the 98 and finding
             // it proves that the deepest permitted level was built.
             problems.expect(root != nullptr && Trunel::findTrunelById("UID_N97") != nullptr,
                             "the 100-level patch did not load");
             return problems.text;
         }},
        {"64 MiB presets block", [&] { return droppedBlock(b7Patch, tooManyElements); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.label);
        // Two sets of bounds apply. The child is held to the wide limits of runLimited, and inside
        // it the read is held to the narrower ones of its row, whose violations come back as
        // problem text.
        const Outcome outcome = runLimited([&] { return withinRowBounds(row.label, row.read); });
        EXPECT_TRUE(outcome.finished) << outcome.problems;
        EXPECT_EQ(outcome.problems, "");
    }
}

// Voices of a module that declares 300 MiB: three copies fit in the memory
// bound, four do not. The reader refuses a document of four before building
// anything, and the polyphonic module makes no voice beyond three later.
TEST_F(HostileReaders, VoicesBeyondTheMemoryBoundAreNeverBuilt)
{
    // The polyphony is part of the file name, so the two documents of this test do not overwrite
    // each other.
    const auto voicesOf = [&](int polyphony)
    {
        return write(
            "reserving" + std::to_string(polyphony) + ".trunel",
            patchWith("<PolyphonyAdapter id=\"UID_P\" polyphony=\"" + std::to_string(polyphony) +
                      "\">\n<TrunelGroup id=\"UID_VG\">\n<Trunel id=\"UID_B\" "
                      "type=\"com.zentor.test.Reserving\"/>\n</TrunelGroup>\n</PolyphonyAdapter>\n"));
    };
    // Three voices and the group they are copied from make four copies, 1200 MiB against a bound
    // of 1024. This runs in the test process itself, without a child, as the refusal has to come
    // before any module is built.
    EXPECT_EQ(refusedPatch(voicesOf(3), "hold more than 1024 MiB of memory"), "");

    // Two voices and the group they are copied from are three copies, 900 MiB, which fit.
    TrunelGroup* root = load(voicesOf(2));
    auto* polyphonic = root != nullptr ? dynamic_cast<PolyphonicTrunel*>(root->findTrunel("UID_P")) : nullptr;
    ASSERT_NE(polyphonic, nullptr);
    EXPECT_EQ(polyphonic->getVoiceCount(), 2u);
    polyphonic->setVoiceCount(8);
    // Eight voices would need nine copies. With three already there and no room for a fourth, the
    // count stays at 2 and the list at 3.
    EXPECT_EQ(polyphonic->getVoiceCount(), 2u);
    EXPECT_EQ(polyphonic->getVoices().size(), 3u);
    // The nine voices are the eight asked for and the one they are copied from; the two modules
    // are the group and the module in it. 300 MiB are 307,200 KiB, and the remaining 32 KiB are
    // what the pair holds beside the declared amount.
    EXPECT_NE(log.text().find("9 voices of 2 modules holding 307232 KiB"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("1024 MiB all voices may hold; 0 more voices are made"), std::string::npos);
    // Going down must still work after growth was refused.
    polyphonic->setVoiceCount(1);
    EXPECT_EQ(polyphonic->getVoiceCount(), 1u);
}

} // namespace
} // namespace zentor::test
