// The generated structure dictionaries: the structure tree root, the
// structure element with its children, attribute and class arrays, the
// marked-content and object references, the attribute objects with the
// layout attributes, and the user properties. Reads write nothing: no Type,
// no K made an array, no map made.
#include "ErrorTestSupport.h"
#include "Typified.AttributeObjectDictImpl.h"
#include "Typified.LayoutAttributesDictImpl.h"
#include "Typified.MarkedContentReferenceDictImpl.h"
#include "Typified.ObjectReferenceDictImpl.h"
#include "Typified.NumberTreeNode.h"
#include "Typified.PdfAttributeArray.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeElementDictImpl.h"
#include "Typified.StructureTreeRootDictImpl.h"
#include "Typified.UnorderedStringIntArray.h"
#include "Typified.UserPropertiesAttributeObjectDictImpl.h"
#include "Typified.UserPropertyDictImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ErrorTest::ExpectInternalError;

// Each row ties a registered name to a CreatesClass check for the interface that name must yield,
// so a name registered for the wrong class fails on its own row and is printed by the message.
TEST(TypifiedLogicalStructure, EachRegisteredNameCreatesItsClass)
{
    struct TRow {
        const char16_t* name;
        // The CreatesClass instantiations differ in their interface but share one signature, so a
        // plain function pointer lets them sit in the same table.
        bool (*creates)(const char16_t*);
    };
    const TRow rows[] = {
        {u"Typified.StructureTreeRootDict", CreatesClass<IStructureTreeRootDict>},
        {u"Typified.StructureTreeElementDict", CreatesClass<IStructureTreeElementDict>},
        {u"Typified.MarkedContentReferenceDict", CreatesClass<IMarkedContentReferenceDict>},
        {u"Typified.ObjectReferenceDict", CreatesClass<IObjectReferenceDict>},
        {u"Typified.AttributeObjectDict", CreatesClass<IAttributeObjectDict>},
        {u"Typified.LayoutAttributesDict", CreatesClass<ILayoutAttributesDict>},
        {u"Typified.UserPropertiesAttributeObjectDict", CreatesClass<IUserPropertiesAttributeObjectDict>},
        {u"Typified.UserPropertyDict", CreatesClass<IUserPropertyDict>},
    };
    for (const TRow& row : rows)
        EXPECT_TRUE(row.creates(row.name)) << Tsl::CUnicodeString(row.name).ToUtf8();
    // A mismatched pair has to give false. Without this check the loop above would also pass if
    // CreatesClass accepted whatever the factory returned.
    EXPECT_FALSE(CreatesClass<IStructureTreeRootDict>(u"Typified.StructureTreeElementDict"));
}

// A row is written as key, colon, version, then r if the key is required, and a space. "Lang:4 "
// is Lang with version 4, not required, and "S:0r " is S with version 0, required. The whole
// string is compared, so a moved key, an extra key or a lost trailing space fails the test.
TEST(TypifiedLogicalStructure, KeyTablesAreInSchemaOrderWithVersionsAndRequiredFlags)
{
    const std::pair<const char16_t*, const char*> rows[] = {
        {u"Typified.StructureTreeRootDict", "Type:0r K:0 IDTree:0 ParentTree:0 ParentTreeNextKey:0 RoleMap:0 ClassMap:0 "},
        {u"Typified.StructureTreeElementDict",
         "Type:0 S:0r P:0r ID:0 Pg:0 K:0 A:0 C:0 R:0 T:0 Lang:4 Alt:0 E:5 ActualText:4 Admon:8 "},
        {u"Typified.MarkedContentReferenceDict", "Type:0r Pg:0 Stm:0 StmOwn:0 MCID:0r "},
        {u"Typified.ObjectReferenceDict", "Type:0r Pg:0 Obj:0r "},
        {u"Typified.AttributeObjectDict", "O:0r "},
        {u"Typified.LayoutAttributesDict",
         "Placement:0 WritingMode:0 SpaceBefore:0 SpaceAfter:0 StartIndent:0 EndIndent:0 TextIndent:0 TextAlign:0 "
         "BBox:0 BlockAlign:0 InlineAlign:0 BaselineShift:0 LineHeight:0 Height:0 Width:0 O:0r "},
        {u"Typified.UserPropertiesAttributeObjectDict", "O:0r P:0r "},
        {u"Typified.UserPropertyDict", "N:0r V:0r F:0 H:0 "},
    };
    for (const auto& [name, expected] : rows)
        EXPECT_EQ(KeyRows(name), expected) << Tsl::CUnicodeString(name).ToUtf8();
}

