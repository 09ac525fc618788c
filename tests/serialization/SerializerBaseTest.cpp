#include "serialization/SerializerBase.h"

#include "serialization/DocumentParser.h"
#include "serialization/ParserLibrary.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOMElement.hpp>

#include <clocale>
#include <sstream>

namespace zentor
{
namespace
{

struct EscapeCase
{
    std::string text;
    std::string escaped;
};

const EscapeCase kEscapeCases[] = {
    {"", ""},
    {"plain text", "plain text"},
    {"a\"b&c<d>e'f", "a&quot;b&amp;c&lt;d&gt;e'f"},
    {"&&", "&amp;&amp;"},
    // UTF-8 characters: the document's ISO-8859-1 byte, or a reference.
    {"caf\xC3\xA9", "caf\xE9"},
    {"\xC2\x80\xC3\xBF", "\x80\xFF"},
    {"snow \xE2\x98\x83", "snow &#x2603;"},
    {"\xF0\x9F\x98\x80", "&#x1F600;"},
    // Bytes that are no UTF-8 character, and characters of the stand-in
    // range, as the stand-ins of their bytes.
    {"caf\xE9", "caf&#xE0E9;"},
    {"\xC3(", "&#xE0C3;("},
    {"\xC0\xAF", "&#xE0C0;&#xE0AF;"},
    {"\xED\xA0\x80", "&#xE0ED;&#xE0A0;&#xE080;"},
    {"\xEE\x80\x81", "&#xE0EE;&#xE080;&#xE081;"},
    // Blanks that a parser would normalise, as references.
    {"tab\tline\nreturn\r", "tab&#9;line&#10;return&#13;"},
    // Bytes that XML cannot carry: private-use stand-ins U+E000 + byte.
    {std::string("\x01\x08\x0B\x0C\x0E\x1F", 6), "&#xE001;&#xE008;&#xE00B;&#xE00C;&#xE00E;&#xE01F;"},
    {std::string("a\0b", 3), "a&#xE000;b"},
    {"\x7F\x80\x9F", "\x7F&#xE080;&#xE09F;"},
    {"&amp;", "&amp;amp;"},
};

TEST(SerializerBaseTest, EscapesTheSpecialCharactersAndControlBytes)
{
    for (const EscapeCase& c : kEscapeCases)
    {
        std::ostringstream stream;
        SerializerBase::writeEscaped(stream, c.text);
        EXPECT_EQ(stream.str(), c.escaped) << c.text;

        std::string appended = "kept|";
        SerializerBase::escapeText(appended, c.text);
        EXPECT_EQ(appended, "kept|" + c.escaped) << c.text;
    }
}

TEST(SerializerBaseTest, ALatinCharacterIsWrittenAsOneByte)
{
    std::ostringstream stream;
    SerializerBase::writeEscaped(stream, "\xC3\xA9");
    ASSERT_EQ(stream.str().size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(stream.str()[0]), 0xE9);
}

TEST(SerializerBaseTest, TranscodesParserCharactersToUtf8)
{
    const XMLCh latin[] = {'a', 0xE9, 0xFF, 0x80, 0};
    std::string out = "old contents";
    SerializerBase::transcodeToString(latin, out);
    EXPECT_EQ(out, "a\xC3\xA9\xC3\xBF\xC2\x80");

    // Beyond ISO-8859-1 as UTF-8, a surrogate pair as one character; a lone
    // surrogate as '?'; the stand-ins of bytes as the bytes, and only those.
    const XMLCh wide[] = {'x',    0x263A, 0xD83D, 0xDE00, 'y',    0xE001,
                          0xE01F, 0xE0E9, 0xE009, 0xE100, 0xDFFF, 0};
    SerializerBase::transcodeToString(wide, out);
    EXPECT_EQ(out, "x\xE2\x98\xBA\xF0\x9F\x98\x80y\x01\x1F\xE9\xEE\x80\x89\xEE\x84\x80?");
}

// Every byte but zero, and every UTF-8 text, survives writing and parsing, in an attribute value
// and in content, whatever the C locale says.
TEST(SerializerBaseTest, EveryByteSurvivesARoundTripUnderAnyLocale)
{
    ParserLibrary library;
    // Every byte alone, then UTF-8 text with characters of every length and
    // of the stand-in range.
    std::string bytes;
    for (int b = 0x01; b <= 0xFF; ++b)
        bytes += static_cast<char>(b);
    bytes += "|Caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80 \xEE\x80\x81 \xEE\x84\x80\xC2\x80";

    std::ostringstream document;
    document << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Root name=\"";
    SerializerBase::writeEscaped(document, bytes);
    document << "\">";
    SerializerBase::writeEscaped(document, bytes);
    document << "</Root>\n";
    const std::string text = document.str();

    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8"})
    {
        if (std::setlocale(LC_ALL, locale) == nullptr)
            continue;
        DocumentParser parser{DocumentParser::WithoutValidation{}};
        parser.parseBuffer(text.data(), text.size(), "fake");
        xercesc::DOMElement* root = parser.getDocumentElement("Root");
        ASSERT_NE(root, nullptr) << locale;
        const ParserString name = toParserString("name");
        std::string value;
        SerializerBase::transcodeToString(root->getAttribute(name.c_str()), value);
        EXPECT_EQ(value, bytes) << locale;
        SerializerBase::transcodeToString(root->getFirstChild()->getNodeValue(), value);
        EXPECT_EQ(value, bytes) << locale;
    }
    std::setlocale(LC_ALL, savedLocale.c_str());
}

} // namespace
} // namespace zentor
