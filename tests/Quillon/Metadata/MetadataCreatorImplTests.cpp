/*
 * Checks the XMP packet the metadata creator writes, from its exact text for the empty record to
 * what exiftool reads out of it. Write sets a record and a date mode on a new creator, writes into
 * a stream object and returns the data. Each packet gets a new document identifier, so WithFixedId
 * puts a constant in its place before whole packets are compared. HasForm checks the shape of
 * values that change from run to run, and Field picks one value from exiftool's listing.
 */
#include "ErrorTestSupport.h"
#include "MetadataTestSupport.h"
#include "Metadata/MetadataCreatorImpl.h"
#include "ProcessTestSupport.h"
#include "XmlTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

using Quillon::CMetadataCreatorImpl;
using Quillon::CMetadataInfo;
using Quillon::IMetadataCreator;

const std::string Bom = "\xEF\xBB\xBF";
// The byte order mark stands twice, at the very start and as the value of begin. Packets are
// compared byte for byte, so the unusual line ending is part of the expected text.
const std::string Header = Bom + "<?xpacket begin=\"" + Bom + "\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r\r\n";
const std::string Trailer = "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>\r";
const std::string Open = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";

Tsl::CPtr<IMetadataCreator> NewCreator()
{
    return Tsl::CreateObject<IMetadataCreator>(Quillon::MetadataCreatorClassName);
}

std::string Write(const CMetadataInfo& info, std::int32_t mode = Quillon::XmpDateUtc)
{
    MetadataTest::TStreamObject stream;
    Tsl::CPtr<IMetadataCreator> creator = NewCreator();
    creator->SetMetadataInfo(info);
    creator->SetOptions(mode);
    creator->WriteMetadata(stream.item.Get());
    return stream.Data();
}

// The packet with its new document identifier replaced by a fixed text.
// Whether the text has the form, where 'X' stands for an upper-case
// hexadecimal digit and '9' for a decimal digit.
bool HasForm(const std::string& text, const std::string& form)
{
    if (text.size() != form.size())
        return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        // A form character other than X and 9 must match exactly. X takes digits and A to F, so
        // lower-case hexadecimal fails.
        if (form[i] == 'X' ? !(digit || (c >= 'A' && c <= 'F')) : form[i] == '9' ? !digit : c != form[i])
            return false;
    }
    return true;
}

const std::string UuidForm = "uuid:XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX";

std::string WithFixedId(std::string packet)
{
    const std::size_t at = packet.find("uuid:");
    // An identifier of another shape is left in place, so a comparison with uuid:ID fails instead
    // of hiding it.
    if (at != std::string::npos && HasForm(packet.substr(at, UuidForm.size()), UuidForm))
        packet.replace(at, UuidForm.size(), "uuid:ID");
    return packet;
}

const std::string MediaManagement = "<rdf:Description xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" rdf:about=\"\">"
                                    "<xmpMM:DocumentID>uuid:ID</xmpMM:DocumentID></rdf:Description>";

TEST(CMetadataCreatorImpl, WritesTheEmptyRecordAsTheSmallestPacket)
{
    const std::string packet = Write(CMetadataInfo());
    EXPECT_EQ(WithFixedId(packet), Header + Open +
                                       "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" rdf:about=\"\">"
                                       "<dc:format>application/pdf</dc:format></rdf:Description>" +
                                       MediaManagement + Trailer);
    EXPECT_EQ(XmlTest::XmlLint(packet), "");
}