// The tests build a plain dictionary, wrap it in a typed class, call that class, and then read the
// dictionary itself through At. This shows both what a call returns and what it leaves stored.
class StructureDicts : public ::testing::Test, public CTypifiedDocument {
protected:
    // The factory is asked for T's own registered name and hands back the general item interface,
    // which is then cast to T. T must therefore have a static GetRegisteredName and be the class
    // the factory makes for that name.
    template <class T> Tsl::CPtr<T> New()
    {
        Tsl::CPtr<ITypifiedItem> item;
        Factory()->CreateTypifiedNew(item, T::GetRegisteredName());
        return Tsl::CPtr<T>(Tsl::CheckedCast<T>(item.Get()));
    }
    // A key that Lookup does not find gives the word absent, which keeps a missing key apart from
    // one that holds an empty value such as an empty array.
    std::string At(const CPdfDictionary& dictionary, const char* key)
    {
        CPdfValue* value = dictionary.Lookup(Tsl::CString(key));
        return value ? Text(value) : "absent";
    }
    // Gives the dictionary behind an interface pointer. It also works for an item stored as a
    // reference, as with the element made by InsertNewStructElem below. The result is dereferenced
    // unchecked, so the item must be backed by a dictionary.
    static CPdfDictionary& DictionaryOf(ITypifiedItem* item)
    {
        return *Tsl::CheckedCast<CTypifiedItem>(item)->GetDictionary();
    }
    Tsl::CPtr<CPdfValue> Int(std::int64_t value) { return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Int(value).Get()); }
    Tsl::CPtr<CPdfValue> Real(double value) { return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Real(value).Get()); }
};

TEST_F(StructureDicts, ReadingARootAndItsElementsWritesNoTypeAndMakesNoArrayOrMap)
{
    Tsl::CPtr<CPdfDictionary> mcr = Dict({{"Type", Name("MCR")}, {"MCID", Int(3)}});
    // K holds one dictionary directly instead of an array. The children array has to present it as
    // a list of one without rewriting the key.
    Tsl::CPtr<CPdfDictionary> element = Dict({{"S", Name("P")}, {"K", Tsl::CPtr<CPdfValue>(mcr.Get())}});
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"K", Ref(10, Tsl::CPtr<CPdfValue>(element.Get()))}});
    Tsl::CPtr<CStructureTreeRootDictImpl> root = Wrap<CStructureTreeRootDictImpl>(stored.Get());
    // The snapshot is taken after Wrap, so the later comparison covers the getters. The element
    // sits behind reference 10, which is why its own keys are checked separately further down.
    const std::string before = Text(stored.Get());
    EXPECT_EQ(root->GetKCount(), 1);
    Tsl::CPtr<IStructureTreeElementDict> first = root->GetK(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetS(), StructureTreeElementDictS_P);
    EXPECT_EQ(first->GetKCount(), 1);
    Tsl::CPtr<IStructureTreeElementChildrenArray> kids = first->GetK();
    ASSERT_TRUE(kids);
    EXPECT_EQ(kids->GetCount(), 1);
    EXPECT_EQ(kids->GetElementKind(0), 2);
    EXPECT_EQ(kids->GetMCRAt(0)->GetMCID(), 3);
    // Asking for an integer where the child is a dictionary gives 0 and no error. A caller that
    // must tell this from a stored 0 has to ask GetElementKind first.
    EXPECT_EQ(kids->GetIntAt(0), 0);
    EXPECT_EQ(first->GetACount(), 0);
    // The getters for A and C return a usable empty array even though the keys are absent. That
    // array must not be stored by the read, which the absent check on A confirms.
    EXPECT_EQ(first->GetA()->GetCount(), 0);
    EXPECT_EQ(first->GetC()->GetCount(), 0);
    EXPECT_EQ(root->GetRoleMapCount(), 0);
    // The two maps report a missing entry differently: the role map gives an empty string, the
    // class map a null pointer.
    EXPECT_EQ(root->GetRoleMapEntry(Tsl::CString("Chapter")).Std(), "");
    EXPECT_EQ(root->GetClassMapCount(), 0);
    EXPECT_EQ(root->GetClassMapEntry(Tsl::CString("x")), nullptr);
    EXPECT_EQ(root->GetParentTree(), nullptr);
    EXPECT_EQ(root->GetParentTreeNextKey(), 0);
    // Nothing changed: no Type on the root or the element, K still the
    // single MCR, no empty A, C, RoleMap, ClassMap or ParentTree.
    EXPECT_EQ(Text(stored.Get()), before);
    EXPECT_EQ(At(*element, "Type"), "absent");
    EXPECT_EQ(At(*element, "K"), "<</Type/MCR/MCID 3>>");
    EXPECT_EQ(At(*element, "A"), "absent");

    // The first change through the children array makes K an array there.
    kids->AppendInt(7);
    EXPECT_EQ(At(*element, "K"), "[<</Type/MCR/MCID 3>> 7]");
    // The kids object was obtained while K was still a single dictionary. It must follow the
    // change to an array, so the old child stays at index 0 and the 7 is found at index 1.
    EXPECT_EQ(kids->GetElementKind(1), 1);
    EXPECT_EQ(kids->GetIntAt(1), 7);
}

