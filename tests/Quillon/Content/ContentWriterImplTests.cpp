/*
 * Writes contents back to stream bytes and checks the text, or parses it again where only the
 * meaning has to stay the same. Contents come either from the parser or from calls on an empty
 * IContent, which reach values that a stream cannot give, such as NaN. The table fixes the exact
 * spacing of mode 1; the tests after it cover mode 0, marked content templates, number limits,
 * refusal of unbalanced content, and inline image data that could be mistaken for their own end.
 * The writer needs its content, document and separator mode set before it writes.
 */
#include "Content/ContentStreamParser.h"
#include "Content/ContentWriterImpl.h"
#include "ContentListing.h"
#include "ErrorTestSupport.h"
#include "Streams/CommonStreams.h"
#include "Syntax/PdfSyntaxParser.h"
#include "ValueTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace Quillon;

class ContentWrite : public ::testing::Test {
protected:
    // No damage sink is passed, so a dropped inline image would show only in the number of items;
    // the image tests check GetSize for that reason.
    Tsl::CPtr<IContent> Parse(const std::string& text)
    {
        Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
        Image::CReadImageStreamPtr stream(
            new CHeldBytesReadStream(reinterpret_cast<const BYTE*>(text.data()), text.size(), u"test"));
        Tsl::CPtr<CPdfSyntaxParser> lexer(new CPdfSyntaxParser(stream.Get(), 2048));
        CPdfLexemesBufferedSupplier supplier(lexer.Get());
        CContentStreamParser parser(m_document.Get(), content.Get(), &supplier);
        parser.Parse();
        return content;
    }
    // Makes a new writer for every call, so no setting is carried from one write to the next. Mode
    // 1 parts the items with spaces, mode 0 with line feeds.
    std::string Write(IContent* content, std::int32_t mode = 1)
    {
        Tsl::CPtr<IContentWriter> writer = Tsl::CreateObject<IContentWriter>(ContentWriterClassName);
        writer->SetContent(content);
        writer->SetDocument(m_document.Get());
        writer->SetSeparatorMode(mode);
        Tsl::CArray<std::uint8_t> bytes;
        writer->WriteToBytes(bytes);
        // Built from the byte range and not from a C string, so zero bytes in image data are kept.
        return std::string(bytes.begin(), bytes.end());
    }
    std::string List(IContent& content) { return QuillonExample::ListContent(content, m_document->GetTrailer()); }

    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
};

// One row of the table: stream is parsed and written in mode 1, and the result must equal written,
// the space at its end included.
struct TWriteCase {
    const char* name;
    const char* stream;
    // Adjustments of zero go and their neighbours are joined: "[(A) 0 (B)] TJ" is written as
    // "(AB)Tj", while "[(A) -120 (B)] TJ" stays an array, "[(A)-120(B)]TJ".
    const char* written;
};

