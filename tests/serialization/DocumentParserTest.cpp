/*
 * Checks the reading of XML documents: which files count as old, when the schema is applied, what
 * element watchers see, what a document can reach outside itself, and where reads are cut off.
 * DocumentParser comes in two set-ups, one given a schema name and one without validation, and
 * several tests run both over the same text; a document with an old start is read unvalidated by
 * either. Refusals come out as DocumentRefused with a cause and a text. The parser library has to
 * be up before strings are converted or parsers made.
 */
#include "serialization/DocumentParser.h"

#include "AccessProbes.h"
#include "foundation/Prefs.h"
#include "serialization/DOMTreeErrorReporter.h"
#include "serialization/DTDFinder.h"
#include "serialization/ParserLibrary.h"
#include "serialization/ReadLimits.h"
#include "serialization/SerializerBase.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TempSettings.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/RuntimeException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <sys/stat.h>

#include <memory>
#include <vector>

namespace zentor
{
namespace
{

using test::ConnectionCounter;
using test::FileOpenWatch;
using test::LogCapture;
using test::TempFolder;
using test::TempSettings;

// 44 bytes long, so a doctype right behind it has its "!" at offset 45, within reach of the
// old-file test.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

// Root takes text and an optional name but no child elements, so text content validates and an
// added element does not.
const char kTestSchema[] = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
	<xs:element name="Root">
		<xs:complexType mixed="true">
			<xs:attribute name="name" type="xs:string"/>
		</xs:complexType>
	</xs:element>
</xs:schema>
)";

// A document of the test schema, naming its schema as given.
std::string rootDocument(const std::string& schemaLocation, const std::string& content = "")
{
    // The content is put in unescaped, so a caller can pass markup as well as text; a schema
    // location must not hold an apostrophe.
    return std::string(kDeclaration) +
           "<Root xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation='" +
           schemaLocation + "' name=\"x\">" + content + "</Root>\n";
}

// The program folder lies in a temporary folder, with the test schema in its
// "layouts" folder.
class DocumentParserTest : public ::testing::Test
{
protected:
    DocumentParserTest()
    {
        schemaFile = folder.write("program/layouts/Test.xsd", kTestSchema);
        // TempSettings is a member and so in place before this body runs, and the base folder is
        // written after it. DTDFinder looks for schemas in "layouts" below this folder.
        Prefs::writeString("Application.baseDir_x64", folder.path() + "/program");
    }

    // Parses a buffer and tells whether it parsed.
    bool parses(const std::string& text, DocumentParser& parser)
    {
        try
        {
            // The id "fake" stands for a file name in error messages.
            parser.parseBuffer(text.data(), text.size(), "fake");
            return true;
        }
        catch (const DocumentRefused& refused)
        {
            // Only the parser's error handler: no bound or input failure.
            if (refused.cause() != DocumentRefused::Cause::Syntax)
                throw;
            return false;
        }
    }
    bool parsesValidating(const std::string& text)
    {
        // A new parser per text: one whose read ended in a refusal is not used again.
        DocumentParser parser("Test.xsd");
        return parses(text, parser);
    }

