// The typed walk of quillon-dicts reads through each class's own getters: what
// a getter gives beyond the stored value (the decode array an image's colour
// space implies, the subtype a down-cast gives) is what the walk counts, and
// the walk stays pure.
#include "CorpusManifest.h"
#include "DictsWalk.h"
#include "PdfTextBuilder.h"
#include "ReadPurityTestSupport.h"
#include "RoundTripSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A page whose resources hold one image and whose link annotation holds a
// URI action; `image` gives the image's colour space and decode entries.
std::string PageWithImage(const std::string& image)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /XObject << /Im 4 0 R >> >>"
                  " /Annots [5 0 R] >>");
    pdf.Stream(4, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 " + image, "abcd");
    pdf.Object(5, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A << /S /URI /URI (http://x) >> >>");
    pdf.Table("/Size 6 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

struct TDecodeCase {
    const char* image;
    std::int64_t decodeElements; // the elements GetDecodeAt gives
};

TEST(TypifiedDictsWalk, AnImageReadsTheDecodeArrayItsGetterGivesAndEachDictionaryItsSubtype)
{
    const TDecodeCase cases[] = {
        {"/ColorSpace /DeviceRGB", 6},                    // implied: one pair per component
        {"/ColorSpace /DeviceGray", 2},                   // implied
        {"/ColorSpace /DeviceCMYK", 8},                   // implied
        {"/ColorSpace /DeviceGray /Decode [1 0 0.5]", 3}, // as stored, even where it does not fit
    };
    for (const TDecodeCase& c : cases) {
        SCOPED_TRACE(c.image);
        PurityTest::ExpectReadsPure(PageWithImage(c.image), "quillon-dicts-walk", [&](Quillon::IPdfDocument& document) {
            const QuillonDicts::TWalkResult result = QuillonDicts::CDictsWalk(document).Run();
            EXPECT_EQ(result.internalErrors, 0) << result.firstInternalError;
            ASSERT_EQ(result.classes.count("ImageDict"), 1u);
            EXPECT_EQ(result.classes.at("ImageDict").dictionaries, 1);
            // The image's only array is its decode array: the walk reads the
            // elements the getter gives, an absent key's implied ones too.
            EXPECT_EQ(result.classes.at("ImageDict").elementsRead, c.decodeElements);
            // The annotation and its action in the subtypes they name,
            // reached through the down-casts of the getters' classes.
            ASSERT_EQ(result.classes.count("LinkAnnotationDict"), 1u);
            EXPECT_EQ(result.classes.at("LinkAnnotationDict").dictionaries, 1);
            ASSERT_EQ(result.classes.count("URIActionDict"), 1u);
            EXPECT_EQ(result.classes.at("URIActionDict").dictionaries, 1);
            EXPECT_EQ(result.classes.count("AnnotationDict"), 0u);
            EXPECT_EQ(result.classes.count("ActionsDict"), 0u);
        });
    }
}

// A page whose file attachment names a /Filespec dictionary whose embedded
// file stream gives `type` as its own names.
std::string PageWithEmbeddedFile(const std::string& type)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Annots [4 0 R] >>");
    pdf.Object(4, "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 1 1] /FS 5 0 R >>");
    pdf.Object(5, "<< /Type /Filespec /F (a.txt) /EF << /F 6 0 R >> >>");
    pdf.Stream(6, type, "text");
    pdf.Table("/Size 7 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

TEST(TypifiedDictsWalk, AnEmbeddedFileIsFiledUnderTheClassItsGetterGivesWhateverItsOwnTypeSays)
{
    // The stream's Type as the standard gives it, misspelt, or absent: the
    // getter of the Filespec dictionary's EF hands out the embedded file's
    // wrapper each time, and the walk files it there.
    for (const char* type : {"/Type /EmbeddedFile", "/Type /EmbeddedFiles", ""}) {
        SCOPED_TRACE(type);
        PurityTest::ExpectReadsPure(
            PageWithEmbeddedFile(type), "quillon-dicts-walk-ef", [&](Quillon::IPdfDocument& document) {
                const QuillonDicts::TWalkResult result = QuillonDicts::CDictsWalk(document).Run();
                EXPECT_EQ(result.internalErrors, 0) << result.firstInternalError;
                ASSERT_EQ(result.classes.count("EmbeddedFileStreamDict"), 1u);
                EXPECT_EQ(result.classes.at("EmbeddedFileStreamDict").dictionaries, 1);
                EXPECT_EQ(result.classes.count(""), 0u);
            });
    }
}

TEST(TypifiedDictsWalk, AWalkOverObjectsThatHoldNothingWritesNothing)
{
    // A file whose cross-reference table is gone and whose first object does
    // not parse: the walk wraps it (as the page of the open action) and reads
    // it; a save after the walk fails as a save of the file unwalked does,
    // and writes the same bytes.
    const std::filesystem::path path = QuillonTest::CorpusDir() / "qpdf/qpdf/qtest/qpdf/issue-101.pdf";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quillon-dicts-walk-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string errors[2];
    std::string bytes[2];
    for (int walked = 0; walked < 2; ++walked) {
        RoundTrip::TOpened opened = RoundTrip::Open(path, "");
        ASSERT_TRUE(opened.document) << opened.error;
        if (walked) {
            const QuillonDicts::TWalkResult result = QuillonDicts::CDictsWalk(*opened.document).Run();
            EXPECT_EQ(result.internalErrors, 0) << result.firstInternalError;
        }
        const std::filesystem::path out = folder / (walked ? "walked.pdf" : "unread.pdf");
        Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
        errors[walked] = RoundTrip::Save(*opened.document, *params, out);
        bytes[walked] = QuillonTest::ReadWholeFile(out);
    }
    EXPECT_EQ(errors[1], errors[0]);
    EXPECT_TRUE(bytes[1] == bytes[0]) << "the walk changed what a save writes";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace

namespace {

// An encryption dictionary names no kind: the walk files it under the class
// of its handler by the keys that handler alone knows, and reads those keys
// through the handler's getters. Standard handlers of files encrypted by qpdf
// (revisions 2, 3, 4 and 6), then dictionaries a requirement holds (which
// encrypt nothing) of either handler and of neither.
TEST(TypifiedDictsWalk, AnEncryptionDictionaryIsReadInTheClassOfItsHandler)
{
    ASSERT_FALSE(RoundTrip::Qpdf().empty()) << "qpdf is not installed";
    RoundTrip::CTempDir dir("dicts-walk-encryption");
    ASSERT_TRUE(dir.IsValid());
    const std::filesystem::path plain = dir.Path() / "plain.pdf";
    std::ofstream(plain, std::ios::binary) << PageWithImage("/ColorSpace /DeviceGray");
    const std::vector<std::vector<std::string>> handlers{
        {"40"}, {"128", "--use-aes=n"}, {"128", "--use-aes=y"}, {"256"}};
    for (const std::vector<std::string>& handler : handlers) {
        SCOPED_TRACE(handler[0] + (handler.size() > 1 ? " " + handler[1] : ""));
        const std::filesystem::path encrypted = dir.Path() / "encrypted.pdf";
        std::vector<std::string> arguments{RoundTrip::Qpdf(), "--allow-weak-crypto", "--encrypt", "user", "owner"};
        arguments.insert(arguments.end(), handler.begin(), handler.end());
        arguments.insert(arguments.end(), {"--", plain.string(), encrypted.string()});
        const RoundTrip::TToolRun made = RoundTrip::RunTool(arguments, 60.0);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        for (const char* password : {"user", "owner"}) {
            RoundTrip::TOpened opened = RoundTrip::Open(encrypted, password);
            ASSERT_TRUE(opened.document) << opened.error;
            const QuillonDicts::TWalkResult result = QuillonDicts::CDictsWalk(*opened.document).Run();
            EXPECT_EQ(result.internalErrors, 0) << result.firstInternalError;
            EXPECT_EQ(result.classes.count("EncryptionDict"), 0u);
            ASSERT_EQ(result.classes.count("SecurityHandlerDict"), 1u);
            const QuillonDicts::TClassCount& count = result.classes.at("SecurityHandlerDict");
            EXPECT_EQ(count.dictionaries, 1);
            // R, O, U, P (OE, UE, Perms for revision 6) through their getters.
            EXPECT_EQ(count.customKeys, 0);
            EXPECT_EQ(count.wrongKind, 0);
        }
    }

    struct TRequirementCase {
        const char* encrypt;
        const char* className;
    };
    const TRequirementCase cases[] = {
        {"<< /Filter /Standard /V 2 /Length 128 /R 3 /O <00> /U <00> /P -4 >>", "SecurityHandlerDict"},
        {"<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s4 /V 1 /Recipients [<3000>] /P -4 >>",
         "PublicKeyEncryptionDict"},
        // A Filter that is not Standard: not the Standard handler's, R or not.
        {"<< /Filter /Adobe.PubSec /R 3 /O <00> /U <00> /P -4 >>", "PublicKeyEncryptionDict"},
        // Only the keys every handler has.
        {"<< /Filter /Other /V 1 /Length 40 >>", "EncryptionDict"},
    };
    for (const TRequirementCase& c : cases) {
        SCOPED_TRACE(c.encrypt);
        QuillonTest::CPdfTextBuilder pdf;
        pdf.Object(1, std::string("<< /Type /Catalog /Pages 2 0 R /Requirements [<< /Type /Requirement /S "
                                  "/EnableJavaScripts /Encrypt ") +
                          c.encrypt + " >>] >>");
        pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
        pdf.Table("/Size 4 /Root 1 0 R");
        pdf.StartXref();
        PurityTest::ExpectReadsPure(pdf.Text(), "quillon-dicts-walk-requirement", [&](Quillon::IPdfDocument& document) {
            const QuillonDicts::TWalkResult result = QuillonDicts::CDictsWalk(document).Run();
            EXPECT_EQ(result.internalErrors, 0) << result.firstInternalError;
            ASSERT_EQ(result.classes.count(c.className), 1u);
            EXPECT_EQ(result.classes.at(c.className).dictionaries, 1);
            for (const char* other : {"EncryptionDict", "SecurityHandlerDict", "PublicKeyEncryptionDict"}) {
                if (std::string(other) != c.className) {
                    EXPECT_EQ(result.classes.count(other), 0u) << other;
                }
            }
        });
    }
}

} // namespace

namespace {

// A font whose Subtype names its kind is filed under that kind's class, though
// it holds none of the keys of the simple font between: a standard font names
// only its BaseFont. A descriptor with none of a CIDFont's keys stays a plain
// descriptor.
TEST(TypifiedDictsWalk, AFontIsFiledUnderTheKindItsSubtypeNamesThoughItHoldsNoSimpleFontKey)
{
    struct TFontCase {
        const char* font;
        const char* className;
    };
    const TFontCase cases[] = {
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "Type1FontDict"},
        {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 32 >>", "TrueTypeFontDict"},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Plain /FontDescriptor << /Type /FontDescriptor /FontName /Plain "
         "/Flags 32 /ItalicAngle 0 /Ascent 700 /Descent -200 /CapHeight 700 /StemV 80 /FontBBox [0 0 1 1] >> >>",
         "FontDescriptorDict"},
    };
    for (const TFontCase& c : cases) {
        SCOPED_TRACE(c.font);
        QuillonTest::CPdfTextBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.Object(3, std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /Font << /F1 ") +
                          c.font + " >> >> >>");
        pdf.Table("/Size 4 /Root 1 0 R");
        pdf.StartXref();
        PurityTest::ExpectReadsPure(pdf.Text(), "quillon-dicts-walk-font", [&](Quillon::IPdfDocument& document) {
            const QuillonDicts::TWalkResult result = QuillonDicts::CDictsWalk(document).Run();
            EXPECT_EQ(result.internalErrors, 0) << result.firstInternalError;
            ASSERT_EQ(result.classes.count(c.className), 1u);
            const QuillonDicts::TClassCount& count = result.classes.at(c.className);
            EXPECT_EQ(count.dictionaries, 1);
            // Every key through a getter of the class: BaseFont is a Type 1
            // or TrueType font's own, no key of no class.
            EXPECT_EQ(count.customKeys, 0);
            EXPECT_EQ(count.wrongKind, 0);
            for (const char* above : {"FontDict", "SimpleFontDict", ""})
                EXPECT_EQ(result.classes.count(above), 0u) << above;
        });
    }
}

} // namespace