TEST_F(StructureDicts, ChildrenKindsTakeAnUntypedDictionaryForAnElement)
{
    Tsl::CPtr<CPdfDictionary> element = Dict(
        {{"S", Name("Sect")},
         {"K", Array({Ref(20, Tsl::CPtr<CPdfValue>(Dict({{"S", Name("P")}}).Get())), Int(5), Real(2.0), Name("X"),
                      Ref(21, Tsl::CPtr<CPdfValue>(Dict({{"Type", Name("OBJR")}}).Get())),
                      Tsl::CPtr<CPdfValue>(Dict({{"Type", Name("Annot")}}).Get())})}});
    Tsl::CPtr<CStructureTreeElementDictImpl> wrapped = Wrap<CStructureTreeElementDictImpl>(element.Get());
    Tsl::CPtr<IStructureTreeElementChildrenArray> kids = wrapped->GetK();
    // In order: a dictionary without Type counts as an element (0), 5 is an integer (1), the real
    // 2.0 is no integer child although it is whole (-1), a name is no child (-1), OBJR is an
    // object reference (3), and a dictionary with a foreign Type is nothing known (-1).
    const int expected[] = {0, 1, -1, -1, 3, -1};
    ASSERT_EQ(kids->GetCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kids->GetElementKind(i), expected[i]) << i;
    EXPECT_EQ(kids->GetStructElemAt(0)->GetS(), StructureTreeElementDictS_P);
    EXPECT_EQ(kids->GetIntAt(1), 5);
    // Six children make 0 to 5 the valid indexes. An index outside them raises an error, unlike a
    // valid index of the wrong kind, which gives a default value.
    ExpectInternalError([&] { kids->GetElementKind(6); });
    ExpectInternalError([&] { kids->GetIntAt(-1); });
    // New children: an element is a new indirect object, an MCR a direct
    // dictionary, each with its Type; a new MCID is 0.
    Tsl::CPtr<IStructureTreeElementDict> made = kids->InsertNewStructElem(0);
    ASSERT_TRUE(made);
    // GetPdfValue shows how the child is stored, here as a reference, while DictionaryOf on the
    // next line reaches the dictionary behind it.
    EXPECT_EQ(Tsl::CheckedCast<CTypifiedItem>(made.Get())->GetPdfValue()->GetType(), PdfValueObjRef);
    EXPECT_EQ(At(DictionaryOf(made.Get()), "Type"), "/StructElem");
    // An index equal to the count is allowed when inserting and appends. Here that is 7, the six
    // old children plus the element just put in front.
    Tsl::CPtr<IMarkedContentReferenceDict> reference = kids->InsertNewMCR(kids->GetCount());
    EXPECT_EQ(At(DictionaryOf(reference.Get()), "Type"), "/MCR");
    EXPECT_EQ(kids->InsertNewInt(0), 0);
    // Six children at the start plus an element, a marked-content reference and an integer make
    // nine.
    EXPECT_EQ(kids->GetCount(), 9);
}

