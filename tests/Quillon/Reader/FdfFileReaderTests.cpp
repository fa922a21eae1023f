// The FDF reader: the header it accepts, the catalog set as the trailer's
// Root, the repair of a file without cross-reference data, and the files it
// refuses.
#include "Documents/FdfDocumentImpl.h"
#include "ErrorTestSupport.h"
#include "FileReaderTestSupport.h"
#include "Objects/PdfObject.h"
#include "PdfTextBuilder.h"
#include "Quillon/DocumentParams.h"
#include "Reader/FdfFileReader.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"
#include "Typified.FDFCatalogDict.h"
#include "Typified.FDFDict.h"
#include "Typified.FDFFieldDict.h"
#include "Typified.FDFTrailerDict.h"
#include "Typified/TypifiedItem.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;
namespace AT = Quillon::AutoTypified;
using QuillonTest::CPdfTextBuilder;

// The text of the builder with the FDF marker in place of the PDF one (the
// same length, so every offset holds).
std::string AsFdf(const CPdfTextBuilder& builder)
{
    // Text() gives a copy, so the builder itself keeps its PDF marker and can be used again.
    // Without a "%PDF-" in the text, find gives npos and replace throws std::out_of_range.
    std::string text = builder.Text();
    text.replace(text.find("%PDF-"), 5, "%FDF-");
    return text;
}

// One read of an FDF text, done wholly in the constructor; a test then looks at ok, the document
// and the callback. Members are initialised in the order of their declaration, so bytes has to
// stay declared before file, which is built from its data and size.
struct CFdfReading {
    explicit CFdfReading(std::string text, bool allowRepair = true)
        : bytes(std::move(text)), file(bytes.data(), static_cast<std::int64_t>(bytes.size())),
          document(Tsl::MakeObject<CFdfDocument>()),
          params(Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName)),
          callback(Tsl::MakeObject<QuillonTest::CRecordingCallback>())
    {
        params->SetAllowRepair(allowRepair);
        // The reader lives only to the end of the constructor. What a test needs of it must be in
        // the document, the callback or ok by then.
        CFdfFileReader reader(&file, params.Get(), document.Get(), callback.Get());
        ok = reader.Read();
    }
    // The first error recorded, or an empty string when there is none, so it can be streamed into
    // a message in either case.
    std::string Error() const { return callback->errors.empty() ? "" : callback->errors.front(); }
    std::int32_t RootNumber() const
    {
        // A trailer without a Root gives -1, which is no object number, so a comparison with the
        // expected number fails instead of a null pointer being followed.
        const Tsl::CPtr<AT::IFDFCatalogDict> root = document->GetTrailer()->GetRoot();
        return root.IsNull() ? -1 : root->GetObject()->GetObjectNumber();
    }

    std::string bytes;
    Tsl::CMemoryFile file;
    Tsl::CPtr<CFdfDocument> document;
    Tsl::CPtr<IPdfParsingParams> params;
    Tsl::CPtr<QuillonTest::CRecordingCallback> callback;
    bool ok = false;
};

CPdfTextBuilder FormData()
{
    // Catalog 1 leads to field 2 and that to its kid 3. There is no cross-reference table, trailer
    // or startxref yet: each test adds the ending it is about. One V is a string and the other a
    // name, to cover both kinds of value.
    CPdfTextBuilder b("1.2");
    b.Object(1, "<< /FDF << /Fields [2 0 R] /F (form.pdf) >> >>")
        .Object(2, "<< /T (name) /V (Alice) /Kids [3 0 R] >>")
        .Object(3, "<< /T (first) /V /Yes >>");
    return b;
}

TEST(CFdfFileReader, ReadsTheCatalogTheTrailerNamesIntoTheTypedTrailer)
{
    CPdfTextBuilder b = FormData();
    // Size is the highest object number plus one: objects 1 to 3 give 4.
    b.Table("/Size 4 /Root 1 0 R").StartXref();
    CFdfReading reading(AsFdf(b));
    ASSERT_TRUE(reading.ok) << reading.Error();
    EXPECT_TRUE(reading.callback->warnings.empty());
    EXPECT_EQ(reading.RootNumber(), 1);
    EXPECT_EQ(reading.document->GetVersion(), PdfVersion_1_2);
    const Tsl::CPtr<AT::IFDFDict> data = reading.document->GetTrailer()->GetRoot()->GetFDF();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->GetFText().ToUtf8(), "form.pdf");
    ASSERT_EQ(data->GetFieldsCount(), 1);
    const Tsl::CPtr<AT::IFDFFieldDict> field = data->GetFieldsAt(0);
    EXPECT_EQ(field->GetVText().ToUtf8(), "Alice");
    ASSERT_EQ(field->GetKidsCount(), 1);
    // The kid's V is the name /Yes, which is read raw and without its slash, where the parent's V
    // was read as text.
    EXPECT_EQ(std::string(field->GetKidsAt(0)->GetVRawName().Std()), "Yes");
    // Reading wrote nothing: the catalog has no Type, as in the file.
    Tsl::CPtr<CPdfObject> catalog = reading.document->GetObjectsManager().GetObject(1, 0);
    EXPECT_FALSE(catalog->GetValue()->AsDictionary()->HasKey("Type"));
}

