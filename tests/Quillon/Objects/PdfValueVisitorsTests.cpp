// Walks across references: each object once, skipped keys and types, the
// temporary store left as found, and the finders and checkers built on them.
#include "Documents/FdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Objects/PdfValueVisitors.h"
#include "Tsl/MemoryFile.h"
#include "Typified.FDFCatalogDict.h"
#include "Typified.FDFTrailerDict.h"
#include "Typified/TypifiedItem.h"
#include "ValueTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using ValueTest::ExpectInternalError;
using V = ValueTest::CValues;

// Turns the factory's out parameter into a return value, so that a reference can be written
// straight into the entry lists below.
Tsl::CPtr<CPdfObjRef> RefTo(const CPdfObject* object)
{
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, object);
    return reference;
}

// Records the objects whose values the walk entered, by the integer "Id" of
// their dictionaries.
class CRecorder final : public CPdfValueVisitor {
public:
    using CPdfValueVisitor::CPdfValueVisitor;
    // Dictionaries without an integer "Id" pass unrecorded, so a test may use one as a root
    // without disturbing the list. Returning true lets the walk go on into the entries, which is
    // how nested nodes are reached.
    bool VisitDictionary(CPdfDictionary* dictionary) override
    {
        if (const CPdfInt* id = dictionary->LookupInteger("Id"))
            entered.push_back(id->GetValue());
        return true;
    }
    // Kept in the order of entering and without removing repeats, so its size also shows whether
    // an object was entered twice.
    std::vector<std::int64_t> entered;
};

class Visitors : public testing::Test {
protected:
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    // Must stay below m_document: members are initialized in the order they are declared, and this
    // one takes its creator from the document.
    V v{m_document->Creator()};

    CPdfObjectsManager& Manager() { return m_document->GetObjectsManager(); }
    CPdfObject* NewObject(CPdfValue* value = nullptr)
    {
        CPdfObject* object = Manager().CreateNewObject();
        object->SetValue(value);
        return object;
    }
    // "Id" is set after the entries and so wins over an "Id" among them. The entries can refer
    // only to objects that exist already; a cycle has to be closed afterwards through SetAt.
    CPdfObject* Node(std::int64_t id, std::initializer_list<std::pair<const char*, Tsl::CPtr<CPdfValue>>> entries = {})
    {
        Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary(entries);
        dictionary->SetAt("Id", V::Int(id).Get());
        return NewObject(dictionary.Get());
    }
};

TEST_F(Visitors, ObjectsThatReferToEachOtherAreWalkedOnce)
{
    CPdfObject* a = Node(1);
    CPdfObject* b = Node(2, {{"A", RefTo(a)}});
    // b could name a when it was built, but a had to wait for b. Together with "Self" this gives
    // one cycle of two objects and one of a single object.
    a->GetValue()->AsDictionary()->SetAt("B", RefTo(b).Get());
    a->GetValue()->AsDictionary()->SetAt("Self", RefTo(a).Get());

    CRecorder recorder(m_document.Get());
    // Offers a three times over: twice from the array and again from within b. Two recorded ids
    // mean that each further meeting was dropped.
    recorder.Walk(v.Array({RefTo(a), RefTo(b), RefTo(a)}).Get());
    EXPECT_EQ(recorder.entered.size(), 2u);
    // The visited set outlives one walk.
    recorder.Walk(RefTo(b).Get());
    EXPECT_EQ(recorder.entered.size(), 2u);

    Tsl::CHashTable<std::int64_t> ids;
    CPdfUsedObjectsFinder finder(m_document.Get(), &ids);
    finder.Walk(RefTo(a).Get());
    EXPECT_EQ(ids.GetCount(), 2u);
    EXPECT_TRUE(ids.Contains(a->GetUniqueId()));
    EXPECT_TRUE(ids.Contains(b->GetUniqueId()));
}

