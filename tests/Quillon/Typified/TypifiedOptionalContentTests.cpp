// The generated optional-content dictionaries: their registered names and key
// tables, the groups, memberships, configurations (with the two kinds of
// /Order elements and the radio-button groups), usage and usage-application
// dictionaries and the small usage details, the groups of a visibility
// expression and the optional content of images and of the catalog.
#include "Content/InlineImage.h"
#include "ErrorTestSupport.h"
#include "Typified.CatalogDictImpl.h"
#include "Typified.ContentExportStateDictImpl.h"
#include "Typified.ContentLanguageDictImpl.h"
#include "Typified.ContentUsersDictImpl.h"
#include "Typified.CreatorInformationDictImpl.h"
#include "Typified.ImageDictImpl.h"
#include "Typified.MagnificationRangeDictImpl.h"
#include "Typified.OptionalContentConfigurationDictImpl.h"
#include "Typified.OptionalContentGroupDictImpl.h"
#include "Typified.OptionalContentMembershipDictImpl.h"
#include "Typified.OptionalContentPropertiesDictImpl.h"
#include "Typified.OptionalContentUsageDictImpl.h"
#include "Typified.PageElementDictImpl.h"
#include "Typified.PrintingUsageDictImpl.h"
#include "Typified.UnorderedOptionalContentGroupDictArrayImpl.h"
#include "Typified.UnorderedTextStringOptionalContentGroupDictArrayImpl.h"
#include "Typified.UsageApplicationDictImpl.h"
#include "Typified.ViewStateDictImpl.h"
#include "Typified/VisibilityExpressionImpl.h"
#include "TypifiedTestSupport.h"
#include "Values/PdfValueToStringConverter.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ErrorTest::ExpectCheckError;
using ErrorTest::ExpectInternalError;
using ErrorTest::InvalidFile;

// The table pairs registered class names with the interface that creating them must give. The
// comparison after the loop proves that the check can fail: a membership name asked for as a group
// has to answer false, so the rows do not pass merely because some object came back.
TEST(TypifiedOptionalContent, EachRegisteredNameCreatesItsClass)
{
    // The interface is a template argument of CreatesClass, so the instances differ in type
    // argument but share one function signature. Holding them as plain function pointers lets one
    // loop run over unrelated interfaces.
    struct TRow {
        const char16_t* name;
        bool (*creates)(const char16_t*);
    };
    const TRow rows[] = {
        {u"Typified.OptionalContentPropertiesDict", CreatesClass<IOptionalContentPropertiesDict>},
        {u"Typified.OptionalContentGroupDict", CreatesClass<IOptionalContentGroupDict>},
        {u"Typified.OptionalContentMembershipDict", CreatesClass<IOptionalContentMembershipDict>},
        {u"Typified.OptionalContentConfigurationDict", CreatesClass<IOptionalContentConfigurationDict>},
        {u"Typified.OptionalContentUsageDict", CreatesClass<IOptionalContentUsageDict>},
        {u"Typified.UsageApplicationDict", CreatesClass<IUsageApplicationDict>},
        {u"Typified.ContentExportStateDict", CreatesClass<IContentExportStateDict>},
        {u"Typified.ContentLanguageDict", CreatesClass<IContentLanguageDict>},
        {u"Typified.CreatorInformationDict", CreatesClass<ICreatorInformationDict>},
        {u"Typified.ContentUsersDict", CreatesClass<IContentUsersDict>},
        {u"Typified.MagnificationRangeDict", CreatesClass<IMagnificationRangeDict>},
        {u"Typified.PrintingUsageDict", CreatesClass<IPrintingUsageDict>},
        {u"Typified.PageElementDict", CreatesClass<IPageElementDict>},
        {u"Typified.ViewStateDict", CreatesClass<IViewStateDict>},
    };
    // The name is added to the message because the rows share a single assertion; without it a
    // failure would not tell which class is concerned.
    for (const TRow& row : rows)
        EXPECT_TRUE(row.creates(row.name)) << Tsl::CUnicodeString(row.name).ToUtf8();
    EXPECT_FALSE(CreatesClass<IOptionalContentGroupDict>(u"Typified.OptionalContentMembershipDict"));
}

// KeyRows gives a class's key table as one string, in which an entry is the key, a colon, its
// version number, an r when the key is required, and a closing space. "OCGs:0r D:0r Configs:0 "
// thus reads as two required keys and an optional one. Since whole strings are compared, a moved
// key, a changed flag or a missing last space fails the test.
TEST(TypifiedOptionalContent, KeyTablesAreInSchemaOrderWithVersionsAndRequiredFlags)
{
    const std::pair<const char16_t*, const char*> rows[] = {
        {u"Typified.OptionalContentPropertiesDict", "OCGs:0r D:0r Configs:0 "},
        {u"Typified.OptionalContentGroupDict", "Type:0r Name:0r Intent:0 Usage:0 "},
        {u"Typified.OptionalContentMembershipDict", "Type:0r OCGs:0 P:0 VE:6 "},
        {u"Typified.OptionalContentConfigurationDict",
         "Name:0 Creator:0 BaseState:0 ON:0 OFF:0 Intent:0 AS:0 Order:0 ListMode:0 RBGroups:0 Locked:6 "},
        {u"Typified.OptionalContentUsageDict", "CreatorInfo:0 Language:0 Export:0 Zoom:0 Print:0 View:0 User:0 PageElement:0 "},
        {u"Typified.UsageApplicationDict", "Event:0r OCGs:0 Category:0r "},
        {u"Typified.ContentExportStateDict", "ExportState:0 "},
        {u"Typified.ContentLanguageDict", "Lang:0r Preferred:0 "},
        {u"Typified.CreatorInformationDict", "Creator:0r Subtype:0 "},
        {u"Typified.ContentUsersDict", "Type:0 Name:0 "},
        {u"Typified.MagnificationRangeDict", "Min:0 Max:0 "},
        {u"Typified.PrintingUsageDict", "Subtype:0 PrintState:0 "},
        {u"Typified.PageElementDict", "Subtype:0 "},
        {u"Typified.ViewStateDict", "ViewState:0 "},
    };
    for (const auto& [name, expected] : rows)
        EXPECT_EQ(KeyRows(name), expected);
}

