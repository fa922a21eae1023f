// Typed dictionaries: binding to a direct dictionary or an object, the names
// of their kind, identity, assignment, copies and archives, and the typed
// lookup of dictionaries.
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

class TypifiedItem : public ::testing::Test, public CTypifiedDocument {};

TEST_F(TypifiedItem, DirectBindingSharesTheDictionary)
{
    Tsl::CPtr<CPdfDictionary> dictionary = values.Dictionary({{"A", values.Int(1)}});
    Tsl::CPtr<CPlainDict> first = Wrap<CPlainDict>(dictionary.Get());
    Tsl::CPtr<CPlainDict> second = Wrap<CPlainDict>(dictionary.Get());
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_FALSE(first->IsIndirect());
    EXPECT_EQ(first->GetDictionary(), dictionary.Get());
    first->SetInteger("B", 2);
    std::int64_t b = 0;
    ASSERT_TRUE(second->GetInteger("B", b));
    EXPECT_EQ(b, 2);
    EXPECT_EQ(first->GetUniqueId(), dictionary->Get());
    EXPECT_FALSE(first->GetObject());
    EXPECT_FALSE(first->GetStream()); // a direct dictionary has no data
    EXPECT_EQ(first->GetDocument(), document.Get());
    EXPECT_EQ(first->GetObjectsFactory(), Factory());
    EXPECT_EQ(first->GetReserved(), nullptr);
    ExpectInternalError([&] { first->Initialize(Factory(), dictionary.Get()); });
}

TEST_F(TypifiedItem, IndirectBindingFollowsTheObject)
{
    CPdfObject* object = AddObject(12, values.Dictionary({{"A", values.Int(1)}}).Get());
    Tsl::CPtr<CPlainDict> item = WrapObject<CPlainDict>(object);
    EXPECT_TRUE(item->IsIndirect());
    EXPECT_EQ(item->GetObject().Get(), static_cast<IPdfObject*>(object));
    EXPECT_EQ(item->GetUniqueId(), object->GetValue()->AsDictionary()->Get());
    // The hash of the reference: the low half of the target's id.
    EXPECT_EQ(item->GetHashCode(), static_cast<std::uint32_t>(object->GetReferenceKey()));
    EXPECT_EQ(WrapObject<CPlainDict>(object)->GetHashCode(), item->GetHashCode());
    // The object's content changes under the item: it is looked up each time.
    object->SetValue(values.Dictionary({{"A", values.Int(9)}}).Get());
    std::int64_t a = 0;
    ASSERT_TRUE(item->GetInteger("A", a));
    EXPECT_EQ(a, 9);
    ExpectInternalError([&] { item->Attach(object); });
}