// Numbers, names, strings, booleans and nulls among the values lead nowhere:
// the walk enters the objects the others lead to in the same order whatever
// stands between them.
TEST_F(Visitors, ValuesThatLeadNowhereLeaveTheOrderOfTheWalk)
{
    CPdfObject* a = Node(1);
    CPdfObject* b = Node(2);
    // Makes a reachable in two ways, directly from the root and through an array inside c, so the
    // expected order also shows which way comes first.
    CPdfObject* c = Node(3, {{"Inner", v.Array({V::Int(5), RefTo(a), v.Name("N")})}});
    const Tsl::CPtr<CPdfValue> plain = v.Array({RefTo(a), RefTo(b), RefTo(c)});
    const Tsl::CPtr<CPdfValue> mixed = v.Array({V::Int(1), RefTo(a), v.String("s"), V::Null(), RefTo(b),
                                                V::Real(2.5), V::Bool(true), RefTo(c), v.Name("End")});
    // The references stand as A, B, C both as written and when sorted by key, so the expected
    // order does not depend on how the dictionary arranges its entries. Keep that when adding
    // keys.
    const Tsl::CPtr<CPdfValue> dictionary = v.Dictionary(
        {{"K", V::Int(0)}, {"A", RefTo(a)}, {"S", v.Name("P")}, {"B", RefTo(b)}, {"ID", v.String("x")}, {"C", RefTo(c)}});
    std::vector<std::int64_t> orders[3];
    std::size_t at = 0;
    for (const Tsl::CPtr<CPdfValue>& root : {plain, mixed, dictionary}) {
        // Each root needs a fresh recorder. A shared one would remember a, b and c from the first
        // root and enter nothing for the next two.
        CRecorder recorder(m_document.Get());
        recorder.Walk(root.Get());
        orders[at++] = recorder.entered;
    }
    // The reference found last is entered first: c gives 3, then the a inside it gives 1 before
    // the walk returns to b for 2. The a at the front of the root comes up last and is dropped as
    // already visited.
    EXPECT_EQ(orders[0], (std::vector<std::int64_t>{3, 1, 2}));
    EXPECT_EQ(orders[1], orders[0]);
    EXPECT_EQ(orders[2], orders[0]);

    // A walk of a scalar alone reaches nothing.
    Tsl::CHashTable<std::int64_t> ids;
    CPdfUsedObjectsFinder finder(m_document.Get(), &ids);
    finder.Walk(V::Int(3).Get());
    finder.Walk(v.Name("Page").Get());
    EXPECT_EQ(ids.GetCount(), 0u);
    // The same finder still collects a, b and c, so the walks over scalars have left nothing
    // behind that hinders a later one.
    finder.Walk(mixed.Get());
    EXPECT_EQ(ids.GetCount(), 3u);
}

TEST_F(Visitors, LongChainsDoNotUseTheCallStack)
{
    // Every node refers to the one made before it, and the walk starts at the last, so a walk that
    // called itself for each object would nest 100000 levels deep.
    constexpr int ChainLength = 100000;
    CPdfObject* next = Node(0);
    for (int i = 1; i < ChainLength; ++i)
        next = Node(i, {{"Next", RefTo(next)}});
    Tsl::CHashTable<std::int64_t> ids;
    CPdfUsedObjectsFinder finder(m_document.Get(), &ids);
    finder.Walk(RefTo(next).Get());
    EXPECT_EQ(ids.GetCount(), static_cast<std::size_t>(ChainLength));
}

TEST_F(Visitors, UsedObjectsFinderLeavesOutWhatIsNotThere)
{
    CPdfObject* live = Node(1);
    // The entry to live is the probe: if the walk entered the deleted object, the id of live would
    // turn up in the table and the count would not be 0.
    CPdfObject* deleted = Node(2, {{"Hidden", RefTo(live)}});
    deleted->SetDeleted(true);
    Tsl::CPtr<CPdfObjRef> missing;
    // No object numbered 77 is created here, so this reference has a number but no target, while
    // the next one is empty from the start.
    CPdfObjRef::CreateForNumber(missing, 77, 0, m_document.Get());
    Tsl::CPtr<CPdfObjRef> empty;
    CPdfObjRef::CreateEmpty(empty);

    Tsl::CHashTable<std::int64_t> ids;
    CPdfUsedObjectsFinder finder(m_document.Get(), &ids);
    finder.Walk(v.Array({RefTo(deleted), missing, empty}).Get());
    EXPECT_EQ(ids.GetCount(), 0u) << "a deleted object is neither collected nor entered";
    // A null root has to be accepted. Nothing is compared afterwards; the call only has to return.
    finder.Walk(nullptr);

    // A null document is refused by the constructor already, whereas a null reference is refused
    // only when it is visited.
    ExpectInternalError([&] { CPdfUsedObjectsFinder none(nullptr, &ids); });
    ExpectInternalError([&] { finder.VisitReference(nullptr); });
}

