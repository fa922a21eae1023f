/*
 * Turns short content stream texts into an IContent through a byte stream, a lexer, a buffered
 * lexeme supplier and the content stream parser, then checks what the model holds. The table cases
 * compare a complete text listing, while the later tests look at item types, inline image views,
 * dropped images and operand limits directly. The last two tests send a content through an archive
 * in memory, once as a full round trip and once with a false item count. Each test has its own
 * document, which must be there before the parser is built.
 */
#include "Content/ContentImpl.h"
#include "Content/ContentStreamParser.h"
#include "Content/InlineImage.h"
#include "ContentListing.h"
#include "ErrorTestSupport.h"
#include "Streams/CommonStreams.h"
#include "Syntax/PdfSyntaxParser.h"
#include "ValueTestSupport.h"
#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quillon;

// Counts what the parser dropped.
class CDropCount final : public IContentDamageSink {
public:
    void InlineImageDropped() override { ++dropped; }
    int dropped = 0;
};

class ContentParse : public ::testing::Test {
protected:
    // The stream, lexer, supplier and parser are locals of this call; the caller receives only the
    // filled content. Tests that do not care about dropped images leave damage null, and such an
    // image then shows only as a missing item.
    Tsl::CPtr<IContent> Parse(const std::string& text, CDropCount* damage = nullptr)
    {
        Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
        // The size is passed along with the pointer, so a NUL inside the text does not end the
        // stream.
        Image::CReadImageStreamPtr stream(new CHeldBytesReadStream(
            reinterpret_cast<const BYTE*>(text.data()), text.size(), u"test"));
        Tsl::CPtr<CPdfSyntaxParser> lexer(new CPdfSyntaxParser(stream.Get(), 2048));
        // The supplier takes a plain pointer to the lexer. It is declared after the lexer and is
        // therefore destroyed before it; keep that order.
        CPdfLexemesBufferedSupplier supplier(lexer.Get());
        CContentStreamParser parser(m_document.Get(), content.Get(), &supplier, damage);
        parser.Parse();
        return content;
    }
    std::string List(const std::string& text)
    {
        Tsl::CPtr<IContent> content = Parse(text);
        return QuillonExample::ListContent(*content, m_document->GetTrailer());
    }

    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
};

// One row of the table: the stream is parsed, listed, and compared with the listing character by
// character.
struct TListingCase {
    // Becomes part of the gtest name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    // A C string ends at its first NUL, so a stream that holds NUL bytes cannot be a row of this
    // table.
    const char* stream;
    // The listing shows the model and not the source spelling. "(a) Tj" is listed as "[(a)] TJ",
    // and "[(a) (b)] TJ" as "[(ab)] TJ", since strings with no number between them are joined.
    // Render modes are made to fit as well: 9 and -1 give 0, and 2.5 gives 3. Two spaces of indent
    // mark the parts of a text object or a path.
    const char* listing;
};

