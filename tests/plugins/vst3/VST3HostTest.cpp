#include "plugins/vst3/VST3Host.h"
#include "foundation/RealtimeSection.h"
#include "plugins/vst3/FUID.h"
#include "support/LogCapture.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zentor::test
{
namespace
{

using namespace vst3;

std::u16string text16(const char* text)
{
    std::u16string out;
    for (; *text; ++text)
        out.push_back(static_cast<char16_t>(*text));
    return out;
}

std::string logLineFor(const InterfaceId& cid, const InterfaceId& iid)
{
    return "createInstance classID : " + FUID(cid).toRegistryString() +
           " interfaceID : " + FUID(iid).toRegistryString();
}

struct CreateCase
{
    const char* name;
    InterfaceId cid;
    InterfaceId iid;
    tresult result;
};

TEST(VST3Host, CreateInstanceMakesAMessageOrAListOnlyForItsOwnPairAndLogsEachAsk)
{
    const CreateCase cases[] = {
        {"message", IMessage::iid, IMessage::iid, kResultOk},
        {"attribute list", IAttributeList::iid, IAttributeList::iid, kResultOk},
        {"message class, unknown face", IMessage::iid, FUnknown::iid, kResultFalse},
        {"unknown class, message face", FUnknown::iid, IMessage::iid, kResultFalse},
        {"list class, message face", IAttributeList::iid, IMessage::iid, kResultFalse},
        {"host class", IHostApplication::iid, IHostApplication::iid, kResultFalse},
    };
    IHostApplication* host = VST3Host::instance().context();
    for (const CreateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        TUID cid;
        TUID iid;
        std::memcpy(cid, c.cid.bytes, 16);
        std::memcpy(iid, c.iid.bytes, 16);
        void* made = reinterpret_cast<void*>(1);
        EXPECT_EQ(host->createInstance(cid, iid, &made), c.result);
        EXPECT_EQ(log.count(logLineFor(c.cid, c.iid)), 1u) << log.text();
        EXPECT_NE(log.lines().at(0).rfind("I:0x", 0), std::string::npos);
        if (c.result != kResultOk)
        {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        auto* object = static_cast<FUnknown*>(made);
        // Its own face and FUnknown's give itself, one reference more.
        for (const InterfaceId* face : {&c.iid, &FUnknown::iid})
        {
            void* same = nullptr;
            EXPECT_EQ(object->queryInterface(face->bytes, &same), kResultOk);
            EXPECT_EQ(same, made);
            EXPECT_EQ(object->release(), 1u);
        }
        void* other = reinterpret_cast<void*>(1);
        EXPECT_EQ(object->queryInterface(IHostApplication::iid.bytes, &other), kNoInterface);
        EXPECT_EQ(other, nullptr);
        EXPECT_EQ(object->addRef(), 2u);
        EXPECT_EQ(object->release(), 1u);
        EXPECT_EQ(object->release(), 0u);
    }
}

TEST(VST3Host, AnAskFromAProcessingCallQueuesItsLineForLater)
{
    LogCapture log;
    TUID id;
    std::memcpy(id, IHostApplication::iid.bytes, 16);
    void* made = reinterpret_cast<void*>(1);
    {
        RealtimeGuard guard;
        {
            RealtimeSection section;
            EXPECT_EQ(VST3Host::instance().context()->createInstance(id, id, &made), kResultFalse);
        }
        EXPECT_TRUE(guard.takeCounts().clean()) << guard.describe();
    }
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(log.count(logLineFor(IHostApplication::iid, IHostApplication::iid)), 1u) << log.text();
}

TEST(VST3Host, TheHostAnswersForItsOwnFacesNamesItselfAndCountsNothing)
{
    VST3Host& host = VST3Host::instance();
    EXPECT_EQ(&VST3Host::instance(), &host);
    IHostApplication* face = host.context();
    for (const InterfaceId* id : {&FUnknown::iid, &IHostApplication::iid})
    {
        void* answer = nullptr;
        EXPECT_EQ(face->queryInterface(id->bytes, &answer), kResultOk);
        EXPECT_EQ(answer, face);
    }
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(face->queryInterface(IMessage::iid.bytes, &answer), kResultFalse);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(face->addRef(), 1u);
    EXPECT_EQ(face->release(), 1u);

    String128 name;
    for (TChar& unit : name)
        unit = u'#';
    EXPECT_EQ(face->getName(name), kResultOk);
    EXPECT_EQ(std::u16string(name), text16("Zentor Trunel"));
    EXPECT_EQ(name[14], u'#');
}

TEST(VST3Host, AMessageCopiesItsIdAndKeepsOneListThatMayOutliveIt)
{
    auto* message = new VST3HostMessage();
    EXPECT_EQ(message->getMessageID(), nullptr);
    char id[] = "first";
    message->setMessageID(id);
    std::strcpy(id, "other");
    EXPECT_STREQ(message->getMessageID(), "first");
    message->setMessageID(nullptr);
    EXPECT_EQ(message->getMessageID(), nullptr);

    IAttributeList* list = message->getAttributes();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(message->getAttributes(), list);
    EXPECT_EQ(list->setInt("kept", 7), kResultOk);
    EXPECT_EQ(list->addRef(), 2u);
    EXPECT_EQ(message->release(), 0u);
    int64 value = 0;
    EXPECT_EQ(list->getInt("kept", value), kResultOk);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(list->release(), 0u);
}

TEST(VST3Host, AttributesKeepOneRecordPerIdWhateverItsKind)
{
    VST3HostAttributeList* list = new VST3HostAttributeList();
    // Ids are case-sensitive.
    EXPECT_EQ(list->setInt("Key", 1), kResultOk);
    EXPECT_EQ(list->setInt("key", 2), kResultOk);
    int64 integer = 0;
    EXPECT_EQ(list->getInt("Key", integer), kResultOk);
    EXPECT_EQ(integer, 1);
    EXPECT_EQ(list->getInt("key", integer), kResultOk);
    EXPECT_EQ(integer, 2);

    // Any kind reads back its eight bytes.
    EXPECT_EQ(list->setFloat("number", 0.25), kResultOk);
    double number = 0;
    EXPECT_EQ(list->getFloat("number", number), kResultOk);
    EXPECT_EQ(number, 0.25);
    const double quarter = 0.25;
    int64 bits = 0;
    std::memcpy(&bits, &quarter, sizeof bits);
    EXPECT_EQ(list->getInt("number", integer), kResultOk);
    EXPECT_EQ(integer, bits);

    // A data block replaced by a string, its copy the list's own.
    unsigned char block[4] = {1, 2, 3, 4};
    EXPECT_EQ(list->setBinary("blob", block, sizeof block), kResultOk);
    block[0] = 9;
    const void* data = nullptr;
    uint32 size = 0;
    EXPECT_EQ(list->getBinary("blob", data, size), kResultOk);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(static_cast<const unsigned char*>(data)[0], 1);
    const std::u16string hello = text16("hello");
    EXPECT_EQ(list->setString("blob", hello.c_str()), kResultOk);
    TChar read[16] = {};
    EXPECT_EQ(list->getString("blob", read, sizeof read), kResultOk);
    EXPECT_EQ(std::u16string(read), hello);
    EXPECT_EQ(list->setBinary("empty", nullptr, 0), kResultOk);
    EXPECT_EQ(list->getBinary("empty", data, size), kResultOk);
    EXPECT_EQ(size, 0u);

    // Absent ids leave the value untouched; getBinary reports size 0.
    integer = 42;
    number = 4.5;
    size = 9;
    EXPECT_EQ(list->getInt("absent", integer), kResultFalse);
    EXPECT_EQ(integer, 42);
    EXPECT_EQ(list->getFloat("absent", number), kResultFalse);
    EXPECT_EQ(number, 4.5);
    EXPECT_EQ(list->getBinary("absent", data, size), kResultFalse);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(list->getString("absent", read, sizeof read), kResultFalse);

    // Null arguments store and copy nothing; the record stays.
    EXPECT_EQ(list->setString("blob", nullptr), kInvalidArgument);
    EXPECT_EQ(list->setBinary("blob", nullptr, 4), kInvalidArgument);
    EXPECT_EQ(list->getString("blob", nullptr, 8), kInvalidArgument);
    EXPECT_EQ(list->setInt(nullptr, 1), kInvalidArgument);
    EXPECT_EQ(list->getString("blob", read, sizeof read), kResultOk);
    EXPECT_EQ(std::u16string(read), hello);
    EXPECT_EQ(list->release(), 0u);
}

struct CutCase
{
    uint32 bytes;
    const char* expected;
    int unitsWritten;
};

TEST(VST3Host, AStringCutShortByTheBufferStillEndsWithAZeroInsideIt)
{
    const CutCase cases[] = {
        {16, "abcdef", 7},             // room to spare
        {14, "abcdef", 7},             // exactly the text and its zero
        {12, "abcde", 6},              // one unit short
        {9, "abc", 4},                 // an odd size: whole units only
        {2, "", 1},        {0, "", 0}, // nothing written
    };
    VST3HostAttributeList* list = new VST3HostAttributeList();
    const std::u16string text = text16("abcdef");
    ASSERT_EQ(list->setString("text", text.c_str()), kResultOk);
    for (const CutCase& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        TChar buffer[10];
        for (TChar& unit : buffer)
            unit = u'#';
        EXPECT_EQ(list->getString("text", buffer, c.bytes), kResultOk);
        for (int i = c.unitsWritten; i < 10; ++i)
            EXPECT_EQ(buffer[i], u'#') << "unit " << i << " lies beyond what was asked";
        if (c.unitsWritten > 0)
        {
            EXPECT_EQ(buffer[c.unitsWritten - 1], 0);
            EXPECT_EQ(std::u16string(buffer), text16(c.expected));
        }
    }
    EXPECT_EQ(list->release(), 0u);
}

} // namespace
} // namespace zentor::test