TEST_F(Visitors, SkippedKeysAndTypes)
{
    CPdfObject* parent = Node(1);
    CPdfObject* font = Node(2);
    CPdfObject* otherPage = Node(3, {{"Type", v.Name("Page")}, {"Font", RefTo(font)}});
    CPdfObject* typeName = NewObject(v.Name("Page").Get());
    // Its Type is a reference to an object holding the name "Page", not the name itself. The last
    // part of the test relies on this difference.
    CPdfObject* indirectType = Node(4, {{"Type", RefTo(typeName)}});
    Tsl::CPtr<CPdfDictionary> page = v.Dictionary({{"Type", v.Name("Page")},
                                                   {"Parent", RefTo(parent)},
                                                   {"Other", RefTo(otherPage)},
                                                   {"Indirect", RefTo(indirectType)}});

    struct Case {
        std::vector<const char*> keys;
        std::vector<const char*> types;
        // Ids in descending order, to match the sorted copy made below.
        std::vector<std::int64_t> entered;
    };
    // With nothing skipped, the page leads to 1, 3 and 4, and 3 leads on to the font, 2. Skipping
    // "Parent" takes away 1, which has no other way in. Skipping "Pages" changes nothing further,
    // since types are compared as whole names and "Page" is a different one.
    const Case cases[] = {
        {{}, {}, {4, 3, 2, 1}},
        {{"Parent"}, {}, {4, 3, 2}},
        {{"Parent"}, {"Pages"}, {4, 3, 2}},
    };
    for (const Case& c : cases) {
        CRecorder recorder(m_document.Get());
        for (const char* key : c.keys)
            recorder.GetSkippedKeys().Add(key);
        for (const char* type : c.types)
            recorder.GetSkippedTypes().Add(type);
        recorder.Walk(page.Get());
        std::vector<std::int64_t> sorted = recorder.entered;
        // Sorting through reverse iterators gives descending order. These cases check which
        // objects are entered, not when.
        std::sort(sorted.rbegin(), sorted.rend());
        EXPECT_EQ(sorted, c.entered);
    }

    // With "Page" skipped the page dictionaries are not walked, but an object
    // holding one is still collected; a Type that is a reference decides
    // nothing.
    Tsl::CHashTable<std::int64_t> ids;
    CPdfUsedObjectsFinder finder(m_document.Get(), &ids);
    finder.GetSkippedTypes().Add("Page");
    finder.GetSkippedKeys().Add("Parent");
    // The font hangs on otherPage alone, so it is lost when that dictionary is passed over. The
    // dictionary of indirectType is walked, and its Type entry then leads to typeName like any
    // other reference. The parent is cut off twice, by the type of the page and by the skipped
    // key.
    finder.Walk(v.Array({RefTo(otherPage), RefTo(indirectType), page}).Get());
    EXPECT_TRUE(ids.Contains(otherPage->GetUniqueId()));
    EXPECT_FALSE(ids.Contains(font->GetUniqueId()));
    EXPECT_TRUE(ids.Contains(indirectType->GetUniqueId()));
    EXPECT_TRUE(ids.Contains(typeName->GetUniqueId()));
    EXPECT_FALSE(ids.Contains(parent->GetUniqueId()));
}

TEST_F(Visitors, DeepCopyFinderStopsAtObjectsImportedBefore)
{
    Tsl::CPtr<ValueTest::CTestDocument> target = ValueTest::MakeDocument();
    CPdfObject* imported = Node(1);
    CPdfObject* behind = Node(2);
    imported->GetValue()->AsDictionary()->SetAt("Behind", RefTo(behind).Get());
    CPdfObject* fresh = Node(3);
    // The import has to come before the walk, because the finder leaves out what the target
    // already has from this document.
    target->GetObjectsManager().ImportObject(imported);

    Tsl::CHashTable<std::int64_t> ids;
    CPdfDeepCopyObjectsFinder finder(m_document.Get(), &ids, target.Get());
    finder.Walk(v.Array({RefTo(imported), RefTo(fresh)}).Get());
    // A count of 1 rules out behind as well: it can be reached only through the imported object,
    // where the walk stops.
    EXPECT_EQ(ids.GetCount(), 1u);
    EXPECT_TRUE(ids.Contains(fresh->GetUniqueId()));
    ExpectInternalError([&] { CPdfDeepCopyObjectsFinder none(m_document.Get(), &ids, nullptr); });
}