// Every operator family, and the places where the stream has operators or
// operands that the model has no place for: those are kept as raw items, in
// their order, so nothing of the stream is lost.
const TListingCase ListingCases[] = {
    {"GraphicsState", "q 1 0 0 1 10 20 cm 2 w 1 J 2 j 4 M 0.5 i [3 2] 1 d /RelativeColorimetric ri /G0 gs Q",
     "q\n1 0 0 1 10 20 cm\n2 w\n1 J\n2 j\n4 M\n0.5 i\n[3 2] 1 d\n/RelativeColorimetric ri\n/G0 gs\nQ\n"},
    {"Colours", "/DeviceRGB CS /P cs 0.5 g 1 0 0 RG 0 0 0 1 k 0.1 0.2 SC 0.3 sc 0.5 /P0 scn /P1 SCN",
     "/DeviceRGB CS\n/P cs\n0.5 g\n1 0 0 RG\n0 0 0 1 k\n0.1 0.2 SC\n0.3 sc\n0.5 /P0 scn\n/P1 SCN\n"},
    {"TextStateOutsideText", "1 Tc 2 Tw 90 Tz 12 TL /F1 12 Tf 4 Tr 3 Ts",
     "1 Tc\n2 Tw\n90 Tz\n12 TL\n/F1 12 Tf\n4 Tr\n3 Ts\n"},
    {"RenderModeRounds", "9 Tr -1 Tr 2.5 Tr", "0 Tr\n0 Tr\n3 Tr\n"},
    {"TextObject", "BT /F1 12 Tf 1 0 0 1 5 5 Tm 10 20 Td 5 10 TD T* (a) Tj [(a) -50 (b)] TJ [(a) (b)] TJ ET",
     "BT\n  /F1 12 Tf\n  1 0 0 1 5 5 Tm\n  10 20 Td\n  5 10 TD\n  T*\n  [(a)] TJ\n  [(a) -50 (b)] TJ\n"
     "  [(ab)] TJ\nET\n"},
    {"QuoteOperators", "BT (a) ' 1 2 (b) \" ET", "BT\n  T*\n  [(a)] TJ\n  1 Tw\n  2 Tc\n  T*\n  [(b)] TJ\nET\n"},
    {"Paths", "0 0 m 10 10 l 1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y h 0 0 5 5 re W n",
     "  0 0 m\n  10 10 l\n  1 2 3 4 5 6 c\n  1 2 3 4 v\n  1 2 3 4 y\n  h\n  0 0 5 5 re\n  W\nn\n"},
    {"PaintingWithoutPath", "S", "S\n"},
    {"MarkedContent", "/Tag /P1 BDC /Span << /MCID 3 >> BDC EMC EMC /A MP /B /P2 DP /C BMC EMC",
     "/Tag /P1 BDC\n/Span << /MCID 3 >> BDC\nEMC\nEMC\n/A MP\n/B /P2 DP\n/C BMC\nEMC\n"},
    {"XObjectAndShading", "/Im0 Do /Sh0 sh", "/Im0 Do\n/Sh0 sh\n"},
    {"CompatibilitySection", "BX /Foo 1 xyz EX 1 w", "BX\n/Foo 1 xyz\nEX\n1 w\n"},
    {"UnbalancedStates", "q q Q Q Q", "q\nq\nQ\nQ\nQ\n"},
    // Operands the operator does not take stand before it.
    {"ExtraOperands", "1 2 3 w", "1 2  % no operator\n3 w\n"},
    {"WrongKindOfOperand", "1.0 J 12 /F1 Tf w", "1.0 J\n12 /F1 Tf\nw\n"},
    {"EmptyOperandLists", "sc 0 d", "sc\n[] 0 d\n"},
    // Property lists of names, numbers and booleans: a key given twice keeps
    // its last value, a key with no value before >> goes, and a name keeps
    // its bytes.
    {"PlainPropertyLists",
     "/Span << /MCID 3 /MCID 4 /Lang /en#20US /On true /W -0.5 >> BDC EMC /S << >> BDC EMC /T << /A 1 /B >> BDC "
     "EMC /U << /A [1] /B << /C 2 >> >> DP",
     "/Span << /MCID 4 /Lang /en#20US /On true /W -0.5 >> BDC\nEMC\n/S << >> BDC\nEMC\n/T << /A 1 >> BDC\nEMC\n"
     "/U << /A [1] /B << /C 2 >> >> DP\n"},
    {"PropertiesNotAName", "1 /Tag /P1 BDC 1 /Tag BMC", "1 /Tag /P1 BDC\n1  % no operator\n/Tag BMC\n"},
    // Integers keep 64 bits: J does not wrap 2^32 + 1 to 1.
    {"WideIntegers", "4294967297 J 4294967297 w", "4294967297 J\n4294967297 w\n"},
    // Operators with no meaning where they stand.
    {"TextOperatorsOutsideText", "(a) Tj 10 20 Td ET", "(a) Tj\n10 20 Td\nET\n"},
    {"UnknownOperators", "750 0 d0 1000 0 0 0 750 750 d1 foo", "750 0 d0\n1000 0 0 0 750 750 d1\nfoo\n"},
    {"OperatorsInsideText", "BT q 1 w Q 0 0 m 10 10 l S /X Do ET",
     "BT\n  q\n  1 w\n  Q\n  0 0 m\n  10 10 l\n  S\n  /X Do\nET\n"},
    {"BadTextOperands", "BT 5 Tj [(a) /X (b)] TJ ET", "BT\n  5 Tj\n  [(a) /X (b)] TJ\nET\n"},
    {"NestedBeginText", "BT (a) Tj BT (b) Tj ET ET", "BT\n  [(a)] TJ\nET\nBT\n  [(b)] TJ\nET\nET\n"},
    {"TextObjectNotClosed", "BT /F1 12 Tf", "BT\n  /F1 12 Tf\nET\n"},
    // Operators between a path's construction operators keep their place;
    // the path goes on after them.
    {"OperatorInsidePath", "0 0 m q 10 10 l S", "  0 0 m\n% the path goes on\nq\n  10 10 l\nS\n"},
    {"PathAtTheEnd", "0 0 m 10 10 l", "  0 0 m\n  10 10 l\n% the path goes on\n"},
    {"OperandsBeforePainting", "0 0 m 5 S", "  0 0 m\n% the path goes on\n5  % no operator\nS\n"},
    {"StrayOperandsAtTheEnd", "1 w 2 3", "1 w\n2 3  % no operator\n"},
    {"InlineImage", "BI /W 2 /H 1 /BPC 8 /CS /G ID ab\nEI 1 w", "BI /W 2/H 1/BPC 8/CS/G ID (2 bytes) EI\n1 w\n"},
    // Kept as it stood, the line end before EI too: read again, the data are the same.
    {"InlineImageInsideText", "BT BI /W 1 /H 1 ID x\nEI ET", "BT\n  BI /W 1 /H 1 ID\nx\nEI\nET\n"},
};