TEST(CFdfFileReader, FileWithoutCrossReferenceDataIsReadByTheRepairOnly)
{
    CPdfTextBuilder b = FormData();
    // There is neither a table nor a startxref, so the objects and this trailer can be found only
    // by scanning the file.
    b.Raw("trailer\n<< /Root 1 0 R >>\n%%EOF");
    CFdfReading repaired(AsFdf(b));
    ASSERT_TRUE(repaired.ok) << repaired.Error();
    EXPECT_EQ(repaired.RootNumber(), 1);
    // The same bytes with the repair switched off: this shows that the first reading succeeded by
    // the repair alone.
    CFdfReading strict(AsFdf(b), false);
    EXPECT_FALSE(strict.ok);
    EXPECT_NE(strict.Error().find("ERR_QUILLON_INVALID_FILE"), std::string::npos) << strict.Error();
}

TEST(CFdfFileReader, RefusesFilesItCannotRead)
{
    struct TCase {
        const char* name;
        std::string text;
        const char* error;
    };
    CPdfTextBuilder pdf = FormData();
    pdf.Table("/Size 4 /Root 1 0 R").StartXref();
    CPdfTextBuilder encrypted = FormData();
    // The handler is object 4, hence Size 5. The error expected for it is the one for a missing
    // feature, not the one for a damaged file.
    encrypted.Object(4, "<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>")
        .Table("/Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<01> <01>]")
        .StartXref();
    CPdfTextBuilder rootless("1.2");
    // The trailer has no Root, though object 1 looks like a catalog: the reader is expected not to
    // guess it.
    rootless.Object(1, "<< /FDF << >> >>").Table("/Size 2").StartXref();
    CPdfTextBuilder rootNamesNothing("1.2");
    // Size 2 covers objects 0 and 1 only, so Root 7 leads to no object.
    rootNamesNothing.Object(1, "<< /FDF << >> >>").Table("/Size 2 /Root 7 0 R").StartXref();
    CPdfTextBuilder rootIsNoDictionary("1.2");
    rootIsNoDictionary.Object(1, "42").Table("/Size 2 /Root 1 0 R").StartXref();
    const TCase cases[] = {
        // A PDF file has no "%FDF" marker, and the FDF reader no other.
        {"pdf marker", pdf.Text(), "ERR_QUILLON_INVALID_FILE"},
        // An encrypted FDF file is not read, and is no fault of the library.
        {"encrypted", AsFdf(encrypted), "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED"},
        {"no root", AsFdf(rootless), "ERR_QUILLON_INVALID_FILE"},
        {"root names nothing", AsFdf(rootNamesNothing), "ERR_QUILLON_INVALID_FILE"},
        {"root is no dictionary", AsFdf(rootIsNoDictionary), "ERR_QUILLON_INVALID_FILE"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The repair is allowed here by default, so each file has to be refused even with it.
        CFdfReading reading(test.text);
        EXPECT_FALSE(reading.ok);
        // The error is looked for as a part of the text, since the recorded text may hold more
        // than the name.
        EXPECT_NE(reading.Error().find(test.error), std::string::npos) << reading.Error();
    }
}

TEST(CFdfFileReader, CutFilesAreReadOrRefusedAsFileErrors)
{
    CPdfTextBuilder b = FormData();
    // The stream lets some of the cuts fall inside stream data as well as inside objects, the
    // table and the trailer.
    b.Stream(4, "", "BT (x) Tj ET").Table("/Size 5 /Root 1 0 R").StartXref();
    const std::string whole = AsFdf(b);
    // A read that fails tells the callback; nothing else escapes it.
    for (std::size_t length = 0; length <= whole.size(); length += 7) {
        SCOPED_TRACE(length);
        // The lengths run 0, 7, 14 and so on, beginning with an empty file. A cut may still be
        // readable through the repair, so success is allowed, but then the catalog has to be
        // object 1.
        CFdfReading reading(whole.substr(0, length));
        if (reading.ok)
            EXPECT_EQ(reading.RootNumber(), 1);
        else
            EXPECT_EQ(reading.callback->errors.size(), 1u);
    }
}

TEST(CFdfFileReader, NullDocumentIsAnInternalError)
{
    const std::string text = "%FDF-1.2\n";
    Tsl::CMemoryFile file(text.data(), static_cast<std::int64_t>(text.size()));
    Tsl::CPtr<IPdfParsingParams> params = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    // Read is not called: the error has to come from building the reader, so the text needs no
    // more than a header.
    ErrorTest::ExpectInternalError([&] { CFdfFileReader reader(&file, params.Get(), nullptr, nullptr); });
}

} // namespace
