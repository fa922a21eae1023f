// The operations between two documents through the services: append,
// extract, insert and import, judged by qpdf (check, JSON of outlines and
// fields), pdftotext and a walk of the tree written.
#include "Documents/PdfDocumentImpl.h"
#include "Documents/PdfDocumentsOperations.h"
#include "ErrorTestSupport.h"
#include "Objects/PdfObjectsManager.h"
#include "PageListTestSupport.h"
#include "Quillon/Encryption.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"

#include <gtest/gtest.h>

namespace {

using PageListTest::ExpectPages;
using PageListTest::OpenBytes;
using PageListTest::QpdfJsonValues;
using PageListTest::SaveAndJudge;
using PageListTest::TPagesFile;

Quillon::IPdfServices& Services()
{
    return RoundTrip::Services();
}

// Three pages A B C with two outline items, a named destination "intro" on
// page B, and a form with the field "name".
TPagesFile Target()
{
    // Page objects are numbered 10, 12, 14 in page order, so 10 0 R below is page A and 12 0 R is
    // page B.
    TPagesFile file;
    file.labels = {"A", "B", "C"};
    file.catalogEntries = " /Outlines 500 0 R /Names << /Dests 503 0 R >> /AcroForm << /Fields [504 0 R] "
                          "/DA (/Helv 0 Tf 0 g) >> /PageMode /UseOutlines";
    // The two items reach their pages in different ways, the first by an explicit array and the
    // second through the name "intro". Both forms have to survive an append.
    file.objects = {
        {500, "<< /Type /Outlines /First 501 0 R /Last 502 0 R /Count 2 >>"},
        {501, "<< /Title (Target one) /Parent 500 0 R /Next 502 0 R /Dest [10 0 R /Fit] >>"},
        {502, "<< /Title (Target two) /Parent 500 0 R /Prev 501 0 R /Dest (intro) >>"},
        {503, "<< /Names [(intro) [12 0 R /Fit]] >>"},
        {504, "<< /FT /Tx /T (name) /Kids [505 0 R] >>"},
        {505, "<< /Type /Annot /Subtype /Widget /Parent 504 0 R /Rect [10 10 100 30] /P 10 0 R >>"},
    };
    // The widget's /P names page A, so it has to be in that page's Annots as well. The key is the
    // page's index from zero.
    file.pageEntries[0] = " /Annots [505 0 R]";
    return file;
}

// Two pages X Y under a node, an outline item and a link to its own "intro"
// (page Y), and a form with the fields "name" and "other".
TPagesFile Source()
{
    // Object numbers 500 to 505, the name "intro" and the field "name" are the same as in Target()
    // on purpose: an append has to keep the two sets of objects apart and rename what clashes.
    TPagesFile file;
    file.labels = {"X", "Y"};
    file.perNode = 2;
    // Target() sets no version, so the tests can see whether the source's version reaches the
    // document it is brought into.
    file.version = "1.6";
    // "zeta" and "other" have no counterpart in Target(), so a first append leaves them as they
    // are and a second one has to rename them. The page mode differs from the target's to show
    // which of the two wins.
    file.catalogEntries = " /Outlines 500 0 R /Names << /Dests 503 0 R >> /AcroForm << /Fields [504 0 R 506 0 R] "
                          "/DA (/Helv 0 Tf 0 g) >> /PageMode /UseThumbs";
    // "intro" is used twice by name, in the GoTo action of item 501 and in the Dest of link 508.
    // Both uses have to follow when the destination is renamed.
    file.objects = {
        {500, "<< /Type /Outlines /First 501 0 R /Last 501 0 R /Count 1 >>"},
        {501, "<< /Title (Source intro) /Parent 500 0 R /A << /S /GoTo /D (intro) >> >>"},
        {503, "<< /Names [(intro) [12 0 R /Fit] (zeta) [10 0 R /Fit]] >>"},
        {504, "<< /FT /Tx /T (name) /Kids [505 0 R] >>"},
        {505, "<< /Type /Annot /Subtype /Widget /Parent 504 0 R /Rect [10 10 100 30] /P 10 0 R >>"},
        {506, "<< /FT /Tx /T (other) /Kids [507 0 R] >>"},
        {507, "<< /Type /Annot /Subtype /Widget /Parent 506 0 R /Rect [10 40 100 60] /P 10 0 R >>"},
        {508, "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest (intro) >>"},
    };
    file.pageEntries[0] = " /Annots [505 0 R 507 0 R 508 0 R]";
    return file;
}

// The names of the catalog's Dests name tree, a flat one, in order.
std::vector<std::string> DestinationNames(Quillon::IPdfDocument& document)
{
    Quillon::CDocument* base = document.GetDocument();
    Tsl::CPtr<Quillon::AutoTypified::ICatalogDict> root = document.GetTrailer()->GetRoot();
    auto* catalog = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(root.Get());
    // A catalog without Names leaves tree and pairs null, the loop does not run, and the result is
    // empty.
    Quillon::CPdfValue* names = catalog->GetResolvedValueRaw("Names");
    Quillon::CPdfDictionary* tree =
        names ? names->AsDictionary()->GetResolvedValue("Dests", base)->GetResolvedDictionary(base) : nullptr;
    Quillon::CPdfArray* pairs = tree ? tree->GetResolvedValue("Names", base)->GetResolvedArray(base) : nullptr;
    std::vector<std::string> result;
    // The array alternates name and destination, so a step of two visits the names: [(intro) dest
    // (zeta) dest] has size 4 and is read at 0 and 2.
    for (std::int32_t index = 0; pairs && index < pairs->GetSize(); index += 2) {
        const Quillon::CStringBytes& bytes = pairs->GetAt(index)->AsString()->GetStringBytes();
        // The length is passed explicitly because a PDF string may hold zero bytes, which would
        // otherwise end the copy early.
        result.emplace_back(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    }
    return result;
}

// Appends the same source content twice, so each kind of name clash comes up once against the
// target and once against what the first append added.
TEST(CPdfDocumentsOperations, AppendMergesPagesOutlinesNamesAndFields)
{
    RoundTrip::CTempDir dir("append");
    PageListTest::TOpenedBytes target = OpenBytes(Target().Text());
    PageListTest::TOpenedBytes source = OpenBytes(Source().Text());
    // A second parse of the same bytes gives a separate document. Appending one opened document
    // twice is covered by AppendRefusesBeforeItChangesAnything.
    PageListTest::TOpenedBytes again = OpenBytes(Source().Text());
    ASSERT_TRUE(target.document && source.document && again.document);
    EXPECT_TRUE(Services().AppendDocument(target.document.Get(), source.document.Get(), nullptr));
    EXPECT_EQ(target.document->GetPageCount(), 5);
    EXPECT_EQ(target.document->GetDocument()->GetVersion(), source.document->GetDocument()->GetVersion());
    // A second append keeps what the first brought.
    EXPECT_TRUE(Services().AppendDocument(target.document.Get(), again.document.Get(), nullptr));

    // The queries below run qpdf on the file saved here, which lies in the temporary directory, so
    // dir has to outlive them.
    const PageListTest::TJudged judged = SaveAndJudge(*target.document, dir, "appended");
    ExpectPages(judged, {"A", "B", "C", "X", "Y", "X", "Y"});
    // Outline titles are shown text and not keys, so the repeated "Source intro" stays as it is,
    // unlike the field and destination names.
    EXPECT_EQ(QpdfJsonValues(judged.path, "title"),
              (std::vector<std::string>{"Target one", "Target two", "Source intro", "Source intro"}));
    // Every item points at its own document's page: the target's "intro"
    // is page 2, each source's is its second page.
    EXPECT_EQ(QpdfJsonValues(judged.path, "destpageposfrom1"), (std::vector<std::string>{"1", "2", "5", "7"}));
    // Field names have to be unique at the root of the form. The first append finds "name" taken
    // and makes it "name-1", while "other" is free; the second finds both taken and arrives at
    // "name-2" and "other-1".
    EXPECT_EQ(QpdfJsonValues(judged.path, "fullname"),
              (std::vector<std::string>{"name", "name-1", "other", "name-2", "other-1"}));
    // The pages of the widgets, in the same order as the names above. The target's is on A, page
    // 1; both widgets of a source are on its X, which is page 3 + 1 = 4 after the first append and
    // 5 + 1 = 6 after the second.
    EXPECT_EQ(QpdfJsonValues(judged.path, "pageposfrom1"), (std::vector<std::string>{"1", "4", "4", "6", "6"}));

    // The one sorted tree of destinations holds every name, those of the
    // sources renamed where the target held them already; the link of the
    // first appended X names its renamed destination.
    EXPECT_EQ(DestinationNames(*target.document),
              (std::vector<std::string>{"intro", "intro-1", "intro-2", "zeta", "zeta-1"}));
    // The QDF form without object streams leaves dictionaries as plain text, so the entries can be
    // searched for as substrings. The "-" sends the file to standard output, where RunTool picks
    // it up.
    const std::string bytes = RoundTrip::RunTool({RoundTrip::Qpdf(), "--qdf", "--object-streams=disable",
                                                  judged.path.string(), "-"},
                                                 RoundTrip::ToolSeconds)
                                  .out;
    EXPECT_NE(bytes.find("/Dest (intro-1)"), std::string::npos);
    EXPECT_NE(bytes.find("/Dest (intro-2)"), std::string::npos);
    // The target's page mode stays.
    EXPECT_NE(bytes.find("/PageMode /UseOutlines"), std::string::npos);
}

// The destination an action names, as the target holds it after an append:
// the target's copy of the source's object.
std::string DestinationOfAction(Quillon::IPdfDocument& target, Quillon::IPdfDocument& source, std::int32_t number)
{
    // The number is the one in the source file. The copy may have another number in the target, so
    // it is found by the unique id, which an imported object keeps.
    Tsl::CPtr<Quillon::CPdfObject> original = source.GetDocument()->GetObjectsManager().GetObject(number, 0);
    // This function returns a value, and googletest's ASSERT macros work only in functions
    // returning void. Hence an EXPECT with an early return.
    EXPECT_TRUE(original);
    if (!original)
        return "";
    Tsl::CPtr<Quillon::CPdfObject> copy =
        target.GetDocument()->GetObjectsManager().GetObjectByUniqueId(original->GetUniqueId());
    EXPECT_TRUE(copy);
    Tsl::CPtr<Quillon::CPdfValue> value = copy ? copy->GetValue() : nullptr;
    Quillon::CPdfDictionary* action = value ? value->AsDictionary() : nullptr;
    Quillon::CPdfValue* destination = action ? action->Lookup("D") : nullptr;
    // An explicit destination, an array, gives an empty string just as a missing one does, so a
    // caller that compares with a name fails in both cases.
    if (!destination || destination->GetType() != Quillon::PdfValueString)
        return "";
    const Quillon::CStringBytes& bytes = destination->AsString()->GetStringBytes();
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

TEST(CPdfDocumentsOperations, AppendRenamesOnlyTheSourcesOwnDestinations)
{
    // Links into other files name their destinations there: a GoToR and a
    // GoToE keep "intro" while the source's own "intro" is renamed, and a
    // GoTo in the same Next chain follows the rename.
    TPagesFile file = Source();
    // The chain runs 520, 521, 522 through Next. The one action that is to change comes last, so
    // the renaming has to pass through the two remote ones without touching them or stopping
    // there.
    file.objects[520] = "<< /S /GoToR /F (other.pdf) /D (intro) /Next 521 0 R >>";
    file.objects[521] = "<< /S /GoToE /T << /R /C /N (embedded) >> /D (intro) /Next 522 0 R >>";
    file.objects[522] = "<< /S /GoTo /D (intro) >>";
    file.objects[523] = "<< /Type /Annot /Subtype /Link /Rect [0 60 50 110] /A 520 0 R >>";
    // This replaces the list Source() made, so its three annotations are repeated. Link 523 is
    // added because it is what leads from the page to the chain.
    file.pageEntries[0] = " /Annots [505 0 R 507 0 R 508 0 R 523 0 R]";
    PageListTest::TOpenedBytes target = OpenBytes(Target().Text());
    PageListTest::TOpenedBytes source = OpenBytes(file.Text());
    ASSERT_TRUE(target.document && source.document);
    ASSERT_TRUE(Services().AppendDocument(target.document.Get(), source.document.Get(), nullptr));
    EXPECT_EQ(DestinationNames(*target.document), (std::vector<std::string>{"intro", "intro-1", "zeta"}));
    // These read the objects in memory, before anything is saved. The numbers are those of the
    // source file.
    EXPECT_EQ(DestinationOfAction(*target.document, *source.document, 520), "intro");
    EXPECT_EQ(DestinationOfAction(*target.document, *source.document, 521), "intro");
    EXPECT_EQ(DestinationOfAction(*target.document, *source.document, 522), "intro-1");
    RoundTrip::CTempDir dir("remote");
    ExpectPages(SaveAndJudge(*target.document, dir, "appended"), {"A", "B", "C", "X", "Y"});
}

TEST(CPdfDocumentsOperations, AppendRefusesBeforeItChangesAnything)
{
    PageListTest::TOpenedBytes target = OpenBytes(Target().Text());
    PageListTest::TOpenedBytes source = OpenBytes(Source().Text());
    // Two kinds of refusal are told apart here: a missing source makes the call return false,
    // while appending a document to itself raises an internal error.
    Quillon::CPdfDocumentsOperations operations(nullptr);
    EXPECT_FALSE(operations.AppendDocument(target.document.Get(), nullptr));
    ErrorTest::ExpectInternalError([&] { Services().AppendDocument(target.document.Get(), target.document.Get(), nullptr); });
    // Neither refused call may leave pages behind. The append that follows shows that the target
    // is still usable after them.
    EXPECT_EQ(target.document->GetPageCount(), 3);
    EXPECT_TRUE(Services().AppendDocument(target.document.Get(), source.document.Get(), nullptr));
    EXPECT_EQ(target.document->GetPageCount(), 5);
    // The same document a second time appends its pages again, as pages of
    // their own.
    EXPECT_TRUE(Services().AppendDocument(target.document.Get(), source.document.Get(), nullptr));
    EXPECT_EQ(target.document->GetPageCount(), 7);
}

TEST(CPdfDocumentsOperations, ExtractedPageCarriesWhatItInheritsAndNoDanglingEntries)
{
    RoundTrip::CTempDir dir("extract");
    TPagesFile file;
    // With two pages to a node the tree is A B, C D and E. The page extracted below has index 3,
    // which is D, object 16, under the second node, object 101.
    file.labels = {"A", "B", "C", "D", "E"};
    file.perNode = 2;
    file.catalogEntries = " /StructTreeRoot 600 0 R /MarkInfo << /Marked true >> /Lang (en)";
    // The second node turns its pages and crops them.
    file.objects = {
        {101, "<< /Type /Pages /Parent 2 0 R /Kids [14 0 R 16 0 R] /Count 2 /Rotate 90 /CropBox [0 0 200 150] >>"},
        {600, "<< /Type /StructTreeRoot /K [] >>"},
    };
    PageListTest::TOpenedBytes source = OpenBytes(file.Text());
    Tsl::CPtr<Quillon::IPdfDocument> extracted = Services().ExtractPage(source.document.Get(), 3, nullptr);
    ASSERT_TRUE(extracted);
    EXPECT_EQ(extracted->GetPageCount(), 1);
    // The page is viewed as a typified item so that its entries can be asked for by key. Rotate
    // and CropBox stand on the source's node 101, which does not come along as the page's parent,
    // so the extraction has to carry them over.
    auto* page = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(extracted->GetPage(0));
    std::int64_t rotate = 0;
    EXPECT_TRUE(page->GetInteger("Rotate", rotate));
    EXPECT_EQ(rotate, 90);
    EXPECT_TRUE(page->HasKey("MediaBox"));
    EXPECT_TRUE(page->HasKey("CropBox"));
    EXPECT_TRUE(page->HasKey("Resources"));
    Tsl::CPtr<Quillon::AutoTypified::ICatalogDict> root = extracted->GetTrailer()->GetRoot();
    auto* catalog = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(root.Get());
    // The structure tree belongs to the source as a whole and is left behind, whereas the language
    // still holds for a single page and is kept.
    EXPECT_FALSE(catalog->HasKey("StructTreeRoot"));
    EXPECT_TRUE(catalog->HasKey("Lang"));
    ExpectPages(SaveAndJudge(*extracted, dir, "extracted"), {"D"});

    // More pages after the first, through insertions at the end.
    for (std::int32_t index : {4, 0})
        EXPECT_TRUE(Services().InsertPage(extracted.Get(), extracted->GetPageCount(), source.document.Get(), index,
                                          nullptr));
    // The position is the page count read anew on each pass, so E goes in at 1 and A at 2. The
    // order is that of the calls, not that of the source.
    ExpectPages(SaveAndJudge(*extracted, dir, "extended"), {"D", "E", "A"});
    // Five pages have the indices 0 to 4, so 5 is the first one outside the range.
    ErrorTest::ExpectInternalError([&] { Services().ExtractPage(source.document.Get(), 5, nullptr); });
}

TEST(CPdfDocumentsOperations, InsertPutsThePageAtItsPosition)
{
    RoundTrip::CTempDir dir("insert");
    TPagesFile file;
    file.labels = {"A", "B", "C", "D", "E"};
    file.perNode = 2;
    // Insertion changes the target, so the bytes are kept and each case opens a fresh copy of
    // them.
    const std::string targetBytes = file.Text();
    struct TCase {
        std::int32_t position;
        std::vector<std::string> labels;
    };
    // The positions are the front, the middle of a node and the end. Position 3 falls between C
    // and D, which share the second node; 5 equals the page count and is still valid, as it puts
    // the page after the last one.
    for (const TCase& test : {TCase{0, {"X", "A", "B", "C", "D", "E"}}, TCase{3, {"A", "B", "C", "X", "D", "E"}},
                              TCase{5, {"A", "B", "C", "D", "E", "X"}}}) {
        SCOPED_TRACE(test.position);
        PageListTest::TOpenedBytes target = OpenBytes(targetBytes);
        PageListTest::TOpenedBytes source = OpenBytes(Source().Text());
        EXPECT_TRUE(Services().InsertPage(target.document.Get(), test.position, source.document.Get(), 0, nullptr));
        EXPECT_EQ(target.document->GetPageCount(), 6);
        ExpectPages(SaveAndJudge(*target.document, dir, "inserted"), test.labels);
    }
    PageListTest::TOpenedBytes target = OpenBytes(targetBytes);
    PageListTest::TOpenedBytes source = OpenBytes(Source().Text());
    // The count is taken before the refused calls, so that objects imported ahead of a failed
    // range check would show up as a difference.
    const std::int32_t objects = target.document->GetDocument()->GetObjectsManager().GetObjectCount();
    // One call has a bad position and the other a bad page index: a target of five pages takes
    // positions 0 to 5, and the source has pages 0 and 1.
    ErrorTest::ExpectInternalError(
        [&] { Services().InsertPage(target.document.Get(), 6, source.document.Get(), 0, nullptr); });
    ErrorTest::ExpectInternalError(
        [&] { Services().InsertPage(target.document.Get(), 0, source.document.Get(), 2, nullptr); });
    EXPECT_EQ(target.document->GetDocument()->GetObjectsManager().GetObjectCount(), objects);
    EXPECT_EQ(target.document->GetPageCount(), 5);
}

TEST(CPdfDocumentsOperations, APageInsertedTwiceIsTwoPagesSharingWhatTheyDraw)
{
    RoundTrip::CTempDir dir("twice");
    TPagesFile file;
    file.labels = {"A", "B"};
    PageListTest::TOpenedBytes target = OpenBytes(file.Text());
    // Page X with its link, its widget and its field.
    PageListTest::TOpenedBytes source = OpenBytes(Source().Text());
    // The second position counts the page the first pass added: A B becomes A X B, and 3 is then
    // the end, giving A X B X.
    for (const std::int32_t position : {1, 3}) {
        EXPECT_TRUE(Services().InsertPage(target.document.Get(), position, source.document.Get(), 0, nullptr));
    }
    ASSERT_EQ(target.document->GetPageCount(), 4);
    auto* first = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(target.document->GetPage(1));
    auto* second = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(target.document->GetPage(3));
    // An imported object is normally found again by its unique id, so a second insertion that
    // reused the page would put one object into the tree twice. The page therefore needs an
    // identity of its own.
    EXPECT_NE(first->GetUniqueId(), second->GetUniqueId());
    // The contents and the font are the same objects; the annotations are
    // each page's own.
    Quillon::CDocument* base = target.document->GetDocument();
    // Gives the unique id of the object a reference points to, or -1 for a null value, a direct
    // value or a reference without an object. The value has to be passed unresolved, or there is
    // no reference left to follow.
    auto referenced = [&](Quillon::CPdfValue* value) {
        Tsl::CPtr<Quillon::CPdfObject> object;
        if (value && value->GetType() == Quillon::PdfValueObjRef)
            value->AsObjRef()->GetObject(object, base);
        return object ? object->GetUniqueId() : std::int64_t{-1};
    };
    auto font = [&](Quillon::AutoTypified::CTypifiedItem* page) {
        // Resources and Font are resolved on the way down, but F1 is taken with Lookup, which
        // leaves the reference itself for the comparison.
        Quillon::CPdfDictionary* resources = page->GetDictionary()->GetResolvedValue("Resources", base)->AsDictionary();
        return referenced(resources->GetResolvedValue("Font", base)->AsDictionary()->Lookup("F1"));
    };
    EXPECT_EQ(referenced(first->GetDictionary()->Lookup("Contents")),
              referenced(second->GetDictionary()->Lookup("Contents")));
    // Two direct values would both give -1 and pass the equality above, so this shows that
    // Contents really is a shared object.
    EXPECT_NE(referenced(first->GetDictionary()->Lookup("Contents")), -1);
    EXPECT_EQ(font(first), font(second));
    Quillon::CPdfArray* firstAnnots = first->GetDictionary()->GetResolvedValue("Annots", base)->AsArray();
    Quillon::CPdfArray* secondAnnots = second->GetDictionary()->GetResolvedValue("Annots", base)->AsArray();
    // Page X has the widgets of "name" and "other" and the link. The sizes are asserted first
    // because the loop below indexes both arrays up to 2.
    ASSERT_EQ(firstAnnots->GetSize(), 3);
    ASSERT_EQ(secondAnnots->GetSize(), 3);
    for (std::int32_t index = 0; index < 3; ++index)
        EXPECT_NE(referenced(firstAnnots->GetAt(index)), referenced(secondAnnots->GetAt(index)));

    const PageListTest::TJudged judged = SaveAndJudge(*target.document, dir, "twice");
    ExpectPages(judged, {"A", "X", "B", "X"});
    // A page or an annotation used in two places would draw a complaint with these words. Both
    // streams are searched, so it does not matter where qpdf writes it.
    EXPECT_EQ(judged.check.out.find("more than once"), std::string::npos) << judged.check.out;
    EXPECT_EQ(judged.check.err.find("more than once"), std::string::npos) << judged.check.err;
    // Each page has a widget of each field: qpdf lists them page by page.
    EXPECT_EQ(QpdfJsonValues(judged.path, "fullname"), (std::vector<std::string>{"name", "other", "name", "other"}));
    // X is now pages 2 and 4, with two widgets on each. The names above carry no suffix: pages
    // inserted from the same opened source share their fields, whereas an append renames them.
    EXPECT_EQ(QpdfJsonValues(judged.path, "pageposfrom1"), (std::vector<std::string>{"2", "2", "4", "4"}));
}

TEST(CPdfDocumentsOperations, ImportedPageObjectsStayOutsideTheTree)
{
    PageListTest::TOpenedBytes target = OpenBytes(Target().Text());
    PageListTest::TOpenedBytes source = OpenBytes(Source().Text());
    // Brings in the objects of page Y without giving them a place in the page tree. The page count
    // therefore stays at 3, while the version and the object table do change.
    EXPECT_TRUE(Services().ImportPageObjects(target.document.Get(), source.document.Get(), 1));
    EXPECT_EQ(target.document->GetPageCount(), 3);
    EXPECT_EQ(target.document->GetDocument()->GetVersion(), source.document->GetDocument()->GetVersion());
    // The copy is looked up by the unique id of the source's page object, the same link between
    // source and target that DestinationOfAction relies on.
    Tsl::CPtr<Quillon::IPdfObject> page = source.document->GetPage(1)->GetObject();
    EXPECT_TRUE(target.document->GetDocument()->GetObjectsManager().GetObjectByUniqueId(
        Tsl::CheckedCast<Quillon::CPdfObject>(page.Get())->GetUniqueId()));
}

TEST(CPdfDocumentsOperations, ExtractingFromAnEncryptedFileGivesPlainObjects)
{
    RoundTrip::CTempDir dir("encrypted");
    PageListTest::TOpenedBytes plain = OpenBytes(Target().Text());
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    Quillon::TPdfEncryptionRequest request;
    request.Method = Quillon::PdfEncryptionAes256;
    request.UserPassword = u"user";
    request.OwnerPassword = u"owner";
    params->SetEncryption(request);
    const std::filesystem::path encrypted = dir.Path() / "encrypted.pdf";
    // Save returns the error text, so an empty string means success. The next check makes sure
    // that the user password opens the file as a user and not as the owner; otherwise the rest
    // would test a different case.
    ASSERT_EQ(RoundTrip::Save(*plain.document, *params, encrypted), "");
    ASSERT_EQ(RoundTrip::QpdfCheck(encrypted, "user").level, "user");

    RoundTrip::TOpened source = RoundTrip::Open(encrypted, "user");
    ASSERT_TRUE(source.document) << source.error;
    Tsl::CPtr<Quillon::IPdfDocument> extracted = Services().ExtractPage(source.document.Get(), 1, nullptr);
    // Three places could carry the encryption over: the document's settings, the passwords in its
    // saving parameters and the encryption parameters taken from the file. Each has to be empty,
    // or a later save could encrypt the new document.
    EXPECT_EQ(extracted->GetDocument()->GetEncryptionSettings(), nullptr);
    const Quillon::IPdfSavingParams* saving = extracted->GetSavingParams();
    ASSERT_TRUE(saving);
    EXPECT_TRUE(saving->GetEncryption().UserPassword.IsEmpty());
    EXPECT_TRUE(saving->GetEncryption().OwnerPassword.IsEmpty());
    EXPECT_FALSE(saving->GetFileEncryptionParams());
    const PageListTest::TJudged judged = SaveAndJudge(*extracted, dir, "extracted");
    // The label can be read only if the page's contents were decrypted on the way: a file without
    // an encryption dictionary gives a reader nothing to decrypt them with.
    ExpectPages(judged, {"B"});
    EXPECT_NE(judged.check.out.find("File is not encrypted"), std::string::npos) << judged.check.out;
}

} // namespace

namespace {

TEST(CPdfDocumentsOperations, ExtractedAndInsertedPagesBringTheirFormFields)
{
    RoundTrip::CTempDir dir("fields");
    // A field whose widget stands on page X, one whose widget is the field
    // itself, and one with widgets on both pages.
    TPagesFile file;
    file.labels = {"X", "Y"};
    file.catalogEntries = " /AcroForm << /Fields [504 0 R 506 0 R 509 0 R] /DA (/Helv 0 Tf 0 g) >>";
    // Page X is object 10 and page Y object 12. Field 509 has a kid on each, so extracting X has
    // to bring the field with widget 510 alone and leave 511 for later.
    file.objects = {
        {504, "<< /FT /Tx /T (name) /Kids [505 0 R] >>"},
        {505, "<< /Type /Annot /Subtype /Widget /Parent 504 0 R /Rect [10 10 100 30] /P 10 0 R >>"},
        {506, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (merged) /Rect [10 40 100 60] /P 10 0 R >>"},
        {509, "<< /FT /Btn /T (both) /Kids [510 0 R 511 0 R] >>"},
        {510, "<< /Type /Annot /Subtype /Widget /Parent 509 0 R /Rect [10 70 30 90] /P 10 0 R >>"},
        {511, "<< /Type /Annot /Subtype /Widget /Parent 509 0 R /Rect [10 70 30 90] /P 12 0 R >>"},
    };
    file.pageEntries[0] = " /Annots [505 0 R 506 0 R 510 0 R]";
    file.pageEntries[1] = " /Annots [511 0 R]";
    PageListTest::TOpenedBytes source = OpenBytes(file.Text());
    Tsl::CPtr<Quillon::IPdfDocument> extracted = Services().ExtractPage(source.document.Get(), 0, nullptr);
    PageListTest::TJudged judged = SaveAndJudge(*extracted, dir, "extracted");
    ExpectPages(judged, {"X"});
    // There is one entry for each widget, so "both" appears once as long as page Y is not there.
    EXPECT_EQ(QpdfJsonValues(judged.path, "fullname"), (std::vector<std::string>{"name", "merged", "both"}));

    // The second page brings the other widget of "both" into the same field.
    EXPECT_TRUE(Services().InsertPage(extracted.Get(), 1, source.document.Get(), 1, nullptr));
    judged = SaveAndJudge(*extracted, dir, "inserted");
    ExpectPages(judged, {"X", "Y"});
    // The second "both" is the widget from Y. Had it come as a new field it would have needed
    // another name, so the unchanged name shows that it joined the field already there.
    EXPECT_EQ(QpdfJsonValues(judged.path, "fullname"), (std::vector<std::string>{"name", "merged", "both", "both"}));
    // The three widgets of X stay on page 1, and the one that came with Y is on page 2.
    EXPECT_EQ(QpdfJsonValues(judged.path, "pageposfrom1"), (std::vector<std::string>{"1", "1", "1", "2"}));
}

} // namespace
