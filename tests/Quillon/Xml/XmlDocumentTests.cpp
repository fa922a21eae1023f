/*
 * Writes small XML documents into memory files and compares the bytes, or what libxml2 reads from
 * them, with what is expected. A document is attached to a file and a text format first, then
 * elements are started, either directly or by a scope that ends its element when it is destroyed,
 * and closing the document ends what is still open. The tests also cover the calls that must be
 * refused with an internal error, and finish with the plain text document continuing a file that
 * already holds text.
 */
#include "ErrorTestSupport.h"
#include "XmlTestSupport.h"
#include "Xml/XmlDocument.h"

#include <gtest/gtest.h>

namespace {

using ExportUtils::CRootXmlElement;
using ExportUtils::CStringValue;
using ExportUtils::CTextFormat;
using ExportUtils::CXmlDocument;
using ExportUtils::CXmlElement;
using ExportUtils::CXmlElementScope;

// U+FEFF in UTF-8, three bytes.
const std::string Bom = "\xEF\xBB\xBF";
// No line end belongs to the declaration: one appears after it only when the next element is
// started with its line-end argument true.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// A document attached to an empty memory file, as UTF-8 with the mark.
struct TDocument {
    CXmlDocument document{"doc", CStringValue("urn:test")};
    TDocument()
    {
        // The last argument of the format asks for the byte order mark.
        document.Attach(XmlTest::NewMemoryFile(), CTextFormat(CTextFormat::KindUtf8, 0, true), ExportUtils::LineEndCrLf);
    }
    // Closing also writes the end tags of open elements, so a test can leave the root open and
    // still expect "</doc>".
    std::string Close() { return XmlTest::CloseAndRead(document); }
};

TEST(CXmlDocument, StartsWithTheMarkAndTheDeclaration)
{
    TDocument test;
    // The root is written only when a test starts it: closing at once adds neither "<doc>" nor
    // "</doc>".
    EXPECT_EQ(test.Close(), Bom + Declaration);
}

// Every byte of a document goes through its encoding: the same document in
// each encoding reads back, through libxml2, as the same document.
TEST(CXmlDocument, EveryEncodingCarriesTheWholeDocument)
{
    struct TCase {
        const char* name;
        CTextFormat format;
    };
    const TCase cases[] = {
        {"UTF-8", CTextFormat(CTextFormat::KindUtf8, 0, true)},
        {"UTF-8 without the mark", CTextFormat(CTextFormat::KindUtf8, 0, false)},
        {"UTF-16", CTextFormat(CTextFormat::KindUtf16, 0, false)},
        {"windows-1252", CTextFormat(CTextFormat::KindCodePage, 1252, false)},
    };
    std::string first;
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        CXmlDocument document{"x:doc", CStringValue("urn:test")};
        document.Attach(XmlTest::NewMemoryFile(), test.format, ExportUtils::LineEndLf);
        document.WriteStartElement(document.GetRootElement(), true);
        {
            // The accented letters here and in the text below exist in windows-1252 as well, so
            // each of the four encodings can carry them and the results can be equal.
            CXmlElement item("item", "id", CStringValue(u"caf\u00E9 & <x>"));
            item.AddIntAttribute("n", -42);
            item.AddAttribute("plain", CStringValue("a\tb"));
            item.SetText(CStringValue(u"Gr\u00FC\u00DFe \"quoted\" 'single'"));
            // The start tag goes out here and the end tag when the block ends, so the leaf and the
            // count become children of the item.
            CXmlElementScope scope(item, document, true);
            CXmlElement leaf("leaf");
            leaf.SetText(CStringValue("8-bit & more"));
            document.WriteEmptyOrStartTag(leaf, true);
            document.WriteElementWithIntAttribute("count", "value", 7, true);
        }
        const std::string bytes = XmlTest::CloseAndRead(document);
        // xmllint prints nothing for a well-formed document, so any output is a failure.
        EXPECT_EQ(XmlTest::XmlLint(bytes), "");
        const std::string read = XmlTest::XmlLintAsUtf8(bytes);
        // The first case sets the reference and is checked for its content; the later ones need
        // only equal it.
        if (first.empty()) {
            first = read;
            EXPECT_NE(read.find("id=\"caf\xC3\xA9 &amp; &lt;x&gt;\""), std::string::npos) << read;
            // The literal is split because a hexadecimal escape takes every hex digit that
            // follows: "\x9Fe" would be read as one escape too large for a char.
            EXPECT_NE(read.find("Gr\xC3\xBC\xC3\x9F"
                                "e"),
                      std::string::npos)
                << read;
            EXPECT_NE(read.find("n=\"-42\""), std::string::npos) << read;
            EXPECT_NE(read.find("<count value=\"7\"/>"), std::string::npos) << read;
        } else {
            EXPECT_EQ(read, first);
        }
    }
}

