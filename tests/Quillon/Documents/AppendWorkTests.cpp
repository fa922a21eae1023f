// Appending many documents to one: each append reads the listings and the
// form fields it brings, and what the target holds already only once, so
// that merging four times the documents costs about four times the work.
// The work is the listing steps the target counts (Kids entries read or
// parted, form fields read); the files written are judged by qpdf and
// pdftotext.
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "PageListTestSupport.h"
#include "Typified.FieldDictImpl.h"
#include "Documents/MergeTools.h"
#include "Typified.NameTreeNodeImpl.h"
#include "Values/PdfEntities.h"
#include "Typified/TypifiedObjectsFactory.h"

#include "DescriptorCount.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using PageListTest::OpenBytes;
using PageListTest::TOpenedBytes;
using PageListTest::TPagesFile;

// One page with a text field of the name "name" whose widget stands on it.
std::string PageWithField()
{
    TPagesFile file;
    file.labels = {"F"};
    file.catalogEntries = " /AcroForm << /Fields [504 0 R] /DA (/Helv 0 Tf 0 g) >>";
    file.objects = {
        {504, "<< /FT /Tx /T (name) /Kids [505 0 R] >>"},
        {505, "<< /Type /Annot /Subtype /Widget /Parent 504 0 R /Rect [10 10 100 30] /P 10 0 R >>"},
    };
    file.pageEntries[0] = " /Annots [505 0 R]";
    return file.Text();
}

// One page that a named destination shows, and a file embedded under a
// name of its own.
std::string PageWithNames()
{
    TPagesFile file;
    file.labels = {"N"};
    file.catalogEntries = " /Names << /Dests 506 0 R /EmbeddedFiles << /Names [(notes.txt) << /Type /Filespec "
                          "/F (notes.txt) >>] >> >>";
    file.objects = {
        {506, "<< /Names [(here) [10 0 R /Fit]] >>"},
    };
    return file.Text();
}

std::string OnePage(const std::string& label)
{
    TPagesFile file;
    file.labels = {label};
    return file.Text();
}

struct TMerge {
    const char* name;
    std::string target;
    std::vector<std::string> targetLabels;
    std::string source;
    std::vector<std::string> sourceLabels;
};

std::vector<TMerge> Merges()
{
    return {
        {"one-page documents", OnePage("A"), {"A"}, OnePage("X"), {"X"}},
        {"forms of one field", PageWithField(), {"F"}, PageWithField(), {"F"}},
        // Each append's destination takes a name of its own; the embedded
        // file, the same in each, is held once.
        {"named destinations and embedded files", PageWithNames(), {"N"}, PageWithNames(), {"N"}},
        // The target's listings are parted by the first append, the source's
        // under the copy of its root by each.
        {"trees listing a node twice", PageListTest::NodeListedTwice("5"), {"A", "B", "A", "B", "C"},
         PageListTest::NodeListedTwice("5"), {"A", "B", "A", "B", "C"}},
    };
}

// The target after `count` appends of the source, each opened anew; the
// files the documents read from, and the sources, live with it.
struct TMerged {
    TOpenedBytes target;
    std::vector<TOpenedBytes> sources;
    Quillon::IPdfDocument* operator->() const { return target.document.Get(); }
    Quillon::IPdfDocument& operator*() const { return *target.document; }
    explicit operator bool() const { return target.document.Get() != nullptr; }
};

TMerged Merged(const TMerge& merge, int count)
{
    TMerged merged;
    merged.target = OpenBytes(merge.target);
    EXPECT_TRUE(merged.target.document);
    if (!merged.target.document)
        return merged;
    for (int index = 0; index < count; ++index) {
        merged.sources.push_back(OpenBytes(merge.source));
        Quillon::IPdfDocument* source = merged.sources.back().document.Get();
        EXPECT_TRUE(source);
        if (!source)
            return TMerged{};
        EXPECT_TRUE(RoundTrip::Services().AppendDocument(merged.target.document.Get(), source, nullptr));
    }
    return merged;
}

