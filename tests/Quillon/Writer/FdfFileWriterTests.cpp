// The FDF writer and the services' FDF operations: the layout of the file,
// the objects as they are held, a document without Root, and what is read
// back.
#include "Documents/FdfDocumentImpl.h"
#include "ErrorTestSupport.h"
#include "FileReaderTestSupport.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Objects/PdfObjectsManager.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/FdfDocument.h"
#include "Quillon/PdfServices.h"
#include "SaveTestSupport.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/Registry.h"
#include "Typified.FDFCatalogDict.h"
#include "Typified.FDFDict.h"
#include "Typified.FDFFieldDict.h"
#include "Typified.FDFTrailerDict.h"
#include "Typified/TypifiedItem.h"
#include "Writer/FdfFileWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
namespace AT = Quillon::AutoTypified;

// Every call makes a new services object, so saving and opening in one test share nothing but the
// bytes.
Tsl::CPtr<IPdfServices> Services()
{
    return Tsl::CreateObject<IPdfServices>(PdfServicesClassName);
}

// The object number of the document's catalog.
std::int32_t RootNumber(IFdfDocument& document)
{
    return document.GetTrailer()->GetRoot()->GetObject()->GetObjectNumber();
}

// Without parameters the defaults of NewParams apply; a test passes its own when the output
// version matters.
std::string SaveFdf(IFdfDocument* document, IPdfSavingParams* params = nullptr)
{
    Tsl::CPtr<IPdfSavingParams> own = params ? Tsl::CPtr<IPdfSavingParams>(params) : SaveTest::NewParams();
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    Services()->SaveFdfDocument(document, own.Get(), file.Get());
    return SaveTest::BytesOf(*file);
}

// Keeps what was opened together with its source and its messages. When opening fails the document
// is null and the reasons are in the callback's errors. Members are released in reverse order, so
// the document goes before the file it was read from.
struct TOpenedFdf {
    Tsl::CPtr<Tsl::CMemoryFile> file;
    Tsl::CPtr<QuillonTest::CRecordingCallback> callback;
    Tsl::CPtr<IFdfDocument> document;
};

// Repair is allowed by default because files from this writer have no cross-reference data and
// can't be opened otherwise.
TOpenedFdf OpenFdf(const std::string& bytes, bool allowRepair = true)
{
    TOpenedFdf opened;
    opened.file = new Tsl::CMemoryFile(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    Tsl::CPtr<IPdfParsingParams> parsing = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    parsing->SetAllowRepair(allowRepair);
    opened.callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
    opened.document = Services()->OpenFdfDocument(opened.file.Get(), parsing.Get(), opened.callback.Get());
    return opened;
}

// A new FDF document with two fields: a text field and a parent whose kid is
// a check box.
Tsl::CPtr<IFdfDocument> FormData()
{
    Tsl::CPtr<IFdfDocument> document = Services()->CreateFdfDocument();
    // The catalog's dictionary gets three entries in Fields, in the order name, group, list. The
    // reading test fetches them by index, so a new field belongs at the end.
    const Tsl::CPtr<AT::IFDFDict> data = document->GetTrailer()->GetRoot()->GetOrCreateFDF(false);
    const Tsl::CPtr<AT::IFDFFieldDict> name = data->AddNewFields(false);
    name->SetT(Tsl::CUnicodeString(u"name"));
    // The last letter lies outside ASCII, which tests the text encoding on the way out and back.
    name->SetVText(Tsl::CUnicodeString(u"Zo\u00eb"));
    // True makes this field an object of its own, while the others are written inside their
    // parents. It is the first object made after the catalog, so it takes the next number, which
    // the layout test counts on.
    const Tsl::CPtr<AT::IFDFFieldDict> group = data->AddNewFields(true);
    group->SetT(Tsl::CUnicodeString(u"group"));
    const Tsl::CPtr<AT::IFDFFieldDict> box = group->AddNewKids(false);
    box->SetT(Tsl::CUnicodeString(u"box"));
    // A check box has a name as its value, not a text, so V is set through the raw name.
    box->SetVRawName("Yes");
    const Tsl::CPtr<AT::IFDFFieldDict> list = data->AddNewFields(false);
    list->SetT(Tsl::CUnicodeString(u"list"));
    // Appending twice makes V an array of two texts, where SetVText above gives a single one.
    list->AppendVText(Tsl::CUnicodeString(u"one"));
    list->AppendVText(Tsl::CUnicodeString(u"two"));
    return document;
}

TEST(CFdfFileWriter, WritesHeaderObjectsAndTrailerWithoutCrossReferenceData)
{
    const Tsl::CPtr<IFdfDocument> document = FormData();
    const std::string bytes = SaveFdf(document.Get());
    const std::string root = std::to_string(RootNumber(*document));
    // The default output version is 1.7, then the comment of four high bytes.
    EXPECT_EQ(bytes.rfind("%FDF-1.7\n%\xE2\xE3\xCF\xD3\n", 0), 0u) << bytes;
    EXPECT_EQ(bytes.find("xref"), std::string::npos);
    EXPECT_EQ(bytes.find("startxref"), std::string::npos);
    // The trailer: Size 1 and the catalog's reference, then %%EOF with no
    // line end after it.
    const std::size_t trailer = bytes.rfind("trailer");
    ASSERT_NE(trailer, std::string::npos);
    const std::string tail = bytes.substr(trailer);
    EXPECT_NE(tail.find("/Size 1"), std::string::npos) << tail;
    EXPECT_NE(tail.find("/Root " + root + " 0 R"), std::string::npos) << tail;
    EXPECT_EQ(tail.substr(tail.size() - 5), "%%EOF");
    // Objects in increasing number order, each under its own number: the
    // catalog, then the field made indirect after it.
    const std::size_t first = bytes.find(root + " 0 obj");
    // With a catalog numbered 1 this looks for 2 0 obj, the group field. Making another object in
    // FormData before the group would shift that number.
    const std::size_t second = bytes.find(std::to_string(RootNumber(*document) + 1) + " 0 obj");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, trailer);
}