TEST_F(StructureDicts, EnumerationsReadTheirTablesAndSettersRefuseOtherValues)
{
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"S", Name("Chapter")}, {"Admon", Name("tip")}});
    Tsl::CPtr<CStructureTreeElementDictImpl> element = Wrap<CStructureTreeElementDictImpl>(stored.Get());
    EXPECT_EQ(element->GetS(), -1); // a role-mapped type
    EXPECT_EQ(element->GetAdmon(), StructureTreeElementDictAdmon_tip);
    // The numbers 19 and 20 pin two neighbouring places of the enumeration to the names P and L.
    // If a value were inserted before them, the stored names would shift and these checks would
    // fail.
    element->SetS(static_cast<TStructureTreeElementDictS>(19));
    EXPECT_EQ(At(*stored, "S"), "/P");
    element->SetS(static_cast<TStructureTreeElementDictS>(20));
    EXPECT_EQ(At(*stored, "S"), "/L");
    // Both setters must refuse the value before they write. The checks after them show the earlier
    // /L and /tip still in place.
    ExpectInternalError([&] { element->SetS(static_cast<TStructureTreeElementDictS>(42)); });
    ExpectInternalError([&] { element->SetAdmon(static_cast<TStructureTreeElementDictAdmon>(5)); });
    EXPECT_EQ(At(*stored, "S"), "/L");
    EXPECT_EQ(At(*stored, "Admon"), "/tip");

    Tsl::CPtr<CLayoutAttributesDictImpl> layout = New<CLayoutAttributesDictImpl>();
    // Here the refused value meets a key that was never set. HasWritingMode must stay false, so a
    // failed setter leaves no key behind.
    ExpectInternalError([&] { layout->SetWritingMode(static_cast<TLayoutAttributesDictWritingMode>(7)); });
    EXPECT_FALSE(layout->HasWritingMode());
    layout->SetWritingMode(LayoutAttributesDictWritingMode_TbRl);
    EXPECT_EQ(At(*layout->GetDictionary(), "WritingMode"), "/TbRl");
    // A new layout attribute object has no O.
    EXPECT_EQ(layout->GetO().Std(), "");
}

TEST_F(StructureDicts, TheRootKeepsItsMapsAndNewElementsCarryTheirType)
{
    Tsl::CPtr<CStructureTreeRootDictImpl> root = New<CStructureTreeRootDictImpl>();
    EXPECT_EQ(At(*root->GetDictionary(), "Type"), "/StructTreeRoot");
    root->SetRoleMapEntry(Tsl::CString("Chapter"), Tsl::CString("Sect"));
    EXPECT_EQ(root->GetRoleMapEntry(Tsl::CString("Chapter")).Std(), "Sect");
    // RoleMap did not exist before the first entry was set. The setter makes the map as an
    // indirect object, and GetValue returns the reference itself, not the dictionary it points to.
    EXPECT_EQ(Tsl::CheckedCast<CTypifiedItem>(root.Get())->GetValue(Tsl::CString("RoleMap"))->GetType(), PdfValueObjRef);
    EXPECT_EQ(root->GetRoleMapCount(), 1);
    // With a single entry in the map, index 0 can be checked without assuming an order of the
    // keys.
    EXPECT_EQ(root->GetRoleMapKeyAt(0).Std(), "Chapter");
    EXPECT_EQ(root->GetRoleMapEntryAt(0).Std(), "Sect");

    // Another producer's role map with a string value reads its bytes.
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"RoleMap", Tsl::CPtr<CPdfValue>(Dict({{"Chapter", values.String("Sect")}}).Get())},
                                             {"ClassMap", Tsl::CPtr<CPdfValue>(Dict({{"a", Array({})}}).Get())},
                                             {"ParentTreeNextKey", Real(3.0)}});
    Tsl::CPtr<CStructureTreeRootDictImpl> other = Wrap<CStructureTreeRootDictImpl>(stored.Get());
    EXPECT_EQ(other->GetRoleMapEntry(Tsl::CString("Chapter")).Std(), "Sect");
    // The class a exists but holds an empty array, and the read still gives null. Null from
    // GetClassMapEntry is therefore no proof that the key is missing.
    EXPECT_EQ(other->GetClassMapEntry(Tsl::CString("a")), nullptr);
    EXPECT_EQ(other->GetParentTreeNextKey(), 3); // a real that holds a whole number

    // The two calls differ only in the flag. Both children must be counted by GetKCount and both
    // must carry their Type, whichever way they are stored.
    Tsl::CPtr<IStructureTreeElementDict> direct = root->AddNewK(false);
    Tsl::CPtr<IStructureTreeElementDict> indirect = root->AddNewK(true);
    EXPECT_EQ(root->GetKCount(), 2);
    EXPECT_EQ(At(DictionaryOf(direct.Get()), "Type"), "/StructElem");
    EXPECT_EQ(At(DictionaryOf(indirect.Get()), "Type"), "/StructElem");
    // Null is refused with an error by both calls; passing it is not a way to clear K or
    // ParentTree.
    ExpectInternalError([&] { root->AppendK(nullptr); });
    ExpectInternalError([&] { root->SetParentTree(nullptr); });
}

