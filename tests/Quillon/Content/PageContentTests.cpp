// A page's content streams read as one content and written back into the
// page.
#include "Content/PageContent.h"
#include "ContentStructure.h"
#include "ErrorTestSupport.h"
#include "Objects/PdfObjectStream.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "Quillon/ContentItems.h"
#include "Quillon/Document.h"
#include "Typified.PageObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Quillon;

// A one-page file whose /Contents array names the streams in order (object
// numbers from 10 on); `contents` replaces the array when given.
std::string PageFile(const std::vector<std::string>& streams, const std::string& contents = "")
{
    // Object numbers are fixed here: 1 to 4 for catalog, page tree, page and font, and 10 upwards
    // for the streams, so a `contents` given by a test can name a stream without looking it up.
    // "[10 0 R 10 0 R]", for example, refers twice to the first stream.
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    std::string array;
    // Two streams give " 10 0 R 11 0 R", which becomes "[ 10 0 R 11 0 R ]" in the page. The loop
    // that writes the streams has to count from 10 in the same way.
    for (std::size_t i = 0; i < streams.size(); ++i)
        array += " " + std::to_string(10 + i) + " 0 R";
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R >> >>"
                  " /Contents " +
                      (contents.empty() ? "[" + array + " ]" : contents) + " >>");
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (std::size_t i = 0; i < streams.size(); ++i)
        pdf.Stream(static_cast<std::int32_t>(10 + i), "", streams[i]);
    // A size of 20 covers object numbers up to 19, so at most ten streams fit. A longer case needs
    // a larger number here.
    pdf.Table("/Size 20 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

class PageContentTest : public ::testing::Test {
protected:
    AutoTypified::IPageObject& Open(const std::string& bytes)
    {
        m_opened = PageListTest::OpenBytes(bytes);
        EXPECT_NE(m_opened.document, nullptr);
        return *m_opened.document->GetPage(0);
    }
    CPdfDocument* Document() { return Tsl::CheckedCast<IDocument>(m_opened.document.Get())->GetPdfDocument(); }
    std::string Describe(IContent& content) { return QuillonTest::DescribeContent(content, Document()); }
    // The decoded data of each content stream of the page.
    static std::vector<std::string> StreamTexts(AutoTypified::IPageObject& page)
    {
        std::vector<std::string> texts;
        for (std::int32_t i = 0; i < page.GetContentsCount(); ++i) {
            auto* data = dynamic_cast<CPdfObjectStream*>(page.GetContentsAt(i)->GetStream());
            CByteArray bytes;
            data->ReadDecodedData(bytes, 1 << 20);
            texts.emplace_back(bytes.begin(), bytes.end());
        }
        return texts;
    }
    // Object numbers serve as the identity of the streams: equal lists before and after Store mean
    // the page kept its stream objects, different ones mean that new objects took their place.
    static std::vector<std::int32_t> StreamNumbers(AutoTypified::IPageObject& page)
    {
        std::vector<std::int32_t> numbers;
        for (std::int32_t i = 0; i < page.GetContentsCount(); ++i)
            numbers.push_back(page.GetContentsAt(i)->GetObject()->GetObjectNumber());
        return numbers;
    }
    // Written back into the page and read again, the page holds the same items.
    void ExpectSameItemsOnceStored(AutoTypified::IPageObject& page, CPageContent& contents, IContent& content)
    {
        // The description is taken before Store, so the comparison does not depend on what storing
        // does to the content. The second reading uses a new CPageContent on the same page and so
        // starts from the page's streams, not from what `contents` remembers. KeepsStreams must
        // then be true even where the first reading gave false, since the stored streams split
        // between whole items.
        const std::string before = Describe(content);
        contents.Store(content);
        CPageContent again(page);
        Tsl::CPtr<IContent> read = again.Parse();
        EXPECT_EQ(Describe(*read), before);
        EXPECT_TRUE(again.KeepsStreams());
    }

    // The reference returned by Open leads into this document, so it has to be held while a test
    // uses the page. Another Open replaces it.
    PageListTest::TOpenedBytes m_opened;
};

struct TJoinCase {
    const char* name;
    std::vector<std::string> streams;
    // The items of the content, as the writer gives them one a line.
    const char* items;
    // This is not simply the number of streams less one: an empty stream between two others still
    // counts, giving 2 for three streams, while an empty first stream gives 0 for two.
    std::int32_t breaks;
    // Stands for two expectations: the answer of KeepsStreams after reading, and whether the
    // object numbers are unchanged after Store.
    bool keepsStreams;
};

// Strings and inline image data run on across the join, so "(Pot" and "ato)" give (Potato) with
// nothing between. Numbers and operators do not: "0.2" followed by "5" stays two operands rather
// than 0.25, which leaves four before rg, and the surplus 0.5 comes out on a line of its own. A
// break inside BT and ET costs the streams their objects, whereas one between the segments of a
// path does not, and shows as an empty line.
const TJoinCase JoinCases[] = {
    {"BetweenOperators", {"q 1 0 0 1 0 0 cm\n", "Q\n"}, "q\n1 0 0 1 0 0 cm\nQ\n", 1, true},
    {"InsideAString", {"BT /F1 24 Tf 72 120 Td (Pot", "ato) Tj ET\n"}, "BT\n/F1 24 Tf\n72 120 Td\n(Potato)Tj\nET\n", 1,
     false},
    // Any other token ends with its stream.
    {"ANumberEndsWithItsStream", {"0.5 0.2", "5 0 rg\n"}, "0.5\n0.2 5 0 rg\n", 1, false},
    {"AnOperatorEndsWithItsStream", {"BT /F1 24 Tf (A) Tj", "ET\n"}, "BT\n/F1 24 Tf\n(A)Tj\nET\n", 1, false},
    {"InsideAHexString", {"BT /F1 24 Tf <41", "42> Tj ET\n"}, "BT\n/F1 24 Tf\n(AB)Tj\nET\n", 1, false},
    {"InsideAnOperandList", {"q 1 0 0 ", "1 0 0 cm Q\n"}, "q\n1 0 0 1 0 0 cm\nQ\n", 1, false},
    {"InsideATextObject", {"BT /F1 12 Tf\n", "(A) Tj ET\nq Q\n"}, "BT\n/F1 12 Tf\n(A)Tj\nET\nq\nQ\n", 1, false},
    {"InsideInlineImageData", {"BI /W 2 /H 1 /BPC 8 /CS /G ID a", "b\nEI q Q\n"},
     "BI\n/W 2/H 1/BPC 8/CS/G\nID\nab\nEI\nq\nQ\n", 1, false},
    {"PathGoesOnInTheNextStream", {"0 0 m\n", "10 10 l S\n"}, "0 0 m\n\n10 10 l\nS\n", 1, true},
    {"EmptyStreamBetween", {"q\n", "", "Q\n"}, "q\nQ\n", 2, true},
    {"EmptyFirstStream", {"", "q Q\n"}, "q\nQ\n", 0, false},
};

std::int32_t CountBreaks(const IContent& content)
{
    // Looks at the content's own items without going into them. A break that fell inside a string
    // or a text object is expected in this count too, so it must stand beside that item and not
    // within it.
    std::int32_t breaks = 0;
    for (std::int32_t i = 0; i < content.GetSize(); ++i)
        breaks += content.GetItem(i)->GetType() == ContentStreamBreak ? 1 : 0;
    return breaks;
}

class PageContentJoins : public PageContentTest, public ::testing::WithParamInterface<TJoinCase> {};

TEST_P(PageContentJoins, ReadAsOneContentAndWriteBackIntoThePage)
{
    AutoTypified::IPageObject& page = Open(PageFile(GetParam().streams));
    CPageContent contents(page);
    Tsl::CPtr<IContent> content = contents.Parse();
    const std::string description = QuillonTest::DescribeContent(*content, Document(), 0);
    // Drops the first line of the description, which the cases leave out of `items`. Without any
    // line break, find gives npos, npos + 1 wraps to 0, and the whole text is compared.
    EXPECT_EQ(description.substr(description.find('\n') + 1), GetParam().items);
    EXPECT_EQ(CountBreaks(*content), GetParam().breaks);
    EXPECT_EQ(contents.KeepsStreams(), GetParam().keepsStreams);
    // Read before the content is stored, because Store may change which objects the page names.
    const std::vector<std::int32_t> numbers = StreamNumbers(page);
    ExpectSameItemsOnceStored(page, contents, *content);
    // Streams whose pieces stood where they began keep their objects.
    if (GetParam().keepsStreams)
        EXPECT_EQ(StreamNumbers(page), numbers);
    else
        EXPECT_NE(StreamNumbers(page), numbers);
}

// The case's name becomes the end of the test's name, so it must be unique in the table and made
// of letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Streams, PageContentJoins, ::testing::ValuesIn(JoinCases),
                         [](const ::testing::TestParamInfo<TJoinCase>& info) { return std::string(info.param.name); });