// Spaces are left out where the next token starts with its own delimiter: "cm /Im1 Do" becomes
// "cm/Im1 Do", and "Tm (Hello) Tj" becomes "Tm(Hello)Tj". A few rows hold two spaces in a row, as
// after the m in PathGoesOn; these are part of the expected bytes and must not be tidied.
const TWriteCase WriteCases[] = {
    {"Separators", "q 1 0 0 1 0 0 cm /Im1 Do Q", "q 1 0 0 1 0 0 cm/Im1 Do Q "},
    {"TextState", "2.5 Ts 100 Tz 3 Tr /F1 12 Tf", "2.5 Ts 100 Tz 3 Tr/F1 12 Tf "},
    {"Dashes", "[3 2] 0 d [] 0 d", "[3 2]0 d []0 d "},
    {"Colours", "0.5 g 1 0 0 RG 0 0 0 1 k sc 0.2 0.3 /P1 scn /CS0 cs",
     "0.5 g 1 0 0 RG 0 0 0 1 k sc 0.2 0.3  /P1 scn/CS0 cs "},
    {"TextObject", "BT /F1 12 Tf 1 0 0 1 72 700 Tm (Hello) Tj ET", "BT/F1 12 Tf 1 0 0 1 72 700 Tm(Hello)Tj ET "},
    {"TextArrays", "BT [(A) -120 (B)] TJ [(A) 0 (B)] TJ 10 20 Td 10 20 TD T* ET",
     "BT[(A)-120(B)]TJ(AB)Tj 10 20 Td 10 20 TD T* ET "},
    {"Paths", "0 0 m 10 10 l S 0 0 100 50 re W n 1 2 3 4 5 6 c h f*", "0 0 m 10 10 l S 0 0 100 50 re W n 1 2 3 4 5 6 c h f* "},
    {"MarkedContent", "/Span << /MCID 3 >> BDC EMC /A MP /B /P2 DP /C BMC EMC",
     "/Span <</MCID 3 >> BDC EMC /A MP /B /P2 DP /C BMC EMC "},
    // Integers of a property list at the ends of their ranges, nested too.
    {"MarkedContentIntegers", "/P << /MCID -2147483648 /N 9223372036854775807 /X [1 -2] /Y << /Z 0 >> >> BDC EMC",
     "/P <</MCID -2147483648 /N 9223372036854775807 /X [1 -2] /Y <</Z 0 >> >> BDC EMC "},
    {"CompatibilityAndRaw", "BX 750 0 d0 EX 12 /F1 Tf", "BX 750 0 d0 EX 12 /F1 Tf "},
    {"PathGoesOn", "0 0 m q 10 10 l S", "0 0 m  q 10 10 l S "},
    {"InlineImage", "BI /W 2 /H 1 /BPC 8 /CS /G ID ab\nEI", "BI /W 2/H 1/BPC 8/CS/G ID ab\nEI "},
    {"Empty", "", ""},
    // ASCII85 data end at ~>: an EI before is data, and is written apart.
    {"InlineImageAscii85HoldingEI", "BI /W 1 /H 1 /F /A85 ID 9jqo^EI\nBl~>\nEI q Q",
     "BI /W 1/H 1/F/A85 ID 9jqo^E I\nBl~>\nEI q Q "},
    {"InlineImageHexHoldingEI", "BI /W 1 /H 1 /F [/AHx] ID 0 EI\n0>\nEI q Q",
     "BI /W 1/H 1/F[/AHx] ID 0 E I\n0>\nEI q Q "},
    // An ID where no inline image is open begins no data.
    {"IDWithoutBI", "ID /F1 12 Tf 0 g", "ID/F1 12 Tf 0 g "},
};

class ContentWriteBytes : public ContentWrite, public ::testing::WithParamInterface<TWriteCase> {};