TEST_F(Visitors, StoredObjectsGoBackToTheStore)
{
    CPdfObject* leaf = Node(3);
    CPdfObject* middle = Node(2, {{"Leaf", RefTo(leaf)}});
    CPdfObject* loaded = Node(1, {{"Middle", RefTo(middle)}});
    // Unloaded only after all references are in place; the first node stays loaded for comparison.
    middle->Unload();
    leaf->Unload();

    CRecorder recorder(m_document.Get());
    recorder.Walk(RefTo(loaded).Get());
    // Three ids mean that the values of both stored objects were read during the walk. The checks
    // that follow show them stored again, while the object that was loaded before is still loaded.
    EXPECT_EQ(recorder.entered.size(), 3u);
    EXPECT_TRUE(middle->IsSerialized());
    EXPECT_TRUE(leaf->IsSerialized());
    EXPECT_FALSE(loaded->IsSerialized());

    // The packer lists what is loaded and never loads what is stored.
    Tsl::CArray<IPdfObject*> listed;
    Tsl::CPtr<CPdfObjRef> dangling;
    CPdfObjRef::CreateForNumber(dangling, 99, 0, m_document.Get());
    // From the loaded object the packer meets the reference to middle, which is stored, and goes
    // no further, so leaf is not met at all. The dangling reference adds no entry either.
    CPdfObjectsPackerVisitor packer(m_document.Get(), &listed);
    packer.Walk(v.Array({RefTo(loaded), dangling}).Get());
    // Ends the test on a wrong size, so that the first element is not read from an empty array.
    ASSERT_EQ(listed.GetSize(), 1u);
    EXPECT_EQ(listed[0], static_cast<IPdfObject*>(loaded));
    EXPECT_TRUE(middle->IsSerialized());
}

TEST_F(Visitors, TrailerWalkTakesRootThenInfo)
{
    CPdfObject* root = Node(1);
    CPdfObject* info = Node(2);
    CRecorder recorder(m_document.Get());
    recorder.WalkFromTrailerDictionary(v.Dictionary({{"Root", RefTo(root)}, {"Info", RefTo(info)}}).Get());
    // Compares the whole sequence, so entering Info before Root would fail even though the same
    // two objects were reached.
    EXPECT_EQ(recorder.entered, (std::vector<std::int64_t>{1, 2}));
    CRecorder withoutInfo(m_document.Get());
    withoutInfo.WalkFromTrailerDictionary(v.Dictionary({{"Root", RefTo(root)}}).Get());
    EXPECT_EQ(withoutInfo.entered, (std::vector<std::int64_t>{1}));
    // A document base has no trailer of its own.
    Tsl::CPtr<CDocument> base(new CDocument());
    CRecorder onBase(base.Get());
    ExpectInternalError([&] { onBase.WalkFromTrailer(); });
}

TEST(VisitorsOfFdf, TrailerWalkStartsAtTheFdfCatalog)
{
    Tsl::CPtr<CFdfDocument> fdf = Tsl::MakeObject<CFdfDocument>();
    const Tsl::CPtr<AutoTypified::IFDFCatalogDict> catalog = fdf->GetTrailer()->CreateRoot(true);
    CPdfObject* field = fdf->GetObjectsManager().CreateNewObject();
    V values{fdf->GetValueCreator()};
    field->SetValue(values.Dictionary({{"T", values.String("name")}}).Get());
    // The catalog is cast from its interface to the implementation to get at the plain dictionary,
    // where any key can be set. This entry is the only way from the trailer to the field.
    Tsl::CheckedCast<AutoTypified::CTypifiedItem>(catalog.Get())->GetDictionary()->SetAt("Field", RefTo(field).Get());

    Tsl::CHashTable<std::int64_t> ids;
    CPdfUsedObjectsFinder finder(fdf.Get(), &ids);
    finder.WalkFromTrailer();
    // One id is the catalog's own, since it is an object here too, and the other is the field's.
    EXPECT_EQ(ids.GetCount(), 2u);
    EXPECT_TRUE(ids.Contains(field->GetUniqueId()));
    EXPECT_TRUE(ids.Contains(catalog->GetObject()->GetUniqueId()));
}

class SignatureValidation : public Visitors {
protected:
    // Two revisions: the signed one up to the first marker, then an update.
    const std::string m_bytes = std::string(100, 'a') + "%%EOF\n" + std::string(100, 'b') + "%%EOF\n";
    // Stays below m_bytes, whose data its initializer reads. The first marker takes bytes 100 to
    // 105, the update runs from 106, and the file ends after 212 bytes.
    Tsl::CMemoryFile m_file{m_bytes.data(), static_cast<std::int64_t>(m_bytes.size())};

