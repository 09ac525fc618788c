#pragma once
// The interface through which the OSC server hands a module the messages
// addressed to it, and asks it for the methods it offers. The OSC server
// calls it on its own receiving thread.

#include <cstdint>
#include <string>
#include <vector>

namespace zentor
{

// One argument of an OSC message.
struct OSCArgument
{
    enum Kind : int32_t
    {
        Int32 = 0,
        Float = 1,
        String = 2
    };

    int32_t kind = Int32;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string text;

    static OSCArgument fromInt(int32_t value)
    {
        OSCArgument argument;
        argument.intValue = value;
        return argument;
    }
    static OSCArgument fromFloat(float value)
    {
        OSCArgument argument;
        argument.kind = Float;
        argument.floatValue = value;
        return argument;
    }
    static OSCArgument fromString(const std::string& value)
    {
        OSCArgument argument;
        argument.kind = String;
        argument.text = value;
        return argument;
    }
};

using OSCArgumentList = std::vector<OSCArgument>;

// The last segment of an address: the method a message calls.
inline std::string oscMethodName(const std::string& address)
{
    const size_t slash = address.rfind('/');
    return slash == std::string::npos ? address : address.substr(slash + 1);
}

class OSCCallback
{
public:
    virtual ~OSCCallback() = default;
    // Appends the names of the methods registered under the object's address.
    virtual void getOSCMethods(std::vector<std::string>& methods) { (void)methods; }
    // The help text of a method; false for a method the object does not offer.
    virtual bool getOSCMethodDescription(const std::string& method, std::string& help)
    {
        (void)method;
        (void)help;
        return false;
    }
    // A message for one of the object's addresses. OSC server thread.
    virtual void oscCallback(const std::string& address, const OSCArgumentList& arguments) = 0;
    // Registers further addresses of the object's own with the OSC server.
    virtual void registerOSCAddresses() {}
};

} // namespace zentor
