#pragma once
// The host application object handed to every VST 3 plug-in as its context,
// and the message and attribute-list objects it makes on request.
//
// Threads: plug-ins call these from any thread. The host object has no
// state; messages and lists count their references atomically, so one may
// be made on one thread and released on another, while their contents take
// no lock: a message is filled and read by one thread at a time.

#include "foundation/Singleton.h"
#include "plugins/vst3/VST3Counted.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace zentor
{

// One per process, made on first use and never destroyed. addRef and
// release count nothing.
class VST3Host : public Singleton<VST3Host>, public vst3::IHostApplication
{
public:
    // The face the plug-ins receive as their context.
    vst3::IHostApplication* context() { return this; }

    vst3::tresult queryInterface(const vst3::TUID queriedIid, void** obj) override;
    vst3::uint32 addRef() override { return 1; }
    vst3::uint32 release() override { return 1; }
    // "Zentor Trunel", cut to 127 code units and a zero.
    vst3::tresult getName(vst3::String128 name) override;
    // Writes an information line naming both ids; makes a message when both
    // are the message id, a list when both are the list id (reference count
    // 1, owned by the caller); anything else gives null and kResultFalse.
    vst3::tresult createInstance(vst3::TUID cid, vst3::TUID interfaceIid, void** obj) override;
};

// One stored attribute: an integer, a float (the eight bytes in value), or
// owned storage of a string (size in code units, its zero included) or a
// data block (size in bytes), value then holding the storage's address.
struct HostAttribute
{
    enum Kind : vst3::uint32
    {
        kInteger = 0,
        kFloat = 1,
        kString = 2,
        kData = 3
    };
    vst3::uint64 value = 0;
    vst3::uint32 size = 0;
    vst3::uint32 kind = kInteger;
    std::unique_ptr<unsigned char[]> storage;
};

class VST3HostAttributeList : public vst3::Counted<VST3HostAttributeList, vst3::IAttributeList>
{
public:
    // A setter replaces any record of the id, whatever its kind. A null id,
    // text or (with a non-zero size) data stores nothing: kInvalidArgument.
    vst3::tresult setInt(AttrID id, vst3::int64 value) override;
    vst3::tresult getInt(AttrID id, vst3::int64& value) override;
    vst3::tresult setFloat(AttrID id, double value) override;
    vst3::tresult getFloat(AttrID id, double& value) override;
    vst3::tresult setString(AttrID id, const vst3::TChar* string) override;
    // Copies whole code units, at most sizeInBytes bytes; a text cut short
    // still ends with a zero inside the buffer.
    vst3::tresult getString(AttrID id, vst3::TChar* string, vst3::uint32 sizeInBytes) override;
    vst3::tresult setBinary(AttrID id, const void* data, vst3::uint32 sizeInBytes) override;
    // Lends the list's own copy, valid while the record exists.
    vst3::tresult getBinary(AttrID id, const void*& data, vst3::uint32& sizeInBytes) override;
    virtual ~VST3HostAttributeList() = default;

private:
    HostAttribute* find(AttrID id);
    void store(AttrID id, HostAttribute attribute);
    // The bytes of an integer or a float as the value, of the kind.
    template <typename Value> vst3::tresult storeScalar(AttrID id, Value value, vst3::uint32 kind);
    template <typename Value> vst3::tresult readScalar(AttrID id, Value& value);

    std::map<std::string, HostAttribute> entries;
};

class VST3HostMessage : public vst3::Counted<VST3HostMessage, vst3::IMessage>
{
public:
    vst3::FIDString getMessageID() override { return messageId.get(); }
    void setMessageID(vst3::FIDString id) override;
    // Made on the first call and held by the message; lent to the caller.
    vst3::IAttributeList* getAttributes() override;
    virtual ~VST3HostMessage();

private:
    std::unique_ptr<char[]> messageId;
    VST3HostAttributeList* attributes = nullptr;
};

} // namespace zentor
