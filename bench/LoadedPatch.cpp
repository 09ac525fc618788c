/*
 * Writes patch documents as XML text, loads them into an engine instance and runs that instance by
 * hand, one block per call. The document builders return text, writeDocument() puts it into a
 * file, and LoadedPatch::load() takes the path. The constructor prepares the lookup tables, the
 * extra module type and the instance, so a patch can be loaded at once. After a successful load,
 * cycle() drives the graph, and find() reaches a module by its display name, such as the last one
 * of a chain.
 */
#include "LoadedPatch.h"

#include "engine/DeviceManager.h"
#include "engine/FloatControl.h"
#include "engine/TrunelInstance.h"
#include "engine_records/DSPInfo.h"
#include "factory/Factory.h"
#include "factory/TrunelFactory.h"
#include "foundation/LookupTables.h"
#include "foundation/RealtimeSection.h"
#include "foundation/Singleton.h"
#include "model/groups/TrunelGroup.h"
#include "model/module/Trunel.h"
#include "serialization/ParserLibrary.h"
#include "serialization/XMLSerializer.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace zentor::bench
{

namespace
{

constexpr int kSampleRate = 48000;

// Opens the layout and its one root group; kTail closes both, so a builder has to write the two
// around its modules and links.
const char* const kHead =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<!DOCTYPE BoardLayout>\n<BoardLayout>\n"
    "<TrunelGroup id=\"UID_1\" displayName=\"Bench\" zoom=\"1\" processingMode=\"process\" "
    "version=\"1.0\">\n";
const char* const kTail = "</TrunelGroup>\n</BoardLayout>\n";

// The strings are written as they are, without escaping, so they must hold no markup characters.
// The parameters are finished elements, placed inside the module's own.
void module(std::ostringstream& out, const std::string& id, const std::string& type, const std::string& name,
            const std::string& parameters = std::string())
{
    out << "<Trunel id=\"" << id << "\" type=\"" << type << "\" displayName=\"" << name
        << "\" processingMode=\"process\">" << parameters << "</Trunel>\n";
}

std::string parameter(int id, double value)
{
    std::ostringstream out;
    // 17 significant digits let a double read back unchanged; the stream's default is 6.
    out.precision(17);
    out << "<Parameter id=\"" << id << "\">" << value << "</Parameter>";
    return out.str();
}

void link(std::ostringstream& out, const std::string& producer, int producerChannel,
          const std::string& listener, int listenerChannel)
{
    out << "<Link producerId=\"" << producer << "\" producerChannel=\"" << producerChannel
        << "\" listenerId=\"" << listener << "\" listenerChannel=\"" << listenerChannel << "\"/>\n";
}

TrunelDescription monoGainDescription()
{
    return TrunelDescription(kMonoGainType, "Mono Gain", "Bench\t", "MonoGain", TrunelDescription::KindOther);
}

// Makes the one type the benchmarks add and returns null for any other identifier. It keeps no
// pointer to what it makes, which leaves clear() with nothing to do.
class BenchFactory : public TrunelFactory
{
public:
    void getDescriptions(std::vector<TrunelDescription>& list) override
    {
        list.push_back(monoGainDescription());
    }
    Trunel* createTrunel(TrunelContext* context, const std::string& identifier) override
    {
        if (identifier != kMonoGainType)
            return nullptr;
        auto* made = new MonoGain();
        made->setContext(context);
        return made;
    }
    void clear() override {}
};

} // namespace

// The modules come first, then the links.
std::string chainDocument(int modules, const std::string& type)
{
    // With two modules the chain is N, C0, C1, T. With none, the noise feeds the terminal directly
    // and no module bears kLastName.
    std::ostringstream out, links;
    out << kHead;
    module(out, "N", "com.zentor.Noise", "Noise");
    std::string previous = "N";
    for (int i = 0; i < modules; ++i)
    {
        const std::string id = "C" + std::to_string(i);
        module(out, id, type, i + 1 == modules ? std::string(kLastName) : "Chain " + std::to_string(i));
        link(links, previous, 0, id, 0);
        previous = id;
    }
    module(out, "T", "com.zentor.DummyTerminal", "Terminal");
    link(links, previous, 0, "T", 0);
    out << links.str() << kTail;
    return out.str();
}

// Each oscillator has a frequency constant of its own on input 0 and shares the amplitude constant
// on input 1; all of them feed the terminal's input 0. Oscillator 2 gets 100 + 0.37 * 2 = 100.74.
// In all, n oscillators make 2n + 2 modules and 3n links.
std::string sineDocument(int oscillators)
{
    std::ostringstream out, links;
    out << kHead;
    module(out, "A", "com.zentor.Constant", "Amplitude", parameter(1, 0.001));
    module(out, "T", "com.zentor.DummyTerminal", "Terminal");
    for (int i = 0; i < oscillators; ++i)
    {
        const std::string frequency = "F" + std::to_string(i);
        const std::string osc = "O" + std::to_string(i);
        module(out, frequency, "com.zentor.Constant", "Frequency " + std::to_string(i),
               parameter(1, 100.0 + 0.37 * i));
        // "Wave Type" 0: the sine.
        module(out, osc, "com.zentor.Oscillator",
               i + 1 == oscillators ? std::string(kLastName) : "Sine " + std::to_string(i),
               parameter(0, 0.0));
        link(links, frequency, 0, osc, 0);
        link(links, "A", 0, osc, 1);
        link(links, osc, 0, "T", 0);
    }
    out << links.str() << kTail;
    return out.str();
}

std::string writeDocument(const std::string& name, const std::string& text)
{
    // The process id keeps benchmarks running side by side apart; within one process, the same
    // name overwrites the earlier file.
    const std::string path = "/tmp/trunel-bench-" + std::to_string(getpid()) + "-" + name + ".trunel";
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before the path is returned.
    std::ofstream(path) << text;
    return path;
}

void registerMonoGain()
{
    // Static because the front factory is handed its address, which has to outlive every patch.
    // The lookup below makes repeated calls harmless, as each LoadedPatch makes one.
    static BenchFactory factory;
    Factory& front = Factory::instance();
    TrunelDescription listed;
    if (!front.getDescription(kMonoGainType, listed))
        front.addTrunelEntry(&factory, monoGainDescription());
}

LoadedPatch::LoadedPatch(uint32_t blockSize)
    : blockSize(blockSize), library(std::make_unique<ParserLibrary>()),
      instance(std::make_unique<TrunelInstance>())
{
    buildStartupTables();
    registerMonoGain();
    instance->init(kSampleRate, int(blockSize), "", false);
}

LoadedPatch::~LoadedPatch()
{
    // The patch is stopped and released first, since its root was initialised with the instance
    // and the instance's DSP settings.
    close();
    instance.reset();
}

bool LoadedPatch::load(const std::string& path)
{
    // The earlier patch goes before the new one is read, so after a failed load none is left.
    close();
    XMLSerializer reader;
    patch = reader.load(path, instance.get(), nullptr);
    TrunelGroup* root = getRoot();
    if (!root)
        return false;
    root->init(instance.get(), instance->getDSPInfo());
    root->start();
    return true;
}

void LoadedPatch::close()
{
    // Stopped before it is released. A second call finds no root and does nothing.
    if (TrunelGroup* root = getRoot())
        root->stop();
    patch.reset();
}

void LoadedPatch::cycle()
{
    // What OfflineTimer::runPass calls, in its order.
    RealtimeSection section;
    DeviceManager& devices = Singleton<DeviceManager>::instance();
    ScopedFlushDenormals keepControlWord;
    devices.beginCycle(instance.get());
    // Does not wait for the graph: if the lock is taken, this block is skipped, though
    // beginCycle() has already run.
    if (!instance->GraphTryLock())
        return;
    instance->setInTimerCycle(true);
    devices.signalWorkers(devices.getSamplePosition(instance.get()));
    devices.runCycle(instance.get());
    instance->GraphUnlock();
    instance->setInTimerCycle(false);
}

TrunelGroup* LoadedPatch::getRoot() const
{
    // Null before the first load, after close() and after a load that gave no patch.
    return patch ? patch->get() : nullptr;
}

Trunel* LoadedPatch::find(const std::string& name) const
{
    // Looks only at the root's direct children, not inside nested groups. With equal names the
    // first in the children's order wins; without a patch the result is null.
    if (TrunelGroup* root = getRoot())
        for (const auto& [id, child] : root->getChildren())
            if (child->getName() == name)
                return child;
    return nullptr;
}

} // namespace zentor::bench