TEST_F(StructureDicts, ReferencesReadTheirMcidPagesAndObjects)
{
    // The Type belongs to a structure element on purpose. The wrapping class is chosen by the
    // caller, so MCID is read in spite of it and the foreign Type stays.
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"Type", Name("StructElem")}, {"MCID", Real(3.0)}});
    Tsl::CPtr<CMarkedContentReferenceDictImpl> mcr = Wrap<CMarkedContentReferenceDictImpl>(stored.Get());
    EXPECT_EQ(mcr->GetMCID(), 3); // a real that holds a whole number
    EXPECT_EQ(At(*stored, "Type"), "/StructElem"); // a read writes no Type
    mcr->SetMCID(3);
    EXPECT_EQ(mcr->GetMCID(), 3);
    EXPECT_EQ(mcr->GetPg(), nullptr);
    EXPECT_FALSE(mcr->HasStm());

    Tsl::CPtr<CPdfDictionary> objr = Dict({{"Pg", Ref(30, Array({}))}});
    Tsl::CPtr<CObjectReferenceDictImpl> reference = Wrap<CObjectReferenceDictImpl>(objr.Get());
    EXPECT_EQ(reference->GetPg(), nullptr); // a page that is no dictionary
    EXPECT_EQ(reference->GetObj(), nullptr);
    // GetObj above only reads and gives null for the missing key. GetOrCreateObj writes: it makes
    // an object and stores a reference to it under Obj, so it must not be used where the
    // dictionary has to stay as it was.
    Tsl::CPtr<IPdfObject> made = reference->GetOrCreateObj();
    EXPECT_TRUE(made);
    EXPECT_EQ(objr->Lookup(Tsl::CString("Obj"))->GetType(), PdfValueObjRef);
}

TEST_F(StructureDicts, AttributeObjectsReadTheirOwnerAndTheLayoutKeys)
{
    // Most of these values test a tolerant read: the owner is a string instead of a name, Width is
    // a name where a number may stand, BBox lacks its fourth number, and SpaceBefore is null.
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"O", values.String("Layout")},
                                             {"Placement", Name("Inline")},
                                             {"Width", Name("Auto")},
                                             {"LineHeight", Int(12)},
                                             {"BBox", Array({Int(0), Int(0), Int(100)})},
                                             {"SpaceBefore", Tsl::CPtr<CPdfValue>(values.Null().Get())}});
    Tsl::CPtr<CAttributeObjectDictImpl> attribute = Wrap<CAttributeObjectDictImpl>(stored.Get());
    EXPECT_EQ(attribute->GetO().Std(), "Layout");
    Tsl::CPtr<ILayoutAttributesDict> layout = attribute->AsLayoutAttributes();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->GetPlacement(), LayoutAttributesDictPlacement_Inline);
    // Auto is no number, so the numeric read gives 0.0 while HasWidth is true. The number alone
    // does not tell Auto from a missing width.
    EXPECT_EQ(layout->GetWidth(), 0.0);
    EXPECT_TRUE(layout->HasWidth());
    EXPECT_EQ(layout->GetLineHeightKind(), 6);
    EXPECT_EQ(layout->GetLineHeightNumber(), 12.0);
    // The readers of LineHeight go with the kind of the stored value. For 12 the number reader
    // gives 12.0, and the name reader gives -1 because no name is stored.
    EXPECT_EQ(layout->GetLineHeightName(), -1);
    EXPECT_EQ(layout->GetBBox().Left, 0.0);
    // Three numbers make no rectangle, and the read does not fill in a part of one: Right is 0.0,
    // not the 100 that stands in the array.
    EXPECT_EQ(layout->GetBBox().Right, 0.0);
    EXPECT_EQ(layout->GetSpaceBefore(), 0.0);
    // A layout view asked for its layout view returns the same object and makes no second one,
    // hence the comparison of pointers.
    EXPECT_EQ(layout->AsLayoutAttributes().Get(), layout.Get());
    attribute->SetO(Tsl::CString("UserProperties"));
    // The owner was stored as a string. The setter replaces it with a name, which shows as the
    // leading slash.
    EXPECT_EQ(At(*stored, "O"), "/UserProperties");

    // The A array: attribute objects, revision numbers after them.
    Tsl::CPtr<CPdfDictionary> element = Dict({{"A", Array({Tsl::CPtr<CPdfValue>(Dict().Get()), Int(2),
                                                            Tsl::CPtr<CPdfValue>(Dict().Get())})}});
    // The element's typed view is a temporary of this statement. The array is used after it has
    // gone out of scope, so it must not depend on that view.
    Tsl::CPtr<IPdfAttributeArray> array = Wrap<CStructureTreeElementDictImpl>(element.Get())->GetA();
    ASSERT_EQ(array->GetCount(), 3);
    EXPECT_EQ(array->GetElementKind(0), 1);
    // Kind numbers belong to their own array class. An integer is 3 here but 1 in the children
    // array above, so they must not be mixed.
    EXPECT_EQ(array->GetElementKind(1), 3);
    EXPECT_EQ(array->GetRevisionNumberAt(1), 2);
    // A valid index of the wrong kind gives 0 for a revision number and null for an attribute
    // object, without an error.
    EXPECT_EQ(array->GetRevisionNumberAt(0), 0);
    EXPECT_EQ(array->GetAttributeObjectAt(1), nullptr);
    EXPECT_EQ(array->InsertNewRevisionNumber(3), 0);
    EXPECT_EQ(array->GetCount(), 4);
    // Appending at index 3 made the count 4, so 4 is now the first index past the end and raises
    // an error.
    ExpectInternalError([&] { array->GetElementKind(4); });
}

