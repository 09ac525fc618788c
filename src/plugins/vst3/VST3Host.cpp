#include "plugins/vst3/VST3Host.h"
#include "plugins/vst3/VST3RunLoop.h"

#include "foundation/Log.h"
#include "foundation/RealtimeSection.h"
#include "plugins/vst3/FUID.h"

#include <cstring>

namespace zentor
{

using namespace vst3;

tresult VST3Host::queryInterface(const TUID queriedIid, void** obj)
{
    if (obj && queriedIid && sameId(queriedIid, IRunLoop::iid.bytes))
    {
        *obj = hostRunLoop();
        return kResultOk;
    }
    return answerQuery(queriedIid, obj, IHostApplication::iid, static_cast<IHostApplication*>(this),
                       kResultFalse);
}

tresult VST3Host::getName(String128 name)
{
    if (!name)
        return kInvalidArgument;
    static const char text[] = "Zentor Trunel";
    size_t i = 0;
    for (; text[i] && i < 127; ++i)
        name[i] = static_cast<TChar>(text[i]);
    name[i] = 0;
    return kResultOk;
}

tresult VST3Host::createInstance(TUID cid, TUID interfaceIid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !interfaceIid)
        return kInvalidArgument;
    char classText[39];
    char interfaceText[39];
    writeRegistryText(cid, classText);
    writeRegistryText(interfaceIid, interfaceText);
    // A plug-in that asks from its processing call gets its line queued.
    if (isInsideRealtimeSection())
        postLogLine('I', {"createInstance classID : ", classText, " interfaceID : ", interfaceText});
    else
        logInfoLine() << "createInstance classID : " << classText << " interfaceID : " << interfaceText;
    if (sameId(cid, IMessage::iid.bytes) && sameId(interfaceIid, IMessage::iid.bytes))
    {
        *obj = static_cast<IMessage*>(new VST3HostMessage());
        return kResultOk;
    }
    if (sameId(cid, IAttributeList::iid.bytes) && sameId(interfaceIid, IAttributeList::iid.bytes))
    {
        *obj = static_cast<IAttributeList*>(new VST3HostAttributeList());
        return kResultOk;
    }
    return kResultFalse;
}

// ---- Messages ----------------------------------------------------------------

void VST3HostMessage::setMessageID(FIDString id)
{
    messageId.reset();
    if (!id)
        return;
    const size_t length = std::strlen(id);
    messageId.reset(new char[length + 1]);
    std::memcpy(messageId.get(), id, length + 1);
}

IAttributeList* VST3HostMessage::getAttributes()
{
    if (!attributes)
        attributes = new VST3HostAttributeList();
    return attributes;
}

VST3HostMessage::~VST3HostMessage()
{
    if (attributes)
        attributes->release();
}

// ---- Attribute lists -----------------------------------------------------------

HostAttribute* VST3HostAttributeList::find(AttrID id)
{
    auto found = entries.find(id);
    return found == entries.end() ? nullptr : &found->second;
}

void VST3HostAttributeList::store(AttrID id, HostAttribute attribute)
{
    entries.erase(id);
    entries.emplace(id, std::move(attribute));
}

template <typename Value> tresult VST3HostAttributeList::storeScalar(AttrID id, Value value, uint32 kind)
{
    if (!id)
        return kInvalidArgument;
    HostAttribute attribute;
    std::memcpy(&attribute.value, &value, sizeof value);
    attribute.kind = kind;
    store(id, std::move(attribute));
    return kResultOk;
}

template <typename Value> tresult VST3HostAttributeList::readScalar(AttrID id, Value& value)
{
    const HostAttribute* attribute = id ? find(id) : nullptr;
    if (!attribute)
        return kResultFalse;
    std::memcpy(&value, &attribute->value, sizeof value);
    return kResultOk;
}

tresult VST3HostAttributeList::setInt(AttrID id, int64 value)
{
    return storeScalar(id, value, HostAttribute::kInteger);
}

tresult VST3HostAttributeList::setFloat(AttrID id, double value)
{
    return storeScalar(id, value, HostAttribute::kFloat);
}

tresult VST3HostAttributeList::getInt(AttrID id, int64& value)
{
    return readScalar(id, value);
}

tresult VST3HostAttributeList::getFloat(AttrID id, double& value)
{
    return readScalar(id, value);
}

tresult VST3HostAttributeList::setString(AttrID id, const TChar* string)
{
    if (!id || !string)
        return kInvalidArgument;
    uint32 units = 0;
    while (string[units])
        ++units;
    ++units;
    HostAttribute attribute;
    attribute.storage.reset(new unsigned char[units * sizeof(TChar)]);
    std::memcpy(attribute.storage.get(), string, units * sizeof(TChar));
    attribute.value = reinterpret_cast<uintptr_t>(attribute.storage.get());
    attribute.size = units;
    attribute.kind = HostAttribute::kString;
    store(id, std::move(attribute));
    return kResultOk;
}

tresult VST3HostAttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes)
{
    if (!string && sizeInBytes != 0)
        return kInvalidArgument;
    const HostAttribute* attribute = id ? find(id) : nullptr;
    if (!attribute)
        return kResultFalse;
    const uint32 room = sizeInBytes / sizeof(TChar);
    if (room == 0)
        return kResultOk;
    const auto* stored = reinterpret_cast<const TChar*>(attribute->storage.get());
    const uint32 storedUnits = attribute->kind == HostAttribute::kString ? attribute->size : 0;
    if (storedUnits <= room)
    {
        if (storedUnits)
            std::memcpy(string, stored, storedUnits * sizeof(TChar));
        else
            string[0] = 0;
        return kResultOk;
    }
    std::memcpy(string, stored, (room - 1) * sizeof(TChar));
    string[room - 1] = 0;
    return kResultOk;
}

tresult VST3HostAttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
    if (!id || (!data && sizeInBytes != 0))
        return kInvalidArgument;
    HostAttribute attribute;
    attribute.storage.reset(new unsigned char[sizeInBytes ? sizeInBytes : 1]);
    if (sizeInBytes)
        std::memcpy(attribute.storage.get(), data, sizeInBytes);
    attribute.value = reinterpret_cast<uintptr_t>(attribute.storage.get());
    attribute.size = sizeInBytes;
    attribute.kind = HostAttribute::kData;
    store(id, std::move(attribute));
    return kResultOk;
}

tresult VST3HostAttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
    const HostAttribute* attribute = id ? find(id) : nullptr;
    if (!attribute)
    {
        sizeInBytes = 0;
        return kResultFalse;
    }
    data = attribute->storage.get();
    sizeInBytes = attribute->kind == HostAttribute::kData || attribute->kind == HostAttribute::kString
                      ? attribute->size * (attribute->kind == HostAttribute::kString ? sizeof(TChar) : 1)
                      : 0;
    return kResultOk;
}

} // namespace zentor