// GoogleTest builds a new fixture object for each test, so a test starts with its own document and
// object numbers may be used again from one test to the next. Within one test the numbers given to
// Group, Ref and FileStream have to differ.
class OptionalContent : public ::testing::Test, public CTypifiedDocument {
protected:
    // Gives a reference, not the dictionary itself, so the group is an object of its own, as the
    // lists of groups normally hold it. Tests that need a group written in place build it with
    // Dict or New instead.
    Tsl::CPtr<CPdfValue> Group(std::int32_t number, const char* name)
    {
        return Ref(number, Dict({{"Type", Name("OCG")}, {"Name", values.String(name)}}));
    }
    // Makes a typed object over a new empty dictionary that no other dictionary holds yet. A group
    // made this way carries its kind name, as the /OCG check below shows, while Wrap over a stored
    // dictionary leaves an absent Type absent. Choose between the two according to whether the
    // test is about creating or about reading.
    template <class T> Tsl::CPtr<T> New()
    {
        return Factory()->CreateTypifiedFromDictionary<T>(
            Tsl::CPtr<CPdfDictionary>(cell.CreateEmptyDictionary()->AsDictionary()), true);
    }
    // Looks at the raw dictionary and not through the typed getters, so a test sees what was
    // really written. The word "absent" keeps a missing key apart from a present but empty value
    // such as "<<>>" or "[]".
    std::string At(const CPdfDictionary& dictionary, const char* key)
    {
        CPdfValue* value = dictionary.Lookup(Tsl::CString(key));
        return value ? Text(value) : "absent";
    }
    // The highest object number serves as a measure of objects made: if it is the same before and
    // after a call, the call added no object at the end of the numbering. Compare it only with a
    // reading from the same test.
    std::int32_t Objects() { return document->GetObjectsManager().GetMaxObjectNumber(); }
    // A reference to a stream object as a file holds it (its dictionary the file's).
    Tsl::CPtr<CPdfValue> FileStream()
    {
        // The object first gets a dictionary as its value and is then turned into a stream. Number
        // 96 has to stay clear of the numbers the probe list below uses: 97 for a real object, 98
        // and 99 for references that must lead nowhere.
        CPdfObject* object = AddObject(96, Dict().Get());
        object->CreateEmptyStream();
        return Tsl::CPtr<CPdfValue>(RefTo(object).Get());
    }
};

// Wraps a dictionary that lacks both Type and Name. The getters answer with an empty name, a null
// usage and a count, and none of them fills in what is missing; the check on Type after the reads
// guards that.
TEST_F(OptionalContent, AGroupReadsItsNameAndIntentsAndARead_WritesNothing)
{
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"Intent", Name("Design")}});
    Tsl::CPtr<COptionalContentGroupDictImpl> group = Wrap<COptionalContentGroupDictImpl>(stored.Get());
    EXPECT_EQ(group->GetName().ToUtf8(), "");
    EXPECT_EQ(group->GetIntentCount(), 1);
    EXPECT_EQ(group->GetIntentAt(0), OptionalContentGroupDictIntent_Design);
    EXPECT_FALSE(group->HasUsage());
    EXPECT_EQ(group->GetUsage(), nullptr);
    EXPECT_EQ(At(*stored, "Type"), "absent");
    // A single name under Intent counts as a list of one. Appending has to turn the stored value
    // into an array and keep the old entry first, so /Design becomes [/Design /View] and is not
    // overwritten.
    group->AppendIntent(OptionalContentGroupDictIntent_View);
    EXPECT_EQ(At(*stored, "Intent"), "[/Design /View]");
    // A value no row names has no PDF name: refused, nothing written.
    ExpectInternalError([&] { group->InsertIntentAt(0, static_cast<TOptionalContentGroupDictIntent>(5)); });
    EXPECT_EQ(At(*stored, "Intent"), "[/Design /View]");

    // An entry that the enumeration does not know keeps its place and reads as -1. For [/View
    // /All] index 0 gives View and index 1 gives -1, so callers that walk the intents must expect
    // -1 between good values.
    Tsl::CPtr<CPdfDictionary> mixed = Dict({{"Intent", Array({Name("View"), Name("All")})}});
    Tsl::CPtr<COptionalContentGroupDictImpl> other = Wrap<COptionalContentGroupDictImpl>(mixed.Get());
    EXPECT_EQ(other->GetIntentAt(0), OptionalContentGroupDictIntent_View);
    EXPECT_EQ(other->GetIntentAt(1), -1); // a group's intent has no All
    EXPECT_EQ(Wrap<COptionalContentGroupDictImpl>(Dict().Get())->GetIntentCount(), 0);

    // A new group carries its kind name; its name is a text string.
    Tsl::CPtr<COptionalContentGroupDictImpl> made = New<COptionalContentGroupDictImpl>();
    // The character outside ASCII shows that the name passes through text string encoding and
    // comes back whole: U+00E9 is the two bytes C3 A9 in UTF-8. Plain ASCII would not reveal a
    // lost conversion.
    made->SetName(Tsl::CUnicodeString(u"Layer \u00e9"));
    EXPECT_EQ(At(*made->GetDictionary(), "Type"), "/OCG");
    EXPECT_EQ(made->GetName().ToUtf8(), "Layer \xc3\xa9");
    // The argument decides where a new dictionary is put: with false it is written in place under
    // the key, with true it becomes an object of its own and the key holds a reference. The usage
    // test below checks both outcomes.
    Tsl::CPtr<IOptionalContentUsageDict> usage = made->GetOrCreateUsage(false);
    ASSERT_TRUE(usage);
    EXPECT_TRUE(made->HasUsage());
}

TEST_F(OptionalContent, AMembershipListsItsGroupsWithItsPolicyAndOnlyTestsItsExpression)
{
    // OCGs holds one group reference with no array around it, which the list getters must take as
    // a list of one. The expression under VE refers to another group, number 11, which must not be
    // counted among the members.
    Tsl::CPtr<CPdfDictionary> stored =
        Dict({{"OCGs", Group(10, "a")}, {"P", Name("AnyOff")}, {"VE", Array({Name("Not"), Group(11, "b")})}});
    Tsl::CPtr<COptionalContentMembershipDictImpl> membership = Wrap<COptionalContentMembershipDictImpl>(stored.Get());
    EXPECT_EQ(At(*stored, "Type"), "absent");
    EXPECT_EQ(membership->GetOCGsCount(), 1);
    ASSERT_TRUE(membership->GetOCGsAt(0));
    EXPECT_EQ(membership->GetOCGsAt(0)->GetName().ToUtf8(), "a");
    EXPECT_EQ(membership->GetP(), OptionalContentMembershipDictP_AnyOff);
    // Creating a second element changes the shape of the key: the lone reference becomes an array
    // with the old group at index 0 and the new one at index 1. Because of the true argument the
    // new element is a reference to its own object.
    Tsl::CPtr<IOptionalContentGroupDict> made = membership->CreateOCGsElement(true);
    ASSERT_TRUE(made);
    EXPECT_EQ(membership->GetOCGsCount(), 2);
    const CPdfValue* groups = stored->Lookup(Tsl::CString("OCGs"));
    ASSERT_EQ(groups->GetType(), PdfValueArray);
    ASSERT_EQ(groups->AsArray()->GetAt(1)->GetType(), PdfValueObjRef);
    EXPECT_EQ(At(*Tsl::CheckedCast<CTypifiedItem>(made.Get())->GetDictionary(), "Type"), "/OCG");
    membership->SetP(OptionalContentMembershipDictP_AllOff);
    EXPECT_EQ(At(*stored, "P"), "/AllOff");
    EXPECT_TRUE(membership->HasVE());
    membership->RemoveVE();
    EXPECT_FALSE(membership->HasVE());
    // A missing policy reads as -1, the answer that unknown names get from the enumeration getters
    // elsewhere in these tests. No default is put in its place, so a caller that needs one has to
    // supply it.
    EXPECT_EQ(Wrap<COptionalContentMembershipDictImpl>(Dict().Get())->GetP(), -1);
    ExpectInternalError([&] { membership->AppendOCGs(nullptr); });

    // The key fixes the class of its elements: what OCGs holds reads as a
    // group, whatever its Type says.
    Tsl::CPtr<CPdfDictionary> properties = Dict({{"OCGs", Array({Ref(90, Dict({{"Type", Name("OCMD")}}))})}});
    EXPECT_NE(Wrap<COptionalContentPropertiesDictImpl>(properties.Get())->GetOCGsAt(0), nullptr);
}

