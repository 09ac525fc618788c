// A driver for the fuzz targets in a build without libFuzzer (the sanitized
// gcc build): it runs every seed, then mutated copies of them for a fixed
// time, and stops at the first input that crashes, hangs, leaks or breaks a
// sanitizer's rule. The mutations are blind (no coverage feedback): bit and
// byte changes, inserts and erases, dictionary words, splices of two inputs,
// truncation, repeats of an element and changed numbers.
//
// It takes the libFuzzer options it needs, so one command line serves both:
//   <target> [-max_total_time=S] [-runs=N] [-seed=N] [-timeout=S] [-max_len=B]
//            [-dict=FILE] [-artifact_prefix=PATH] seed files or folders...
// The random generator's seed is printed; with the same seed, runs and
// seeds the same inputs are made. An input that fails is written to
// "<artifact_prefix>crash-<sha>" (or "timeout-", "leak-") and printed in
// base64 on the error output, and the program ends with a non-zero status.
// Rerunning the target with that file as the only seed repeats it.

#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Loads the seeds into a pool, passes each through runOne, then keeps drawing two pool entries,
// mixing them in Mutator and running the result until the run count or the time is used up. runOne
// publishes the current input in two globals, and reportInput reads them when a sanitizer's death
// callback, the alarm or a leak check fires. The callbacks, the allocation hooks and the signal
// handler therefore have to be in place before the first input runs. Every random choice comes
// from the one generator inside Mutator, so the order of the draws is part of what a seed repeats.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Weak, so its address is null when the target defines no such function; main tests that before
// calling it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// The sanitizers' allocation hooks (in their runtime, not in every header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));

// Aborts and illegal instructions are reported like any other crash, and the
// run is bounded in memory as under libFuzzer.
extern "C" const char* __asan_default_options()
{
    // The runtime looks this function up by name at startup, before main. With
    // allocator_may_return_null=0 a request over the size limit ends the run with a report instead
    // of handing the target a null pointer.
    return "handle_abort=1:handle_sigill=1:hard_rss_limit_mb=2048:max_allocation_size_mb=2048:"
           "allocator_may_return_null=0";
}

extern "C" const char* __ubsan_default_options()
{
    // Without halt_on_error the checker prints its finding and carries on, and the input that
    // caused it would not be reported.
    return "print_stacktrace=1:halt_on_error=1";
}