TEST_P(ContentWriteBytes, GivesTheStreamText)
{
    Tsl::CPtr<IContent> content = Parse(GetParam().stream);
    EXPECT_EQ(Write(content.Get()), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Items, ContentWriteBytes, ::testing::ValuesIn(WriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContentWrite, LineFeedsSeparateItemsInModeZero)
{
    // The string holds the control bytes 01 and 02 and is therefore written in hexadecimal, as
    // <0102>, where a printable string such as (Hello) keeps its parentheses.
    Tsl::CPtr<IContent> content = Parse("q BT /F1 12 Tf (\x01\x02) Tj ET Q");
    EXPECT_EQ(Write(content.Get(), 0), "q\nBT\n/F1 12 Tf\n<0102>Tj\nET\nQ\n");
}

TEST_F(ContentWrite, MarkedCommandsAndArtefactsUseTheirTemplates)
{
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    // Each command is closed as soon as it is opened, which gives an empty BDC EMC pair. Here 19
    // is written as the tag /P, and 7 is the MCID.
    content->CloseMarkedCommand(content->OpenMarkedCommand(19, 7));
    // The first argument picks the artefact type: 0 is Pagination, 1 Layout and 2 Page. With
    // Pagination, a second argument of 1 adds the Footer subtype; the two calls below pass 0 and
    // get no subtype.
    content->CloseMarkedCommand(content->OpenMarkedArtefact(0, 1));
    content->CloseMarkedCommand(content->OpenMarkedArtefact(1, 0));
    content->CloseMarkedCommand(content->OpenMarkedArtefact(2, 0));
    EXPECT_EQ(Write(content.Get()), "/P<</MCID 7>>BDC EMC/Artifact<</Type/Pagination/Subtype/Footer>>BDC EMC"
                                    "/Artifact<</Type/Layout>>BDC EMC/Artifact<</Type/Page>>BDC EMC ");
}

TEST_F(ContentWrite, MarkedCommandsAreTaggedWithTheStandardTypeName)
{
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    content->CloseMarkedCommand(content->OpenMarkedCommand(20, 3));
    // The type number alone decides the tag: 20 above gives /L and 39 gives /Figure. A shift in
    // the numbering would tag the content wrongly without making the stream invalid.
    content->CloseMarkedCommand(content->OpenMarkedCommand(39, 4));
    EXPECT_EQ(Write(content.Get()), "/L<</MCID 3>>BDC EMC/Figure<</MCID 4>>BDC EMC ");
}

TEST_F(ContentWrite, NumbersAPdfNumberCannotHoldAreClamped)
{
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    // A break before anything is written has nothing to end.
    content->AddStreamBreak();
    // NaN has no place in a PDF number and is written as 0.
    content->AddLineWidth(std::numeric_limits<double>::quiet_NaN());
    // The limit is 9223372036854774784, which is 2^63 - 1024, the largest double below 2^63. A
    // finite value past it and an infinite one end at the same limit, each with its own sign.
    content->AddLineWidth(1e300);
    content->AddLineWidth(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(Write(content.Get()), "0 w 9223372036854774784 w -9223372036854774784 w ");
}

TEST_F(ContentWrite, TextAdjustmentsAreAllWritten)
{
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    ITextContentString* string = content->AddTextContent()->AddTextString();
    // Close to zero but not zero, so it must not be left out as an adjustment of 0 is.
    string->SetLeadingAdjustment(0.05);
    Tsl::CArray<std::uint8_t> a;
    a.Add('A');
    string->AddString(a, false);
    // Stands after the last string, where it moves no further text of this array; it is written
    // all the same.
    string->AddAdjustment(33.33);
    EXPECT_EQ(Write(content.Get()), "BT[0.05(A)33.33]TJ ET ");
}

TEST_F(ContentWrite, EachWriterKeepsItsOwnPrecision)
{
    Tsl::CPtr<IContentWriter> first = Tsl::CreateObject<IContentWriter>(ContentWriterClassName);
    Tsl::CPtr<IContentWriter> second = Tsl::CreateObject<IContentWriter>(ContentWriterClassName);
    // The default is read and not assumed, so the test holds whichever way it is set. Only the
    // first writer is changed; a setting shared between writers would show in the second.
    const bool before = second->IsAdaptivePrecision();
    first->SetAdaptivePrecision(!before);
    EXPECT_EQ(first->IsAdaptivePrecision(), !before);
    EXPECT_EQ(second->IsAdaptivePrecision(), before);
}

TEST_F(ContentWrite, AnUnbalancedContentIsRefused)
{
    Tsl::CPtr<IContent> content = Tsl::CreateObject<IContent>(ContentClassName);
    // A push without its pop leaves the content unbalanced, and the writer must raise an internal
    // error instead of giving out a stream with a lone q.
    content->PushGraphicsState();
    ErrorTest::ExpectInternalError([&] { Write(content.Get()); });
}

TEST_F(ContentWrite, InlineDataHoldingEIIsWrittenSoThatItReadsBack)
{
    // The dictionary asks for 5 bytes, and the data set below are 5 bytes too, so the size still
    // agrees after the change.
    Tsl::CPtr<IContent> content = Parse("BI /W 5 /H 1 /BPC 8 /CS /G ID aaaaa\nEI 1 w");
    ASSERT_EQ(content->GetSize(), 2);
    auto* item = dynamic_cast<IInlineImageContentItem*>(content->GetAt(0));
    ASSERT_NE(item, nullptr);
    // "EI " inside the data would end the image early.
    Tsl::CArray<std::uint8_t> data;
    for (char c : std::string("xEI y"))
        data.Add(static_cast<std::uint8_t>(c));
    item->GetInlineImage(m_document->GetTrailer())->SetData(data);
    const std::string written = Write(content.Get());
    // The writer gets round the problem by encoding the data in ASCII85, which has an end marker
    // of its own, and by naming that filter in the written dictionary.
    EXPECT_NE(written.find("/F[/A85]"), std::string::npos) << written;
    Tsl::CPtr<IContent> again = Parse(written);
    // Had the image ended early, the rest of its data would have been read as further operands or
    // operators, giving more than two items.
    ASSERT_EQ(again->GetSize(), 2);
    EXPECT_EQ(again->GetAt(1)->GetType(), ContentLineWidth);
    // The content's own image is as it was.
    EXPECT_EQ(item->GetInlineImage(nullptr)->GetFilterCount(), 0);
}

TEST_F(ContentWrite, InlineDataEndingInACarriageReturnKeepIt)
{
    // Unfiltered data and data whose length the reader does not know, each
    // written with either separator.
    for (const char* stream : {"BI /W 2 /H 1 /BPC 8 /CS /G ID aa\nEI 1 w", "BI /W 2 /H 1 /F /Fl ID aa\nEI 1 w"}) {
        // Mode 0 is the harder one: a line feed written after the final carriage return could be
        // taken together with it for one line end, and the last data byte would be lost.
        for (std::int32_t mode : {0, 1}) {
            Tsl::CPtr<IContent> content = Parse(stream);
            ASSERT_EQ(content->GetSize(), 2) << stream;
            Tsl::CArray<std::uint8_t> data;
            // Two bytes again, as the first dictionary gives for 2 x 1 pixels of 8 bits. The
            // second dictionary names a filter, so its length cannot be worked out from the size
            // of the image.
            data.Add(0x80);
            data.Add(0x0D);
            dynamic_cast<IInlineImageContentItem*>(content->GetAt(0))
                ->GetInlineImage(m_document->GetTrailer())
                ->SetData(data);
            const std::string written = Write(content.Get(), mode);
            Tsl::CPtr<IContent> again = Parse(written);
            ASSERT_EQ(again->GetSize(), 2) << written;
            IInlineImage* image =
                dynamic_cast<IInlineImageContentItem*>(again->GetAt(0))->GetInlineImage(m_document->GetTrailer());
            ASSERT_EQ(image->GetDataSize(), 2) << stream << " mode " << mode;
            // The stream gives the bytes as they are stored: for the image with /Fl too, 80 0D
            // comes back undecoded.
            Tsl::CPtr<Image::CReadImageStream> bytes = image->GetDataStream();
            // Larger than the 2 bytes expected, so that data which had grown would show in the
            // count read.
            std::uint8_t buffer[4];
            const int got = bytes->Read(buffer, 4);
            ASSERT_EQ(got, 2);
            EXPECT_EQ(buffer[0], 0x80);
            EXPECT_EQ(buffer[1], 0x0D);
        }
    }
}

// Parse, write and parse again give the same items.
TEST_F(ContentWrite, WrittenContentParsesBackToTheSameItems)
{
    // Chosen to cover what the writer spells differently from the source, such as the quote
    // operators, an escaped parenthesis in a string, raw operators inside text, and an image mask
    // whose one row of 1 bit is padded to a byte.
    const char* const streams[] = {
        "q 0.9 0 0 0.9 10 10 cm /GS0 gs /CS0 cs 0.1 0.2 0.3 sc BT /F1 9.5 Tf 0 Tr 1.2 TL 0 0 Td [(a) -33.5 (b\\)c)] TJ "
        "(x) ' 1 2 (y) \" ET 0 0 m 1 1 l 2 2 3 3 4 4 c h W n 1 j 2 J 3 M [1 2] 0.5 d 0.25 i /Perceptual ri Q",
        "/OC /MC0 BDC /Sh0 sh EMC /Span << /ActualText (T) /MCID 2 >> BDC BT 750 0 d0 ET EMC",
        "BI /W 1 /H 1 /BPC 1 /IM true /D [1 0] ID \x80\nEI q Q BX /X Do EX",
    };
    for (const char* stream : streams) {
        SCOPED_TRACE(stream);
        Tsl::CPtr<IContent> content = Parse(stream);
        const std::string written = Write(content.Get());
        Tsl::CPtr<IContent> again = Parse(written);
        // The listings of the two contents are compared, not the texts, because the written form
        // may differ from the source: "(x) '" comes back as T* and a shown string.
        EXPECT_EQ(List(*again), List(*content)) << written;
        // Writing both contents in the other mode checks that a second pass changes nothing more
        // in the bytes.
        EXPECT_EQ(Write(again.Get(), 0), Write(content.Get(), 0));
    }
}

} // namespace