// An item keeps the object its reference named beside the document's mark of
// its bindings: every change of what the reference names, or of what the item
// is bound to, is seen at the next access, and so is every change of the
// object's content.
TEST_F(TypifiedItem, AnIndirectItemSeesEveryChangeOfWhatItsReferenceNames)
{
    CPdfObjectsManager& objects = document->GetObjectsManager();
    const auto a = [](const CPlainDict& item) {
        std::int64_t value = -1;
        return item.GetInteger("A", value) ? value : -1;
    };
    CPdfObject* first = AddObject(31, Dict({{"A", values.Int(1)}}));
    CPdfObject* second = AddObject(32, Dict({{"A", values.Int(2)}}));
    Tsl::CPtr<CPdfObject> keepFirst(first);
    Tsl::CPtr<CPlainDict> item = WrapObject<CPlainDict>(first);
    Tsl::CPtr<CPlainDict> other = WrapObject<CPlainDict>(second);
    EXPECT_EQ(a(*item), 1);
    EXPECT_EQ(a(*item), 1);

    // The content, replaced or swapped with another object's.
    first->SetValue(Dict({{"A", values.Int(3)}}).Get());
    EXPECT_EQ(a(*item), 3);
    objects.SwapObjectContents(first, second);
    EXPECT_EQ(a(*item), 2);
    EXPECT_EQ(a(*other), 3);
    objects.SwapObjectContents(first, second);
    // An edit through another holder of the object.
    WrapObject<CPlainDict>(first)->SetInteger("A", 4);
    EXPECT_EQ(a(*item), 4);

    // The item made to stand for another object, and back.
    item->StandFor(*other);
    EXPECT_EQ(a(*item), 2);
    EXPECT_EQ(item->GetObject().Get(), static_cast<IPdfObject*>(second));
    item->StandFor(*WrapObject<CPlainDict>(first));
    EXPECT_EQ(a(*item), 4);

    // The object removed: the reference names nothing, though its handle
    // lives on; an object registered under the number later is another's.
    objects.RemoveObject(first);
    EXPECT_EQ(item->GetDictionary(), nullptr);
    EXPECT_FALSE(item->GetObject());
    EXPECT_EQ(a(*item), -1);
    CPdfObject* successor = AddObject(31, Dict({{"A", values.Int(5)}}));
    EXPECT_EQ(objects.GetObject(31, 0).Get(), successor);
    EXPECT_EQ(item->GetDictionary(), nullptr);
    EXPECT_EQ(RefTo(first)->GetResolvedDictionary(document.Get()), nullptr);
    EXPECT_EQ(a(*WrapObject<CPlainDict>(successor)), 5);

    // A direct item made indirect follows its new object.
    Tsl::CPtr<CPdfDictionary> direct = Dict({{"A", values.Int(6)}});
    Tsl::CPtr<CPlainDict> made = Wrap<CPlainDict>(direct.Get());
    EXPECT_EQ(a(*made), 6);
    Tsl::CPtr<IPdfObject> madeObject = made->MakeIndirect();
    ASSERT_TRUE(made->IsIndirect());
    EXPECT_EQ(made->GetDictionary(), direct.Get());
    EXPECT_EQ(made->GetObject().Get(), madeObject.Get());

    // Everything cleared: nothing is served from before.
    objects.Clear();
    EXPECT_EQ(other->GetDictionary(), nullptr);
    EXPECT_EQ(made->GetDictionary(), nullptr);
}

TEST_F(TypifiedItem, AnObjectWithoutValueGetsOneDictionaryAtItsFirstEditOrWhenItIsNew)
{
    // The file's object: the wrap reads, and leaves it without value.
    CPdfObject* object = AddObject(13, nullptr);
    Tsl::CPtr<CPlainDict> item = WrapObject<CPlainDict>(object);
    EXPECT_EQ(item->GetDictionary(), nullptr);
    EXPECT_FALSE(object->GetValue());
    // The first edit gives it one dictionary, which stays.
    item->SetInteger("A", 1);
    CPdfDictionary* first = item->GetDictionary();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(item->GetDictionary(), first);
    EXPECT_EQ(object->GetValue().Get(), first);
    // A new object made in memory is given its dictionary by the wrap.
    Tsl::CPtr<CPdfObject> fresh(document->GetObjectsManager().CreateNewObject());
    Tsl::CPtr<CPlainDict> made = WrapObject<CPlainDict>(fresh.Get());
    ASSERT_NE(made->GetDictionary(), nullptr);
    EXPECT_EQ(fresh->GetValue().Get(), made->GetDictionary());
}