// Enumerations without a stored value read as -1, texts as empty and counts as 0. The counts are
// added up so that one comparison covers seven lists; a failure says that some list is not empty
// but not which one.
TEST_F(OptionalContent, AnEmptyConfigurationReadsDefaultsAndItsEnumerationsTheirTables)
{
    Tsl::CPtr<COptionalContentConfigurationDictImpl> empty = Wrap<COptionalContentConfigurationDictImpl>(Dict().Get());
    EXPECT_EQ(empty->GetBaseState(), -1);
    EXPECT_EQ(empty->GetListMode(), -1);
    EXPECT_EQ(empty->GetName().ToUtf8(), "");
    EXPECT_EQ(empty->GetCreator().ToUtf8(), "");
    EXPECT_EQ(empty->GetONCount() + empty->GetOFFCount() + empty->GetASCount() + empty->GetLockedCount() +
                  empty->GetRBGroupsCount() + empty->GetIntentCount() + empty->GetOrderCountAsArray(),
              0);
    EXPECT_EQ(empty->GetOrderKind(), 0);
    EXPECT_FALSE(empty->HasOrder() || empty->HasON() || empty->HasIntent() || empty->HasBaseState());

    // BaseState is stored behind a reference here, so the getter must follow it to the name before
    // looking in its table. ListMode is a direct name, and the intents are an array, which covers
    // three ways of storing a name in one dictionary.
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"BaseState", Ref(20, Name("OFF"))},
                                             {"ListMode", Name("VisiblePages")},
                                             {"Intent", Array({Name("View"), Name("All")})}});
    Tsl::CPtr<COptionalContentConfigurationDictImpl> configuration =
        Wrap<COptionalContentConfigurationDictImpl>(stored.Get());
    EXPECT_EQ(configuration->GetBaseState(), OptionalContentConfigurationDictBaseState_OFF);
    EXPECT_EQ(configuration->GetListMode(), OptionalContentConfigurationDictListMode_VisiblePages);
    EXPECT_EQ(configuration->GetIntentAt(0), OptionalContentConfigurationDictIntent_View);
    // A configuration's intent may be All, which takes in every group.
    EXPECT_EQ(configuration->GetIntentAt(1), OptionalContentConfigurationDictIntent_All);
    configuration->SetBaseState(OptionalContentConfigurationDictBaseState_Unchanged);
    EXPECT_EQ(At(*stored, "BaseState"), "/Unchanged");
    // Two ways to miss the table. Hidden is a name without a row, while AllPages is stored as a
    // string and not as a name, so the type of the value counts as well as its spelling. Both read
    // as -1 and raise no error.
    Tsl::CPtr<CPdfDictionary> hidden = Dict({{"BaseState", Name("Hidden")}, {"ListMode", values.String("AllPages")}});
    EXPECT_EQ(Wrap<COptionalContentConfigurationDictImpl>(hidden.Get())->GetBaseState(), -1);
    EXPECT_EQ(Wrap<COptionalContentConfigurationDictImpl>(hidden.Get())->GetListMode(), -1);
    // An intent kept in an object of its own reads as that name.
    Tsl::CPtr<CPdfDictionary> held = Dict({{"Intent", Array({Ref(21, Name("Design"))})}});
    EXPECT_EQ(Wrap<COptionalContentConfigurationDictImpl>(held.Get())->GetIntentAt(0),
              OptionalContentConfigurationDictIntent_Design);

    Tsl::CPtr<CPdfDictionary> viewing = Dict({{"Intent", Name("View")}});
    Wrap<COptionalContentConfigurationDictImpl>(viewing.Get())->AppendIntent(OptionalContentConfigurationDictIntent_All);
    EXPECT_EQ(At(*viewing, "Intent"), "[/View /All]");
}

