/*
 * Implements the doubles and the fixture with which patches are built in memory, saved and
 * inspected. The PatchTest constructor registers the service doubles globally, and its destructor
 * clears them again. Tests build a tree with makeGroup and add, both of which go through
 * setIdentity, then write it with savePatch or saveTo and examine the text with hasLine or
 * validates. What the serializer asks of the services is answered from the doubles' public fields,
 * which tests fill beforehand or check afterwards.
 */
#include "PatchFixture.h"

#include "PresetFixture.h"

#include "foundation/Prefs.h"
#include "model/parameters/Parameter.h"
#include "support/BuildPaths.h"

#include <arpa/inet.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace zentor::test
{

// Vanished targets are listed here although getTarget fails for them, which plays a target that
// disappears between the listing and the query. Ids are appended; out is not cleared.
void FakeOSCClient::getTargetIds(std::vector<int32_t>& out)
{
    for (const auto& entry : targets)
        out.push_back(entry.first);
    for (const auto& entry : vanished)
        out.push_back(entry.first);
}

void FakeOSCClient::getModulesOfTarget(std::vector<std::string>& out, int32_t target)
{
    if (const auto found = targets.find(target); found != targets.end())
        out.insert(out.end(), found->second.modules.begin(), found->second.modules.end());
    if (const auto found = vanished.find(target); found != vanished.end())
        out.insert(out.end(), found->second.begin(), found->second.end());
}

// On failure the three outputs keep their former values.
bool FakeOSCClient::getTarget(int32_t target, std::string& name, std::string& host, uint32_t& port)
{
    const auto found = targets.find(target);
    if (found == targets.end())
        return false;
    name = found->second.name;
    host = found->second.host;
    port = found->second.port;
    return true;
}

bool FakeOSCClient::addTarget(const std::string& name, const std::string& host, uint32_t port, bool sends,
                              int32_t& number)
{
    if (std::find(unresolvable.begin(), unresolvable.end(), host) != unresolvable.end())
        return false;
    // Takes the lowest free number: with 1 and 3 in use the new target gets 2. Vanished numbers
    // count as used, or getTargetIds would list one number twice.
    number = 1;
    while (targets.count(number) != 0 || vanished.count(number) != 0)
        ++number;
    targets[number] = Target{name, host, port, {}};
    requested[number] = sends;
    in_addr address{};
    const bool local = host == "localhost" ||
                       (inet_aton(host.c_str(), &address) != 0 && (ntohl(address.s_addr) >> 24) == 127);
    sending[number] = sends && local;
    return true;
}

bool FakeOSCClient::addModuleTarget(const std::string& id, int32_t target)
{
    const auto found = targets.find(target);
    if (found == targets.end())
        return false;
    std::vector<std::string>& modules = found->second.modules;
    // A module is listed once per target; a repeat is refused like an unknown target.
    if (std::find(modules.begin(), modules.end(), id) != modules.end())
        return false;
    modules.push_back(id);
    return true;
}

// Repeats are not detected: a path scripted as MediaLoaded joins paths on every call, so a test
// wanting another answer must change results.
int32_t FakeMediaPool::load(const std::string& path)
{
    loadRequests.push_back(path);
    const auto found = results.find(path);
    const int32_t result = found != results.end() ? found->second : MediaFileMissing;
    if (result == MediaLoaded)
        paths.push_back(path);
    return result;
}

// Keyed by unique id, so the module needs its id first, and a later assignment replaces the
// earlier one.
void FakeWorkerPool::assignWorker(Trunel* module, int32_t worker)
{
    if (module != nullptr)
        assignments[module->getUID()] = worker;
}

PatchModule::PatchModule(const std::string& typeId)
{
    setTypeId(typeId);
    add(new Parameter(this, 0, "Level", 5.0, GuiType::Slider, true, "", 2, 0.0, 10.0, 0.1,
                      DisplayCurve::Linear, ""));
    add(new Parameter(this, 1, "Label", std::string("abc"), GuiType::Textbox, true, "",
                      DisplayCurve::Linear));
    add(new Parameter(this, 2, "On", false, GuiType::Checkbox, true, DisplayCurve::Linear));
    add(new Parameter(this, 3, "Steps", int32_t(7), GuiType::Slider, true, "", 0, 100, DisplayCurve::Linear));
}

std::vector<std::string> ThrowingModule::getCustomDataKeys() const
{
    throw std::runtime_error("custom data unreadable");
}

FakeDSPAdapter::FakeDSPAdapter(TrunelGroup* group, int sampleRate, int blockSize, int fftSize,
                               unsigned overlap)
    : TestModule("DSPAdapter"), wrapped(group), inner(sampleRate, blockSize, fftSize, overlap, 0, false)
{
    setTypeId("com.zentor.DSPAdapter");
    setEditorKind(EditorKindNone);
}

// The adapter owns the group, so it must have no other owner: one still held in roots would be
// deleted twice.
FakeDSPAdapter::~FakeDSPAdapter()
{
    delete wrapped;
}

// Owns the voice. getVoices hands out just this one, whatever voiceCount says.
FakePolyphonic::FakePolyphonic(Trunel* firstVoice) : TestModule("Polyphonic"), voice(firstVoice)
{
    setEditorKind(EditorKindNone);
}

FakePolyphonic::~FakePolyphonic()
{
    delete voice;
}

FakeMIDIDevice::FakeMIDIDevice(bool input) : TestModule("MIDIDevice"), input(input)
{
    setTypeId(input ? "MidiInput_0" : "MidiOutput_0");
    // A device that is an input to the program feeds the patch, so its MIDI channel is an output
    // of the module, and the reverse.
    setChannelCount(input ? ChannelDirectionOutput : ChannelDirectionInput, ChannelKindMIDI, 1);
}

void FakeMIDIDevice::addOnce(std::vector<Trunel*>& list, Trunel* module)
{
    if (std::find(list.begin(), list.end(), module) == list.end())
        list.push_back(module);
}

FakePlaceholder::FakePlaceholder(const std::string& originalType)
    : TestModule("UnknownTrunel"), originalType(originalType)
{
    // The module's own type id differs from the one it stands in for, which getOriginalTypeId
    // returns.
    setTypeId("com.zentor.UnknownTrunel");
    setEditorKind(EditorKindNone);
}

bool FakePlaceholder::getStoredValue(const std::string& key, std::string& out) const
{
    const auto found = stored.find(key);
    if (found == stored.end())
        return false;
    out = found->second;
    return true;
}

// context receives the address of dsp, so dsp must stay declared before it.
PatchTest::PatchTest() : dsp(44100, 256, 512, 2, 0, false), context(&dsp)
{
    Prefs::writeString("Application.baseDir_x64", TRUNEL_SOURCE_DIR);
    PatchServices services;
    services.mediaPool = &mediaPool;
    services.oscClient = &oscClient;
    services.workerPool = &workerPool;
    services.instance = &instance;
    setPatchServices(services);
}

// Runs before the members are destroyed, so no registered pointer outlives its double. roots,
// declared last, goes first, while context and dsp still exist.
PatchTest::~PatchTest()
{
    setPatchServices(PatchServices());
}

// The id and name are set before init runs.
void PatchTest::setIdentity(Trunel& module, const std::string& uid, const std::string& name)
{
    module.setUID(uid);
    module.applyName(name);
    EXPECT_TRUE(module.init(&context, &dsp)) << uid;
}

TrunelGroup* PatchTest::makeGroup(const std::string& uid, const std::string& name, TrunelGroup* parent,
                                  int32_t inputs, int32_t outputs)
{
    auto* group = new TrunelGroup();
    setIdentity(*group, uid, name);
    group->setChannels(inputs, outputs, 0, 0, 0, 0, 0, 0);
    // A group without a parent is kept by roots; with one, the pointer goes to addTrunel and roots
    // does not hold it.
    if (parent != nullptr)
        EXPECT_TRUE(parent->addTrunel(group)) << uid;
    else
        roots.emplace_back(group);
    return group;
}

std::string PatchTest::savePatch(TrunelGroup& root, bool whole, bool withMediaPool)
{
    // The name depends only on the kind, so a second save of the same kind in one test replaces
    // the first file.
    const std::string path = folder.path() + (whole ? "/saved.trunel" : "/saved.tgrp");
    EXPECT_TRUE(saveTo(root, path, &context, whole, withMediaPool));
    return folder.read(whole ? "saved.trunel" : "saved.tgrp");
}

bool PatchTest::saveTo(TrunelGroup& root, const std::string& path, TrunelContext* saveContext, bool whole,
                       bool withMediaPool)
{
    XMLSerializer serializer;
    serializer.setWholeDocument(whole);
    GroupHandle handle(&root);
    const bool saved = serializer.save(handle, path, saveContext, withMediaPool);
    // The group stays with the caller, so the handle is emptied before its destructor runs.
    handle.assign(nullptr, false);
    return saved;
}

bool PatchTest::validates(const std::string& path, std::string* output)
{
    const std::string schema = std::string(TRUNEL_SOURCE_DIR) + "/layouts/Trunel.xsd";
    // Standard error is folded into the output, so xmllint's complaints reach the caller. The
    // single quotes allow spaces in a path but no single quote.
    return runCommand("xmllint --noout --schema '" + schema + "' '" + path + "' 2>&1", output);
}

// A closing line feed adds no empty line: "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool hasLine(const std::string& text, const std::string& line)
{
    for (const std::string& candidate : linesOf(text))
    {
        // Only tabs are skipped, and the whole remainder must match: two tabs and "<A>" match
        // "<A>" from index 2, but not "<A". Lines that are empty or all tabs are passed over, so
        // an empty search text is never found.
        const size_t start = candidate.find_first_not_of('\t');
        if (start != std::string::npos && candidate.compare(start, std::string::npos, line) == 0)
            return true;
    }
    return false;
}

} // namespace zentor::test