TEST_F(TypifiedItem, FixedNamesAreWrittenIntoNewDictionariesOnly)
{
    // A dictionary made for a new item receives them in the table's order.
    Tsl::CPtr<CPdfDictionary> made = cell.CreateEmptyDictionary()->AsDictionary();
    WrapMade<CWidgetDict>(made.Get());
    ASSERT_EQ(made->GetCount(), 2);
    Tsl::CString key;
    made->GetKeyAt(key, 0);
    EXPECT_EQ(key.Std(), "Subtype");
    EXPECT_EQ(NameAt(*made, "Subtype"), "Widget");
    EXPECT_EQ(NameAt(*made, "Type"), "Annot");
    // It stays a dictionary the library made: a later wrap of it, whichever
    // way in, writes a name that is absent again, and never replaces one.
    made->RemoveKey(Tsl::CString("Type"));
    made->SetAt(Tsl::CString("Subtype"), values.Name("Other").Get());
    Wrap<CWidgetDict>(made.Get());
    EXPECT_EQ(NameAt(*made, "Type"), "Annot");
    EXPECT_EQ(NameAt(*made, "Subtype"), "Other");
    // So does a new object bound to a new item.
    Tsl::CPtr<CPdfObject> fresh = Factory()->CreateNewObject();
    WrapObject<CPageDict>(fresh.Get());
    EXPECT_EQ(NameAt(*fresh->GetValue()->AsDictionary(), "Type"), "Page");

    // Wrapping a dictionary that a file or a host made is a read: nothing
    // is written, on either path.
    Tsl::CPtr<CPdfDictionary> bare = values.Dictionary();
    Wrap<CWidgetDict>(bare.Get());
    EXPECT_EQ(bare->GetCount(), 0);
    CPdfObject* untyped = AddObject(19, values.Dictionary({{"A", values.Int(1)}}).Get());
    WrapObject<CPageDict>(untyped);
    EXPECT_EQ(untyped->GetValue()->AsDictionary()->GetCount(), 1);

    // A value already there is never replaced.
    Tsl::CPtr<CPdfDictionary> link = cell.CreateEmptyDictionary()->AsDictionary();
    link->SetAt(Tsl::CString("Subtype"), values.Name("Link").Get());
    WrapMade<CWidgetDict>(link.Get());
    EXPECT_EQ(NameAt(*link, "Subtype"), "Link");
    CPdfObject* page = AddObject(14, values.Dictionary({{"Type", values.Name("Page")}}).Get());
    WrapObject<CPagesDict>(page);
    EXPECT_EQ(NameAt(*page->GetValue()->AsDictionary(), "Type"), "Page");

    // A fixed name that is no kind (a version) only fills an absent key.
    Tsl::CPtr<CPdfDictionary> params = cell.CreateEmptyDictionary()->AsDictionary();
    params->SetAt(Tsl::CString("V"), values.Name("2.2").Get());
    WrapMade<CParamsDict>(params.Get());
    EXPECT_EQ(NameAt(*params, "V"), "2.2");
    EXPECT_EQ(NameAt(*params, "Type"), "TransformParams");

    // Copies do not rewrite them.
    Tsl::CPtr<CPdfDictionary> plain = values.Dictionary();
    Tsl::CPtr<CPlainDict> item = Wrap<CPlainDict>(plain.Get());
    Tsl::CPtr<CPlainDict> copy = item->Clone();
    EXPECT_EQ(copy->GetDictionary()->GetCount(), 0);
}

TEST_F(TypifiedItem, AReadLeavesAnObjectWithoutDictionaryAsItIs)
{
    CPdfObject* object = AddObject(21, values.Null().Get());
    Tsl::CPtr<CPlainDict> item = WrapObject<CPlainDict>(object);
    EXPECT_EQ(item->GetDictionary(), nullptr);
    EXPECT_FALSE(item->HasKey("A"));
    std::int64_t a = 0;
    EXPECT_FALSE(item->GetInteger("A", a));
    EXPECT_EQ(item->GetArraySize("A"), 0);
    item->RemoveKey("A");
    EXPECT_EQ(object->GetValue()->GetType(), PdfValueNull);
    // The first change gives it its dictionary.
    item->SetInteger("A", 4);
    ASSERT_EQ(object->GetValue()->GetType(), PdfValueDictionary);
    EXPECT_TRUE(item->GetInteger("A", a));
    EXPECT_EQ(a, 4);
}