TEST(CXmlDocument, WritesNestedElementsAndClosesWhatIsOpen)
{
    TDocument test;
    test.document.WriteStartElement(test.document.GetRootElement(), true);
    {
        CXmlElement item("item", "id", CStringValue("a1"));
        // The text comes out after the children, just before the item's end tag, although it is
        // set before they are written.
        item.SetText(CStringValue("last"), false);
        CXmlElementScope scope(item, test.document);
        CXmlElement leaf("leaf");
        test.document.WriteEmptyOrStartTag(leaf, false);
        CXmlElement empty("e");
        // Empty text is not the same as no text: this element becomes "<e></e>", while the leaf
        // without text becomes "<leaf/>".
        empty.SetText(CStringValue(""));
        test.document.WriteEmptyOrStartTag(empty, false);
    }
    EXPECT_EQ(test.Close(), Bom + Declaration +
                                "\r\n<doc xmlns=\"urn:test\"><item id=\"a1\"><leaf/><e></e>last</item></doc>");
}

TEST(CXmlDocument, AChildDocumentIsAppendedWholeWithoutItsMark)
{
    TDocument test;
    test.document.WriteStartElement(test.document.GetRootElement(), true);
    {
        ExportUtils::CChildXmlDocument child(test.document, "part");
        CXmlElement item("item");
        item.SetText(CStringValue("x<y"), false);
        // With text set, this one call writes the whole element, end tag included, so the next
        // element is its sibling.
        child.WriteEmptyOrStartTag(item, false);
        {
            CXmlElement open("open");
            CXmlElementScope scope(open, child);
            // A child with an element still open is not appended.
            ErrorTest::ExpectInternalError([&] { test.document.AppendChildDocument(&child); });
        }
        // The scope has ended by now, so "open" has its end tag and the child can be taken.
        // Neither the child's name "part" nor a second declaration shows up in the result.
        test.document.AppendChildDocument(&child);
        // Only the document the child was made for takes it.
        TDocument other;
        ErrorTest::ExpectInternalError([&] { other.document.AppendChildDocument(&child); });
    }
    EXPECT_EQ(test.Close(), Bom + Declaration + "\r\n<doc xmlns=\"urn:test\"><item>x&lt;y</item><open></open></doc>");
}

// Host text never changes the structure: markup characters become
// entities in text and in attribute values, characters XML 1.0 does not
// allow become "?", and the line-end controls become character references.
TEST(CXmlDocument, EscapesTextForWhereItGoes)
{
    TDocument test;
    test.document.WriteStartElement(test.document.GetRootElement(), false);
    std::u16string text = u"<a href=\"x\">&'\u0001\u001F\t\uFFFE\uFFFF";
    // Appended as a number because a universal character name in a literal may not name a
    // surrogate. The next unit is 0xD83D, the high half of the emoji's pair, so 0xD800 stays
    // unpaired and becomes "?".
    text += char16_t(0xD800);
    text += u"\U0001F600</a>]]>";
    const CStringValue hostile{Tsl::CUnicodeString(text)};
    {
        CXmlElement element("t", "v", hostile);
        element.SetText(hostile);
        CXmlElementScope scope(element, test.document);
    }
    {
        CXmlElement element("b", "v", CStringValue("1\x02<2"));
        // U+007F is allowed in XML 1.0 and passes unchanged. The line end has to become
        // references, since a parser would turn a raw CR LF into a single LF.
        element.SetText(CStringValue("x\x7F&\r\n"));
        CXmlElementScope scope(element, test.document);
    }
    // The two marks before the tab's reference stand for U+0001 and U+001F, the three after it for
    // U+FFFE, U+FFFF and the lone surrogate.
    const std::string escaped = "&lt;a href=&quot;x&quot;&gt;&amp;&apos;??&#x9;???\xF0\x9F\x98\x80&lt;/a&gt;]]&gt;";
    const std::string bytes = test.Close();
    EXPECT_EQ(bytes, Bom + Declaration + "<doc xmlns=\"urn:test\"><t v=\"" + escaped + "\">" + escaped +
                         "</t><b v=\"1?&lt;2\">x\x7F&amp;&#xd;&#xa;</b></doc>");
    EXPECT_EQ(XmlTest::XmlLint(bytes), "");
}

TEST(CXmlDocument, UnescapedTextStillKeepsOutWhatXmlRefuses)
{
    TDocument test;
    test.document.WriteStartElement(test.document.GetRootElement(), false);
    // With false the tab stays a raw tab and not "&#x9;", but U+0002 still becomes "?" and "<"
    // still becomes an entity.
    test.document.WriteValue(CStringValue(u"a\tb\u0002<"), false);
    EXPECT_EQ(test.Close(), Bom + Declaration + "<doc xmlns=\"urn:test\">a\tb?&lt;</doc>");
}