namespace
{

using Bytes = std::vector<uint8_t>;

struct Options
{
    // Counted from before the first seed, so slow seeds leave less time for mutations; the seed
    // pass itself is not cut short.
    double seconds = 20;
    // Negative means the time decides. Zero or more replaces the time limit altogether.
    long long runs = -1;
    uint64_t seed = 1;
    // Whole seconds for each input, handed to alarm(); 0 arms no alarm, so an input may then run
    // for any time.
    unsigned timeout = 10;
    // Bounds the mutated inputs only; seeds run at their full length.
    size_t maxLength = 64 * 1024;
    std::string dictionary;
    std::string artifactPrefix = "./";
    std::vector<std::string> seedPaths;
};

// The input being run, for the death callback and the alarm, which may only
// make system calls.
const uint8_t* volatile runningData = nullptr;
volatile size_t runningSize = 0;
// A plain array, so that reportInput can build a path without allocating. main fills it with
// snprintf, which cuts a longer prefix to 4095 characters.
char artifactPrefix[4096];

// Atomic because the target may allocate on several threads. Relaxed order is enough, as the
// counters guard no other data.
std::atomic<long long> mallocs{0};
std::atomic<long long> frees{0};
long long leakChecks = 0;

// Called from inside the allocator, so it must not allocate: that would call it again.
void countMalloc(const volatile void*, size_t)
{
    mallocs.fetch_add(1, std::memory_order_relaxed);
}

void countFree(const volatile void*)
{
    frees.fetch_add(1, std::memory_order_relaxed);
}

// Uses write() and not stdio, whose locks or buffers the interrupted code may be holding. A short
// write continues with the rest; a failed one drops the text.
void writeText(const char* text)
{
    size_t length = std::strlen(text);
    while (length > 0)
    {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void writeNumber(unsigned long long value)
{
    // Filled from the back: 305 puts '5', '0' and '3' at places 22, 21 and 20 and prints from 20.
    // The longest 64-bit value has 20 digits, and the do loop prints a zero as "0".
    char digits[24];
    int at = sizeof digits - 1;
    digits[at] = '\0';
    do
    {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && at > 0);
    writeText(digits + at);
}

// FNV-1a of the input, for the file name: the same input, the same name.
uint64_t hashOf(const uint8_t* data, size_t size)
{
    uint64_t hash = 1469598103934665603ull;
    // Unsigned multiplication wraps by definition, so the overflow here is not undefined
    // behaviour.
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

// Writes the running input to its artifact file and in base64 to the error
// output. Only system calls: it runs from a signal or the sanitizer's end.
void reportInput(const char* kind)
{
    const uint8_t* data = runningData;
    const size_t size = runningSize;
    // Null means that no input is running, as during startup or between two runs; a failure there
    // has nothing to write.
    if (data == nullptr)
        return;
    static const char hexDigits[] = "0123456789abcdef";
    // The 64 bytes beyond the prefix hold the kind, a dash, 16 hex digits and the final null: 25
    // bytes for "timeout". A new kind must fit as well.
    char path[sizeof artifactPrefix + 64];
    size_t at = 0;
    for (const char* p = artifactPrefix; *p != '\0' && at < sizeof artifactPrefix; ++p)
        path[at++] = *p;
    for (const char* p = kind; *p != '\0'; ++p)
        path[at++] = *p;
    path[at++] = '-';
    const uint64_t hash = hashOf(data, size);
    // From the top four bits down, with leading zeros kept, so the name has 16 digits for any
    // hash.
    for (int shift = 60; shift >= 0; shift -= 4)
        path[at++] = hexDigits[(hash >> shift) & 15];
    path[at] = '\0';
    // O_TRUNC keeps no tail of an older file with this name. If the file cannot be opened, the
    // base64 below still preserves the input.
    const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor >= 0)
    {
        for (size_t done = 0; done < size;)
        {
            const ssize_t written = ::write(descriptor, data + done, size - done);
            if (written <= 0)
                break;
            done += static_cast<size_t>(written);
        }
        ::close(descriptor);
    }
    writeText("\n== fuzz driver: ");
    writeText(kind);
    writeText(" on an input of ");
    writeNumber(size);
    writeText(" bytes, written to ");
    writeText(descriptor >= 0 ? path : "(could not write the file)");
    writeText("\n== base64 of the input:\n");
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // 76 characters, the newline and the null.
    char line[78];
    size_t column = 0;
    // Three bytes become four characters, and missing bytes at the end count as zero and show as
    // '='. The single byte 0x4d gives "TQ==".
    for (size_t i = 0; i < size; i += 3)
    {
        const uint32_t a = data[i];
        const uint32_t b = i + 1 < size ? data[i + 1] : 0;
        const uint32_t c = i + 2 < size ? data[i + 2] : 0;
        const uint32_t triple = (a << 16) | (b << 8) | c;
        line[column++] = alphabet[(triple >> 18) & 63];
        line[column++] = alphabet[(triple >> 12) & 63];
        line[column++] = i + 1 < size ? alphabet[(triple >> 6) & 63] : '=';
        line[column++] = i + 2 < size ? alphabet[triple & 63] : '=';
        // The column grows by four, so it meets 76 exactly, after 57 bytes; the second test
        // flushes a shorter last line.
        if (column == 76 || i + 3 >= size)
        {
            line[column++] = '\n';
            line[column] = '\0';
            writeText(line);
            column = 0;
        }
    }
    writeText("== end of the input\n");
}

void onDeath()
{
    reportInput("crash");
}

// Runs on the SIGALRM that runOne arms, on top of whatever the target was doing. _exit skips exit
// handlers and stream flushing, which could wait for a lock held by the interrupted code. Status
// 70 sets a timeout apart from a leak (1) and unusable files (2).
void onAlarm(int)
{
    writeText("\n== fuzz driver: an input ran longer than its timeout\n");
    __sanitizer_print_stack_trace();
    reportInput("timeout");
    ::_exit(70);
}

bool readFile(const std::string& path, Bytes& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file is a valid seed of no bytes; only a read error makes this false.
    return !in.bad();
}

// The files named and the files directly in the folders named, in name order.
std::vector<std::string> seedFiles(const std::vector<std::string>& paths)
{
    std::vector<std::string> files;
    for (const std::string& path : paths)
    {
        struct stat status = {};
        if (::stat(path.c_str(), &status) != 0)
        {
            std::fprintf(stderr, "fuzz driver: no seed file or folder %s\n", path.c_str());
            std::exit(2);
        }
        if (!S_ISDIR(status.st_mode))
        {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> inFolder;
        if (DIR* folder = ::opendir(path.c_str()))
        {
            while (const dirent* entry = ::readdir(folder))
            {
                const std::string file = path + "/" + entry->d_name;
                struct stat fileStatus = {};
                // stat follows links, so a link to a regular file counts. Subfolders, "." and ".."
                // are dropped, which keeps the search to one level.
                if (::stat(file.c_str(), &fileStatus) == 0 && S_ISREG(fileStatus.st_mode))
                    inFolder.push_back(file);
            }
            ::closedir(folder);
        }
        // readdir gives no fixed order. Sorting gives each seed the same pool index every time,
        // without which the same random seed would pick other inputs.
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

// A libFuzzer dictionary: one quoted word a line, "name=" before it
// optional, \\, \" and \xNN escapes; other lines are left out.
std::vector<Bytes> readDictionary(const std::string& path)
{
    std::vector<Bytes> words;
    std::ifstream in(path);
    if (!in)
    {
        std::fprintf(stderr, "fuzz driver: cannot read the dictionary %s\n", path.c_str());
        std::exit(2);
    }
    for (std::string line; std::getline(in, line);)
    {
        // The first and the last quote bound the word, so escaped quotes inside need no special
        // search: k="a\"b" yields a"b.
        const size_t open = line.find('"');
        const size_t close = line.rfind('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open)
            continue;
        Bytes word;
        for (size_t i = open + 1; i < close; ++i)
        {
            // A backslash just before the closing quote has nothing to escape and stands for
            // itself.
            if (line[i] != '\\' || i + 1 >= close)
            {
                word.push_back(static_cast<uint8_t>(line[i]));
                continue;
            }
            const char next = line[++i];
            // Needs two more characters before the closing quote; otherwise the 'x' is taken as a
            // plain escaped character.
            if (next == 'x' && i + 2 < close)
            {
                word.push_back(
                    static_cast<uint8_t>(std::strtoul(line.substr(i + 1, 2).c_str(), nullptr, 16)));
                // Skips the two digits; the loop's own step then moves past the second one.
                i += 2;
            }
            else
                word.push_back(static_cast<uint8_t>(next));
        }
        if (!word.empty())
            words.push_back(word);
    }
    return words;
}

// Makes new inputs from old ones and owns the run's random generator. main draws its pool picks
// through below() too, so adding, removing or reordering a draw anywhere changes all inputs that
// follow for a given seed.
class Mutator
{
public:
    Mutator(uint64_t seed, size_t maxLength, std::vector<Bytes> dictionary)
        : random(seed), maxLength(maxLength), dictionary(std::move(dictionary))
    {
    }

    // A copy of the base with one to four mutations; other is a second
    // input for splices.
    Bytes mutate(const Bytes& base, const Bytes& other)
    {
        // Works on a copy, since the base is an entry of main's pool and may be picked again.
        Bytes input = base;
        const int count = 1 + below(4);
        for (int i = 0; i < count; ++i)
            mutateOnce(input, other);
        // The one place that enforces the limit: a splice adds bytes unchecked, insertAt may pass
        // the limit by part of a block, and a seed may be too long from the start.
        if (input.size() > maxLength)
            input.resize(maxLength);
        return input;
    }

    // Uniform from 0 to bound - 1. A bound of 0 gives 0 rather than letting bound - 1 wrap, so
    // callers that index with the result must first rule out an empty container.
    size_t below(size_t bound)
    {
        return bound == 0 ? 0 : std::uniform_int_distribution<size_t>(0, bound - 1)(random);
    }

private:
    // A length that is mostly small.
    size_t spanLength(size_t limit)
    {
        if (limit == 0)
            return 0;
        // With a limit of 1000, seven calls in eight give 1 to 16 and the eighth 1 to 1000. The
        // result never exceeds the limit, which callers rely on when they add it to an offset.
        const size_t cap = below(8) == 0 ? limit : std::min<size_t>(limit, 16);
        return 1 + below(cap);
    }

    void insertAt(Bytes& input, size_t at, const Bytes& bytes, size_t repeats = 1)
    {
        // Expects at to be no greater than the input's size. An input already at the limit is left
        // as it is.
        if (bytes.empty() || input.size() >= maxLength)
            return;
        // Keeps a large repeat count from building a huge block. With a limit of 65536, an input
        // of 65000 and 100 bytes, 4096 repeats become 536 / 100 + 1 = 6; mutate cuts off the
        // excess. The + 1 also keeps at least one copy.
        repeats = std::min(repeats, (maxLength - input.size()) / bytes.size() + 1);
        Bytes block;
        block.reserve(bytes.size() * repeats);
        for (size_t i = 0; i < repeats; ++i)
            block.insert(block.end(), bytes.begin(), bytes.end());
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
    }

    // The bytes of an element's start tag, or of a tag and what follows it
    // to a later ">", from a random "<".
    bool elementSpan(const Bytes& input, size_t& begin, size_t& end)
    {
        std::vector<size_t> opens;
        for (size_t i = 0; i < input.size(); ++i)
            if (input[i] == '<')
                opens.push_back(i);
        if (opens.empty())
            return false;
        begin = opens[below(opens.size())];
        // For "<a><b>x</b>" from the first '<', a count of 2 gives "<a><b>". Nothing is parsed, so
        // the span need not be balanced. When too few '>' follow, the result is false and end is
        // not set.
        int closes = 1 + static_cast<int>(below(4));
        for (size_t i = begin + 1; i < input.size(); ++i)
            if (input[i] == '>' && --closes == 0)
            {
                end = i + 1;
                return true;
            }
        return false;
    }

    void mutateOnce(Bytes& input, const Bytes& other)
    {
        static const char special[] = "<>/\"'=&;#x09 \n\t?![]-:";
        // Kept as text because they replace digits in the input's text; signs, exponents and words
        // land where only digits stood.
        static const char* const numbers[] = {"0",
                                              "1",
                                              "-1",
                                              "255",
                                              "256",
                                              "257",
                                              "4096",
                                              "4097",
                                              "16384",
                                              "16385",
                                              "65535",
                                              "65536",
                                              "2147483647",
                                              "2147483648",
                                              "-2147483648",
                                              "4294967296",
                                              "9223372036854775807",
                                              "1e308",
                                              "-1e308",
                                              "nan",
                                              "inf",
                                              "0.0000001",
                                              "99999999999999999999"};
        // The size before the change; once a case has resized the input, this value no longer
        // describes it.
        const size_t size = input.size();
        // Twelve equal chances, the last through default, so a new case needs a larger bound. A
        // case with nothing to work on leaves the input unchanged.
        switch (below(12))
        {
        case 0: // a bit
            if (size > 0)
                input[below(size)] ^= static_cast<uint8_t>(1u << below(8));
            break;
        case 1: // a byte, often one of the format's
            // The - 1 leaves out the string's final null. In C++17 the right side, with its draws,
            // is evaluated before the index; splitting the statement the other way round would
            // change what a seed produces.
            if (size > 0)
                input[below(size)] = below(2) == 0 ? static_cast<uint8_t>(special[below(sizeof special - 1)])
                                                   : static_cast<uint8_t>(below(256));
            break;
        case 2: // erase a span
            if (size > 0)
            {
                const size_t at = below(size);
                const size_t length = spanLength(size - at);
                input.erase(input.begin() + static_cast<std::ptrdiff_t>(at),
                            input.begin() + static_cast<std::ptrdiff_t>(at + length));
            }
            break;
        case 3: // insert random bytes
        {
            Bytes bytes(spanLength(16));
            for (uint8_t& byte : bytes)
                byte = static_cast<uint8_t>(below(256));
            // size + 1 lets the end of the input be chosen too.
            insertAt(input, below(size + 1), bytes);
            break;
        }
        case 4: // a dictionary word, inserted or over what was there
            if (!dictionary.empty())
            {
                const Bytes& word = dictionary[below(dictionary.size())];
                const size_t at = below(size + 1);
                // Overwriting keeps the length and is done only where the whole word fits: a word
                // of 4 at place 7 of 10 bytes is inserted instead.
                if (below(2) == 0 || at + word.size() > size)
                    insertAt(input, at, word);
                else
                    std::copy(word.begin(), word.end(), input.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        case 5: // the start of this input and the end of the other
            if (!other.empty())
            {
                const size_t cut = below(size + 1);
                const size_t from = below(other.size());
                input.resize(cut);
                input.insert(input.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
            }
            break;
        case 6: // a span of the other inserted
            if (!other.empty())
            {
                const size_t from = below(other.size());
                const size_t length = spanLength(other.size() - from);
                insertAt(input, below(size + 1),
                         Bytes(other.begin() + static_cast<std::ptrdiff_t>(from),
                               other.begin() + static_cast<std::ptrdiff_t>(from + length)));
            }
            break;
        case 7: // truncated
            if (size > 0)
                input.resize(below(size));
            break;
        case 8: // an element repeated
        {
            size_t begin = 0;
            size_t end = 0;
            if (elementSpan(input, begin, end))
            {
                // Repeating a bare start tag nests deeply, while a balanced span makes a long row
                // of siblings.
                static const size_t repeats[] = {1, 2, 8, 64, 512, 4096};
                insertAt(input, end,
                         Bytes(input.begin() + static_cast<std::ptrdiff_t>(begin),
                               input.begin() + static_cast<std::ptrdiff_t>(end)),
                         repeats[below(std::size(repeats))]);
            }
            break;
        }
        case 9: // a number changed
        {
            std::vector<size_t> starts;
            // Collects the first digit of each run: in "x12y305" places 1 and 4. A minus sign is
            // not part of the run, so "-5" can become "--1".
            for (size_t i = 0; i < size; ++i)
                if (input[i] >= '0' && input[i] <= '9' &&
                    (i == 0 || input[i - 1] < '0' || input[i - 1] > '9'))
                    starts.push_back(i);
            if (starts.empty())
                break;
            const size_t at = starts[below(starts.size())];
            size_t end = at;
            while (end < size && input[end] >= '0' && input[end] <= '9')
                ++end;
            const char* number = numbers[below(std::size(numbers))];
            input.erase(input.begin() + static_cast<std::ptrdiff_t>(at),
                        input.begin() + static_cast<std::ptrdiff_t>(end));
            insertAt(input, at, Bytes(number, number + std::strlen(number)));
            break;
        }
        case 10: // a span copied over another place
            if (size > 1)
            {
                const size_t from = below(size);
                const size_t length = spanLength(size - from);
                // Keeps the whole span inside: 4 bytes of 10 may land at 0 to 6, and the size does
                // not change. The span is first copied to a temporary because source and target
                // may overlap.
                const size_t to = below(size - length + 1);
                std::copy_n(Bytes(input.begin() + static_cast<std::ptrdiff_t>(from),
                                  input.begin() + static_cast<std::ptrdiff_t>(from + length))
                                .begin(),
                            length, input.begin() + static_cast<std::ptrdiff_t>(to));
            }
            break;
        default: // a line repeated
        {
            if (size == 0)
                break;
            size_t begin = below(size);
            while (begin > 0 && input[begin - 1] != '\n')
                --begin;
            size_t end = begin;
            while (end < size && input[end] != '\n')
                ++end;
            // Takes the newline along, so the copies are whole lines; a last line without one is
            // joined to itself.
            if (end < size)
                ++end;
            insertAt(input, end,
                     Bytes(input.begin() + static_cast<std::ptrdiff_t>(begin),
                           input.begin() + static_cast<std::ptrdiff_t>(end)),
                     1 + below(16));
            break;
        }
        }
    }

    // The standard fixes this engine's sequence but not that of uniform_int_distribution, so a
    // seed repeats a run only with the same standard library.
    std::mt19937_64 random;
    size_t maxLength;
    std::vector<Bytes> dictionary;
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        const size_t equals = argument.find('=');
        // An argument without a leading dash or without '=' is taken as a path, so "-help" ends in
        // the message about a missing seed.
        if (argument.size() < 2 || argument[0] != '-' || equals == std::string::npos)
        {
            options.seedPaths.push_back(argument);
            continue;
        }
        const std::string name = argument.substr(1, equals - 1);
        // Splits at the first '=', so a path that contains another one stays whole.
        const std::string value = argument.substr(equals + 1);
        // Numbers are not checked, and text that is none reads as 0: "-runs=abc" runs the seeds
        // and no mutations.
        if (name == "max_total_time")
            options.seconds = std::strtod(value.c_str(), nullptr);
        else if (name == "runs")
            options.runs = std::strtoll(value.c_str(), nullptr, 10);
        else if (name == "seed")
            options.seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (name == "timeout")
            options.timeout = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        else if (name == "max_len")
            options.maxLength = std::strtoull(value.c_str(), nullptr, 10);
        else if (name == "dict")
            options.dictionary = value;
        else if (name == "artifact_prefix")
            options.artifactPrefix = value;
        else
            std::fprintf(stderr, "fuzz driver: option %s is not known here; left out\n", argument.c_str());
    }
    return options;
}

// Runs one input, then looks for a leak when it allocated more than it
// freed. True when it leaked.
bool runOne(const Bytes& input, unsigned timeout)
{
    // Set before the alarm is armed and cleared only after the leak check, so each kind of report
    // finds its input. The vector must not change in between.
    runningData = input.data();
    runningSize = input.size();
    const long long mallocsBefore = mallocs.load(std::memory_order_relaxed);
    const long long freesBefore = frees.load(std::memory_order_relaxed);
    ::alarm(timeout);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ::alarm(0);
    const long long allocated = mallocs.load(std::memory_order_relaxed) - mallocsBefore;
    const long long freed = frees.load(std::memory_order_relaxed) - freesBefore;
    bool leaked = false;
    // A full leak check is slow, so it runs only when this input left more allocations than frees.
    // That alone proves no leak: memory a target keeps in a static is still reachable and passes.
    if (allocated > freed)
    {
        ++leakChecks;
        // The recoverable form returns instead of ending the process, which leaves time to write
        // the input.
        leaked = __lsan_do_recoverable_leak_check() != 0;
        if (leaked)
            reportInput("leak");
    }
    runningData = nullptr;
    runningSize = 0;
    return leaked;
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = parseOptions(argc, argv);
    std::snprintf(artifactPrefix, sizeof artifactPrefix, "%s", options.artifactPrefix.c_str());
    const std::vector<Bytes> dictionary =
        options.dictionary.empty() ? std::vector<Bytes>() : readDictionary(options.dictionary);
    std::vector<Bytes> pool;
    for (const std::string& file : seedFiles(options.seedPaths))
    {
        Bytes bytes;
        if (!readFile(file, bytes))
        {
            std::fprintf(stderr, "fuzz driver: cannot read the seed %s\n", file.c_str());
            return 2;
        }
        pool.push_back(std::move(bytes));
    }
    // Without seeds the mutations start from one empty input; the picks below need a pool that is
    // not empty.
    if (pool.empty())
        pool.emplace_back();
    const size_t seedCount = pool.size();
    std::fprintf(
        stderr,
        "fuzz driver: %zu seeds, random seed %llu (-seed=%llu repeats this run), %g s, timeout %u s, "
        "inputs up to %zu bytes, %zu dictionary words\n",
        seedCount, static_cast<unsigned long long>(options.seed),
        static_cast<unsigned long long>(options.seed), options.seconds, options.timeout, options.maxLength,
        dictionary.size());

    __sanitizer_set_death_callback(onDeath);
    // gcc's undefined-behaviour checker is a runtime of its own, with a
    // death callback of its own.
    if (void* undefinedChecker = ::dlopen("libubsan.so.1", RTLD_NOW | RTLD_NOLOAD))
        if (auto setCallback = reinterpret_cast<void (*)(void (*)())>(
                ::dlsym(undefinedChecker, "__sanitizer_set_death_callback")))
            setCallback(onDeath);
    __sanitizer_install_malloc_and_free_hooks(countMalloc, countFree);
    struct sigaction alarmAction = {};
    alarmAction.sa_handler = onAlarm;
    // Must come before the first alarm: SIGALRM's default action would end the process with no
    // report.
    sigaction(SIGALRM, &alarmAction, nullptr);
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);

    const auto start = std::chrono::steady_clock::now();
    for (const Bytes& seed : pool)
        if (runOne(seed, options.timeout))
            return 1;
    const double seedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "fuzz driver: every seed ran (%.1f s)\n", seedSeconds);

    // Inputs made here join the pool now and then, so mutations stack.
    constexpr size_t kPoolLimit = 1024;
    Mutator mutator(options.seed, options.maxLength, dictionary);
    long long runs = 0;
    for (;;)
    {
        if (options.runs >= 0
                ? runs >= options.runs
                : std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
                      options.seconds)
            break;
        // References into the pool, valid only until it changes; it changes at the end of a round,
        // after the mutated copy has been made and run.
        const Bytes& base = pool[mutator.below(pool.size())];
        const Bytes& other = pool[mutator.below(pool.size())];
        Bytes input = mutator.mutate(base, other);
        if (runOne(input, options.timeout))
            return 1;
        ++runs;
        // About one input in eight is kept. It is moved, not copied, as its run is over and the
        // reporting pointer is cleared.
        if (mutator.below(8) == 0)
        {
            if (pool.size() < kPoolLimit)
                pool.push_back(std::move(input));
            else
                pool[seedCount + mutator.below(kPoolLimit - seedCount)] = std::move(input);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(
        stderr,
        "fuzz driver: done, %zu seeds and %lld mutated inputs in %.1f s (%lld leak checks), none failed\n",
        seedCount, runs, seconds, leakChecks);
    return 0;
}