    void SetUp() override { m_document->SetSourceFile(&m_file); }
    // Sets the span by hand, since the object is made in memory and not read from the file. The
    // bytes at those offsets are filler; only the position counts.
    CPdfObject* At(std::int64_t start, std::int64_t end, CPdfValue* value)
    {
        CPdfObject* object = NewObject(value);
        object->GetImpl()->SetFileSpan(start, end);
        return object;
    }
};

TEST_F(SignatureValidation, OnlyAnnotationsAndSignaturesMayChangeWithoutASignature)
{
    // Pairs of offset and length: 0 to 59 and 70 to 104. The second range ends with the first
    // marker, leaving out its line feed, and the gap from 60 to 69 is where the signature below is
    // placed.
    const Tsl::CArray<std::int32_t> signedBytes{0, 60, 70, 35}; // all of the first revision but the value
    CPdfObject* signature = At(60, 69, v.Dictionary({{"Type", v.Name("Sig")}}).Get());
    const Tsl::CArray<Tsl::CPtr<IPdfObject>> signatures{Tsl::CPtr<IPdfObject>(signature)};

    struct Case {
        const char* name;
        const char* type; // null: no Type
        bool byteRange;
        std::int64_t start;
        std::int64_t end;
        std::int32_t valid;
    };
    // A span of 10 to 50 lies in the first signed range. One of 120 to 180 lies in the update,
    // where a page fails but an annotation or signature passes. The span 61 to 65 falls into the
    // gap between the ranges, yet still belongs to the revision of the signature. At 300 the
    // object starts beyond all 212 bytes, so no revision holds it.
    const Case cases[] = {
        {"signed page", "Page", false, 10, 50, 1},
        {"page changed by the update", "Page", false, 120, 180, 0},
        {"annotation added by the update", "Annot", false, 120, 180, 1},
        {"signature added by the update", "Sig", false, 120, 180, 1},
        {"signature value without Type", nullptr, true, 120, 180, 1},
        {"page in the signature's revision", "Page", false, 61, 65, 1},
        {"object past the last marker", "Page", false, 300, 310, 0},
    };
    for (const Case& c : cases) {
        Tsl::CPtr<CPdfDictionary> dictionary = v.Dictionary();
        if (c.type)
            dictionary->SetAt("Type", v.Name(c.type).Get());
        // An empty array is enough: the presence of the entry marks a dictionary without Type as a
        // signature value.
        if (c.byteRange)
            dictionary->SetAt("ByteRange", v.Array().Get());
        CPdfObject* changed = At(c.start, c.end, dictionary.Get());
        // A validator for each case keeps the flag and the visited objects of one from bearing on
        // the next.
        CPdfDigitalSignatureValidator validator(m_document.Get(), signedBytes, signatures);
        validator.Walk(v.Array({RefTo(changed)}).Get());
        EXPECT_EQ(validator.GetValidFlag(), c.valid) << c.name;
    }
    // The third number is an offset without a length, and the constructor refuses such a list.
    const Tsl::CArray<std::int32_t> odd{0, 10, 20};
    ExpectInternalError([&] { CPdfDigitalSignatureValidator bad(m_document.Get(), odd, signatures); });
}

TEST_F(SignatureValidation, AnUpdateWithItsOwnSignatureIsCovered)
{
    const Tsl::CArray<std::int32_t> signedBytes{0, 100};
    // Lies in the same revision as the changed page, bytes 106 to 211. The walk does not reach it;
    // the validator knows it only from the list of signatures.
    CPdfObject* laterSignature = At(150, 160, v.Dictionary({{"Type", v.Name("Sig")}}).Get());
    CPdfObject* changed = At(120, 140, v.Dictionary({{"Type", v.Name("Page")}}).Get());
    const Tsl::CArray<Tsl::CPtr<IPdfObject>> signatures{Tsl::CPtr<IPdfObject>(laterSignature)};
    CPdfDigitalSignatureValidator validator(m_document.Get(), signedBytes, signatures);
    validator.Walk(RefTo(changed).Get());
    // A page changed in the update gave 0 in the test above, where the only listed signature stood
    // in the first revision. Here a listed signature stands in the update itself, and the flag
    // stays 1.
    EXPECT_EQ(validator.GetValidFlag(), 1);
}

} // namespace