TEST(CMetadataCreatorImpl, EscapesHostTextAndWritesEveryBlock)
{
    CMetadataInfo info;
    info.Title = u"Fish & <Chips>";
    info.Producer = u"Quillon";
    info.Keywords = u"a\tb";
    info.CreationDate = Tsl::CTime(2021, 6, 5, 14, 3, 9);
    info.PdfaLevel = 5;
    info.IsPdfE = true;
    const std::string packet = WithFixedId(Write(info));
    EXPECT_NE(packet.find("<rdf:li xml:lang=\"x-default\">Fish &amp; &lt;Chips&gt;</rdf:li>"), std::string::npos);
    EXPECT_NE(packet.find("<pdf:Producer>Quillon</pdf:Producer><pdf:Keywords>a&#x9;b</pdf:Keywords>"),
              std::string::npos);
    // No CreatorTool was set, yet its element is written, empty, ahead of the date. The Z comes
    // from the UTC mode that Write uses by default.
    EXPECT_NE(packet.find("<xmp:CreatorTool></xmp:CreatorTool><xmp:CreateDate>2021-06-05T14:03:09Z</xmp:CreateDate>"),
              std::string::npos);
    EXPECT_NE(packet.find("<rdf:Description xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\" rdf:about=\"\" "
                          "pdfaid:part=\"2\" pdfaid:conformance=\"U\"></rdf:Description>"),
              std::string::npos);
    EXPECT_NE(packet.find("<pdfe:ISO_PDFEVersion>PDF/E-1</pdfe:ISO_PDFEVersion>"), std::string::npos);
    EXPECT_EQ(packet.substr(packet.size() - Trailer.size()), Trailer);
}

// Text that is not XML never reaches the packet raw.
TEST(CMetadataCreatorImpl, HostileTextLeavesThePacketWellFormed)
{
    CMetadataInfo info;
    // Written raw, this title would close its own elements and end the packet early.
    std::u16string title = u"</rdf:li></rdf:Alt><?xpacket end='w'?>";
    // NUL, U+0007, U+FFFF and a lone low surrogate are not characters XML 1.0 allows, even as
    // references; the x after them is ordinary text.
    title += {char16_t(0), char16_t(7), char16_t(0xFFFF), char16_t(0xDC00), u'x'};
    info.Title = Tsl::CUnicodeString(title);
    info.Author = u"\"quoted\" 'apos' ]]>";
    info.Subject = u"\u00E9\u4E2D\U0001F600";
    info.HasInvoice = 1;
    info.InvoiceDocumentFileName = u"a\"b<c>&";
    const std::string packet = Write(info);
    EXPECT_EQ(XmlTest::XmlLint(packet), "");
    // The end marker has 19 characters and a carriage return follows it, so its first occurrence
    // has to be 20 from the end: the copy in the title must not show up unescaped.
    EXPECT_EQ(packet.find("<?xpacket end='w'?>"), packet.size() - 20);
}