TEST(CFdfFileWriter, HeaderFollowsTheOutputVersion)
{
    // FDF 1.4 with options that need no more than that version.
    Tsl::CPtr<IPdfSavingParams> params = SaveTest::ReadableParams(false, false);
    params->SetVersion(PdfVersion_1_4);
    // Checked first so that a change in the default options fails here, and not later as a
    // puzzling header.
    ASSERT_TRUE(params->IsVersionSufficient());
    // The temporary document lives until the end of the whole expression, so the raw pointer stays
    // good during the save.
    const std::string bytes = SaveFdf(FormData().Get(), params.Get());
    EXPECT_EQ(bytes.rfind("%FDF-1.4\n", 0), 0u) << bytes.substr(0, 20);
}

TEST(CFdfFileWriter, WrittenFileOpensAgainWithTheSameFieldsAndValues)
{
    const std::string bytes = SaveFdf(FormData().Get());
    const TOpenedFdf opened = OpenFdf(bytes);
    // Shows the first recorded error, if there is one, as the reason why no document came back.
    ASSERT_TRUE(opened.document) << (opened.callback->errors.empty() ? "" : opened.callback->errors[0]);
    const Tsl::CPtr<AT::IFDFCatalogDict> root = opened.document->GetTrailer()->GetRoot();
    ASSERT_TRUE(root);
    const Tsl::CPtr<AT::IFDFDict> data = root->GetFDF();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->GetFieldsCount(), 3);
    const Tsl::CPtr<AT::IFDFFieldDict> name = data->GetFieldsAt(0);
    EXPECT_EQ(name->GetT().ToUtf8(), "name");
    // The letter written as U+00EB comes back as the two bytes C3 AB in UTF-8.
    EXPECT_EQ(name->GetVText().ToUtf8(), "Zo\xC3\xAB");
    const Tsl::CPtr<AT::IFDFFieldDict> group = data->GetFieldsAt(1);
    EXPECT_EQ(group->GetT().ToUtf8(), "group");
    // The count is asserted, not just expected, because the lines below fetch the kid at index 0.
    ASSERT_EQ(group->GetKidsCount(), 1);
    EXPECT_EQ(group->GetKidsAt(0)->GetT().ToUtf8(), "box");
    EXPECT_EQ(std::string(group->GetKidsAt(0)->GetVRawName().Std()), "Yes");
    const Tsl::CPtr<AT::IFDFFieldDict> list = data->GetFieldsAt(2);
    ASSERT_EQ(list->GetVTextCount(), 2);
    EXPECT_EQ(list->GetVTextAt(1).ToUtf8(), "two");
    // Written again, the file is the same.
    EXPECT_EQ(SaveFdf(opened.document.Get()), bytes);
}

TEST(CFdfFileWriter, WrittenFileNeedsTheRepairToBeRead)
{
    // Without cross-reference data the file is read by scanning it.
    const TOpenedFdf opened = OpenFdf(SaveFdf(FormData().Get()), false);
    EXPECT_FALSE(opened.document);
    ASSERT_EQ(opened.callback->errors.size(), 1u);
    EXPECT_NE(opened.callback->errors[0].find("ERR_QUILLON_INVALID_FILE"), std::string::npos);
}