TEST_F(OptionalContent, TheOrderHoldsGroupsAndLabelledSubArraysInOneArray)
{
    // Order has three entries: a group, a sub-array that starts with its label, and another group.
    // Positions count entries of either kind, so g4 is at index 2 even though it is the second
    // group on the top level.
    Tsl::CPtr<CPdfDictionary> stored = Dict(
        {{"Order", Array({Group(30, "g1"), Array({values.String("Fonts"), Group(31, "g2"), Group(32, "g3")}),
                          Group(33, "g4")})}});
    Tsl::CPtr<COptionalContentConfigurationDictImpl> configuration =
        Wrap<COptionalContentConfigurationDictImpl>(stored.Get());
    const std::string before = Text(stored.Get());
    EXPECT_EQ(configuration->GetOrderKind(), PdfValueArray);
    // Both counters give the length of the whole array, 3, and not the number of entries of their
    // own kind. A loop over one kind must therefore expect null at the positions held by the
    // other, as index 1 shows for groups and index 0 for sub-arrays.
    EXPECT_EQ(configuration->GetOrderCountAsOptionalContentGroupDict(), 3);
    EXPECT_EQ(configuration->GetOrderCountAsArray(), 3);
    EXPECT_EQ(configuration->GetOrderAtAsOptionalContentGroupDict(1), nullptr);
    Tsl::CPtr<IUnorderedTextStringOptionalContentGroupDictArray> labelled = configuration->GetOrderAtAsArray(1);
    ASSERT_TRUE(labelled);
    EXPECT_EQ(labelled->GetCount(), 3);
    EXPECT_EQ(labelled->GetElementKind(0), IUnorderedTextStringOptionalContentGroupDictArray::KindTextString);
    // The label takes index 0 of the sub-array, so its groups begin at 1 and g3 is found at 2.
    // Code that treats the index as a group number would be off by one here.
    ASSERT_TRUE(labelled->GetOptionalContentGroupDictAt(2));
    EXPECT_EQ(labelled->GetOptionalContentGroupDictAt(2)->GetName().ToUtf8(), "g3");
    EXPECT_EQ(configuration->GetOrderAtAsArray(0), nullptr);
    EXPECT_EQ(configuration->GetOrderAtAsOptionalContentGroupDict(3), nullptr);
    EXPECT_EQ(configuration->GetOrderAtAsArray(3), nullptr); // both alternatives read past the end alike
    ASSERT_TRUE(configuration->GetOrderAtAsOptionalContentGroupDict(2));
    EXPECT_EQ(Text(stored.Get()), before); // reading changed nothing

    // A new labelled sub-array is shared with the dictionary.
    Tsl::CPtr<CPdfDictionary> fresh = Dict();
    Tsl::CPtr<COptionalContentConfigurationDictImpl> made = Wrap<COptionalContentConfigurationDictImpl>(fresh.Get());
    // The new sub-array is placed in Order at once while still empty, which gives [[]]. The
    // returned object works on that same stored array, so text added through it shows up in the
    // dictionary as [[(label)]] without another call to store it.
    Tsl::CPtr<IUnorderedTextStringOptionalContentGroupDictArray> sub = made->CreateOrderElementAsArray();
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->GetCount(), 0);
    EXPECT_EQ(At(*fresh, "Order"), "[[]]");
    sub->AddTextString(Tsl::CUnicodeString(u"label"));
    EXPECT_EQ(At(*fresh, "Order"), "[[(label)]]");
    // An index past the end is refused before anything is stored.
    Tsl::CPtr<CPdfDictionary> untouched = Dict();
    // With no Order stored the list is empty and 0 is the one index at which an element could be
    // created. Index 1 must be refused before the key is made; otherwise a failed call would leave
    // an empty Order behind.
    ExpectInternalError(
        [&] { Wrap<COptionalContentConfigurationDictImpl>(untouched.Get())->CreateOrderElementAtAsArray(1); });
    EXPECT_EQ(At(*untouched, "Order"), "absent");
    ExpectInternalError([&] { made->AppendOrderAsArray(nullptr); });

    // /Order kept in an object of its own stays a reference.
    Tsl::CPtr<CPdfDictionary> referenced = Dict({{"Order", Ref(34, Array({Group(35, "g5")}))}});
    // The new element goes into the array that the reference leads to, raising its count from 1 to
    // 2, and the key goes on holding the reference. Writing a direct array in its place would part
    // this dictionary from others that refer to the same object.
    Wrap<COptionalContentConfigurationDictImpl>(referenced.Get())->CreateOrderElementAsArray();
    EXPECT_EQ(referenced->Lookup(Tsl::CString("Order"))->GetType(), PdfValueObjRef);
    EXPECT_EQ(Wrap<COptionalContentConfigurationDictImpl>(referenced.Get())->GetOrderCountAsArray(), 2);
}

TEST_F(OptionalContent, RadioButtonGroupsAreSharedSubArraysOfGroups)
{
    // The second entry is a bare group where an array is expected. It still counts, so the total
    // is 2, but reading it as a sub-array gives null and leaves the entry before it readable.
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"RBGroups", Array({Array({Group(40, "a"), Group(41, "b")}), Group(42, "c")})}});
    Tsl::CPtr<COptionalContentConfigurationDictImpl> one = Wrap<COptionalContentConfigurationDictImpl>(stored.Get());
    EXPECT_EQ(one->GetRBGroupsCount(), 2);
    Tsl::CPtr<IUnorderedOptionalContentGroupDictArray> first = one->GetRBGroupsAt(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetCount(), 2);
    EXPECT_EQ(one->GetRBGroupsAt(1), nullptr);

    Tsl::CPtr<CPdfDictionary> otherStored = Dict();
    Tsl::CPtr<COptionalContentConfigurationDictImpl> other = Wrap<COptionalContentConfigurationDictImpl>(otherStored.Get());
    // The sub-array is appended to a second configuration and then grows through the object read
    // from the first. Both must report 3 groups, which shows that they hold one array and not two
    // copies. The added group is already a member, so a duplicate is accepted as well.
    other->AppendRBGroups(first.Get());
    first->AddOptionalContentGroupDict(one->GetRBGroupsAt(0)->GetOptionalContentGroupDictAt(0).Get());
    EXPECT_EQ(other->GetRBGroupsAt(0)->GetCount(), 3);
    EXPECT_EQ(one->GetRBGroupsAt(0)->GetCount(), 3);
    ExpectInternalError([&] { other->InsertRBGroupsAt(-1, first.Get()); });
}

TEST_F(OptionalContent, ConfigurationGroupListsAndUsageApplications)
{
    // This group stands directly in the OFF array and has no Type. It still reads as a group
    // because the key decides the class of its elements, and the handle to the bare dictionary
    // lets the test see that reading did not add a Type.
    Tsl::CPtr<CPdfDictionary> bare = Dict({{"Name", values.String("x")}});
    Tsl::CPtr<CPdfDictionary> stored =
        Dict({{"ON", Array({Group(50, "on")})}, {"OFF", Array({bare})}, {"AS", Array({Dict({{"Event", Name("Print")}})})}});
    Tsl::CPtr<COptionalContentConfigurationDictImpl> configuration =
        Wrap<COptionalContentConfigurationDictImpl>(stored.Get());
    EXPECT_EQ(configuration->GetONAt(0)->GetName().ToUtf8(), "on");
    ASSERT_TRUE(configuration->GetOFFAt(0));
    EXPECT_EQ(At(*bare, "Type"), "absent"); // a read writes no kind name
    Tsl::CPtr<IUsageApplicationDict> application = configuration->GetASAt(0);
    ASSERT_TRUE(application);
    EXPECT_EQ(application->GetEvent(), UsageApplicationDictEvent_Print);
    // Locked is absent, so appending has to create the array first. The group read from ON is an
    // object of its own, and what is stored must be a reference to it; a copy would be a different
    // group that no longer shares its identity with the one in ON.
    configuration->AppendLocked(configuration->GetONAt(0).Get());
    EXPECT_EQ(configuration->GetLockedCount(), 1);
    EXPECT_EQ(stored->Lookup(Tsl::CString("Locked"))->AsArray()->GetAt(0)->GetType(), PdfValueObjRef);
    ExpectInternalError([&] { configuration->AppendON(nullptr); });
}