TEST_F(TypifiedItem, LookupRefusesADictionaryOfAnotherKind)
{
    auto& v = values;
    CPdfObject* pageObject = AddObject(15, v.Dictionary({{"Type", v.Name("Page")}}).Get());
    CPdfObject* linkObject =
        AddObject(16, v.Dictionary({{"Type", v.Name("Annot")}, {"Subtype", v.Name("Link")}}).Get());
    CPdfObject* typeByReference = AddObject(17, v.Dictionary({{"Type", RefTo(AddObject(18, v.Name("Pages")))}}).Get());
    struct CCase {
        const char* what;
        Tsl::CPtr<CPdfValue> value;
        bool asPage, asPages, asWidget, asAnnot;
    };
    const CCase cases[] = {
        {"direct page", v.Dictionary({{"Type", v.Name("Page")}}), true, false, false, false},
        {"page object", RefTo(pageObject), true, false, false, false},
        {"link object", RefTo(linkObject), false, false, false, true},
        {"type through a reference", RefTo(typeByReference), false, true, false, false},
        {"untyped", v.Dictionary(), true, true, true, true},
        {"type of another kind", v.Dictionary({{"Type", v.String("Page")}}), true, true, true, true},
    };
    for (const CCase& c : cases) {
        // Each lookup on its own copy: a successful one writes the names.
        const auto fresh = [&] { return v.Clone(c.value.Get()); };
        Tsl::CPtr<ITestDict> result;
        // The kind check of a down-cast; a key's own class reads any dictionary.
        EXPECT_EQ(cell.TryGetTypifiedOfKind<CPageDict>(fresh().Get(), result), c.asPage) << c.what;
        EXPECT_EQ(result.IsNull(), !c.asPage) << c.what;
        EXPECT_EQ(cell.TryGetTypifiedOfKind<CPagesDict>(fresh().Get(), result), c.asPages) << c.what;
        EXPECT_EQ(cell.TryGetTypifiedOfKind<CWidgetDict>(fresh().Get(), result), c.asWidget) << c.what;
        EXPECT_EQ(cell.TryGetTypifiedOfKind<CAnnotDict>(fresh().Get(), result), c.asAnnot) << c.what;
        EXPECT_TRUE(cell.TryGetTypified<CWidgetDict>(fresh().Get(), result)) << c.what;
    }
    // Refusing wrote nothing.
    EXPECT_EQ(NameAt(*linkObject->GetValue()->AsDictionary(), "Subtype"), "Link");
    EXPECT_EQ(NameAt(*pageObject->GetValue()->AsDictionary(), "Type"), "Page");
}

TEST_F(TypifiedItem, LookupOfValuesThatAreNoDictionary)
{
    auto& v = values;
    CPdfObject* nullObject = AddObject(20, v.Null().Get());
    CPdfObject* chained = AddObject(21, RefTo(AddObject(22, v.Dictionary().Get())).Get());
    CPdfObject* empty = AddObject(23, nullptr);
    CPdfObject* dictionary = AddObject(24, v.Dictionary().Get());
    CPdfObject* stream = AddObject(25, v.Dictionary().Get());
    stream->CreateEmptyStream();
    Tsl::CPtr<CPdfObjRef> dangling;
    CPdfObjRef::CreateForNumber(dangling, 88, 0, document.Get());
    struct CCase {
        const char* what;
        Tsl::CPtr<CPdfValue> value;
        bool found;
        bool resultKept; // when false, the result is cleared or replaced
    };
    const CCase cases[] = {
        {"array", v.Array(), false, true},
        {"name", v.Name("Page"), false, true},
        {"none", nullptr, false, true},
        {"dangling reference", dangling, false, false},
        {"object holding null", RefTo(nullObject), false, false},
        {"object holding a reference", RefTo(chained), false, false},
        {"object without value", RefTo(empty), true, false},
        {"object holding a dictionary", RefTo(dictionary), true, false},
        {"stream object", RefTo(stream), true, false},
    };
    for (const CCase& c : cases) {
        Tsl::CPtr<ITestDict> earlier(Wrap<CPlainDict>(v.Dictionary().Get()).Get());
        Tsl::CPtr<ITestDict> result = earlier;
        EXPECT_EQ(cell.TryGetTypified<CPageDict>(c.value.Get(), result), c.found) << c.what;
        EXPECT_EQ(result == earlier, c.resultKept) << c.what;
    }
    // The file's object without value is read, not written: it still holds
    // nothing.
    EXPECT_FALSE(empty->GetValue());
}