    // First of the members, hence built first and destroyed last, after the others are gone.
    ParserLibrary library;
    TempFolder folder;
    TempSettings settings;
    std::string schemaFile;
};

struct OldFileCase
{
    const char* label;
    // A string rather than a pointer, since one case holds a zero byte.
    std::string start;
    bool old;
};

TEST(OldFileRuleTest, BufferStartTable)
{
    const std::string pad55(55, ' ');
    // The marker is "!DOCTYPE" in capitals and may begin at offset 55 at the latest; one blank
    // more and it is missed. It need not stand at the start, but a zero byte before it hides it.
    // That case is given with its length of 13, as the literal would otherwise end at the zero.
    const OldFileCase cases[] = {
        {"declaration then doctype", std::string(kDeclaration) + "<!DOCTYPE BoardLayout>", true},
        {"marker at byte 56", pad55 + "!DOCTYPE", true},
        {"marker at byte 57", pad55 + " !DOCTYPE", false},
        {"lower case", "<!doctype x>", false},
        {"ten bytes", "<!DOCTYPE>", true},
        {"zero byte before marker", std::string("<\0!DOCTYPE x>", 13), false},
        {"empty", "", false},
        {"schema document", std::string(kDeclaration) + "<Root/>", false},
    };
    for (const OldFileCase& c : cases)
        EXPECT_EQ(startsAsOldFile(c.start.data(), c.start.size()), c.old) << c.label;
}

TEST(OldFileRuleTest, OnlyFilesLongerThan64BytesAreTested)
{
    TempFolder folder;
    const std::string start = "<!DOCTYPE x>";
    // The sizes are at least 12, the length of start; below that the count of blanks would wrap
    // round.
    const struct
    {
        size_t size;
        bool old;
    } cases[] = {{12, false}, {64, false}, {65, true}, {4000, true}};
    for (const auto& c : cases)
    {
        const std::string path = folder.write("f.xml", start + std::string(c.size - start.size(), ' '));
        EXPECT_EQ(fileStartsAsOldFile(path), c.old) << c.size;
    }
    // A missing file is simply not old; the error comes later, when the parser tries to read it.
    EXPECT_FALSE(fileStartsAsOldFile(folder.path() + "/missing.xml"));
}

TEST_F(DocumentParserTest, OldFilesAreReadWithoutValidation)
{
    // 65 bytes: tested, so read without validation; 64 bytes: validated and
    // failing for want of a grammar.
    const std::string doctype = "<!DOCTYPE Old><Old/>";
    // The 20 bytes of markup get 45 line breaks here and 44 below. Blanks after the root element
    // are legal XML, so the size is what decides.
    const std::string old65 = folder.write("old65.xml", doctype + std::string(65 - doctype.size(), '\n'));
    const std::string old64 = folder.write("old64.xml", doctype + std::string(64 - doctype.size(), '\n'));

    DocumentParser oldParser("Test.xsd");
    oldParser.parseFile(old65);
    EXPECT_TRUE(oldParser.readsOldFile());
    EXPECT_NE(oldParser.getDocumentElement("Old"), nullptr);

    LogCapture log;
    DocumentParser validated("Test.xsd");
    EXPECT_THROW(validated.parseFile(old64), DocumentRefused);
    EXPECT_FALSE(validated.readsOldFile());
}

TEST_F(DocumentParserTest, ValidatesAgainstTheSchemaInLayouts)
{
    EXPECT_TRUE(parsesValidating(rootDocument("Test.xsd")));

    LogCapture log;
    // An undeclared element, no schema at all, and a name in another case.
    EXPECT_FALSE(parsesValidating(rootDocument("Test.xsd", "<Other/>")));
    EXPECT_FALSE(parsesValidating(std::string(kDeclaration) + "<Root name=\"x\"/>\n"));
    // The finder compares names exactly, so "test.xsd" yields no grammar and validation fails.
    EXPECT_FALSE(parsesValidating(rootDocument("test.xsd")));
}

// The children of an element as the readers see them: elements by name with
// their first child's text in brackets, text nodes quoted.
std::string childrenOf(const xercesc::DOMElement* element)
{
    // Elements without children get no brackets, so an empty b shows as "b" and an a holding one
    // blank as "a[ ]".
    std::string seen;
    for (const xercesc::DOMNode* node = element->getFirstChild(); node != nullptr;
         node = node->getNextSibling())
    {
        if (node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
        {
            seen += "'" + fromParserString(node->getNodeValue()) + "' ";
            continue;
        }
        seen += fromParserString(node->getNodeName());
        // When the first child is itself an element it has no value, and the brackets stay empty:
        // that is the "g[] " of a later test.
        if (const xercesc::DOMNode* first = node->getFirstChild())
            seen += "[" + fromParserString(first->getNodeValue()) + "]";
        seen += " ";
    }
    return seen;
}

// Blanks after an element's end are left out; the text before the first
// element and the text of every element stay, blanks, CDATA and all.
TEST_F(DocumentParserTest, BlanksBetweenElementsAreLeftOut)
{
    // Traced: the line break and blank before a stay, as no element has ended yet; the blanks
    // after a, b, c and d go. The blank in c stays because it is the element's own text, and d
    // shows "x ", its text up to e.
    const std::string old = std::string(kDeclaration) + "<!DOCTYPE Old><Old>" +
                            "\n <a> </a>\n<b/> \t\r\n<c><![CDATA[ ]]></c>\n <d>x <e/> y</d>\n</Old>";
    // Set-up 0 is the validating parser, which reads this text unvalidated because of its doctype;
    // both must build the same tree.
    for (int setUp = 0; setUp < 2; ++setUp)
    {
        SCOPED_TRACE(setUp);
        std::unique_ptr<DocumentParser> parser =
            setUp == 0 ? std::make_unique<DocumentParser>("Test.xsd")
                       : std::make_unique<DocumentParser>(DocumentParser::WithoutValidation{});
        parser->parseBuffer(old.data(), old.size(), "fake");
        ASSERT_NE(parser->getDocumentElement(), nullptr);
        EXPECT_EQ(childrenOf(parser->getDocumentElement()), "'\n ' a[ ] b c[ ] d[x ] ");
    }
    // A validated document's blank text stays too.
    DocumentParser validated("Test.xsd");
    const std::string blank = rootDocument("Test.xsd", " \n ");
    validated.parseBuffer(blank.data(), blank.size(), "fake");
    ASSERT_NE(validated.getDocumentElement(), nullptr);
    EXPECT_EQ(childrenOf(validated.getDocumentElement()), "' \n ' ");
}

// The watcher sees each element once, in document order, as soon as it is
// built: its attributes are there, its children not yet; the element is the
// one the document keeps.
TEST_F(DocumentParserTest, AWatcherSeesEachElementWithItsAttributesAsItIsBuilt)
{
    const std::string old = std::string(kDeclaration) + "<!DOCTYPE Old><Old v=\"0\">" +
                            "<a v=\"1\"><b v=\"2\"/>text<c/></a>\n<d v=\"3\" w=\"4\"/></Old>";
    DocumentParser parser(DocumentParser::WithoutValidation{});
    std::string seen;
    std::vector<const xercesc::DOMElement*> elements;
    parser.watchElements(
        [&](const xercesc::DOMElement& element)
        {
            // Writes the name, the number of attributes, the value of v, and "children" if there
            // are some already: "a(1 1) " has one attribute, v is 1, and no children yet, though b
            // follows. c has no attributes, so its value is empty.
            seen += fromParserString(element.getNodeName()) + "(" +
                    std::to_string(element.getAttributes()->getLength()) + " " +
                    fromParserString(element.getAttribute(toParserString("v").c_str())) +
                    (element.getFirstChild() != nullptr ? " children" : "") + ") ";
            elements.push_back(&element);
        });
    parser.parseBuffer(old.data(), old.size(), "fake");
    EXPECT_EQ(seen, "Old(1 0) a(1 1) b(1 2) c(0 ) d(2 3) ");
    const xercesc::DOMElement* root = parser.getDocumentElement();
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[0], root);
    // Pointers are compared, not names: what the watcher got is the very node in the finished
    // tree. First and last child fit because no text is kept before a or after d.
    EXPECT_EQ(elements[1], root->getFirstChild());
    EXPECT_EQ(elements[4], root->getLastChild());

    // An empty watcher is none.
    parser.watchElements({});
    seen.clear();
    parser.parseBuffer(old.data(), old.size(), "fake");
    EXPECT_EQ(seen, "");
    EXPECT_NE(parser.getDocumentElement("Old"), nullptr);
}

// Elements built apart reach the end watcher whole, with the element they
// began in as their parent, and leave the document; one the watcher does not
// take joins the document where it was. A fault inside one, or a watcher's,
// ends the read as any other (the address checker sees what is left over).
TEST_F(DocumentParserTest, ElementsBuiltApartLeaveTheDocumentOnceUsed)
{
    // Three m elements lie in g, the fourth directly in Old. The rule given to separateElements()
    // picks those in g, so 1, 2 and 3 are built apart and 4 in the document.
    const std::string old = std::string(kDeclaration) + "<!DOCTYPE Old><Old><g>" +
                            "<m v=\"1\"><p>x</p><q/></m>\n<n/>\n<m v=\"2\">y<p/></m>\n<m v=\"3\"/>text</g>" +
                            "<m v=\"4\"/></Old>";
    const auto name = [](const xercesc::DOMNode* node)
    { return node != nullptr ? fromParserString(node->getNodeName()) : std::string("none"); };
    std::string begun;
    std::string ended;
    // The v at which the end watcher throws; empty matches none, as every m here has a v.
    std::string failIn;
    // The watchers of one read; an ended read leaves its parser unusable.
    const auto reader = [&]
    {
        auto parser = std::make_unique<DocumentParser>(DocumentParser::WithoutValidation{});
        // The watchers keep the bare pointer: the unique_ptr is handed out by the return, while
        // the parser itself stays at its address.
        DocumentParser* watched = parser.get();
        // The rule is asked with the parent and the name, not with the element.
        parser->separateElements([&](const xercesc::DOMElement& parent, const XMLCh* element)
                                 { return name(&parent) == "g" && fromParserString(element) == "m"; });
        parser->watchElements(
            [&, watched](const xercesc::DOMElement& element)
            {
                if (name(&element) == "m")
                    begun += name(watched->parentOf(element)) + " ";
            });
        parser->watchEnds(
            [&, watched](const xercesc::DOMElement& element)
            {
                // False leaves the element where it is. For an m, true says it is used up and may
                // go; 2 is the one given back.
                if (name(&element) != "m")
                    return false;
                const std::string v = fromParserString(element.getAttribute(toParserString("v").c_str()));
                if (v == failIn)
                    throw std::runtime_error("the watcher failed");
                ended += v + "(" + name(watched->parentOf(element)) + " " + childrenOf(&element) + ") ";
                return v != "2";
            });
        return parser;
    };
    std::unique_ptr<DocumentParser> parser = reader();
    parser->parseBuffer(old.data(), old.size(), "fake");
    EXPECT_EQ(begun, "g g g Old ");
    // At its end an element has its children whole and still knows the parent it began in, whether
    // it was built apart or, like 4, in the document.
    EXPECT_EQ(ended, "1(g p[x] q ) 2(g 'y' p ) 3(g ) 4(Old ) ");
    const xercesc::DOMElement* root = parser->getDocumentElement("Old");
    ASSERT_NE(root, nullptr);
    // The watcher took the last one too, which was built in the document.
    EXPECT_EQ(childrenOf(root), "g[] ");
    // From g, 1 and 3 are gone; 2 is back between n and the text, in its old place. The line
    // breaks after elements were dropped as blanks.
    EXPECT_EQ(childrenOf(static_cast<const xercesc::DOMElement*>(root->getFirstChild())), "n m[y] 'text' ");

    const struct
    {
        const char* label;
        std::string document;
        const char* failing;
        const char* reason;
    } faults[] = {
        {"a tag that does not match inside",
         std::string(kDeclaration) + "<!DOCTYPE Old><Old><g><m v=\"1\"><p>x</q></m></g></Old>", "",
         "expected end of tag 'p'"},
        {"the end watcher fails", old, "3", "the watcher failed"},
    };
    for (const auto& fault : faults)
    {
        SCOPED_TRACE(fault.label);
        failIn = fault.failing;
        parser = reader();
        try
        {
            // The second fault is a std::runtime_error thrown in the watcher; it too arrives as
            // DocumentRefused, with the watcher's text in it.
            parser->parseBuffer(fault.document.data(), fault.document.size(), "fake");
            ADD_FAILURE() << "the document was read";
        }
        catch (const DocumentRefused& refusal)
        {
            EXPECT_NE(std::string(refusal.what()).find(fault.reason), std::string::npos) << refusal.what();
        }
    }
}

TEST_F(DocumentParserTest, FinderResolvesOnlyTheExactName)
{
    DTDFinder finder("Test.xsd");
    const struct
    {
        const char* requested;
        bool intoLayouts;
    } cases[] = {{"Test.xsd", true},    {"test.xsd", false},         {"Test.xsd ", false},
                 {"./Test.xsd", false}, {"layouts/Test.xsd", false}, {"", false}};
    for (const auto& c : cases)
    {
        const ParserString id = toParserString(c.requested);
        std::unique_ptr<xercesc::InputSource> source(finder.resolveEntity(nullptr, id.c_str()));
        // Xerces opens the system id itself when a resolver returns null, so a name turned down
        // must give an empty source instead of none.
        ASSERT_NE(source, nullptr) << c.requested;
        // The type tells the two apart: a source in memory is the empty one, the layouts file
        // comes as another type.
        const bool empty = dynamic_cast<xercesc::MemBufInputSource*>(source.get()) != nullptr;
        EXPECT_EQ(!empty, c.intoLayouts) << c.requested;
        if (c.intoLayouts)
        {
            EXPECT_EQ(fromParserString(source->getSystemId()), schemaFile);
        }
    }
    EXPECT_EQ(DTDFinder::schemaPath("Test.xsd"), schemaFile);
}

TEST_F(DocumentParserTest, MissingBaseFolderSettingStartsAtTheRoot)
{
    // Takes the place of the fixture's settings, so the base folder written there is not found and
    // the path begins with an empty one.
    TempSettings empty;
    EXPECT_EQ(DTDFinder::schemaPath("Trunel.xsd"), "/layouts/Trunel.xsd");
}

TEST_F(DocumentParserTest, ErrorsAreLoggedWithTheBufferIdAndEndTheParse)
{
    LogCapture log;
    const std::string text = std::string(kDeclaration) + "<Root>\n<Unclosed></Root>\n";
    DocumentParser parser("Test.xsd");
    EXPECT_THROW(parser.parseBuffer(text.data(), text.size(), "presets"), DocumentRefused);
    const std::string logged = log.text();
    // The id given to parseBuffer() takes the place of a file name. Line and column numbers are
    // left open, since the parser library decides where it notices the fault.
    EXPECT_NE(logged.find("Error at file \"presets\", line "), std::string::npos) << logged;
    EXPECT_NE(logged.find(", column "), std::string::npos);
    EXPECT_NE(logged.find("\n Message: "), std::string::npos);
}

TEST(DOMTreeErrorReporterTest, WarningsPassErrorsThrow)
{
    ParserLibrary library;
    const ParserString message = toParserString("something odd");
    // Longer than the 255 characters of an id that a report takes over, so the cut shows.
    const ParserString id = toParserString(std::string(300, 'p'));
    const xercesc::SAXParseException exception(message.c_str(), nullptr, id.c_str(), 7, 12);
    DOMTreeErrorReporter reporter;

    LogCapture log;
    EXPECT_NO_THROW(reporter.warning(exception));
    EXPECT_NO_THROW(reporter.resetErrors());
    EXPECT_EQ(log.text(), "");

    EXPECT_THROW(reporter.error(exception), xercesc::SAXParseException);
    EXPECT_THROW(reporter.fatalError(exception), xercesc::SAXParseException);
    const std::string expected =
        "Error at file \"" + std::string(255, 'p') + "\", line 7, column 12\n Message: something odd";
    EXPECT_EQ(DOMTreeErrorReporter::describe(exception), expected);
    // error() and fatalError() have logged once each, two lines apiece; describe() logs nothing.
    EXPECT_EQ(log.messages().size(), 4u) << "two lines per error";
    EXPECT_EQ(log.messages()[0], "Error at file \"" + std::string(255, 'p') + "\", line 7, column 12");
}

TEST_F(DocumentParserTest, LoadFailureReportTexts)
{
    LogCapture log;
    const ParserString message = toParserString("bad thing");
    const xercesc::SAXParseException parseError(message.c_str(), nullptr, nullptr, 3, 9);
    EXPECT_EQ(loadFailureReport("/p/a.tprs", parseError),
              "Unable to load /p/a.tprs\nbad thing\nLine: 3 Col: 9");
    // The log line puts its own words before the first line of the report, which is why they come
    // twice.
    EXPECT_EQ(log.messages().at(0), "Unable to load file Unable to load /p/a.tprs");

    // Errors of the library outside the parse carry the line of their source.
    const xercesc::RuntimeException libraryError("Scanner.cpp", 42, xercesc::XMLExcepts::Gen_NoDTDValidator);
    const std::string libraryText = loadFailureReport("/p/b.trunel", libraryError);
    // The text in the middle is the library's, so the first line and the last 9 characters, a line
    // break and "Line: 42", are checked. No column follows in this kind of report.
    EXPECT_EQ(libraryText.rfind("Unable to load /p/b.trunel\n", 0), 0u) << libraryText;
    EXPECT_EQ(libraryText.substr(libraryText.size() - 9), "\nLine: 42") << libraryText;

    // A file that cannot be opened fails the parse through the error handler.
    const std::string missing = folder.path() + "/missing.tprs";
    DocumentParser parser("Test.xsd");
    try
    {
        parser.parseFile(missing);
        FAIL() << "parsed a missing file";
    }
    catch (const DocumentRefused& refused)
    {
        EXPECT_EQ(refused.cause(), DocumentRefused::Cause::Syntax);
        const std::string text = loadFailureReport(missing, refused.what());
        EXPECT_EQ(text.rfind("Unable to load " + missing + "\n", 0), 0u) << text;
        EXPECT_NE(text.find("\nLine: "), std::string::npos) << text;
    }
}

TEST_F(DocumentParserTest, PathBytesSurviveUnderAnyLocale)
{
    // A file name in ISO-8859-1 bytes, which is no valid UTF-8.
    const std::string path = folder.write("caf\xE9.xml", rootDocument("Test.xsd"));
    DocumentParser parser("Test.xsd");
    ASSERT_NO_THROW(parser.parseFile(path));
    EXPECT_NE(parser.getDocumentElement("Root"), nullptr);

    LogCapture log;
    const std::string broken = folder.write("d\xE9j\xE0.xml", rootDocument("Test.xsd", "<Other/>"));
    DocumentParser failing("Test.xsd");
    EXPECT_THROW(failing.parseFile(broken), DocumentRefused);
    // The log must hold the path byte for byte, so E9 and E0 come back as they went in.
    EXPECT_NE(log.text().find("Error at file \"" + broken + "\""), std::string::npos) << log.text();
}

TEST_F(DocumentParserTest, SelectionSetUpNeverValidates)
{
    // The text has neither doctype nor schema; a validating parser refuses such a document, as a
    // test above shows.
    DocumentParser parser{DocumentParser::WithoutValidation{}};
    EXPECT_TRUE(parses(std::string(kDeclaration) + "<TrunelSelection><Anything/></TrunelSelection>", parser));
    EXPECT_NE(parser.getDocumentElement("TrunelSelection"), nullptr);
    // The name is compared with its case; a mismatch gives null.
    EXPECT_EQ(parser.getDocumentElement("trunelselection"), nullptr);
}

// A document can name external entities and schema locations; a read opens
// no local file and connects nowhere for them.
TEST_F(DocumentParserTest, ExternalEntitiesResolveToNothing)
{
    const std::string secret = folder.write("secret.txt", "SECRET");
    // Has the same file name as the schema in layouts and the same content, so just its folder
    // makes it foreign.
    const std::string otherSchema = folder.write("elsewhere/Test.xsd", kTestSchema);
    ConnectionCounter server;
    ASSERT_TRUE(server.listening());
    FileOpenWatch secretWatch(secret);
    FileOpenWatch schemaWatch(otherSchema);
    // Without working probes the checks below would pass for nothing.
    ASSERT_TRUE(secretWatch.watching() && schemaWatch.watching());

    const std::string doctypeEntity = std::string(kDeclaration) + "<!DOCTYPE Old [<!ENTITY e SYSTEM \"" +
                                      secret + "\"><!ENTITY u SYSTEM \"" + server.url("/e.txt") +
                                      "\">]><Old>&e;&u;</Old>";
    const std::string fileUrlEntity = std::string(kDeclaration) +
                                      "<!DOCTYPE Old [<!ENTITY e SYSTEM \"file://" + secret +
                                      "\">]><Old>&e;</Old>";
    const std::string externalDtd =
        std::string(kDeclaration) + "<!DOCTYPE Old SYSTEM \"" + server.url("/old.dtd") + "\"><Old/>";
    const struct
    {
        const char* label;
        std::string text;
    } documents[] = {
        {"entities in an old file", doctypeEntity},
        {"file URL entity", fileUrlEntity},
        {"external DTD", externalDtd},
        {"schema by URL", rootDocument(server.url("/Test.xsd"))},
        {"schema by absolute path", rootDocument(otherSchema)},
        {"schema by file URL", rootDocument("file://" + otherSchema)},
    };

    LogCapture log;
    for (const auto& d : documents)
    {
        for (int setUp = 0; setUp < 2; ++setUp)
        {
            std::unique_ptr<DocumentParser> parser =
                setUp == 0 ? std::make_unique<DocumentParser>("Test.xsd")
                           : std::make_unique<DocumentParser>(DocumentParser::WithoutValidation{});
            // Refused or read are both fine; if it was read, the text must hold nothing of the
            // secret file.
            if (parses(d.text, *parser))
            {
                xercesc::DOMElement* root = parser->getDocumentElement();
                ASSERT_NE(root, nullptr);
                EXPECT_EQ(fromParserString(root->getTextContent()).find("SECRET"), std::string::npos)
                    << d.label;
            }
        }
        // The probes are asked after each document, so a failure bears the label of the one that
        // caused it.
        EXPECT_FALSE(secretWatch.touched()) << d.label;
        EXPECT_FALSE(schemaWatch.touched()) << d.label;
        EXPECT_EQ(server.connections(), 0) << d.label;
    }
}

TEST_F(DocumentParserTest, EntityExpansionIsLimited)
{
    // a0 is 3 bytes and each level repeats the one below 10 times, so a9 comes to 10^9 copies, or
    // 3 GB, from a text of under 1 KB.
    std::string entities = "<!ENTITY a0 \"lol\">";
    for (int level = 1; level <= 9; ++level)
    {
        entities += "<!ENTITY a" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            entities += "&a" + std::to_string(level - 1) + ";";
        entities += "\">";
    }
    const std::string laughs = std::string(kDeclaration) + "<!DOCTYPE Old [" + entities + "]><Old>&a9;</Old>";
    LogCapture log;
    DocumentParser validating("Test.xsd");
    EXPECT_FALSE(parses(laughs, validating));
    DocumentParser selection{DocumentParser::WithoutValidation{}};
    EXPECT_FALSE(parses(laughs, selection));

    // A few entities are fine.
    const std::string few = std::string(kDeclaration) + "<!DOCTYPE Old [<!ENTITY a \"b\">]><Old>&a;&a;</Old>";
    DocumentParser small("Test.xsd");
    EXPECT_TRUE(parses(few, small));
}

// Every read is bounded: by the size of the document (a setting), by the
// memory the parser may use, which bounds what entities expand to, and by
// the depth of its elements. Each bound ends the read with its own reason,
// under both set-ups.
TEST_F(DocumentParserTest, ReadsAreBoundedBySizeMemoryAndDepth)
{
    const auto repeated = [](const std::string& piece, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    // 900 uses of this entity cost 2700 bytes of text but stand for 900 MiB of content. Two uses
    // are read.
    const std::string entity =
        std::string(kDeclaration) + "<!DOCTYPE Old [<!ENTITY e \"" + std::string(1 << 20, 'x') + "\">]>";
    const auto nested = [&](int depth)
    {
        // The root counts as a level, hence depth - 1 inner elements.
        return std::string(kDeclaration) + "<!DOCTYPE Old><Old>" + repeated("<g>", depth - 1) +
               repeated("</g>", depth - 1) + "</Old>";
    };
    // Levels deep, with count empty elements side by side at the bottom.
    const auto emptyAt = [&](int depth, int count)
    {
        // The root, depth - 2 nested elements and one level of empty ones add up to depth, which
        // must be at least 2. Elements side by side add no depth, whatever their count.
        return std::string(kDeclaration) + "<!DOCTYPE Old><Old>" + repeated("<g>", depth - 2) +
               repeated("<e/>", count) + repeated("</g>", depth - 2) + "</Old>";
    };
    const auto attributes = [](int count)
    {
        std::string text;
        // Names are numbered because XML forbids the same attribute name twice in one element.
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "=\"\"";
        return text;
    };
    // Little-endian UTF-16 with its byte order mark.
    const auto utf16 = [](const std::string& ascii)
    {
        std::string text = "\xFF\xFE";
        // An ASCII character in little-endian UTF-16 is its byte and then a zero; other characters
        // would come out wrong.
        for (char c : ascii)
            text += std::string{c, '\0'};
        return text;
    };
    const std::string tooDeep = "nests elements deeper than " + std::to_string(kMaxElementDepth) + " levels";
    const struct
    {
        const char* label;
        std::string text;
        // The size setting. 0 does not mean a limit of nothing: the document with two uses of the
        // one MiB entity, slightly above 1 MiB itself, is read under it.
        int32_t maxMebibytes;
        const char* reason; // null: the document is read
    } documents[] = {
        {"one MiB entity 900 times", entity + "<Old>" + repeated("&e;", 900) + "</Old>", 0,
         "needs more memory"},
        {"the same in an attribute", entity + "<Old a=\"" + repeated("&e;", 900) + "\"/>", 0,
         "needs more memory"},
        {"the entity a few times", entity + "<Old>&e;&e;</Old>", 0, nullptr},
        {"the deepest levels", nested(kMaxElementDepth), 0, nullptr},
        {"one level deeper", nested(kMaxElementDepth + 1), 0, tooDeep.c_str()},
        {"30000 levels", nested(30000), 0, tooDeep.c_str()},
        {"the deepest levels, the last empty", emptyAt(kMaxElementDepth, 1), 0, nullptr},
        {"one level deeper, the last empty", emptyAt(kMaxElementDepth + 1, 1), 0, tooDeep.c_str()},
        {"the deepest levels, 3000 empty at the bottom", emptyAt(kMaxElementDepth, 3000), 0, nullptr},
        {"256 attributes", std::string(kDeclaration) + "<!DOCTYPE Old><Old" + attributes(256) + "/>", 0,
         nullptr},
        {"257 attributes", std::string(kDeclaration) + "<!DOCTYPE Old><Old" + attributes(257) + "/>", 0,
         "more than 256 attributes"},
        // Markup that only looks like attributes or elements is not counted.
        {"attributes in a comment, CDATA, a value and the internal subset",
         std::string(kDeclaration) + "<!DOCTYPE Old [<!-- \" ' --><!ENTITY e '<x" + attributes(300) +
             ">'>]><Old a=\"" + repeated("=", 300) + "\"><!-- <x" + attributes(300) + "/> --><![CDATA[<x" +
             attributes(300) + "/>]]></Old>",
         0, nullptr},
        {"UTF-16 with 257 attributes",
         utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE Old><Old" + attributes(257) + "/>"), 0,
         "more than 256 attributes"},
        {"above the size setting", rootDocument("Test.xsd", std::string((1 << 20) + 1, 'x')), 1,
         "larger than 1 MiB, the most the reader accepts (setting Serializer.maxDocumentSize)"},
        {"within the size setting", rootDocument("Test.xsd", std::string(1 << 19, 'x')), 1, nullptr},
    };
    LogCapture log;
    for (const auto& d : documents)
    {
        // Set before the parser is made. At 1 the content of (1 << 20) + 1 bytes is too large,
        // while half a MiB passes.
        Prefs::writeInt("Serializer.maxDocumentSize", d.maxMebibytes);
        for (int setUp = 0; setUp < 2; ++setUp)
        {
            SCOPED_TRACE(std::string(d.label) + (setUp == 0 ? ", validating" : ", selection"));
            std::unique_ptr<DocumentParser> parser =
                setUp == 0 ? std::make_unique<DocumentParser>("Test.xsd")
                           : std::make_unique<DocumentParser>(DocumentParser::WithoutValidation{});
            // Stays empty when nothing is thrown, so comparing it with "" tells that the document
            // was read.
            std::string refusal;
            try
            {
                parser->parseBuffer(d.text.data(), d.text.size(), "fake");
            }
            catch (const DocumentRefused& refused)
            {
                refusal = refused.what();
            }
            if (d.reason == nullptr)
            {
                EXPECT_EQ(refusal, "");
                EXPECT_NE(parser->getDocumentElement(), nullptr);
            }
            else
            {
                // Part of the text is compared, so that a bound is shown to give its own reason
                // and not just some refusal.
                EXPECT_NE(refusal.find(d.reason), std::string::npos) << refusal;
            }
        }
    }
}

// A path from a document or a user may name a device or a FIFO, which would
// block the read or never end it: only regular files are read.
TEST_F(DocumentParserTest, OnlyRegularFilesAreRead)
{
    const std::string fifo = folder.path() + "/fifo.trunel";
    // Nothing writes to this FIFO, so a plain open for reading would hang the test; /dev/zero
    // would deliver bytes without end.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string regular = folder.write("plain.trunel", rootDocument("Test.xsd"));
    for (const std::string& path : {fifo, std::string("/dev/zero"), folder.path(), regular})
    {
        SCOPED_TRACE(path);
        DocumentParser parser("Test.xsd");
        std::string refusal;
        try
        {
            parser.parseFile(path);
        }
        catch (const DocumentRefused& refused)
        {
            refusal = refused.what();
        }
        // The text is the same for FIFO, device and folder; the regular file among them shows that
        // the parser is not refusing everything.
        EXPECT_EQ(refusal, path == regular ? "" : "It is not a regular file.");
    }
}

} // namespace
} // namespace zentor