TEST_F(OptionalContent, UsageApplicationsConvertEventAndCategoryThroughTheirOwnTables)
{
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"Event", Name("Export")}, {"Category", Name("Zoom")}});
    Tsl::CPtr<CUsageApplicationDictImpl> application = Wrap<CUsageApplicationDictImpl>(stored.Get());
    EXPECT_EQ(application->GetEvent(), UsageApplicationDictEvent_Export);
    // Category follows the same list rule as the intents: a single name is a list of one, and
    // index 1 is past its end. That gives -1, the same answer as for an unknown name, so use the
    // count to tell the two apart.
    EXPECT_EQ(application->GetCategoryCount(), 1);
    EXPECT_EQ(application->GetCategoryAt(0), UsageApplicationDictCategory_Zoom);
    EXPECT_EQ(application->GetCategoryAt(1), -1);
    application->AppendCategory(UsageApplicationDictCategory_View);
    EXPECT_EQ(At(*stored, "Category"), "[/Zoom /View]");
    application->SetEvent(UsageApplicationDictEvent_View);
    EXPECT_EQ(At(*stored, "Event"), "/View");
    // The lookup is exact and takes case into account: print differs from the known Print in one
    // letter and is still refused. The string case after the loop has the right spelling but the
    // wrong type and reads as -1 too.
    for (const char* wrong : {"print", "Hidden"}) {
        Tsl::CPtr<CPdfDictionary> other = Dict({{"Event", Name(wrong)}});
        EXPECT_EQ(Wrap<CUsageApplicationDictImpl>(other.Get())->GetEvent(), -1) << wrong;
    }
    Tsl::CPtr<CPdfDictionary> text = Dict({{"Event", values.String("Print")}});
    EXPECT_EQ(Wrap<CUsageApplicationDictImpl>(text.Get())->GetEvent(), -1);

    // Starting from an absent key, the first created element is already put in an array, unlike a
    // lone reference found in a file. Index 1 is then past the end and reads as null, with no
    // error.
    Tsl::CPtr<CPdfDictionary> fresh = Dict();
    Tsl::CPtr<CUsageApplicationDictImpl> made = Wrap<CUsageApplicationDictImpl>(fresh.Get());
    EXPECT_FALSE(made->HasOCGs());
    Tsl::CPtr<IOptionalContentGroupDict> group = made->CreateOCGsElement(true);
    ASSERT_TRUE(group);
    EXPECT_EQ(made->GetOCGsCount(), 1);
    EXPECT_EQ(fresh->Lookup(Tsl::CString("OCGs"))->AsArray()->GetAt(0)->GetType(), PdfValueObjRef);
    EXPECT_EQ(made->GetOCGsAt(1), nullptr);
}

TEST_F(OptionalContent, UsageEntriesAreTheirDetailClassesAndAWrongKindIsAFileError)
{
    // An integer sits where a dictionary belongs. HasView asks only whether the key is present and
    // says yes, while GetView finds no usable dictionary and gives null, so a null getter does not
    // mean that the key is free.
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"View", ValueTest::CValues::Int(1)}});
    Tsl::CPtr<COptionalContentUsageDictImpl> usage = Wrap<COptionalContentUsageDictImpl>(stored.Get());
    EXPECT_EQ(usage->GetView(), nullptr);
    EXPECT_TRUE(usage->HasView());
    // Creating must not replace a value of the wrong kind: the call reports an invalid file and
    // the stored 1 stays. An absent key, such as Zoom below, is the case in which a new dictionary
    // is made.
    ExpectCheckError(InvalidFile, [&] { usage->GetOrCreateView(false); });
    EXPECT_EQ(At(*stored, "View"), "1");
    EXPECT_EQ(usage->GetZoom(), nullptr);

    // The new range is written in place and empty, <<>>, with no kind name added. With neither
    // bound stored, the minimum reads as 0.0 and the kind of the maximum as 0, which stands for no
    // value.
    Tsl::CPtr<IMagnificationRangeDict> zoom = usage->GetOrCreateZoom(false);
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->GetMin(), 0.0);
    EXPECT_EQ(zoom->GetMaxKind(), 0);
    EXPECT_EQ(At(*stored, "Zoom"), "<<>>");
    // The number is read just before the call because a reference alone would not show how many
    // objects were made. Creating the print dictionary with true must add exactly one.
    const std::int32_t objects = Objects();
    Tsl::CPtr<IPrintingUsageDict> print = usage->CreatePrint(true);
    ASSERT_TRUE(print);
    EXPECT_EQ(Objects(), objects + 1);
    EXPECT_EQ(stored->Lookup(Tsl::CString("Print"))->GetType(), PdfValueObjRef);
    // Both calls act on keys that are absent. Clearing an entry by passing null or by removing it
    // must be harmless then, and must not create the key.
    usage->SetUser(nullptr);
    usage->RemovePageElement();
    EXPECT_FALSE(usage->HasUser() || usage->HasPageElement());

    // Reading every entry adds nothing to any of them.
    Tsl::CPtr<CPdfDictionary> full = Dict({{"CreatorInfo", Dict({{"Creator", values.String("app")}})},
                                           {"Language", Dict({{"Lang", values.String("en-US")}})},
                                           {"Export", Dict({{"ExportState", Name("ON")}})},
                                           {"Zoom", Dict({{"Max", Name("infinity")}})},
                                           {"Print", Dict({{"Subtype", Name("Watermark")}, {"PrintState", Name("OFF")}})},
                                           {"View", Dict({{"ViewState", Name("OFF")}})},
                                           {"User", Dict({{"Type", Name("Org")}, {"Name", values.String("ACME")}})},
                                           {"PageElement", Dict({{"Subtype", Name("HF")}})}});
    // The text is taken before the wrapper exists, so the comparison at the end also catches
    // anything that wrapping itself might write, not just the getters.
    const std::string before = Text(full.Get());
    Tsl::CPtr<COptionalContentUsageDictImpl> all = Wrap<COptionalContentUsageDictImpl>(full.Get());
    EXPECT_EQ(all->GetCreatorInfo()->GetCreator().ToUtf8(), "app");
    EXPECT_EQ(all->GetLanguage()->GetLang().ToUtf8(), "en-US");
    EXPECT_EQ(all->GetLanguage()->GetPreferred(), -1);
    EXPECT_EQ(all->GetExport()->GetExportState(), ContentExportStateDictExportState_ON);
    EXPECT_EQ(all->GetZoom()->GetMaxAsName(), MagnificationRangeDictMax_infinity);
    EXPECT_EQ(all->GetPrint()->GetSubtype(), PrintingUsageDictSubtype_Watermark);
    EXPECT_EQ(all->GetPrint()->GetPrintState(), PrintingUsageDictPrintState_OFF);
    EXPECT_EQ(all->GetView()->GetViewState(), ViewStateDictViewState_OFF);
    EXPECT_EQ(all->GetUser()->GetType(), ContentUsersDictType_Org);
    EXPECT_EQ(all->GetUser()->GetNameAt(0).ToUtf8(), "ACME");
    EXPECT_EQ(all->GetPageElement()->GetSubtype(), PageElementDictSubtype_HF);
    EXPECT_EQ(Text(full.Get()), before);
}

