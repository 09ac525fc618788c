#pragma once
// Canvas doubles and a small patch for the selection writer and reader.

#include "ReaderFixture.h"

#include "model/parameters/ParameterPool.h"

#include "serialization/CanvasObjects.h"
#include "serialization/DocumentParser.h"

#include <initializer_list>

#include <string>
#include <vector>

namespace zentor::test
{

class FakeBody : public Body
{
public:
    explicit FakeBody(Trunel* module) : module(module) {}
    Trunel* getTrunel() override { return module; }

private:
    Trunel* module;
};

class FakeCable : public Cable
{
public:
    explicit FakeCable(const TrunelLink& link) : link(link) {}
    const TrunelLink& getLink() override { return link; }

private:
    TrunelLink link;
};

// A canvas object that is neither a body nor a cable.
class OtherObject : public GLObject
{
};

// A serializer whose reading state a test sets: the ids this load built,
// and whether a selection is being pasted.
class ReaderHarness : public XMLSerializer
{
public:
    void markLoaded(std::initializer_list<const char*> ids)
    {
        for (const char* id : ids)
            loadedIds.insert(id);
    }
    void setPasting(bool pasting) { pastingSelection = pasting; }

    // Parses one element's text and hands the element to the reader.
    void read(const std::string& text, void (XMLSerializer::*reader)(const xercesc::DOMElement*));
};

class SelectionTest : public ReaderTest
{
protected:
    //   R  UID_200 root
    //   └─ G  UID_201 group (1 in, 1 out)
    //      ├─ A  UID_202  follows S; G.in -> A -> B -> C
    //      ├─ B  UID_203
    //      ├─ C  UID_204
    //      ├─ I  UID_205  MIDI input, feeds back to O
    //      ├─ O  UID_206  MIDI output
    //      ├─ H  UID_207  group
    //      │  └─ H1 UID_208  follows S
    //      └─ S  UID_209  sync source
    // Parameter links A.0 -> B.0, A.1 -> C.1, A.2 -> I.-2, C.3 -> B.3,
    // H1.0 -> C.0. OSC targets 1 "Desk & co" (A, C), 2 "Far" (C),
    // 3 "Inner" (H1).
    void buildSelectionPatch();

    std::string writeSelection(const GLObjectList& objects);

    TrunelGroup* r = nullptr;
    TrunelGroup* g = nullptr;
    PatchModule* a = nullptr;
    PatchModule* b = nullptr;
    PatchModule* c = nullptr;
    FakeMIDIDevice* i = nullptr;
    FakeMIDIDevice* o = nullptr;
    TrunelGroup* h = nullptr;
    PatchModule* h1 = nullptr;
    SyncSourceModule* s = nullptr;
};

// The start tags (up to the id) of the module elements at level 1.
std::vector<std::string> topLevelStarts(const std::string& text);
// The level-1 lines after the last module element, without the closing root.
std::vector<std::string> sectionLines(const std::string& text);
// How many lines equal `line` after their leading tabs.
size_t countLines(const std::string& text, const std::string& line);

// Whether the pool links the producer to the listener.
inline bool linked(Parameter* producer, Parameter* listener)
{
    for (const ParameterLinkPair& pair : ParameterPool::instance().getLinks())
        if (pair.producer == producer && pair.listener == listener)
            return true;
    return false;
}

} // namespace zentor::test