TEST_F(StructureDicts, UserPropertiesNameTheirOwnerAndHoldTheirProperties)
{
    // The owner does not fit the wrapping class, and P is one dictionary instead of an array.
    // Reads must accept both and count P as one property.
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"O", Name("Layout")}, {"P", Tsl::CPtr<CPdfValue>(Dict().Get())}});
    Tsl::CPtr<CUserPropertiesAttributeObjectDictImpl> properties = Wrap<CUserPropertiesAttributeObjectDictImpl>(stored.Get());
    EXPECT_EQ(At(*stored, "O"), "/Layout"); // a read writes no owner
    EXPECT_EQ(properties->GetPCount(), 1);
    ASSERT_TRUE(properties->GetP(0));
    // GetP gives null past the end, where GetElementKind of the arrays above raises an error.
    EXPECT_EQ(properties->GetP(1), nullptr);
    Tsl::CPtr<IUserPropertyDict> added = properties->AddNewP(true);
    ASSERT_TRUE(added);
    EXPECT_EQ(properties->GetPCount(), 2);
    // The first addition turns the single dictionary into an array and keeps it in front. The new
    // property is empty, so N and V are left to the caller although the key table marks them as
    // required.
    EXPECT_EQ(Text(stored->Lookup(Tsl::CString("P"))), "[<<>> <<>>]");
    ExpectInternalError([&] { properties->AppendP(nullptr); });
    // The owner is written when the object is created, not when an existing dictionary is wrapped,
    // which is why /Layout survived above.
    EXPECT_EQ(At(*New<CUserPropertiesAttributeObjectDictImpl>()->GetDictionary(), "O"), "/UserProperties");

    Tsl::CPtr<CPdfDictionary> property = Dict({{"N", values.String("Colour")}, {"V", Int(5)}, {"H", values.String("x")}});
    Tsl::CPtr<CUserPropertyDictImpl> user = Wrap<CUserPropertyDictImpl>(property.Get());
    EXPECT_EQ(user->GetN().ToUtf8(), "Colour");
    // H holds a string, not a boolean, so its value reads as false while HasH still reports that
    // the key is there.
    EXPECT_FALSE(user->GetH());
    EXPECT_TRUE(user->HasH());
    // A direct value under V is left as it is by a read.
    user->GetV();
    EXPECT_EQ(At(*property, "V"), "5");
    Tsl::CPtr<CPdfDictionary> held = Dict({{"N", values.String("Size")}, {"V", Ref(35, Int(12))}});
    Tsl::CPtr<IPdfObject> value = Wrap<CUserPropertyDictImpl>(held.Get())->GetV();
    ASSERT_TRUE(value);
    // GetV returns the object that V refers to, number 35, and not the 12 stored in it.
    EXPECT_EQ(value->GetObjectNumber(), 35);
}

} // namespace