std::int64_t StepsOf(Quillon::IPdfDocument& document)
{
    return Tsl::CheckedCast<Quillon::CPdfDocument>(&document)->GetListingSteps();
}

TEST(AppendWork, FourTimesTheAppendsReadAboutFourTimesTheListingsAndFields)
{
    for (const TMerge& merge : Merges()) {
        SCOPED_TRACE(merge.name);
        const TMerged few = Merged(merge, 40);
        const TMerged many = Merged(merge, 160);
        ASSERT_TRUE(few && many);
        const auto pages = [&](int count) {
            return static_cast<std::int32_t>(merge.targetLabels.size() + count * merge.sourceLabels.size());
        };
        EXPECT_EQ(few->GetPageCount(), pages(40));
        EXPECT_EQ(many->GetPageCount(), pages(160));
        const std::int64_t fewSteps = StepsOf(*few);
        const std::int64_t manySteps = StepsOf(*many);
        EXPECT_GT(fewSteps, 0);
        // A read of the whole target at every append would make it 16 times.
        EXPECT_LE(manySteps, 5 * fewSteps) << fewSteps << " then " << manySteps;
    }
}

using QuillonTest::OpenDescriptors;

// The documents appended, kept open until the target is saved, hold no
// temporary file each: what they bring is read from their own files.
TEST(AppendWork, DocumentsAppendedHoldNoTemporaryFileEach)
{
    for (const int count : {10, 40}) {
        const std::size_t before = OpenDescriptors();
        const TMerged merged = Merged(Merges().front(), count);
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->GetPageCount(), count + 1);
        EXPECT_LE(OpenDescriptors(), before + 1) << count;
    }
}

// What the appends write: every page in order, each listing a page of its
// own, and the fields of like names renamed one by one.
TEST(AppendWork, ManyAppendsWriteEveryPageAndField)
{
    RoundTrip::CTempDir dir("append-work");
    for (const TMerge& merge : Merges()) {
        SCOPED_TRACE(merge.name);
        const TMerged merged = Merged(merge, 6);
        ASSERT_TRUE(merged);
        std::vector<std::string> labels = merge.targetLabels;
        for (int index = 0; index < 6; ++index)
            labels.insert(labels.end(), merge.sourceLabels.begin(), merge.sourceLabels.end());
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*merged, dir, "merged");
        PageListTest::ExpectPages(judged, labels);
        EXPECT_EQ(judged.check.out.find("more than once"), std::string::npos) << judged.check.out;
        if (merge.source == PageWithField()) {
            EXPECT_EQ(PageListTest::QpdfJsonValues(judged.path, "fullname"),
                      (std::vector<std::string>{"name", "name-1", "name-2", "name-3", "name-4", "name-5", "name-6"}));
        }
    }
}

// A field of the target renamed through its typed dictionary between two
// appends frees its old name for the next one.
TEST(AppendWork, AFieldRenamedBetweenAppendsIsReadAgain)
{
    RoundTrip::CTempDir dir("append-rename");
    TOpenedBytes target = OpenBytes(PageWithField());
    TOpenedBytes first = OpenBytes(PageWithField());
    TOpenedBytes second = OpenBytes(PageWithField());
    ASSERT_TRUE(target.document && first.document && second.document);
    EXPECT_TRUE(RoundTrip::Services().AppendDocument(target.document.Get(), first.document.Get(), nullptr));
    // "name" and "name-1" now; the target's own becomes "own".
    Tsl::CPtr<Quillon::CPdfObject> object = target.document->GetDocument()->GetObjectsManager().GetObject(504, 0);
    ASSERT_TRUE(object);
    Tsl::CPtr<Quillon::AutoTypified::IFieldDict> field =
        target.document->GetDocument()
            ->GetTypifiedFactory()
            ->CreateTypifiedFromObject<Quillon::AutoTypified::CFieldDictImpl>(object.Get());
    ASSERT_TRUE(field);
    Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(field.Get())->SetTextString(Tsl::CString("T"),
                                                                                      Tsl::CUnicodeString::FromUtf8("own"));
    EXPECT_TRUE(RoundTrip::Services().AppendDocument(target.document.Get(), second.document.Get(), nullptr));
    const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*target.document, dir, "renamed");
    PageListTest::ExpectPages(judged, {"F", "F", "F"});
    EXPECT_EQ(PageListTest::QpdfJsonValues(judged.path, "fullname"),
              (std::vector<std::string>{"own", "name-1", "name"}));
}