TEST_F(TypifiedItem, EqualityAndIdentity)
{
    auto& v = values;
    Tsl::CPtr<CPdfDictionary> content = v.Dictionary({{"A", v.Int(1)}});
    Tsl::CPtr<CPlainDict> direct = Wrap<CPlainDict>(v.Clone(content.Get())->AsDictionary());
    Tsl::CPtr<CPlainDict> indirect = WrapObject<CPlainDict>(AddObject(30, content.Get()));
    EXPECT_TRUE(direct->IsEqual(indirect.Get()));
    EXPECT_TRUE(indirect->IsEqual(direct.Get()));
    EXPECT_FALSE(direct->IsEqual(nullptr));
    Tsl::CPtr<CPlainDict> unbound(new CPlainDict());
    EXPECT_FALSE(direct->IsEqual(unbound.Get()));
    EXPECT_EQ(unbound->GetUniqueId(), -1);
    indirect->SetInteger("A", 2);
    EXPECT_FALSE(direct->IsEqual(indirect.Get()));
}

TEST_F(TypifiedItem, MakeIndirectMovesTheVeryDictionary)
{
    Tsl::CPtr<CPdfDictionary> sub = values.Dictionary({{"X", values.Int(1)}});
    Tsl::CPtr<CPdfDictionary> parent = values.Dictionary({{"Sub", sub}});
    Tsl::CPtr<CPlainDict> item = Wrap<CPlainDict>(sub.Get());
    Tsl::CPtr<IPdfObject> object = item->MakeIndirect();
    ASSERT_TRUE(object);
    EXPECT_TRUE(item->IsIndirect());
    EXPECT_EQ(Tsl::CheckedCast<CPdfObject>(object.Get())->GetValue().Get(), sub.Get());
    EXPECT_EQ(parent->Lookup("Sub"), sub.Get()); // the parent is left alone
    const std::int32_t highest = document->GetObjectsManager().GetMaxObjectNumber();
    EXPECT_EQ(item->MakeIndirect().Get(), object.Get());
    EXPECT_EQ(document->GetObjectsManager().GetMaxObjectNumber(), highest);
}

TEST_F(TypifiedItem, ClonesAreIndependent)
{
    CPdfObject* object = AddObject(31, values.Dictionary({{"A", values.Int(1)}}).Get());
    Tsl::CPtr<CPlainDict> item = WrapObject<CPlainDict>(object);
    Tsl::CPtr<CPlainDict> copy = item->Clone();
    ASSERT_TRUE(copy->IsIndirect());
    EXPECT_NE(copy->GetObject().Get(), item->GetObject().Get());
    EXPECT_TRUE(copy->IsEqual(item.Get()));
    copy->SetInteger("A", 5);
    std::int64_t a = 0;
    ASSERT_TRUE(item->GetInteger("A", a));
    EXPECT_EQ(a, 1);

    Tsl::CPtr<CPlainDict> direct = Wrap<CPlainDict>(values.Dictionary({{"B", values.Int(2)}}).Get());
    Tsl::CPtr<CPlainDict> directCopy = direct->Clone();
    EXPECT_NE(directCopy->GetDictionary(), direct->GetDictionary());
    directCopy->RemoveKey("B");
    EXPECT_TRUE(direct->HasKey("B"));
}

TEST_F(TypifiedItem, AssignCopiesContent)
{
    CPdfObject* target = AddObject(32, values.Dictionary({{"A", values.Int(1)}}).Get());
    CPdfObject* source = AddObject(33, values.Dictionary({{"B", values.Int(2)}}).Get());
    Tsl::CPtr<CPlainDict> item = WrapObject<CPlainDict>(target);
    item->Assign(WrapObject<CPlainDict>(source).Get());
    EXPECT_EQ(item->GetObject().Get(), static_cast<IPdfObject*>(target)); // the object stays
    EXPECT_TRUE(item->HasKey("B"));
    EXPECT_FALSE(item->HasKey("A"));

    // A direct item from another document takes a copy and belongs there.
    CTypifiedDocument other;
    Tsl::CPtr<CPlainDict> foreign = other.Wrap<CPlainDict>(other.values.Dictionary({{"C", other.values.Int(3)}}).Get());
    Tsl::CPtr<CPlainDict> direct = Wrap<CPlainDict>(values.Dictionary().Get());
    direct->Assign(foreign.Get());
    EXPECT_EQ(direct->GetDocument(), other.document.Get());
    EXPECT_NE(direct->GetDictionary(), foreign->GetDictionary());
    EXPECT_TRUE(direct->IsEqual(foreign.Get()));
}