TEST(CXmlDocument, ChecksEveryEndTagAgainstTheOpenElement)
{
    TDocument test;
    test.document.WriteStartElement(test.document.GetRootElement(), false);
    CXmlElement other("other");
    // The refused call writes nothing and leaves the root open, which the single "</doc>" below
    // shows.
    ErrorTest::ExpectInternalError([&] { test.document.CloseElement(other, false); });
    EXPECT_EQ(test.Close(), Bom + Declaration + "<doc xmlns=\"urn:test\"></doc>");
    CXmlDocument detached("doc", CStringValue("urn:test"));
    // Closing all elements is harmless with no file attached and nothing open, while asking for
    // the innermost name then is an error.
    detached.CloseAllElements();
    ErrorTest::ExpectInternalError([&] { detached.GetInnermostOpenElementName(); });
}

TEST(CXmlDocument, KnowsTheNamespacesOfOpenRootElements)
{
    TDocument test;
    // The xml prefix is bound by the XML standard itself, and a name without a prefix needs no
    // declaration; both hold before any element is open.
    EXPECT_TRUE(test.document.IsNamespaceDeclared("xml:lang"));
    EXPECT_TRUE(test.document.IsNamespaceDeclared("plain"));
    {
        CRootXmlElement root("rdf:RDF", CStringValue("urn:rdf"));
        CXmlElementScope scope(root, test.document);
        EXPECT_TRUE(test.document.IsNamespaceDeclared("rdf:li"));
    }
    // The prefix was known only while the element that declares it was open.
    EXPECT_FALSE(test.document.IsNamespaceDeclared("rdf:li"));
}

TEST(CRootXmlElement, DeclaresSchemaLocationsWithTheInstanceNamespace)
{
    TDocument test;
    CRootXmlElement root("a:root", CStringValue("urn:a"), {}, CStringValue("a.xsd"));
    // The namespace comes first and the prefix second. The xsi namespace is not added by hand: it
    // comes with the schema file given above, which is written paired with the root's own
    // namespace, "urn:a a.xsd".
    root.AddNamespace(CStringValue("urn:b"), CStringValue("b"));
    test.document.WriteStartElement(root, false);
    EXPECT_EQ(test.Close(), Bom + Declaration +
                                "<a:root xmlns:a=\"urn:a\" xmlns:b=\"urn:b\" "
                                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                "xsi:schemaLocation=\"urn:a a.xsd\"></a:root>");
}

TEST(CXmlElement, GuardsItsStates)
{
    CXmlElement element("e");
    // The last argument adds the xml:space attribute, the only one so far; without it a reader may
    // drop the leading space.
    element.SetText(CStringValue(" padded"), true, true);
    ASSERT_EQ(element.GetAttributes().size(), 1u);
    EXPECT_EQ(element.GetAttributes()[0].Name, CStringValue("xml:space"));
    ErrorTest::ExpectInternalError([&] { element.SetText(CStringValue("again")); });
    element.AddAttribute("id", CStringValue("1"));
    EXPECT_TRUE(element.HasUniqueAttributeNames());
    // A repeated name is accepted when added and shows only in the uniqueness check.
    element.AddAttribute("id", CStringValue("2"));
    EXPECT_FALSE(element.HasUniqueAttributeNames());
    // Freezing works once, and from then on attributes are refused.
    element.Freeze(nullptr);
    ErrorTest::ExpectInternalError([&] { element.AddAttribute("late", CStringValue("x")); });
    ErrorTest::ExpectInternalError([&] { element.Freeze(nullptr); });
}

TEST(CTextDocument, ContinuesAFileThatHoldsText)
{
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    file->Write("old", 3);
    ExportUtils::CTextDocument text;
    text.Attach(file, CTextFormat(CTextFormat::KindUtf8, 0, true), ExportUtils::LineEndLf);
    text.WriteText(u"\u00E9");
    // The single byte 0xE9 is taken as the character U+00E9 and written as two bytes of UTF-8,
    // like the wide text before it.
    text.WriteString("\xE9");
    // The line end put after "old" counts as one, the two letters as the others; the text already
    // in the file does not count.
    EXPECT_EQ(text.GetCharactersWritten(), 3);
    text.Close();
    // The length is given because the data has no terminator: 3 bytes of old text, 1 line end and
    // twice 2 bytes make 8. No mark is written in the middle of the file, although the format asks
    // for one.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->GetData()), 8), "old\n\xC3\xA9\xC3\xA9");
}

} // namespace