// The fields after the stored name are the expected enumeration values for four classes. The row
// OFF, for example, must give 1 from all four getters. On and Off differ from the known names just
// in case and must give -1 everywhere.
TEST_F(OptionalContent, DetailDictionariesReadTheirTablesAndKinds)
{
    struct TRow {
        const char* stored;
        std::int32_t exportState, preferred, printState, viewState;
    };
    const TRow rows[] = {{"ON", 0, 0, 0, 0}, {"OFF", 1, 1, 1, 1}, {"On", -1, -1, -1, -1}, {"Off", -1, -1, -1, -1}};
    for (const TRow& row : rows) {
        EXPECT_EQ(Wrap<CContentExportStateDictImpl>(Dict({{"ExportState", Name(row.stored)}}).Get())->GetExportState(),
                  row.exportState);
        EXPECT_EQ(Wrap<CContentLanguageDictImpl>(Dict({{"Preferred", Name(row.stored)}}).Get())->GetPreferred(),
                  row.preferred);
        EXPECT_EQ(Wrap<CPrintingUsageDictImpl>(Dict({{"PrintState", Name(row.stored)}}).Get())->GetPrintState(),
                  row.printState);
        EXPECT_EQ(Wrap<CViewStateDictImpl>(Dict({{"ViewState", Name(row.stored)}}).Get())->GetViewState(),
                  row.viewState);
    }
    Tsl::CPtr<CPdfDictionary> state = Dict();
    Wrap<CContentExportStateDictImpl>(state.Get())->SetExportState(ContentExportStateDictExportState_OFF);
    EXPECT_EQ(At(*state, "ExportState"), "/OFF");
    EXPECT_EQ(Wrap<CContentUsersDictImpl>(Dict({{"Type", values.String("Ind")}}).Get())->GetType(), -1);
    EXPECT_EQ(Wrap<CContentUsersDictImpl>(Dict({{"Type", Name("Ttl")}}).Get())->GetType(), ContentUsersDictType_Ttl);
    EXPECT_EQ(Wrap<CPageElementDictImpl>(Dict({{"Subtype", Name("L")}}).Get())->GetSubtype(), PageElementDictSubtype_L);

    // The upper bound of a zoom range is a number or the name infinity.
    Tsl::CPtr<CMagnificationRangeDictImpl> four =
        Wrap<CMagnificationRangeDictImpl>(Dict({{"Max", ValueTest::CValues::Int(4)}, {"Min", ValueTest::CValues::Null()}}).Get());
    // The integer 4 is readable as the number 4.0 while the name getter gives -1. The lower bound
    // is stored as an explicit null, which reads as 0.0, the same as a missing key.
    EXPECT_EQ(four->GetMaxKind(), PdfValueInt);
    EXPECT_EQ(four->GetMaxAsNumber(), 4.0);
    EXPECT_EQ(four->GetMaxAsName(), -1);
    EXPECT_EQ(four->GetMin(), 0.0);
    Tsl::CPtr<CPdfDictionary> range = Dict();
    Tsl::CPtr<CMagnificationRangeDictImpl> endless = Wrap<CMagnificationRangeDictImpl>(range.Get());
    // With a name stored, the number getter gives 0.0, which looks like a real bound of zero.
    // Callers must ask for the kind before they trust the number. Setting a number afterwards
    // replaces the name, so the two forms do not exist side by side.
    endless->SetMaxAsName(MagnificationRangeDictMax_infinity);
    EXPECT_EQ(endless->GetMaxKind(), PdfValueName);
    EXPECT_EQ(endless->GetMaxAsNumber(), 0.0);
    endless->SetMaxAsNumber(2.5);
    EXPECT_EQ(At(*range, "Max"), "2.5");
}

TEST_F(OptionalContent, TheCreatorInformationSubtypeIsAName)
{
    // Unlike the enumerated subtypes above, this one is handed out as the name's own text, with no
    // table that could turn it into -1. Writing must still store a name, /Technical, and not the
    // string (Technical).
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"Creator", values.String("Drawer")}, {"Subtype", Name("Artwork")}});
    Tsl::CPtr<CCreatorInformationDictImpl> creator = Wrap<CCreatorInformationDictImpl>(stored.Get());
    EXPECT_EQ(creator->GetSubtype().Std(), "Artwork");
    creator->SetSubtype(Tsl::CString("Technical"));
    EXPECT_EQ(At(*stored, "Subtype"), "/Technical");
    EXPECT_EQ(Wrap<CCreatorInformationDictImpl>(Dict().Get())->GetCreator().ToUtf8(), "");
}

TEST_F(OptionalContent, UserNamesAreAnArrayOfTextsWithCheckedIndices)
{
    // Starts from a single string, which counts as one name. Reading past the end gives an empty
    // text, whereas the changing calls further down refuse a bad index.
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"Name", values.String("Ann")}});
    Tsl::CPtr<CContentUsersDictImpl> users = Wrap<CContentUsersDictImpl>(stored.Get());
    EXPECT_EQ(users->GetNameCount(), 1);
    EXPECT_EQ(users->GetNameAt(0).ToUtf8(), "Ann");
    EXPECT_EQ(users->GetNameAt(1).ToUtf8(), "");
    // The steps build on one another: appending turns the lone (Ann) into [(Ann) (Bob)], inserting
    // at 2 is allowed because it equals the count, and setting index 0 then replaces Ann with Al.
    users->AppendName(Tsl::CUnicodeString(u"Bob"));
    users->InsertNameAt(2, Tsl::CUnicodeString(u"Cy"));
    users->SetNameAt(0, Tsl::CUnicodeString(u"Al"));
    EXPECT_EQ(At(*stored, "Name"), "[(Al) (Bob) (Cy)]");
    // With three names, setting and removing accept 0 to 2, and inserting accepts 0 to 3 because
    // it may add at the end. The calls here use the first index beyond those ranges, and the final
    // count shows that the refused calls changed nothing.
    ExpectInternalError([&] { users->SetNameAt(3, Tsl::CUnicodeString(u"x")); });
    ExpectInternalError([&] { users->RemoveNameAt(3); });
    ExpectInternalError([&] { users->InsertNameAt(4, Tsl::CUnicodeString(u"x")); });
    EXPECT_EQ(users->GetNameCount(), 3);
}