TEST_F(PageContentTest, StreamsKeptHoldTheirOwnPieces)
{
    AutoTypified::IPageObject& page = Open(PageFile({"q 1 0 0 1 0 0 cm\n", "0 0 m\n", "10 10 l S Q\n"}));
    CPageContent contents(page);
    Tsl::CPtr<IContent> content = contents.Parse();
    // The texts expected below hold only for streams that are kept, so the test stops here
    // otherwise. The path begun in the second stream and finished in the third is part of the
    // check: each half must return to its own stream.
    ASSERT_TRUE(contents.KeepsStreams());
    contents.Store(*content);
    // Every stream after the first begins apart from the one before.
    EXPECT_EQ(StreamTexts(page), (std::vector<std::string>{"q 1 0 0 1 0 0 cm", "  0 0 m ", "  10 10 l S Q "}));
}

TEST_F(PageContentTest, AStreamNamedTwiceIsReadTwiceAndGivesWayToNewStreams)
{
    AutoTypified::IPageObject& page = Open(PageFile({"0 0 1 rg\n"}, "[10 0 R 10 0 R]"));
    CPageContent contents(page);
    Tsl::CPtr<IContent> content = contents.Parse();
    EXPECT_FALSE(contents.KeepsStreams());
    // The three items are the colour, the break and the colour again.
    EXPECT_EQ(content->GetSize(), 3);
    // The second reading inside this call expects KeepsStreams to be true, which the same object
    // named twice would not give, so the two entries counted below are separate streams.
    ExpectSameItemsOnceStored(page, contents, *content);
    EXPECT_EQ(page.GetContentsCount(), 2);
}