TEST(CMetadataCreatorImpl, FormatsDatesInEveryMode)
{
    const Tsl::CTime time(2021, 6, 5, 14, 3, 9);
    EXPECT_EQ(CMetadataCreatorImpl::FormatXmpDate(time, 0), Tsl::CUnicodeString(u"2021-06-05T14:03:09Z"));
    // The bias is the minutes to subtract from UTC to get local time, and the printed offset has
    // the opposite sign: -330 turns 14:03 into 19:33 and prints +05:30. A zero bias prints +00:00,
    // not Z.
    const struct {
        std::int32_t bias;
        const char16_t* text;
    } cases[] = {{-60, u"2021-06-05T15:03:09+01:00"},
                 {300, u"2021-06-05T09:03:09-05:00"},
                 {-330, u"2021-06-05T19:33:09+05:30"},
                 {0, u"2021-06-05T14:03:09+00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(CMetadataCreatorImpl::FormatXmpDateWithBias(time, c.bias), Tsl::CUnicodeString(c.text));
    // The offset of modes 1 and 2 is not fixed by the test, so only the shape is checked: 19
    // characters of date and time, the sign at index 19, then hours and minutes. A minus becomes a
    // plus so that one form covers both.
    for (const std::int32_t mode : {1, 2}) {
        std::string local = CMetadataCreatorImpl::FormatXmpDate(time, mode).ToUtf8();
        ASSERT_EQ(local.size(), 25u) << local;
        EXPECT_TRUE(local[19] == '+' || local[19] == '-') << local;
        local[19] = '+';
        EXPECT_TRUE(HasForm(local, "9999-99-99T99:99:99+99:99")) << local;
    }
    ErrorTest::ExpectInternalError([&] { CMetadataCreatorImpl::FormatXmpDate(time, 3); });
}

// A request the creator cannot write fails before the stream's data is
// replaced.
TEST(CMetadataCreatorImpl, RefusesBadSettingsBeforeTouchingTheStream)
{
    MetadataTest::TStreamObject stream;
    stream.object->CreateEmptyStream()->Write("kept", 4);
    Tsl::CPtr<IMetadataCreator> creator = NewCreator();
    CMetadataInfo info;
    info.PdfaLevel = 9;
    creator->SetMetadataInfo(info);
    ErrorTest::ExpectInternalError([&] { creator->WriteMetadata(stream.item.Get()); });
    // The level goes back to a valid one, so that the mode 7 is what the next write fails on.
    info.PdfaLevel = 1;
    creator->SetMetadataInfo(info);
    creator->SetOptions(7);
    ErrorTest::ExpectInternalError([&] { creator->WriteMetadata(stream.item.Get()); });
    EXPECT_EQ(stream.Data(), "kept");
    ErrorTest::ExpectInternalError([&] { creator->WriteMetadata(nullptr); });
}

TEST(CMetadataCreatorImpl, MakesANewIdentifierForEveryPacket)
{
    MetadataTest::TStreamObject stream;
    Tsl::CPtr<IMetadataCreator> creator = NewCreator();
    creator->WriteMetadata(stream.item.Get());
    const std::string first = stream.Data();
    creator->WriteMetadata(stream.item.Get());
    const std::string second = stream.Data();
    EXPECT_NE(first, second);
    // With the identifiers masked the packets must be equal, so the second write replaced the
    // first packet and did not append to it.
    EXPECT_EQ(WithFixedId(first), WithFixedId(second));
}

// The value of a field in exiftool's short listing ("Name    : value").
std::string Field(const std::string& listing, const std::string& name)
{
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(" : ");
        if (colon == std::string::npos || line.compare(0, name.size(), name) != 0)
            continue;
        // Only spaces may lie between the name and the colon. This keeps Creator from matching the
        // line of CreatorTool, where a T follows the prefix.
        if (line.find_first_not_of(' ', name.size()) == colon + 1)
            return line.substr(colon + 3);
    }
    return "<missing>";
}

// exiftool reads back what the packet says.
TEST(CMetadataCreatorImpl, ExifToolReadsThePacketBack)
{
    const std::string exiftool = RoundTrip::FindProgram("exiftool");
    ASSERT_FALSE(exiftool.empty()) << "exiftool is not installed (Debian package libimage-exiftool-perl)";
    CMetadataInfo info;
    info.Title = u"A <Title> & more";
    info.Author = u"Ann Author";
    info.Subject = u"About it";
    info.CreatorTool = u"Tool";
    info.CreationDate = Tsl::CTime(2021, 6, 5, 14, 3, 9);
    info.ModificationDate = Tsl::CTime(2022, 1, 2, 3, 4, 5);
    info.PdfaLevel = 4;
    const std::string packet = Write(info);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("quillon-xmp-" + std::to_string(getpid()) + ".xmp");
    // The unnamed stream closes at the end of this statement, so the packet is written out before
    // exiftool starts.
    std::ofstream(path, std::ios::binary) << packet;
    const ProcessTest::TRun run = ProcessTest::Run({exiftool, "-XMP:all", "-s", "-d", "%Y-%m-%dT%H:%M:%S", path.string()}, 60);
    std::error_code error;
    // Removal comes before the exit code is asserted, so a failed run does not leave the file
    // behind; the error code keeps a failed removal from throwing.
    std::filesystem::remove(path, error);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasForm(Field(run.out, "DocumentID"), UuidForm)) << run.out;
    EXPECT_EQ(Field(run.out, "Title"), "A <Title> & more") << run.out;
    // Author is read back as Creator, and Subject as Description.
    EXPECT_EQ(Field(run.out, "Creator"), "Ann Author");
    EXPECT_EQ(Field(run.out, "Description"), "About it");
    EXPECT_EQ(Field(run.out, "CreatorTool"), "Tool");
    EXPECT_EQ(Field(run.out, "CreateDate"), "2021-06-05T14:03:09");
    EXPECT_EQ(Field(run.out, "ModifyDate"), "2022-01-02T03:04:05");
    // Level 4 is part 2, conformance B; level 5 in the test above gave U.
    EXPECT_EQ(Field(run.out, "Part"), "2");
    EXPECT_EQ(Field(run.out, "Conformance"), "B");
    EXPECT_EQ(Field(run.out, "Format"), "application/pdf");
}

} // namespace
