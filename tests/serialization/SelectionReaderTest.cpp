// The selection reader: documents of the selection writers built back into
// a group of the patch (paste next to the originals, paste into another
// group, the undo of a cut), single and cloning modes, the paste rule of
// parameter links, and texts that do not parse.

#include "SelectionFixture.h"

#include "model/parameters/ParameterPool.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zentor::test
{
namespace
{

size_t occurrences(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

std::vector<std::string> childIds(const TrunelGroup& group)
{
    std::vector<std::string> ids;
    group.getTrunelIds(ids);
    return ids;
}

// The children of a group that are not in `before`.
std::vector<Trunel*> newChildren(const TrunelGroup& group, const std::vector<std::string>& before)
{
    std::vector<Trunel*> added;
    for (const std::string& id : childIds(group))
        if (std::find(before.begin(), before.end(), id) == before.end())
            added.push_back(group.findTrunel(id));
    return added;
}

class SelectionReader : public SelectionTest
{
protected:
    // A, B and their two cables (G.in -> A, A -> B), copied from G.
    std::string copyOfAAndB()
    {
        FakeBody bodyA(a), bodyB(b);
        FakeCable fromGroup({"UID_201", 0, "UID_202", 0});
        FakeCable aToB({"UID_202", 0, "UID_203", 0});
        return writeSelection({&bodyA, &bodyB, &fromGroup, &aToB});
    }

    bool paste(const std::string& text, TrunelGroup& target, bool cloning = false, bool single = false,
               std::vector<Trunel*>* editors = nullptr, Trunel** last = nullptr)
    {
        XMLSerializer serializer;
        const bool built = serializer.build(text, target, &context, editors, cloning, last, single);
        applyRenames();
        return built;
    }
};

TEST_F(SelectionReader, PasteNextToTheOriginalsGivesCopiesJoinedToEachOther)
{
    buildSelectionPatch();
    const std::string text = copyOfAAndB();
    const std::vector<std::string> before = childIds(*g);

    LogCapture log;
    ASSERT_TRUE(paste(text, *g));

    const std::vector<Trunel*> copies = newChildren(*g, before);
    ASSERT_EQ(copies.size(), 2u);
    Trunel* copyA = copies[0]->getName() == "A" ? copies[0] : copies[1];
    Trunel* copyB = copies[0]->getName() == "A" ? copies[1] : copies[0];
    EXPECT_EQ(copyA->getName(), "A");
    EXPECT_EQ(copyB->getName(), "B");
    for (Trunel* copy : copies)
    {
        EXPECT_EQ(copy->getUID().rfind("UID_", 0), 0u);
        EXPECT_NE(copy->getUID(), "UID_202");
        EXPECT_NE(copy->getUID(), "UID_203");
    }
    EXPECT_TRUE(g->hasLink({"UID_201", 0, copyA->getUID(), 0}));
    EXPECT_TRUE(g->hasLink({copyA->getUID(), 0, copyB->getUID(), 0}));
    EXPECT_FALSE(g->hasLink({"UID_202", 0, copyB->getUID(), 0}));
    // The originals keep their own cables.
    EXPECT_TRUE(g->hasLink({"UID_202", 0, "UID_203", 0}));

    // The link between the two copies joins the copies; the one to C outside
    // the selection joins the copy of A to C.
    EXPECT_TRUE(linked(copyA->getParameter(0), copyB->getParameter(0)));
    EXPECT_TRUE(linked(copyA->getParameter(1), c->parameter(1)));
    EXPECT_TRUE(linked(c->parameter(3), copyB->getParameter(3)));
    EXPECT_TRUE(prompt.messages.empty());
    // The copy follows the source the original follows.
    EXPECT_EQ(copyA->getSource(), s);
}

TEST_F(SelectionReader, PasteIntoAnotherGroupDropsTheCableToTheOriginSilently)
{
    buildSelectionPatch();
    const std::string text = copyOfAAndB();
    TrunelGroup* other = makeGroup("UID_250", "Other", r, 1, 1);

    LogCapture log;
    ASSERT_TRUE(paste(text, *other));

    const std::vector<Trunel*> copies = newChildren(*other, {});
    ASSERT_EQ(copies.size(), 2u);
    ASSERT_EQ(other->getLinks().size(), 1u);
    const TrunelLink& link = other->getLinks().front();
    EXPECT_NE(link.sourceId, "UID_201");
    EXPECT_EQ(other->findTrunel(link.sourceId)->getName(), "A");
    EXPECT_EQ(other->findTrunel(link.destinationId)->getName(), "B");
    for (const std::string& message : log.messages())
        EXPECT_EQ(message.find("UID_201"), std::string::npos) << message;
}

TEST_F(SelectionReader, UndoOfACutKeepsTheSavedIds)
{
    buildSelectionPatch();
    const std::string text = copyOfAAndB();
    for (const char* id : {"UID_202", "UID_203"})
        delete g->removeTrunel(id, true, true);
    ASSERT_EQ(Trunel::findTrunelById("UID_202"), nullptr);

    XMLSerializer serializer;
    ASSERT_TRUE(serializer.build(text, *g, &context, nullptr, false, nullptr, false));
    EXPECT_TRUE(serializer.getIdMap().empty());

    auto* restoredA = g->findTrunel("UID_202");
    auto* restoredB = g->findTrunel("UID_203");
    ASSERT_NE(restoredA, nullptr);
    ASSERT_NE(restoredB, nullptr);
    EXPECT_TRUE(g->hasLink({"UID_201", 0, "UID_202", 0}));
    EXPECT_TRUE(g->hasLink({"UID_202", 0, "UID_203", 0}));
    EXPECT_TRUE(linked(restoredA->getParameter(0), restoredB->getParameter(0)));
    EXPECT_TRUE(linked(restoredA->getParameter(1), c->parameter(1)));
    EXPECT_EQ(restoredA->getSource(), s);
}

TEST_F(SelectionReader, SingleModeBuildsOneModuleAndSkipsLaterModulesAndCables)
{
    buildSelectionPatch();
    const std::string text = copyOfAAndB();
    TrunelGroup* other = makeGroup("UID_250", "Other", r);

    Trunel* last = nullptr;
    ASSERT_TRUE(paste(text, *other, false, true, nullptr, &last));

    const std::vector<Trunel*> built = newChildren(*other, {});
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(last, built.front());
    EXPECT_EQ(last->getName(), "A");
    EXPECT_TRUE(other->getLinks().empty());
    // Parameter links are still read: A's copy drives C.
    EXPECT_TRUE(linked(last->getParameter(1), c->parameter(1)));
}

TEST_F(SelectionReader, CloningReadsNoSyncLinksAndListsNoEditors)
{
    buildSelectionPatch();
    a->showGUI(nullptr);
    FakeBody bodyA(a);
    const std::string text = writeSelection({&bodyA});
    ASSERT_NE(text.find("hidden=\"false\""), std::string::npos);

    std::vector<Trunel*> editors;
    Trunel* voice = nullptr;
    ASSERT_TRUE(paste(text, *g, true, false, &editors, &voice));
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(editors.empty());
    EXPECT_EQ(voice->getSource(), nullptr);

    // The same text pasted by an editing command lists the editor and syncs.
    std::vector<Trunel*> pastedEditors;
    Trunel* pasted = nullptr;
    ASSERT_TRUE(paste(text, *g, false, false, &pastedEditors, &pasted));
    EXPECT_EQ(pastedEditors, std::vector<Trunel*>{pasted});
    EXPECT_EQ(pasted->getSource(), s);
}

TEST_F(SelectionReader, APastedDuplicateParameterLinkIsLinkedOnce)
{
    buildSelectionPatch();
    FakeBody bodyA(a);
    std::string text = writeSelection({&bodyA});
    const std::string line = "\t<ParameterLink producerId=\"UID_202\" producerParamId=\"1\" "
                             "listenerId=\"UID_204\" listenerParamId=\"1\"/>\n";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos);
    text.insert(at, line);
    // A listener that is gone by the time of the paste.
    text.insert(at, "\t<ParameterLink producerId=\"UID_202\" producerParamId=\"0\" listenerId=\"UID_299\" "
                    "listenerParamId=\"0\"/>\n");
    // An outside module driving the copy, twice: the pool refuses the second
    // one and says so (no reporter is installed, so into the log).
    const std::string incoming = "\t<ParameterLink producerId=\"UID_204\" producerParamId=\"2\" "
                                 "listenerId=\"UID_202\" listenerParamId=\"2\"/>\n";
    text.insert(at, incoming + incoming);

    LogCapture log;
    Trunel* copy = nullptr;
    ASSERT_TRUE(paste(text, *g, false, false, nullptr, &copy));

    size_t links = 0;
    for (const ParameterLinkPair& pair : ParameterPool::instance().getLinks())
        if (pair.producer == copy->getParameter(1) && pair.listener == c->parameter(1))
            ++links;
    EXPECT_EQ(links, 1u);
    EXPECT_TRUE(linked(c->parameter(2), copy->getParameter(2)));
    EXPECT_EQ(occurrences(log.text(), "Already linked"), 1u);
    EXPECT_EQ(log.count("Cannot find either the producer or the listener of this paramlink"), 1u);
}

TEST_F(SelectionReader, AMalformedTextBuildsNothing)
{
    buildSelectionPatch();
    const std::vector<std::string> before = childIds(*g);
    Trunel* last = reinterpret_cast<Trunel*>(this);

    XMLSerializer serializer;
    EXPECT_FALSE(serializer.build("<TrunelSelection><Trunel id=\"UID_1\"", *g, &context, nullptr, false,
                                  &last, false));
    EXPECT_EQ(last, reinterpret_cast<Trunel*>(this));
    EXPECT_EQ(childIds(*g), before);
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_EQ(prompt.messages[0].text.rfind("Unable to parse clipboard selection \n", 0), 0u);
}

} // namespace
} // namespace zentor::test