// The names the destinations tree of the document holds at its root leaf.
std::vector<std::string> DestinationNames(Quillon::IPdfDocument& document)
{
    Quillon::CDocument* base = document.GetDocument();
    Quillon::CPdfDictionary* trailer =
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(document.GetTrailer())->GetDictionary();
    Quillon::CPdfDictionary* catalog = trailer->GetResolvedValue("Root", base)->GetResolvedDictionary(base);
    Quillon::CPdfValue* names = catalog ? catalog->GetResolvedValue("Names", base) : nullptr;
    Quillon::CPdfValue* dests = names ? names->GetResolvedDictionary(base)->GetResolvedValue("Dests", base) : nullptr;
    Quillon::CPdfDictionary* leaf = dests ? dests->GetResolvedDictionary(base) : nullptr;
    Quillon::CPdfValue* pairs = leaf ? leaf->GetResolvedValue("Names", base) : nullptr;
    std::vector<std::string> found;
    if (pairs && pairs->GetType() == Quillon::PdfValueArray) {
        for (std::int32_t index = 0; index + 1 < pairs->AsArray()->GetSize(); index += 2) {
            if (Quillon::CPdfString* name = pairs->AsArray()->GetAt(index)->GetResolvedString(base))
                found.push_back(Quillon::BytesOfString(*name));
        }
    }
    return found;
}

// The destinations tree an append wrote, emptied through its typed node
// before the next append, is read again: the next destination keeps its
// own name.
TEST(AppendWork, ANameTreeEditedBetweenAppendsIsReadAgain)
{
    RoundTrip::CTempDir dir("append-names");
    TOpenedBytes target = OpenBytes(PageWithNames());
    TOpenedBytes first = OpenBytes(PageWithNames());
    TOpenedBytes second = OpenBytes(PageWithNames());
    TOpenedBytes third = OpenBytes(PageWithNames());
    ASSERT_TRUE(target.document && first.document && second.document && third.document);
    EXPECT_TRUE(RoundTrip::Services().AppendDocument(target.document.Get(), first.document.Get(), nullptr));
    EXPECT_TRUE(RoundTrip::Services().AppendDocument(target.document.Get(), second.document.Get(), nullptr));
    EXPECT_EQ(DestinationNames(*target.document), (std::vector<std::string>{"here", "here-1", "here-2"}));

    Quillon::CDocument* base = target.document->GetDocument();
    Quillon::CPdfDictionary* trailer =
        Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(target.document->GetTrailer())->GetDictionary();
    Quillon::CPdfDictionary* catalog = trailer->GetResolvedValue("Root", base)->GetResolvedDictionary(base);
    Quillon::CPdfValue* dests =
        catalog->GetResolvedValue("Names", base)->GetResolvedDictionary(base)->Lookup(Tsl::CString("Dests"));
    ASSERT_TRUE(dests && dests->GetType() == Quillon::PdfValueObjRef);
    Tsl::CPtr<Quillon::CPdfObject> object;
    dests->AsObjRef()->GetObject(object, base);
    ASSERT_TRUE(object);
    Tsl::CPtr<Quillon::AutoTypified::INameTreeNode> node =
        base->GetTypifiedFactory()->CreateTypifiedFromObject<Quillon::AutoTypified::CNameTreeNodeImpl>(object.Get());
    ASSERT_TRUE(node);
    Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(node.Get())->RemoveKey(Tsl::CString("Names"));

    EXPECT_TRUE(RoundTrip::Services().AppendDocument(target.document.Get(), third.document.Get(), nullptr));
    EXPECT_EQ(DestinationNames(*target.document), (std::vector<std::string>{"here"}));
    const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*target.document, dir, "names");
    PageListTest::ExpectPages(judged, {"N", "N", "N", "N"});
}

} // namespace