TEST_F(TypifiedItem, ForeignValuesAreImported)
{
    CTypifiedDocument other;
    // A dictionary of another document: the item is bound to a copy here.
    Tsl::CPtr<CPdfDictionary> theirs = other.values.Dictionary({{"A", other.values.Int(1)}});
    Tsl::CPtr<CPlainDict> item = Wrap<CPlainDict>(theirs.Get());
    EXPECT_NE(item->GetDictionary(), theirs.Get());
    EXPECT_EQ(CTypifiedObjectManager::GetValueCreator(item->GetDictionary()), &document->GetValueCreator());
    item->SetInteger("B", 2);
    EXPECT_FALSE(theirs->HasKey("B"));

    // An object of another document: bound to its import, the same import
    // every time.
    CPdfObject* foreignObject = other.AddObject(5, other.values.Dictionary({{"X", other.values.Int(7)}}).Get());
    Tsl::CPtr<CPlainDict> first = WrapObject<CPlainDict>(foreignObject);
    Tsl::CPtr<CPlainDict> second = WrapObject<CPlainDict>(foreignObject);
    ASSERT_TRUE(first->GetObject());
    EXPECT_EQ(first->GetObject()->GetDocument(), document.Get());
    EXPECT_EQ(first->GetObject().Get(), second->GetObject().Get());

    // Every setter imports: a raw value, an item, an array element.
    Tsl::CPtr<CPlainDict> host = Wrap<CPlainDict>(values.Dictionary().Get());
    host->SetValue("Raw", other.values.Array({other.values.Name("N")}).Get());
    EXPECT_EQ(CTypifiedObjectManager::GetValueCreator(host->GetValue("Raw").Get()), &document->GetValueCreator());
    host->SetItem("Item", other.Wrap<CPlainDict>(other.values.Dictionary().Get()).Get());
    EXPECT_EQ(CTypifiedObjectManager::GetValueCreator(host->GetValue("Item").Get()), &document->GetValueCreator());
    host->AppendArrayElement("List", other.values.Dictionary().Get());
    EXPECT_EQ(CTypifiedObjectManager::GetValueCreator(host->GetArrayElement("List", 0).Get()),
              &document->GetValueCreator());
    // An indirect item of another document gives a reference to its import,
    // once.
    Tsl::CPtr<CPlainDict> foreignItem = other.WrapObject<CPlainDict>(foreignObject);
    host->SetItem("Ref", foreignItem.Get());
    host->SetItem("Ref2", foreignItem.Get());
    Tsl::CPtr<CPdfObjRef> ref = host->GetReference("Ref");
    ASSERT_TRUE(ref);
    EXPECT_TRUE(ref->IsEqual(host->GetReference("Ref2").Get()));
    Tsl::CPtr<CPdfObject> imported;
    ref->GetObject(imported, document.Get());
    EXPECT_EQ(imported.Get(), Tsl::CheckedCast<CPdfObject>(first->GetObject().Get()));
}

TEST_F(TypifiedItem, NoValueComesToHoldItself)
{
    Tsl::CPtr<CPdfDictionary> root = values.Dictionary();
    Tsl::CPtr<CPlainDict> item = Wrap<CPlainDict>(root.Get());
    // The item's own dictionary under one of its keys: refused, nothing
    // stored.
    ExpectInternalError([&] { item->SetItem("Self", item.Get()); });
    EXPECT_FALSE(item->HasKey("Self"));

    // A sub-dictionary given its parent.
    Tsl::CPtr<CPdfDictionary> sub = item->GetOrCreateDictionary("Sub", false);
    Tsl::CPtr<CPlainDict> subItem = Wrap<CPlainDict>(sub.Get());
    ExpectInternalError([&] { subItem->SetValue("Up", root.Get()); });
    EXPECT_FALSE(subItem->HasKey("Up"));
    // An array holding the dictionary, appended into the dictionary.
    Tsl::CPtr<CPdfArray> holder = values.Array({root});
    ExpectInternalError([&] { item->AppendArrayElement("Arrays", holder.Get()); });
    EXPECT_FALSE(item->HasKey("Arrays"));
    // Sharing without a cycle stays sharing.
    Tsl::CPtr<CPdfDictionary> shared = values.Dictionary();
    item->SetValue("One", shared.Get());
    item->SetValue("Two", shared.Get());
    EXPECT_EQ(item->GetValue("One").Get(), item->GetValue("Two").Get());
}

