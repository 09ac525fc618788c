// The VST 3 library the factory's tests probe: one library, copied by the
// tests under many names, each copy reading what it is from the text file
// beside it ("<library>.probe", key=value lines). Keys:
//   vendor     the factory's vendor
//   class      (one line per class) "<32 hex digits>;<category>;<name>;<subcategories>;<flags>"
//   factory2   0: the factory answers only as IPluginFactory
//   fault      "<place>-<how>": place entry, factory, info, count, classinfo,
//              query, release or exit; how null (a null write), throw,
//              divide (by zero), endless, abort or exit (_exit(0))

#include "plugins/vst3/Vst3Abi.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace zentor::vst3;

namespace
{

// One accepted class line of the probe file, decoded once by readSettings; getClassInfo and
// getClassInfo2 copy from it.
struct ClassLine
{
    // Raw bytes, not text: a zero byte may stand anywhere, so it is moved with memcpy and has no
    // terminator.
    char cid[16];
    std::string category;
    std::string name;
    std::string subCategories;
    uint32_t flags;
};

// Set before the probe file is opened, so a missing file is not tried again and the settings stay
// as first read while the library is loaded.
bool settingsRead = false;
std::map<std::string, std::string> settings;
std::vector<ClassLine> classes;

// A missing key reads like an empty value. That is why factory2 counts as on unless it is exactly
// "0".
std::string setting(const std::string& key)
{
    const auto found = settings.find(key);
    return found == settings.end() ? std::string() : found->second;
}

// A character that is no hexadecimal digit counts as 0, so a wrong digit changes the id but does
// not drop the class.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return 0;
}

// Empty pieces are kept: "a;;b" gives "a", "" and "b". A class line with no subcategories
// therefore still has its five pieces.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

void readSettings()
{
    if (settingsRead)
        return;
    settingsRead = true;
    Dl_info info = {};
    // The address of this very function leads to the file this copy was loaded from, which is how
    // copies under different names find different settings.
    if (!dladdr(reinterpret_cast<void*>(&readSettings), &info) || !info.dli_fname)
        return;
    FILE* file = std::fopen((std::string(info.dli_fname) + ".probe").c_str(), "r");
    if (!file)
        return;
    char line[2048];
    while (std::fgets(line, sizeof line, file))
    {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        // The first "=" splits the line, so a value may hold more of them.
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = text.substr(0, equals);
        const std::string value = text.substr(equals + 1);
        // Class lines add up in file order; for another key that is repeated the last line wins.
        if (key != "class")
        {
            settings[key] = value;
            continue;
        }
        const std::vector<std::string> pieces = split(value, ';');
        // Pieces after the fifth are ignored, so a ";" inside a name would shift the fields behind
        // it.
        if (pieces.size() < 5 || pieces[0].size() != 32)
            continue;
        ClassLine made{};
        // Two digits make a byte, high one first: "5A" gives 5 * 16 + 10 = 90.
        for (int i = 0; i < 16; ++i)
            made.cid[i] = char(hexValue(pieces[0][2 * i]) * 16 + hexValue(pieces[0][2 * i + 1]));
        made.category = pieces[1];
        made.name = pieces[2];
        made.subCategories = pieces[3];
        made.flags = uint32_t(std::strtoul(pieces[4].c_str(), nullptr, 10));
        classes.push_back(made);
    }
    std::fclose(file);
}

// Volatile both as pointer and as target, so the compiler can neither assume the null value nor
// drop the write that is meant to fault.
volatile int* volatile nowhere = nullptr;
// Volatile for the same reason: the division has to happen at run time and not be folded away.
volatile int zero = 0;
volatile int numerator = 1;

// Does what the fault setting asks at this place.
__attribute__((no_sanitize("undefined"), noinline)) void faultAt(const char* place)
{
    // The entry points and most factory methods call this first, so whichever runs first loads the
    // settings. countClasses and the class info methods depend on that for their list.
    readSettings();
    const std::string fault = setting("fault");
    const std::string prefix = std::string(place) + "-";
    // With fault "info-null", place "info" gives the prefix "info-" and leaves "null". The match
    // is at the start, so "classinfo-null" does not fire at "info".
    if (fault.compare(0, prefix.size(), prefix) != 0)
        return;
    const std::string how = fault.substr(prefix.size());
    // A word that none of the branches knows does nothing, and the call goes on normally.
    if (how == "null")
        *nowhere = 1;
    else if (how == "throw")
        throw std::runtime_error("the scan subject refuses");
    else if (how == "divide")
        zero = numerator / zero;
    else if (how == "endless")
        for (;;)
            ::pause();
    else if (how == "abort")
        std::abort();
    else if (how == "exit")
        _exit(0);
}