TEST_F(PageContentTest, APageWithoutContentsReadsAsAnEmptyContent)
{
    AutoTypified::IPageObject& page = Open(PageFile({}, "[]"));
    CPageContent contents(page);
    Tsl::CPtr<IContent> content = contents.Parse();
    EXPECT_EQ(content->GetSize(), 0);
    EXPECT_TRUE(contents.KeepsStreams());
    contents.Store(*content);
    // Storing an empty content must not add an empty stream to the page.
    EXPECT_EQ(page.GetContentsCount(), 0);
}

// Names read from a stream write back as they were read, #00 included; a
// host's name that PDF syntax cannot hold is refused.
TEST_F(PageContentTest, NamesReadFromTheStreamWriteBackAsTheyWereRead)
{
    AutoTypified::IPageObject& page = Open(PageFile(
        {"BT /F#00x 24 Tf (a) Tj ET /C#00s cs /G#00 gs /P#00 BMC EMC /Q <</K#00 1>> BDC EMC /R <</K 1>> BDC EMC\n"}));
    CPageContent contents(page);
    Tsl::CPtr<IContent> content = contents.Parse();
    contents.Store(*content);
    EXPECT_EQ(StreamTexts(page), (std::vector<std::string>{"BT/F#00x 24 Tf(a)Tj ET/C#00s cs /G#00 gs /P#00 BMC EMC "
                                                           "/Q <</K#00 1 >> BDC EMC /R <</K 1 >> BDC EMC "}));

    // The length is passed with each name because a plain literal would end at its zero byte and
    // leave just "F". The name is accepted when it is set; the error comes when the writer runs.
    Tsl::CPtr<IContent> host = Tsl::CreateObject<IContent>(ContentClassName);
    host->AddFont(Tsl::CString(std::string("F\0x", 3)), 12);
    Tsl::CPtr<IContentWriter> writer = Tsl::CreateObject<IContentWriter>(ContentWriterClassName);
    writer->SetContent(host.Get());
    writer->SetDocument(Document());
    Tsl::CArray<std::uint8_t> bytes;
    ErrorTest::ExpectCheckError(ErrorTest::InvalidFile, [&] { writer->WriteToBytes(bytes); });

    // A name the host sets on a read item is the host's.
    auto* text = Tsl::CheckedCast<ITextContent>(content->GetItem(0));
    // The item was read with a zero byte in its font name and wrote back without error above.
    // Setting a new name ends that allowance, although both names hold the same kind of byte.
    Tsl::CheckedCast<IFont>(text->GetAt(0))->SetFontName(Tsl::CString(std::string("F\0y", 3)));
    writer->SetContent(content.Get());
    ErrorTest::ExpectCheckError(ErrorTest::InvalidFile, [&] { writer->WriteToBytes(bytes); });

    // So is a key the host puts into the property list of a sequence read
    // with names that hold no zero byte.
    Tsl::CPtr<IContent> again = contents.Parse();
    // The content ends with the /R sequence's opening and its EMC, so the item before the last is
    // the opening whose property list is <</K 1>>.
    IContentItem* sequence = again->GetItem(again->GetSize() - 2);
    ASSERT_EQ(sequence->GetType(), ContentOpenMarkedContentSequence);
    Tsl::CPtr<IPdfValue> properties = Tsl::CheckedCast<IMarkedContentElement>(sequence)->GetProperties();
    Tsl::CheckedCast<IPdfDict>(properties.Get())->SetInt(Tsl::CString(std::string("L\0", 2)), 2);
    writer->SetContent(again.Get());
    ErrorTest::ExpectCheckError(ErrorTest::InvalidFile, [&] { writer->WriteToBytes(bytes); });
}

