/*
 * Turns sends into fixed-size records and prints a record's arguments as text. Both send calls end
 * in record(), which marks which of them was used and copies ids, addresses and texts into arrays
 * inside the record, so it keeps no pointer to the caller's memory. describe() reads a record back
 * under the same kKept limit that bounded the copying.
 */
#include "RecordingOSCServices.h"

#include "model/module/Trunel.h"

#include <cstdio>

namespace zentor::test
{
namespace
{

void copyText(char* to, size_t size, const char* from)
{
    // snprintf cuts an overlong text and still ends it with a zero; a null source becomes an empty
    // text.
    std::snprintf(to, size, "%s", from ? from : "");
}

} // namespace

std::string RecordedSend::describe() const
{
    std::string types;
    std::string values;
    for (size_t i = 0; i < count && i < kKept; ++i)
    {
        const RecordedArgument& argument = arguments[i];
        char text[160];
        switch (argument.kind)
        {
        case OSCModuleArgument::Float:
            types += 'f';
            std::snprintf(text, sizeof text, " %f", double(argument.floatValue));
            break;
        case OSCModuleArgument::Text:
            types += 's';
            // A kept text has at most 127 characters, so with the space, two quotes and the final
            // zero it needs 131 of the 160 bytes.
            std::snprintf(text, sizeof text, " \"%s\"", argument.text);
            break;
        default:
            types += 'i';
            std::snprintf(text, sizeof text, " %d", argument.integerValue);
            break;
        }
        values += text;
    }
    return types + values;
}

void RecordingOSCServices::sendModuleMessage(const Trunel& module, const std::string& name,
                                             const OSCModuleArgument* arguments, size_t count)
{
    record(false, module.getUID().c_str(), name.c_str(), arguments, count);
}

void RecordingOSCServices::record(bool plain, const char* moduleId, const char* address,
                                  const OSCModuleArgument* arguments, size_t count)
{
    // Stopping at the reserved size keeps the vector from growing, which would allocate during a
    // send.
    if (sends.size() == kRoom)
    {
        ++overflow;
        return;
    }
    sends.emplace_back();
    RecordedSend& send = sends.back();
    send.plain = plain;
    copyText(send.moduleId, sizeof send.moduleId, moduleId);
    copyText(send.address, sizeof send.address, address);
    // The true count is stored even above kKept: of 10 arguments, count says 10 and 8 are kept.
    send.count = count;
    for (size_t i = 0; i < count && i < RecordedSend::kKept; ++i)
    {
        send.arguments[i].kind = arguments[i].kind;
        send.arguments[i].floatValue = arguments[i].floatValue;
        send.arguments[i].integerValue = arguments[i].integerValue;
        if (arguments[i].kind == OSCModuleArgument::Text)
            copyText(send.arguments[i].text, sizeof send.arguments[i].text, arguments[i].text);
    }
}

} // namespace zentor::test