TEST(CFdfFileWriter, StreamDataIsWrittenAsHeldWithItsTrueLength)
{
    Tsl::CPtr<IFdfDocument> document = Services()->CreateFdfDocument();
    CDocument& base = *document->GetDocument();
    // An object made by the document's own factory gets a number there, and the writer finds it
    // although nothing refers to it.
    const Tsl::CPtr<CPdfObject> stream = base.GetTypifiedFactory()->CreateNewObject();
    Tsl::CPtr<CPdfDictionary> dictionary;
    base.GetValueCreator().CreateDictionary(dictionary);
    // A Length that says something else than the data.
    dictionary->SetAt("Length", CPdfInt::Create(99).Get());
    stream->SetValue(dictionary.Get());
    SaveTest::GiveStream(stream.Get(), "BT (held) Tj ET");
    const std::string bytes = SaveFdf(document.Get());
    const std::string text = SaveTest::ObjectText(bytes, stream->GetObjectNumber());
    EXPECT_NE(text.find("/Length 15"), std::string::npos) << text;
    EXPECT_NE(text.find("stream\nBT (held) Tj ET\nendstream") , std::string::npos) << text;
    // The document still holds its own dictionary as it was.
    EXPECT_EQ(dictionary->Lookup("Length")->AsInt()->GetValue(), 99);
    const TOpenedFdf opened = OpenFdf(bytes);
    ASSERT_TRUE(opened.document);
}

TEST(CFdfFileWriter, DocumentWithoutRootIsACheckErrorAndWritesNothing)
{
    // Made directly and not through CreateFdfDocument, which would have added a catalog.
    Tsl::CPtr<CFdfDocument> bare = Tsl::MakeObject<CFdfDocument>();
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    Tsl::CPtr<IPdfSavingParams> params = SaveTest::NewParams();
    ErrorTest::ExpectCheckError(ErrorTest::InvalidFile,
                                [&] { Services()->SaveFdfDocument(bare.Get(), params.Get(), file.Get()); });
    // An empty file proves that the check comes before the first byte of the header. It also lets
    // the same file serve for the second case below.
    EXPECT_EQ(file->GetLength(), 0);

    // A direct catalog names no object the trailer of a file can refer to.
    bare->GetTrailer()->CreateRoot(false);
    ErrorTest::ExpectCheckError(ErrorTest::InvalidFile,
                                [&] { Services()->SaveFdfDocument(bare.Get(), params.Get(), file.Get()); });
    EXPECT_EQ(file->GetLength(), 0);
}

TEST(CFdfFileWriter, CreatedDocumentHasAnIndirectEmptyCatalog)
{
    Tsl::CPtr<IFdfDocument> document = Services()->CreateFdfDocument();
    ASSERT_TRUE(document);
    // Goes below the typed interface to the raw dictionary, because Lookup gives the entry as it
    // stands and so shows whether Root is a reference or the catalog itself.
    CPdfDictionary* trailer =
        Tsl::CheckedCast<AT::CTypifiedItem>(document->GetTrailer())->GetDictionary();
    const CPdfValue* root = trailer->Lookup("Root");
    ASSERT_TRUE(root);
    // Must hold before AsObjRef is used on the value.
    ASSERT_EQ(root->GetType(), PdfValueObjRef);
    Tsl::CPtr<CPdfObject> catalog;
    root->AsObjRef()->GetObject(catalog, document->GetDocument());
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->GetValue()->GetType(), PdfValueDictionary);
    // The document answers as an FDF document, not as a PDF document.
    EXPECT_EQ(document->GetDocument()->GetFdfDocument(), Tsl::CheckedCast<CFdfDocument>(document.Get()));
    EXPECT_EQ(document->GetDocument()->GetPdfDocument(), nullptr);
    EXPECT_EQ(document->GetConstDocument(), document->GetDocument());
}

TEST(CFdfFileWriter, ObjectsWithoutValueOrDeletedAreLeftOut)
{
    Tsl::CPtr<IFdfDocument> document = Services()->CreateFdfDocument();
    CDocument& base = *document->GetDocument();
    // Has a number but never gets a value, so there would be nothing to put between obj and
    // endobj.
    const Tsl::CPtr<CPdfObject> empty = base.GetTypifiedFactory()->CreateNewObject();
    const Tsl::CPtr<CPdfObject> deleted = base.GetTypifiedFactory()->CreateNewObject();
    // Given a value first, so that the deletion is the one reason for leaving this object out.
    deleted->SetValue(CPdfInt::Create(5).Get());
    const std::int32_t deletedNumber = deleted->GetObjectNumber();
    deleted->SetDeleted(true);
    const std::string bytes = SaveFdf(document.Get());
    EXPECT_EQ(SaveTest::ObjectText(bytes, empty->GetObjectNumber()), "");
    EXPECT_EQ(SaveTest::ObjectText(bytes, deletedNumber), "");
    // The control for the two checks above: ObjectText does find an object that was written, so an
    // empty result means that the object is absent.
    EXPECT_NE(SaveTest::ObjectText(bytes, RootNumber(*document)), "");
}

} // namespace