// Joins the parsing fixture to the table, so each row runs as a test of its own with a new
// document.
class ContentListing : public ContentParse, public ::testing::WithParamInterface<TListingCase> {};

TEST_P(ContentListing, GivesTheItemsInStreamOrder)
{
    // Comparing the whole listing catches an added, lost or reordered item as well as a wrong one.
    // The stream is printed because the case name alone does not show the input.
    EXPECT_EQ(List(GetParam().stream), GetParam().listing) << GetParam().stream;
}

// Without the name function gtest would number the cases, and a row put in the middle would rename
// those after it.
INSTANTIATE_TEST_SUITE_P(Streams, ContentListing, ::testing::ValuesIn(ListingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentParse, ParsedItemsHaveTheirTypeCodes)
{
    // Five operators give three items: BT and ET are one text object, and f does not stand alone
    // but is kept as the painting operator of the path that re began.
    Tsl::CPtr<IContent> content = Parse("1 Tc 0 0 1 1 re f BT ET");
    ASSERT_EQ(content->GetSize(), 3);
    EXPECT_EQ(content->GetAt(0)->GetType(), ContentCharSpacing);
    // The same item answers to two sets of codes, one as a content item and one as a text item.
    EXPECT_EQ(dynamic_cast<ITextContentItem*>(content->GetAt(0))->GetTextItemType(), TextCharSpacing);
    auto* path = dynamic_cast<IPathConstruction*>(content->GetAt(1));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->GetPaintingOperator(), PaintFill);
    EXPECT_EQ(path->GetAt(0)->GetPathItemType(), PathRectangle);
    EXPECT_EQ(content->GetAt(2)->GetType(), ContentTextObject);
    EXPECT_TRUE(content->IsBalanced());
}

TEST_F(ContentParse, ReferencesInPropertiesStayReferences)
{
    // The tokens 12 0 R have to be joined into one value of the dictionary. No EMC follows, yet
    // the marked content item is still the first of the content.
    Tsl::CPtr<IContent> content = Parse("/Span << /Ref 12 0 R >> BDC");
    auto* marked = dynamic_cast<IMarkedContentElement*>(content->GetAt(0));
    ASSERT_NE(marked, nullptr);
    // This pointer keeps the properties alive while the plain dictionary pointer below is in use.
    Tsl::CPtr<IPdfValue> properties = marked->GetProperties();
    auto* dictionary = dynamic_cast<IPdfDict*>(properties.Get());
    ASSERT_NE(dictionary, nullptr);
    Tsl::CPtr<IPdfValue> ref = dictionary->GetValue("Ref");
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->GetType(), PdfValueObjRef);
}

TEST_F(ContentParse, InlineImageViewReadsTheDictionaryAndKeepsTheBytes)
{
    // Two pixels of 8 bits in one row make 2 bytes, so the data are 01 FF and the line feed before
    // EI is not part of them.
    Tsl::CPtr<IContent> content = Parse("BI /W 2 /H 1 /CS /G /BPC 8 ID \x01\xFF\nEI");
    ASSERT_EQ(content->GetSize(), 1);
    auto* item = dynamic_cast<IInlineImageContentItem*>(content->GetAt(0));
    ASSERT_NE(item, nullptr);
    IInlineImage* image = item->GetInlineImage(m_document->GetTrailer());
    EXPECT_EQ(image->GetWidth(), 2);
    EXPECT_EQ(image->GetHeight(), 1);
    EXPECT_EQ(image->GetColourSpaceFamily(), 0);
    EXPECT_EQ(image->GetBitsPerComponent(), 8);
    EXPECT_EQ(image->GetDataSize(), 2);
    // A second request gives the same view, whatever it is given.
    EXPECT_EQ(item->GetInlineImage(nullptr), image);
}

