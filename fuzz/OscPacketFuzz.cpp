// Feeds arbitrary bytes to the OSC packet parser as one received datagram,
// dispatched into a small address space: built-in-like methods at the root,
// module containers with methods below, a pattern-rich set of names, a module
// method that reads every argument and the unmatched handler with the monitor
// collecting. Run from a build configured with -DTRUNEL_FUZZ=ON and clang:
//   build-fuzz/fuzz/osc_packet_fuzz -dict=fuzz/osc.dict -max_total_time=600 corpus/ fuzz/osc-seeds/
// The sanitized build links the same target to fuzz/MutatingDriver.cpp.
// The seeds are messages written by oscsend, bundles written by liblo and
// the raw datagrams of the tests; osc.dict holds the words of the format.

#include "model/services/OSCCallback.h"
#include "osc/OSCAddressSpace.h"
#include "osc/OSCArguments.h"
#include "osc/OSCMonitor.h"
#include "osc/OSCPacket.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

using namespace zentor;

class CountingCallback : public OSCCallback
{
public:
    void oscCallback(const std::string& address, const OSCArgumentList& arguments) override
    {
        calls += address.size() + arguments.size();
    }
    size_t calls = 0;
};

void firstArgumentHandler(const char*, void*, int32_t length, const char* arguments, uint64_t,
                          const OSCReturnAddress*)
{
    OSCArgument argument;
    parseFirstArgument(length, arguments, argument);
}

OSCContainer& tree()
{
    static OSCContainer root;
    static CountingCallback callback;
    static bool built = false;
    if (built)
        return root;
    built = true;
    for (const char* name : {"play", "open", "stop", "save", "x"})
        newMethod(name, &root, firstArgumentHandler, nullptr);
    for (const char* module : {"osc1", "osc2", "group", "a*b", "[x]"})
    {
        OSCContainer* container = newContainer(module, &root);
        for (const char* method : {"Frequency", "Gain", "value_set", ""})
            newMethod(method, container, oscModuleMessage, &callback);
        OSCContainer* inner = newContainer("inner", container);
        newMethod("Frequency", inner, firstArgumentHandler, nullptr);
        addMethodHandler(inner, "Frequency", oscModuleMessage, &callback);
    }
    Singleton<OSCMonitor>::instance().setEnabled(true, nullptr);
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kOSCReceiveBufferSize)
        return 0;
    OSCReturnAddress sender;
    sender.length = sizeof sender.address;
    sender.address.sin_family = AF_INET;
    sender.address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    acceptOSCPacket(tree(), reinterpret_cast<const char*>(data), size, &sender, oscUnmatchedMessage);
    Singleton<OSCMonitor>::instance().idle();
    return 0;
}