TEST_F(OptionalContent, PropertiesLeadToGroupsAndConfigurations)
{
    // Configs holds one dictionary without an array, so it reads as a list of one. Appending the
    // default configuration turns the key into an array of two.
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"OCGs", Array({Group(60, "one")})},
                                             {"D", Dict({{"ON", Array({Group(61, "two")})}})},
                                             {"Configs", Dict({{"Name", values.String("alt")}})}});
    Tsl::CPtr<COptionalContentPropertiesDictImpl> properties = Wrap<COptionalContentPropertiesDictImpl>(stored.Get());
    EXPECT_EQ(properties->GetOCGsCount(), 1);
    EXPECT_EQ(properties->GetOCGsAt(0)->GetName().ToUtf8(), "one");
    ASSERT_TRUE(properties->GetD());
    EXPECT_EQ(properties->GetD()->GetONAt(0)->GetName().ToUtf8(), "two");
    EXPECT_EQ(properties->GetConfigsCount(), 1);
    EXPECT_EQ(properties->GetConfigsAt(0)->GetName().ToUtf8(), "alt");
    properties->AppendConfigs(properties->GetD().Get());
    EXPECT_EQ(properties->GetConfigsCount(), 2);
    EXPECT_EQ(stored->Lookup(Tsl::CString("Configs"))->GetType(), PdfValueArray);

    // A name under D gives null on reading and a file error on get-or-create. The order of the
    // calls matters: passing null to SetD removes the wrong value, after which get-or-create would
    // no longer have a bad value to report.
    Tsl::CPtr<CPdfDictionary> wrong = Dict({{"D", Name("Default")}});
    Tsl::CPtr<COptionalContentPropertiesDictImpl> odd = Wrap<COptionalContentPropertiesDictImpl>(wrong.Get());
    EXPECT_EQ(odd->GetD(), nullptr);
    EXPECT_EQ(odd->GetOCGsCount(), 0);
    EXPECT_EQ(odd->GetOCGsAt(0), nullptr);
    ExpectCheckError(InvalidFile, [&] { odd->GetOrCreateD(false); });
    odd->SetD(nullptr);
    EXPECT_EQ(At(*wrong, "D"), "absent");
    ExpectInternalError([&] { odd->AppendOCGs(nullptr); });
}

TEST_F(OptionalContent, AVisibilityExpressionHandsOutAndTakesGroups)
{
    // Indices count the raw array, operator included: 0 is the name Or and the operands start at
    // 1. Reading a group at 0 or at the membership dictionary gives null, so null means "not a
    // group here" and not "end of the expression".
    Tsl::CPtr<CPdfArray> stored = values.Array({values.Name("Or"), Group(70, "a"), Dict({{"Type", Name("OCMD")}})});
    Tsl::CPtr<CVisibilityExpressionImpl> expression(new CVisibilityExpressionImpl(stored.Get(), Factory()));
    Tsl::CPtr<IOptionalContentGroupDict> group = expression->GetGroup(1);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetName().ToUtf8(), "a");
    EXPECT_EQ(expression->GetGroup(2), nullptr); // a membership is no group
    EXPECT_EQ(expression->GetGroup(0), nullptr);
    // Index 3 equals the length and therefore appends. The group came from its own object, so a
    // reference is stored.
    expression->InsertGroup(3, group.Get());
    ASSERT_EQ(stored->GetSize(), 4);
    EXPECT_EQ(stored->GetAt(3)->GetType(), PdfValueObjRef); // the group itself, not a copy
    EXPECT_EQ(expression->GetGroup(3)->GetName().ToUtf8(), "a");
    // This group has no object of its own, which must be accepted too. Inserting at 1 puts it
    // right behind the operator and moves the other operands up by one; the count is then 5, the
    // operator and four operands.
    Tsl::CPtr<COptionalContentGroupDictImpl> direct = New<COptionalContentGroupDictImpl>();
    expression->InsertGroup(1, direct.Get());
    EXPECT_EQ(expression->GetCount(), 5);
    ASSERT_TRUE(expression->GetGroup(1));
    ExpectInternalError([&] { expression->InsertGroup(0, nullptr); });
}

TEST_F(OptionalContent, ImagesAndTheCatalogReachTheirOptionalContent)
{
    // OC may hold either a group or a membership, and here the stored Type decides which getter
    // answers. This differs from OCGs, where the key fixes the class whatever Type says.
    Tsl::CPtr<CPdfDictionary> image =
        Dict({{"Subtype", Name("Image")}, {"OC", Ref(80, Dict({{"Type", Name("OCMD")}, {"P", Name("AllOn")}}))}});
    Tsl::CPtr<CImageDictImpl> typed = Wrap<CImageDictImpl>(image.Get());
    EXPECT_EQ(typed->GetOCGroup(), nullptr);
    ASSERT_TRUE(typed->GetOCMembership());
    EXPECT_EQ(typed->GetOCMembership()->GetP(), OptionalContentMembershipDictP_AllOn);
    // Creating a group replaces the membership under the same key, so from here on the two getters
    // change roles: the membership one gives null and the group one answers, with an empty name
    // because none was set.
    Tsl::CPtr<IOptionalContentGroupDict> group = typed->CreateOCGroup(true);
    ASSERT_TRUE(group);
    EXPECT_EQ(typed->GetOCMembership(), nullptr);
    EXPECT_EQ(typed->GetOCGroup()->GetName().ToUtf8(), "");

    Tsl::CPtr<CPdfDictionary> catalog = Dict({{"Type", Name("Catalog")}});
    Tsl::CPtr<CCatalogDictImpl> root = Wrap<CCatalogDictImpl>(catalog.Get());
    EXPECT_EQ(root->GetOCProperties(), nullptr);
    Tsl::CPtr<IOptionalContentPropertiesDict> properties = root->GetOrCreateOCProperties(false);
    ASSERT_TRUE(properties);
    // The group made for the image is also listed in the catalog's properties. It is an object of
    // its own, so both places can refer to the same one.
    properties->AppendOCGs(group.Get());
    EXPECT_EQ(root->GetOCProperties()->GetOCGsCount(), 1);
}