TEST_F(ContentParse, InlineImageWithoutDataIsDropped)
{
    // Nothing stands between the space after ID and EI, so there are no data to keep. The parser
    // goes on after EI, which leaves the line width as the single item.
    Tsl::CPtr<IContent> content = Parse("BI /W 1 ID EI 1 w");
    ASSERT_EQ(content->GetSize(), 1);
    EXPECT_EQ(content->GetAt(0)->GetType(), ContentLineWidth);
}

TEST_F(ContentParse, InlineImageNestedPastTheLimitIsDroppedAndTold)
{
    // A thousand arrays are opened and none is closed, which takes the dictionary value past the
    // nesting limit before ID is reached.
    std::string deep = "BI /D ";
    for (int i = 0; i < 1000; ++i)
        deep += "[";
    deep += " ID xy EI 1 w";
    CDropCount damage;
    Tsl::CPtr<IContent> content = Parse(deep, &damage);
    // One image is reported once, however many brackets are left over.
    EXPECT_EQ(damage.dropped, 1);
    // How many items the remains of the image give is left open. What counts is that parsing
    // recovers and the operator after EI is read as usual.
    ASSERT_GE(content->GetSize(), 1);
    EXPECT_EQ(content->GetAt(content->GetSize() - 1)->GetType(), ContentLineWidth);
}

TEST_F(ContentParse, LongRunsOfOperandsAreKeptInBoundedPieces)
{
    std::string text;
    // The space after each number keeps the operands apart from each other and from the w. The
    // operator takes the last one, so MaxOperands + 9 are left over, too many for one raw item;
    // hence two raw items before the line width.
    for (std::size_t i = 0; i < CPdfContentCommandSupport::MaxOperands + 10; ++i)
        text += "1 ";
    text += "w";
    Tsl::CPtr<IContent> content = Parse(text);
    ASSERT_EQ(content->GetSize(), 3);
    EXPECT_EQ(content->GetAt(0)->GetType(), ContentRaw);
    EXPECT_EQ(content->GetAt(1)->GetType(), ContentRaw);
    EXPECT_EQ(content->GetAt(2)->GetType(), ContentLineWidth);
}

TEST_F(ContentParse, AParsedContentArchivesAndReadsBack)
{
    // Mixes graphics state, colours, text, marked content inside text, a path, an XObject, a
    // shading and the unknown operator d0, so that raw items go through the archive too.
    const std::string stream =
        "q 1 0 0 1 0 0 cm /CS0 cs 0.5 /P0 scn BT /F1 9 Tf [(a) -20 (b)] TJ /Span << /MCID 1 >> BDC EMC ET "
        "0 0 m 1 1 l 1 2 3 4 5 6 c h S /X Do /Sh sh /Perceptual ri 750 0 d0 Q";
    Tsl::CPtr<IContent> content = Parse(stream);
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    {
        // The storing archive is closed and gone before the file is read again.
        Tsl::CArchive archive(*file, Tsl::TArchiveMode::Store);
        archive.WriteObject(content.Get());
        archive.Close();
    }
    // Storing left the position at the end of the file; loading has to begin at the start.
    file->Seek(0, Tsl::SEEK_FROM_START);
    Tsl::CArchive archive(*file, Tsl::TArchiveMode::Load);
    Tsl::CPtr<IContent> copy = archive.ReadObjectOf<IContent>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(QuillonExample::ListContent(*copy), QuillonExample::ListContent(*content));
    // The modification count must survive as well, so loading may not leave the copy with a count
    // of its own.
    EXPECT_EQ(copy->GetModificationCount(), content->GetModificationCount());
}

TEST_F(ContentParse, AForgedArchiveCountIsTheArchiveError)
{
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    {
        Tsl::CArchive archive(*file, Tsl::TArchiveMode::Store);
        int version = 2;
        archive.SerializeVersion(version);
        // Claims 2147483647 items, with none of them following. Loading must end in the archive's
        // own exception and not go on as if the count were true.
        archive << std::int32_t{0x7FFFFFFF};
        archive.Close();
    }
    file->Seek(0, Tsl::SEEK_FROM_START);
    Tsl::CArchive archive(*file, Tsl::TArchiveMode::Load);
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    // The file was written without WriteObject, so it holds only a version and a count. That is
    // why the content is created first and Serialize is called on it directly, not through
    // ReadObjectOf.
    ErrorTest::ExpectError<Tsl::CCheckException>([&] { content->Serialize(archive); });
}

} // namespace