TEST_F(TypifiedItem, ArchiveNamesTheFactoryByHandle)
{
    CPdfObject* object = AddObject(40, values.Dictionary({{"A", values.Int(1)}}).Get());
    Tsl::CPtr<CPlainDict> item = WrapObject<CPlainDict>(object);
    Tsl::CMemoryFile file(u"item");
    {
        Tsl::CArchive archive(file, Tsl::TArchiveMode::Store);
        item->Serialize(archive);
        archive.Close();
    }
    std::vector<unsigned char> bytes = file.DetachData();
    {
        Tsl::CMemoryFile in(bytes, u"item");
        Tsl::CArchive archive(in, Tsl::TArchiveMode::Load);
        Tsl::CPtr<CPlainDict> loaded(new CPlainDict());
        loaded->Serialize(archive);
        EXPECT_EQ(loaded->GetFactory(), Factory());
        EXPECT_EQ(loaded->GetObject().Get(), static_cast<IPdfObject*>(object));
    }
    // A handle that names no factory (its document is gone) is the archive
    // error, not a pointer followed.
    CTypifiedDocument gone;
    Tsl::CPtr<CPlainDict> orphan = gone.Wrap<CPlainDict>(gone.values.Dictionary().Get());
    Tsl::CMemoryFile orphanFile(u"orphan");
    {
        Tsl::CArchive archive(orphanFile, Tsl::TArchiveMode::Store);
        orphan->Serialize(archive);
        archive.Close();
    }
    std::vector<unsigned char> orphanBytes = orphanFile.DetachData();
    orphan = nullptr;
    gone.document = nullptr;
    Tsl::CMemoryFile in(orphanBytes, u"orphan");
    Tsl::CArchive archive(in, Tsl::TArchiveMode::Load);
    Tsl::CPtr<CPlainDict> loaded(new CPlainDict());
    ValueTest::ExpectCheckError([&] { loaded->Serialize(archive); }, Tsl::ERR_BAD_ARCHIVE);
}

TEST_F(TypifiedItem, FactoryCreatesByRegisteredName)
{
    RegisterTestClasses();
    const std::int32_t highest = document->GetObjectsManager().GetMaxObjectNumber();
    Tsl::CPtr<ITypifiedItem> page;
    Factory()->CreateTypifiedNew(page, u"Typified.TestPageDict");
    ASSERT_TRUE(page);
    Tsl::CPtr<IPdfObject> object = page->GetObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetObjectNumber(), highest + 1);
    const CPdfDictionary* dictionary = Tsl::CheckedCast<CPdfObject>(object.Get())->GetValue()->AsDictionary();
    EXPECT_EQ(dictionary->GetCount(), 1);
    EXPECT_EQ(NameAt(*dictionary, "Type"), "Page");

    // Over an object of another document: its import, the same one twice.
    CTypifiedDocument other;
    CPdfObject* foreign = other.AddObject(3, other.values.Dictionary().Get());
    Tsl::CPtr<ITypifiedItem> first;
    Tsl::CPtr<ITypifiedItem> second;
    Factory()->CreateTypified(first, u"Typified.TestWidgetDict", foreign);
    Factory()->CreateTypified(second, u"Typified.TestWidgetDict", foreign);
    EXPECT_EQ(first->GetObject().Get(), second->GetObject().Get());
    EXPECT_EQ(first->GetDocument(), document.Get());
    EXPECT_EQ(foreign->GetValue()->AsDictionary()->GetCount(), 0); // the source is untouched

    ExpectInternalError([&] { Factory()->CreateTypified(first, u"Typified.NoSuchDict", foreign); });
    ExpectInternalError([&] { Factory()->CreateTypified(first, u"Typified.TestPlainDict", nullptr); });
}

} // namespace