TEST_F(PageContentTest, TheWriterPutsEachPieceIntoANewStreamOfThePage)
{
    AutoTypified::IPageObject& page = Open(PageFile({"0 g\n"}));
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    content->PushGraphicsState();
    content->AddStreamBreak();
    content->AddLineWidth(2);
    Tsl::CPtr<IContentWriter> writer = Tsl::CreateObject<IContentWriter>(ContentWriterClassName);
    writer->SetContent(content.Get());
    writer->SetDocument(Document());
    // Not balanced: refused before the page changes.
    ErrorTest::ExpectInternalError([&] { writer->WriteToPage(&page, -1); });
    // The text still has its line end, "0 g\n", as the file gave it, so the stream was not even
    // rewritten.
    EXPECT_EQ(StreamTexts(page), (std::vector<std::string>{"0 g\n"}));
    // The writer still refers to this content, so refilling it is enough and SetContent is not
    // called again.
    content->DeleteAll();
    content->Add(Tsl::CreateObject<IContentItem>(u"Quillon.IPushGraphicsState").Get());
    content->AddStreamBreak();
    content->Add(Tsl::CreateObject<IContentItem>(u"Quillon.IPopGraphicsState").Get());
    // With -1 the new streams replace the page's contents: "0 g" is gone and the two pieces on
    // either side of the break are all that remain.
    writer->WriteToPage(&page, -1);
    EXPECT_EQ(StreamTexts(page), (std::vector<std::string>{"q", "  Q "}));
    // With 1 the new streams go in at that index and the old ones stay: the old "q" remains at 0,
    // the new pair takes 1 and 2, and the old "  Q " moves to 3, leaving the pairs nested.
    writer->WriteToPage(&page, 1);
    EXPECT_EQ(StreamTexts(page), (std::vector<std::string>{"q", "q", "  Q ", "  Q "}));
}

} // namespace
