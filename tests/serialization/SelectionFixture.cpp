/*
 * Builds the patch most selection tests share and cuts written documents into pieces they can
 * compare. Tests using the patch call buildSelectionPatch before they wrap its modules as canvas
 * objects for writeSelection, then hand the text to topLevelStarts, sectionLines or countLines.
 * Those helpers match lines and tabs without parsing XML, so they rely on one tag per line and one
 * tab per nesting level.
 */
#include "SelectionFixture.h"

#include "model/parameters/ParameterPool.h"

#include <sstream>

namespace zentor::test
{

// A failed ASSERT_NE returns from this function only: the reader is not called, but the calling
// test runs on.
void ReaderHarness::read(const std::string& text, void (XMLSerializer::*reader)(const xercesc::DOMElement*))
{
    DocumentParser parser{DocumentParser::WithoutValidation{}};
    parser.parseBuffer(text.data(), text.size(), "fake");
    xercesc::DOMElement* element = parser.getDocumentElement();
    ASSERT_NE(element, nullptr) << text;
    (this->*reader)(element);
}

void SelectionTest::buildSelectionPatch()
{
    r = makeGroup("UID_200", "R");
    g = makeGroup("UID_201", "G", r, 1, 1);
    a = add<PatchModule>(*g, "UID_202", "A");
    b = add<PatchModule>(*g, "UID_203", "B");
    c = add<PatchModule>(*g, "UID_204", "C");
    i = add<FakeMIDIDevice>(*g, "UID_205", "I", true);
    o = add<FakeMIDIDevice>(*g, "UID_206", "O", false);
    h = makeGroup("UID_207", "H", g);
    h1 = add<PatchModule>(*h, "UID_208", "H1");
    s = add<SyncSourceModule>(*g, "UID_209", "S");

    // The source id is G's own, so this cable runs from the group's input 0 to its child A.
    EXPECT_TRUE(g->linkTrunels({"UID_201", 0, "UID_202", 0}, true));
    EXPECT_TRUE(g->linkTrunels({"UID_202", 0, "UID_203", 0}, true));
    EXPECT_TRUE(g->linkTrunels({"UID_203", 0, "UID_204", 0}, true));

    ParameterPool& pool = ParameterPool::instance();
    EXPECT_TRUE(pool.linkParameters(a->parameter(0), b->parameter(0), nullptr, true));
    EXPECT_TRUE(pool.linkParameters(a->parameter(1), c->parameter(1), nullptr, true));
    EXPECT_TRUE(pool.linkParameters(a->parameter(2), i->getParameter(-2), nullptr, true));
    EXPECT_TRUE(pool.linkParameters(c->parameter(3), b->parameter(3), nullptr, true));
    EXPECT_TRUE(pool.linkParameters(h1->parameter(0), c->parameter(0), nullptr, true));

    for (Trunel* follower : {static_cast<Trunel*>(a), static_cast<Trunel*>(h1)})
    {
        follower->setSource(s);
        s->addListener(follower);
    }

    // Each device records the other, so a selection of just one of them still knows the pair.
    i->destinations.push_back(o);
    o->sources.push_back(i);

    oscClient.targets[1] = {"Desk & co", "127.0.0.1", 9000, {"UID_202", "UID_204"}};
    oscClient.targets[2] = {"Far", "10.0.0.1", 9001, {"UID_204"}};
    oscClient.targets[3] = {"Inner", "127.0.0.1", 9002, {"UID_208"}};
}

std::string SelectionTest::writeSelection(const GLObjectList& objects)
{
    std::ostringstream out;
    XMLSerializer serializer;
    serializer.saveSelection(objects, out);
    return out.str();
}

namespace
{

bool isModuleStart(const std::string& line)
{
    // The single tab limits the match to level 1, and the space after the name keeps "<Trunel "
    // from matching a TrunelGroup tag.
    for (const char* start : {"\t<Trunel ", "\t<TrunelGroup ", "\t<DSPAdapter ", "\t<PolyphonyAdapter "})
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

bool isModuleEnd(const std::string& line)
{
    return line == "\t</Trunel>" || line == "\t</TrunelGroup>" || line == "\t</DSPAdapter>" ||
           line == "\t</PolyphonyAdapter>";
}

} // namespace

std::vector<std::string> topLevelStarts(const std::string& text)
{
    std::vector<std::string> starts;
    for (const std::string& line : linesOf(text))
        if (isModuleStart(line))
        {
            // The index of the closing quote also serves as the length, since dropping the tab and
            // including the quote cancel out: in a line starting with id UID_202 the quote is at
            // 20, and 20 characters from index 1 end on it.
            const size_t idEnd = line.find('"', line.find("id=\"") + 4);
            starts.push_back(line.substr(1, idEnd));
        }
    return starts;
}

std::vector<std::string> sectionLines(const std::string& text)
{
    const std::vector<std::string> lines = linesOf(text);
    // Without a module element the sections start after the XML declaration and the root tag.
    size_t first = 2;
    for (size_t index = 0; index < lines.size(); ++index)
        if (isModuleEnd(lines[index]))
            first = index + 1;
    std::vector<std::string> sections;
    for (size_t index = first; index < lines.size(); ++index)
        if (lines[index] != "</TrunelSelection>")
            sections.push_back(lines[index]);
    return sections;
}

size_t countLines(const std::string& text, const std::string& line)
{
    size_t count = 0;
    for (const std::string& candidate : linesOf(text))
    {
        // Lines that are empty or hold only tabs give npos and are not counted.
        const size_t start = candidate.find_first_not_of('\t');
        if (start != std::string::npos && candidate.compare(start, std::string::npos, line) == 0)
            ++count;
    }
    return count;
}

} // namespace zentor::test
