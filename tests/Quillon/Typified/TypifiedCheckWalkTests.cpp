// The check walk of the typed classes on a real generated class, the folder
// of a portable collection, over a file of folders: the kind check meets keys
// of a wrong kind and absent keys and reports nothing; the walk into children
// follows the class's own sub-dictionary keys only, validates each dictionary
// once and ends on folders that refer back to each other; and neither changes
// what a save writes.
#include "Documents/PdfDocumentImpl.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "PdfTextBuilder.h"
#include "ReadPurityTestSupport.h"
#include "Typified.CollectionItemDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.FolderDictImpl.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace AT = Quillon::AutoTypified;

// Folder 3 is the root. Its Next is itself, its Child 4 has 3 as Parent and
// 5 as Child, and 5 has 3 as Child again: every sub-dictionary key of the
// walk leads back to a folder already seen. Name, Free and Desc hold values of
// a kind their keys do not take (Desc a folder-like dictionary, which the walk
// must not enter: Desc is no sub-dictionary key); 4's Next is an integer.
// Folder 7 refers to the root and is referred to by nothing the root holds.
std::string Fixture()
{
    QuillonTest::CPdfTextBuilder pdf("1.7");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Collection << /Type /Collection /Folders 3 0 R >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.Object(3, "<< /Type /Folder /ID 1 /Name /NotAString /Child 4 0 R /Next 3 0 R /Free (no array)"
                  " /Desc << /Type /Folder /ID 9 >> /CI << /Type /CollectionItem /Size 3 >> >>");
    pdf.Object(4, "<< /Type /Folder /ID 2.0 /Name (Inner) /Parent 3 0 R /Child 5 0 R /Next 6 >>");
    pdf.Object(5, "<< /ID 3 /Parent 4 0 R /Child 3 0 R >>");
    pdf.Object(7, "<< /Type /Folder /ID 4 /Parent 3 0 R >>");
    pdf.Table("/Size 8 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

struct TFolders {
    Tsl::CPtr<AT::CFolderDictImpl> root, inner, innermost, outside;
};

TFolders FoldersOf(Quillon::IPdfDocument& document)
{
    Quillon::CPdfDocument& pdf = *Tsl::CheckedCast<Quillon::CPdfDocument>(&document);
    auto folder = [&](std::int32_t number) {
        Tsl::CPtr<Quillon::CPdfObject> object = pdf.GetObjectsManager().GetObject(number, 0);
        EXPECT_TRUE(object) << number;
        return pdf.GetTypifiedFactory()->CreateTypifiedFromObject<AT::CFolderDictImpl>(object.Get());
    };
    return {folder(3), folder(4), folder(5), folder(7)};
}

AT::CValidationVisited Ids(std::initializer_list<const AT::CTypifiedItem*> items)
{
    AT::CValidationVisited ids;
    for (const AT::CTypifiedItem* item : items)
        ids.insert(item->GetUniqueId());
    return ids;
}

TEST(TypifiedCheckWalk, TheKindCheckMeetsWrongKindsAndAbsentKeysAndChangesNothing)
{
    PurityTest::ExpectReadsPure(Fixture(), "quillon-kind-check", [](Quillon::IPdfDocument& document) {
        const TFolders folders = FoldersOf(document);
        ASSERT_TRUE(folders.root && folders.inner && folders.innermost && folders.outside);
        // Wrong kinds (a name, a string, a dictionary, an integer where a
        // dictionary belongs), a real where an integer may stand, and absent
        // keys (Parent, CreationDate, ModDate, Thumb): the check runs over
        // each without an error and records nothing.
        for (const AT::CFolderDictImpl* folder :
             {folders.root.Get(), folders.inner.Get(), folders.innermost.Get(), folders.outside.Get()}) {
            SCOPED_TRACE(folder->GetUniqueId());
            folder->CheckValueKinds(0);
            folder->CheckValueKinds(7); // the level is passed on unchanged
        }
        // What the typed reads show of those keys is what the file holds.
        EXPECT_FALSE(folders.root->HasParent());
        EXPECT_FALSE(folders.root->HasCreationDate());
        EXPECT_EQ(folders.root->GetID(), 1);
        EXPECT_EQ(folders.inner->GetID(), 2);
    });
}

TEST(TypifiedCheckWalk, TheWalkValidatesEachSubDictionaryOnceAndEndsOnCycles)
{
    PurityTest::ExpectReadsPure(Fixture(), "quillon-check-walk", [](Quillon::IPdfDocument& document) {
        const TFolders folders = FoldersOf(document);
        ASSERT_TRUE(folders.root && folders.inner && folders.innermost && folders.outside);
        Tsl::CPtr<AT::ICollectionItemDict> item = folders.root->GetCI();
        ASSERT_TRUE(item);
        const auto* collectionItem = dynamic_cast<const AT::CTypifiedItem*>(item.Get());
        ASSERT_TRUE(collectionItem);
        // The root, its Child, that one's Child and the direct collection
        // item, each once: Next 3 0 R, Parent 3 0 R, Child 3 0 R and Parent
        // 4 0 R come back to folders already in the set. Neither the
        // dictionary under Desc nor folder 7 is entered.
        const AT::CValidationVisited walked =
            Ids({folders.root.Get(), folders.inner.Get(), folders.innermost.Get(), collectionItem});
        ASSERT_EQ(walked.size(), 4u);

        AT::CValidationVisited visited;
        folders.root->ValidateOnce(visited, 0);
        EXPECT_EQ(visited, walked);
        // A dictionary already in the set is skipped: nothing is added.
        folders.root->ValidateOnce(visited, 0);
        folders.inner->ValidateOnce(visited, 0);
        EXPECT_EQ(visited, walked);

        // The walk into children does not note the item itself: from folder
        // 7 it enters its Parent and everything the root leads to, never 7.
        AT::CValidationVisited fromOutside;
        folders.outside->ValidateChildren(fromOutside, 0);
        EXPECT_EQ(fromOutside, walked);
        EXPECT_EQ(fromOutside.count(folders.outside->GetUniqueId()), 0u);
        // Its own once-step does note it.
        AT::CValidationVisited withOutside;
        folders.outside->ValidateOnce(withOutside, 0);
        AT::CValidationVisited expected = walked;
        expected.insert(folders.outside->GetUniqueId());
        EXPECT_EQ(withOutside, expected);

        // The innermost folder's walk: its Parent 4 0 R and its Child 3 0 R,
        // and through them the rest; a key of another kind (4's Next 6) is
        // not entered and stops nothing.
        AT::CValidationVisited fromInnermost;
        folders.innermost->ValidateChildren(fromInnermost, 0);
        EXPECT_EQ(fromInnermost, walked);

        // A collection item has no sub-dictionary key: its walk adds nothing.
        AT::CValidationVisited fromItem;
        collectionItem->ValidateChildren(fromItem, 0);
        EXPECT_TRUE(fromItem.empty());
    });
}

} // namespace