// Every reader of every class over dictionaries whose keys all hold one odd
// value: no error, and nothing written.
TEST_F(OptionalContent, EveryReaderTakesAnyValueUnderAnyKeyAndWritesNothing)
{
    // The keys of all the classes are put in one dictionary, so the same stored value can be read
    // through every wrapper below. When a class gains a key, add it here, or its reader will only
    // meet an absent value.
    const char* keys[] = {"Type", "Name", "Intent", "Usage", "OCGs", "P", "VE", "D", "Configs", "Creator",
                          "BaseState", "ON", "OFF", "AS", "Order", "ListMode", "RBGroups", "Locked", "CreatorInfo",
                          "Language", "Export", "Zoom", "Print", "View", "User", "PageElement", "Event", "Category",
                          "ExportState", "Lang", "Preferred", "Subtype", "Min", "Max", "PrintState", "ViewState"};
    // The probes cover the wrong kinds a file can hold: negative numbers, null, an empty name,
    // nested arrays, references with no object behind them and a stream. The string gets its
    // length of 3 explicitly, since a plain literal would end at the zero byte.
    const std::vector<Tsl::CPtr<CPdfValue>> probes = {
        ValueTest::CValues::Int(-7), ValueTest::CValues::Real(-2.5), ValueTest::CValues::Null(),
        ValueTest::CValues::Bool(true), Name(""), Tsl::CPtr<CPdfValue>(values.String(std::string("a\0b", 3)).Get()),
        Array({}), Array({ValueTest::CValues::Null(), Array({Array({})}), Dangling(99)}),
        Tsl::CPtr<CPdfValue>(Dict({{"Type", Name("OCMD")}}).Get()), Dangling(98), Ref(97, ValueTest::CValues::Int(1)),
        FileStream()};
    for (std::size_t p = 0; p < probes.size(); ++p) {
        Tsl::CPtr<CPdfDictionary> stored = Dict();
        for (const char* key : keys)
            stored->SetAt(Tsl::CString(key), probes[p].Get());
        // Both readings are taken after the dictionary is filled and before anything is wrapped.
        // The trace adds the dictionary's text to a failure inside the loop, which is what tells
        // the probes apart.
        const std::string before = Text(stored.Get());
        const std::int32_t objects = Objects();
        SCOPED_TRACE(before);
        // Index 0 is the first element, 1 is already past the end of a single value taken as a
        // list, and 5 is past the end of the longest probe array, which has three elements.
        for (std::int32_t i : {0, 1, 5}) {
            auto properties = Wrap<COptionalContentPropertiesDictImpl>(stored.Get());
            // The comma operators just run the getters one after another and drop the results.
            // What is tested is that no call throws and that nothing is written, so no value is
            // compared here.
            properties->GetOCGsAt(i), properties->GetOCGsCount(), properties->GetD(), properties->GetConfigsAt(i);
            auto group = Wrap<COptionalContentGroupDictImpl>(stored.Get());
            group->GetName(), group->GetIntentCount(), group->GetIntentAt(i), group->GetUsage();
            auto membership = Wrap<COptionalContentMembershipDictImpl>(stored.Get());
            membership->GetOCGsAt(i), membership->GetOCGsCount(), membership->GetP(), membership->HasVE();
            auto configuration = Wrap<COptionalContentConfigurationDictImpl>(stored.Get());
            configuration->GetName(), configuration->GetCreator(), configuration->GetBaseState(),
                configuration->GetONAt(i), configuration->GetOFFAt(i), configuration->GetIntentAt(i),
                configuration->GetASAt(i), configuration->GetOrderKind(),
                configuration->GetOrderAtAsOptionalContentGroupDict(i), configuration->GetOrderCountAsArray(),
                configuration->GetListMode(), configuration->GetRBGroupsCount(), configuration->GetLockedAt(i);
            // The sub-array getters are called here with indices below their counts. The answer
            // past the end of Order has its own check in the order test.
            if (i < configuration->GetOrderCountAsArray())
                configuration->GetOrderAtAsArray(i);
            if (i < configuration->GetRBGroupsCount())
                configuration->GetRBGroupsAt(i);
            auto usage = Wrap<COptionalContentUsageDictImpl>(stored.Get());
            usage->GetCreatorInfo(), usage->GetLanguage(), usage->GetExport(), usage->GetZoom(), usage->GetPrint(),
                usage->GetView(), usage->GetUser(), usage->GetPageElement();
            auto application = Wrap<CUsageApplicationDictImpl>(stored.Get());
            application->GetEvent(), application->GetOCGsAt(i), application->GetCategoryAt(i);
            Wrap<CContentExportStateDictImpl>(stored.Get())->GetExportState();
            Wrap<CContentLanguageDictImpl>(stored.Get())->GetLang(), Wrap<CContentLanguageDictImpl>(stored.Get())->GetPreferred();
            Wrap<CCreatorInformationDictImpl>(stored.Get())->GetCreator(),
                Wrap<CCreatorInformationDictImpl>(stored.Get())->GetSubtype();
            auto users = Wrap<CContentUsersDictImpl>(stored.Get());
            users->GetType(), users->GetNameCount(), users->GetNameAt(i);
            auto zoom = Wrap<CMagnificationRangeDictImpl>(stored.Get());
            zoom->GetMin(), zoom->GetMaxKind(), zoom->GetMaxAsNumber(), zoom->GetMaxAsName();
            Wrap<CPrintingUsageDictImpl>(stored.Get())->GetPrintState(), Wrap<CPrintingUsageDictImpl>(stored.Get())->GetSubtype();
            Wrap<CPageElementDictImpl>(stored.Get())->GetSubtype(), Wrap<CViewStateDictImpl>(stored.Get())->GetViewState();
        }
        // The two comparisons complement each other: the text shows a changed or added key in this
        // dictionary, and the object number shows a new object that the dictionary itself would
        // not reveal.
        EXPECT_EQ(Text(stored.Get()), before);
        EXPECT_EQ(Objects(), objects);
    }
}

TEST_F(OptionalContent, AnInlineImageReadsItsGroupAndTakesOnlyADirectOne)
{
    // The group is written directly in the image's dictionary. In the second image OC is just a
    // name, which reads as null: the getter hands out a group only where a dictionary stands and
    // does not look the name up.
    Tsl::CPtr<CPdfDictionary> stored = Dict({{"W", ValueTest::CValues::Int(1)},
                                             {"OC", Dict({{"Type", Name("OCG")}, {"Name", values.String("inline")}})}});
    Tsl::CPtr<CInlineImage> image = CInlineImage::Create(Factory(), stored.Get());
    ASSERT_TRUE(image->GetOC());
    EXPECT_EQ(image->GetOC()->GetName().ToUtf8(), "inline");
    Tsl::CPtr<CInlineImage> bare = CInlineImage::Create(Factory(), Dict({{"OC", Name("oc1")}}).Get());
    EXPECT_EQ(bare->GetOC(), nullptr);

    Tsl::CPtr<COptionalContentGroupDictImpl> direct = New<COptionalContentGroupDictImpl>();
    direct->SetName(Tsl::CUnicodeString(u"made"));
    image->SetOC(direct.Get());
    EXPECT_EQ(image->GetOC()->GetName().ToUtf8(), "made");
    // Content holds no references: a group of its own object is refused.
    Tsl::CPtr<CPdfDictionary> properties = Dict();
    Tsl::CPtr<IOptionalContentGroupDict> indirect =
        Wrap<COptionalContentPropertiesDictImpl>(properties.Get())->CreateOCGsElement(true);
    // The text is taken after the direct group was set, so an unchanged text means that the
    // refused call left that group in place. The last check makes sure the text really contains
    // the group's name; otherwise the comparison could pass without saying anything about the
    // group.
    const std::string before = Text(stored.Get());
    ExpectInternalError([&] { image->SetOC(indirect.Get()); });
    EXPECT_EQ(Text(stored.Get()), before);
    EXPECT_NE(before.find("made"), std::string::npos);
}

} // namespace