void copyText(char* to, size_t room, const std::string& from)
{
    // strncpy writes no terminator when the text fills the room, hence the zero set by hand;
    // longer text is cut to room - 1 bytes.
    std::strncpy(to, from.c_str(), room - 1);
    to[room - 1] = 0;
}

// Answers the probing side from the settings. It is a single static object, so the reference count
// is a constant 1 and nothing is ever deleted.
class Factory : public IPluginFactory2
{
public:
    tresult queryInterface(const TUID queried, void** obj) override
    {
        faultAt("query");
        if (!obj)
            return kInvalidArgument;
        // With factory2=0 the newer interface is denied although the methods exist, which leaves a
        // caller with getClassInfo and so without flags or subcategories.
        const bool second = setting("factory2") != "0";
        if (sameId(queried, FUnknown::iid.bytes) || sameId(queried, IPluginFactory::iid.bytes) ||
            (second && sameId(queried, IPluginFactory2::iid.bytes)))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override
    {
        faultAt("release");
        return 1;
    }
    tresult getFactoryInfo(PFactoryInfo* info) override
    {
        faultAt("info");
        // Cleared first so that the fields not filled below read as zero.
        std::memset(info, 0, sizeof *info);
        copyText(info->vendor, sizeof info->vendor, setting("vendor"));
        copyText(info->url, sizeof info->url, "https://example.invalid");
        return kResultOk;
    }
    int32 countClasses() override
    {
        faultAt("count");
        return int32(classes.size());
    }
    tresult getClassInfo(int32 index, PClassInfo* info) override
    {
        faultAt("classinfo");
        if (index < 0 || size_t(index) >= classes.size())
            return kInvalidArgument;
        const ClassLine& line = classes[size_t(index)];
        std::memcpy(info->cid, line.cid, sizeof info->cid);
        info->cardinality = kManyInstances;
        copyText(info->category, sizeof info->category, line.category);
        copyText(info->name, sizeof info->name, line.name);
        return kResultOk;
    }
    tresult createInstance(FIDString, FIDString, void** obj) override
    {
        // Instances are always refused; the subject exists to be listed. The pointer is cleared so
        // the caller keeps no stale one.
        if (obj)
            *obj = nullptr;
        return kNotImplemented;
    }
    tresult getClassInfo2(int32 index, PClassInfo2* info) override
    {
        // Shares its place name with getClassInfo, so a "classinfo" fault strikes whichever of the
        // two is called.
        faultAt("classinfo");
        if (index < 0 || size_t(index) >= classes.size())
            return kInvalidArgument;
        const ClassLine& line = classes[size_t(index)];
        std::memcpy(info->cid, line.cid, sizeof info->cid);
        info->cardinality = kManyInstances;
        copyText(info->category, sizeof info->category, line.category);
        copyText(info->name, sizeof info->name, line.name);
        info->classFlags = line.flags;
        copyText(info->subCategories, sizeof info->subCategories, line.subCategories);
        // Differs from the factory's vendor on purpose of comparison: a test can tell which of the
        // two a reader took.
        copyText(info->vendor, sizeof info->vendor, "Class Vendor");
        copyText(info->version, sizeof info->version, "1.0.0");
        copyText(info->sdkVersion, sizeof info->sdkVersion, "VST 3.7");
        return kResultOk;
    }
};

Factory factory;

} // namespace

// C linkage and default visibility let a loader find these functions by their plain names.
extern "C"
{
    __attribute__((visibility("default"))) bool ModuleEntry(void*)
    {
        faultAt("entry");
        return true;
    }

    __attribute__((visibility("default"))) bool ModuleExit()
    {
        faultAt("exit");
        return true;
    }

    __attribute__((visibility("default"))) IPluginFactory* GetPluginFactory()
    {
        faultAt("factory");
        return &factory;
    }
}
