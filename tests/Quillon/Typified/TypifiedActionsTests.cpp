// The generated action and additional-actions classes over dictionaries built
// here: their registered names and key tables, the kind under S and the
// down-casts that compare it, the Next chain, the forms of the union keys, the
// typed arrays of the form and optional-content actions, URIs and scripts,
// and the holders of the document structure that hand actions out.
#include "ErrorTestSupport.h"
#include "Typified.3DViewDict.h"
#include "Typified.ActionsDictImpl.h"
#include "Typified.AdditionalActionsDictImpl.h"
#include "Typified.AnnotAdditionalActionsDictImpl.h"
#include "Typified.AnnotationDictImpl.h"
#include "Typified.BeadDict.h"
#include "Typified.CatalogAdditionalActionsDictImpl.h"
#include "Typified.CatalogDictImpl.h"
#include "Typified.EmbeddedGoToActionDictImpl.h"
#include "Typified.FileSpecificationDict.h"
#include "Typified.FormFieldAdditionalActionsDictImpl.h"
#include "Typified.GetOCGStateActionDictImpl.h"
#include "Typified.GoTo3DViewDictImpl.h"
#include "Typified.GoToActionDictImpl.h"
#include "Typified.GoToDPartActionDictImpl.h"
#include "Typified.HideActionDictImpl.h"
#include "Typified.ImportDataActionDictImpl.h"
#include "Typified.JavaScriptActionDictImpl.h"
#include "Typified.LaunchActionDictImpl.h"
#include "Typified.MovieActionDictImpl.h"
#include "Typified.NamedActionsDictImpl.h"
#include "Typified.OutlineItemDictImpl.h"
#include "Typified.PageObjAdditionalActionsDictImpl.h"
#include "Typified.PageObjectImpl.h"
#include "Typified.RemoteGoToActionDictImpl.h"
#include "Typified.RenditionActionDictImpl.h"
#include "Typified.ResetFormActionDictImpl.h"
#include "Typified.RichMediaExecuteActionDictImpl.h"
#include "Typified.SoundActionDictImpl.h"
#include "Typified.SubmitFormActionDictImpl.h"
#include "Typified.TargetDictImpl.h"
#include "Typified.ThreadActionDictImpl.h"
#include "Typified.ThreadDict.h"
#include "Typified.TransitionDict.h"
#include "Typified.TransitionActionDictImpl.h"
#include "Typified.URIActionDictImpl.h"
#include "Typified.URIDictImpl.h"
#include "Typified.UnorderedActionStateTypeEnumOptionalContentGroupDictArrayImpl.h"
#include "Typified.UnorderedFieldDictTextStringStringArrayImpl.h"
#include "Typified.UnorderedTextStringStreamArrayImpl.h"
#include "Typified.WindowsLaunchParameterDictImpl.h"
#include "Typified/TypifiedDestinationImpl.h"
#include "TypifiedTestSupport.h"
#include "Tsl/Registry.h"
#include "Values/PdfValueToStringConverter.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

// Fixture that is a test case and a document at once, so a test body can call Dict, Name, Ref,
// Wrap and Factory directly. The usual path is to build a raw dictionary, wrap it in a generated
// class, act through the interface, then check the raw dictionary again with NameAt, Show or
// StoredBytes. That works because the wrapper shares the dictionary with the test.
// ExpectInternalError marks misuse by the caller, ExpectCheckError a value in the file that does
// not fit.
class Actions : public ::testing::Test, public CTypifiedDocument {
protected:
    // Takes a string_view so that a string may hold zero bytes when its length is given. The
    // result is typed as the base value so that strings and names can stand side by side in one
    // table or array.
    Tsl::CPtr<CPdfValue> String(std::string_view bytes) { return Tsl::CPtr<CPdfValue>(values.String(bytes).Get()); }
    // The value as PDF text, to show that a read left it as it was.
    std::string Show(CPdfValue* value)
    {
        // One-line layout and bare LF breaks give a compact text that can be compared with
        // literals such as <</S/Named>>. Comparing the text before and after a series of reads
        // reveals any key that was added, dropped or changed.
        Tsl::CString text;
        CPdfValueToStringConverter(CPdfValueToStringConverter::LayoutOneLine, document.Get(), false,
                                   CPdfValueToStringConverter::LineBreakLf)
            .Convert(text, value);
        return text.Std();
    }
    // The bytes of the string under the key.
    static std::string StoredBytes(const CPdfDictionary& dictionary, const char* key)
    {
        // A missing key and a value that is not a string both give "(none)", so a failed
        // comparison prints something readable instead of following a null pointer.
        const CPdfValue* value = dictionary.Lookup(Tsl::CString(key));
        if (!value || value->GetType() != PdfValueString)
            return "(none)";
        const CStringBytes& bytes = value->AsString()->GetStringBytes();
        // The length comes from the stored size, not from a terminator, so zero bytes survive the
        // copy.
        return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    }
    // A new action of the class made by the factory, as a host makes one.
    template <class I> Tsl::CPtr<I> New(const char16_t* name)
    {
        // The factory returns the general item type and the cast picks the wanted interface. The
        // result is null if nothing was made or if the class lacks that interface, so a caller has
        // to check it before use.
        Tsl::CPtr<ITypifiedItem> item;
        Factory()->CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        return Tsl::CPtr<I>(dynamic_cast<I*>(item.Get()));
    }
    static CPdfDictionary* DictionaryOf(ITypifiedItem* item)
    {
        // Returns a plain pointer that adds no ownership, so the item must stay alive while the
        // dictionary is used. The item must be a CTypifiedItem, because the cast result is used at
        // once.
        return dynamic_cast<CTypifiedItem*>(item)->GetDictionary();
    }
    // Holds S alone and no Type, so a read that quietly filled in Type would show up in the text
    // of the dictionary.
    Tsl::CPtr<CPdfDictionary> Action(const char* kind) { return Dict({{"S", Name(kind)}}); }
};

// Goes through the global registry, not through a document's factory. The answer is false both
// when no object comes back and when the object lacks the interface I.
template <class I> bool Creates(const char* name)
{
    Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString::FromUtf8(std::string("Typified.") + name));
    return dynamic_cast<I*>(object.Get()) != nullptr;
}

TEST(TypifiedActions, EachRegisteredNameCreatesItsClass)
{
    // A type cannot be kept in a table, but every instantiation of Creates has the same signature,
    // so each row carries its interface as a function pointer. Adding a class means adding a row
    // with its registered name, without the "Typified." prefix.
    const struct {
        const char* name;
        bool (*creates)(const char*);
    } classes[] = {
        {"ActionsDict", &Creates<IActionsDict>},
        {"GetOCGStateActionDict", &Creates<IGetOCGStateActionDict>},
        {"RemoteGoToActionDict", &Creates<IRemoteGoToActionDict>},
        {"NamedActionsDict", &Creates<INamedActionsDict>},
        {"URIActionDict", &Creates<IURIActionDict>},
        {"GoToDPartActionDict", &Creates<IGoToDPartActionDict>},
        {"SubmitFormActionDict", &Creates<ISubmitFormActionDict>},
        {"JavaScriptActionDict", &Creates<IJavaScriptActionDict>},
        {"ImportDataActionDict", &Creates<IImportDataActionDict>},
        {"HideActionDict", &Creates<IHideActionDict>},
        {"ResetFormActionDict", &Creates<IResetFormActionDict>},
        {"RenditionActionDict", &Creates<IRenditionActionDict>},
        {"LaunchActionDict", &Creates<ILaunchActionDict>},
        {"SoundActionDict", &Creates<ISoundActionDict>},
        {"MovieActionDict", &Creates<IMovieActionDict>},
        {"EmbeddedGoToActionDict", &Creates<IEmbeddedGoToActionDict>},
        {"TransitionActionDict", &Creates<ITransitionActionDict>},
        {"GoToActionDict", &Creates<IGoToActionDict>},
        {"GoTo3DViewDict", &Creates<IGoTo3DViewDict>},
        {"ThreadActionDict", &Creates<IThreadActionDict>},
        {"RichMediaExecuteActionDict", &Creates<IRichMediaExecuteActionDict>},
        {"AdditionalActionsDict", &Creates<IAdditionalActionsDict>},
        {"AnnotAdditionalActionsDict", &Creates<IAnnotAdditionalActionsDict>},
        {"FormFieldAdditionalActionsDict", &Creates<IFormFieldAdditionalActionsDict>},
        {"PageObjAdditionalActionsDict", &Creates<IPageObjAdditionalActionsDict>},
        {"CatalogAdditionalActionsDict", &Creates<ICatalogAdditionalActionsDict>},
        {"TargetDict", &Creates<ITargetDict>},
        {"WindowsLaunchParameterDict", &Creates<IWindowsLaunchParameterDict>},
        {"URIDict", &Creates<IURIDict>},
    };
    // EXPECT rather than ASSERT lets the loop run on after a failure, and the streamed name tells
    // which row failed.
    for (const auto& c : classes)
        EXPECT_TRUE(c.creates(c.name)) << c.name;
    // Every action class is an action; no kind is another kind.
    EXPECT_TRUE(Creates<IActionsDict>("LaunchActionDict"));
    // These negative checks show that Creates can tell sibling classes apart; without them, a cast
    // that succeeded for everything would pass the whole table.
    EXPECT_FALSE(Creates<IGoToActionDict>("LaunchActionDict"));
    EXPECT_FALSE(Creates<ICatalogAdditionalActionsDict>("AnnotAdditionalActionsDict"));
}

TEST(TypifiedActions, KeyTablesGiveOwnKeysThenTypeSAndNext)
{
    // The tail shared by the action classes. Every key ends with a space so that rows can simply
    // be joined: "D:0r " plus this tail gives "D:0r Type:0 S:0r Next:2 ". It has to stay last in
    // each action row because the comparison covers the order of the keys too.
    const std::string action = "Type:0 S:0r Next:2 ";
    const struct {
        const char* name;
        std::string rows;
    } tables[] = {
        {"ActionsDict", action},
        {"GoToActionDict", "D:0r " + action},
        {"RemoteGoToActionDict", "F:0r D:0r NewWindow:2 " + action},
        {"EmbeddedGoToActionDict", "F:0 D:0r NewWindow:0 T:0 " + action},
        {"GoToDPartActionDict", "Dp:8r " + action},
        {"GoTo3DViewDict", "TA:0r V:0r " + action},
        {"RichMediaExecuteActionDict", "TA:8r TI:8 CMD:8r " + action},
        {"LaunchActionDict", "F:0 Win:0 Mac:0 Unix:0 NewWindow:2 " + action},
        {"JavaScriptActionDict", "JS:0r " + action},
        {"HideActionDict", "T:0r H:0 " + action},
        {"GetOCGStateActionDict", "State:0r PreserveRB:0 " + action},
        {"MovieActionDict", "Annotation:0 T:0 Operation:0 " + action},
        {"RenditionActionDict", "R:0 AN:0 OP:0 JS:0 " + action},
        {"ResetFormActionDict", "Fields:3 Flags:0 " + action},
        {"ImportDataActionDict", "F:0r " + action},
        {"NamedActionsDict", "N:0r " + action},
        {"SubmitFormActionDict", "F:0r Fields:3 Flags:0 " + action},
        {"SoundActionDict", "Sound:0r Volume:0 Synchronous:0 Repeat:0 Mix:0 " + action},
        {"ThreadActionDict", "F:0 D:0r B:0 " + action},
        {"TransitionActionDict", "Trans:0r " + action},
        {"URIActionDict", "URI:0r IsMap:0 " + action},
        {"AdditionalActionsDict", ""},
        {"AnnotAdditionalActionsDict", "E:2 X:2 D:2 U:2 Fo:0 Bl:0 PO:5 PC:5 PV:5 PI:5 "},
        {"FormFieldAdditionalActionsDict", "K:3 F:3 V:3 C:3 "},
        {"PageObjAdditionalActionsDict", "O:2 C:2 "},
        {"CatalogAdditionalActionsDict", "WC:4 WS:4 DS:4 WP:4 DP:4 "},
        {"TargetDict", "R:0r N:0 P:0 A:0 T:0 "},
        {"WindowsLaunchParameterDict", "F:0r D:0 O:0 P:0 "},
        {"URIDict", "Base:0 "},
    };
    // The whole text is compared, so an extra key, a missing key, a changed number or a different
    // order fails the row. The additional-actions classes do not get the action tail, and their
    // common base has an empty table.
    for (const auto& t : tables)
        EXPECT_EQ(KeyRows(Tsl::CUnicodeString::FromUtf8(std::string("Typified.") + t.name).Std().c_str()), t.rows) << t.name;
}

TEST_F(Actions, ReadingAnActionWritesNothingAndReadsItsKind)
{
    // The test keeps its own pointer to the dictionary, so it can count the keys after the wrap
    // and later see what SetS wrote.
    Tsl::CPtr<CPdfDictionary> empty = Dict();
    Tsl::CPtr<IActionsDict> action = Wrap<CActionsDictImpl>(empty.Get());
    EXPECT_EQ(empty->GetCount(), 0); // a wrap is a read
    // A missing S is an ordinary state, reported as NotInTable and not as an error. A missing Next
    // likewise gives kind 0, count 0 and a null action.
    EXPECT_EQ(action->GetS(), ActionsDictS_NotInTable);
    EXPECT_EQ(action->GetNextKind(), 0);
    EXPECT_EQ(action->GetNextCount(), 0);
    EXPECT_FALSE(action->GetNext());
    // The name must match exactly: "goto" fails on case, "Launc" on its missing last letter, and
    // the string GoTo fails because S has to be a name object even when the bytes agree.
    const struct {
        Tsl::CPtr<CPdfValue> s;
        TActionsDictS read;
    } kinds[] = {
        {Name("goto"), ActionsDictS_NotInTable},  {String("GoTo"), ActionsDictS_NotInTable},
        {Name("Launc"), ActionsDictS_NotInTable}, {Name("Trans"), ActionsDictS_Trans},
        {Name("GoToDp"), ActionsDictS_GoToDp},    {Name("RichMediaExecute"), ActionsDictS_RichMediaExecute},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(Wrap<CActionsDictImpl>(Dict({{"S", k.s}}).Get())->GetS(), k.read);
    // The setter turns the enumerator into its stored name and writes it straight into the wrapped
    // dictionary, which is why the next check can look at the raw key.
    action->SetS(ActionsDictS_SetOCGState);
    EXPECT_EQ(NameAt(*empty, "S"), "SetOCGState");
    // A value without a name is the caller's error; S stays as it was.
    ExpectInternalError([&] { action->SetS(static_cast<TActionsDictS>(20)); });
    // The value is checked before anything is written, so a refused call leaves the earlier name
    // and not an empty or half-changed key.
    EXPECT_EQ(NameAt(*empty, "S"), "SetOCGState");
}

TEST_F(Actions, NewActionsCarryTheirKindAndTheDocumentPartActionReadsAsItself)
{
    // The class name is no guide to the stored name: GetOCGStateActionDict writes SetOCGState and
    // GoToDPartActionDict writes GoToDp. The base class has no kind of its own, so its new
    // dictionary gets Type but no S, which NameAt shows as an empty text.
    const struct {
        const char16_t* name;
        const char* s;
        TActionsDictS read;
    } kinds[] = {
        {u"Typified.GoToActionDict", "GoTo", ActionsDictS_GoTo},
        {u"Typified.GoToDPartActionDict", "GoToDp", ActionsDictS_GoToDp},
        {u"Typified.GetOCGStateActionDict", "SetOCGState", ActionsDictS_SetOCGState},
        {u"Typified.SoundActionDict", "Sound", ActionsDictS_Sound},
        {u"Typified.MovieActionDict", "Movie", ActionsDictS_Movie},
        {u"Typified.ActionsDict", "", ActionsDictS_NotInTable},
    };
    for (const auto& k : kinds) {
        Tsl::CPtr<IActionsDict> action = New<IActionsDict>(k.name);
        // Fatal on purpose, since the lines below follow the pointer.
        ASSERT_TRUE(action);
        EXPECT_EQ(NameAt(*DictionaryOf(action.Get()), "S"), k.s);
        EXPECT_EQ(NameAt(*DictionaryOf(action.Get()), "Type"), "Action");
        EXPECT_EQ(action->GetS(), k.read);
    }
    // A document part action read back through the base goes down to its own class.
    Tsl::CPtr<IActionsDict> part = New<IActionsDict>(u"Typified.GoToDPartActionDict");
    // A second wrapper over the same dictionary, this time of the base class, as a reader would
    // meet the action. Its C++ type says nothing about the kind, so the down-cast must rely on the
    // stored S.
    Tsl::CPtr<IActionsDict> base = Wrap<CActionsDictImpl>(DictionaryOf(part.Get()));
    EXPECT_TRUE(base->AsGoToDPartActionDict());
    EXPECT_FALSE(base->AsGoToActionDict());
    // Writing the enumerator must give the same name the factory gave, otherwise an action written
    // this way would no longer go down to its own class.
    base->SetS(ActionsDictS_GoToDp);
    EXPECT_EQ(NameAt(*DictionaryOf(base.Get()), "S"), "GoToDp");
}

TEST_F(Actions, ADownCastComparesTheKindUnderS)
{
    Tsl::CPtr<CPdfDictionary> goTo = Action("GoTo");
    // Taken before the wrap, so the later comparison covers the wrap as well as all the
    // down-casts, successful and refused.
    const std::string before = Show(goTo.Get());
    Tsl::CPtr<IActionsDict> action = Wrap<CActionsDictImpl>(goTo.Get());
    EXPECT_TRUE(action->AsGoToActionDict());
    EXPECT_FALSE(action->AsLaunchActionDict()); // a GoTo action is never read as a Launch action
    EXPECT_FALSE(action->AsURIActionDict());
    EXPECT_FALSE(action->AsMovieActionDict()); // nor as a movie or a sound action
    EXPECT_FALSE(action->AsSoundActionDict());
    // GoToDp begins with GoTo, so a comparison by prefix would wrongly accept it here.
    EXPECT_FALSE(Wrap<CActionsDictImpl>(Action("GoToDp").Get())->AsGoToActionDict());
    EXPECT_EQ(Show(goTo.Get()), before);
    // An action without S (or with no kind name under it) goes to any kind, and stays as it is.
    Tsl::CPtr<CPdfDictionary> unnamed = Dict({{"D", values.Array({ValueTest::CValues::Int(0), Name("Fit")})}});
    // With nothing under S there is no kind to contradict, so the same wrapper goes down to a
    // Launch action and to a GoTo action alike. A caller that needs to know the kind must ask GetS
    // first.
    Tsl::CPtr<IActionsDict> plain = Wrap<CActionsDictImpl>(unnamed.Get());
    EXPECT_TRUE(plain->AsLaunchActionDict());
    Tsl::CPtr<IGoToActionDict> asGoTo = plain->AsGoToActionDict();
    ASSERT_TRUE(asGoTo);
    // The new view reads the shared dictionary, so it finds the array [0 /Fit] that was put there
    // before any class was chosen.
    EXPECT_TRUE(asGoTo->GetD());
    // A down-cast does not stamp its kind on the dictionary; if it did, the first cast tried would
    // decide what the action is from then on.
    EXPECT_FALSE(unnamed->HasKey(Tsl::CString("S")));
    // Through a reference: the same object, S compared as well.
    Tsl::CPtr<IActionsDict> indirect = WrapObject<CActionsDictImpl>(AddObject(5, Action("URI").Get()));
    Tsl::CPtr<IURIActionDict> uri = indirect->AsURIActionDict();
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->GetObject()->GetObjectNumber(), 5);
    EXPECT_FALSE(indirect->AsJavaScriptActionDict());
    // The kind's own pair gives the object itself; another kind's pair is the caller's error.
    Tsl::CPtr<IActionsDict> asBase = uri.Get();
    // Equal pointers show that no new wrapper is made when the object already has the wanted
    // class.
    EXPECT_EQ(asBase->AsURIActionDict().Get(), uri.Get());
    // Compare this with the base-class wrapper above, which answers null for a wrong kind. Once
    // the C++ object is itself a URI action, asking it for another kind is a mistake in the
    // program and raises an error.
    ExpectInternalError([&] { asBase->AsGoToActionDict(); });
    // A copy through the base keeps its class.
    Tsl::CPtr<IActionsDict> copy;
    // The copy is requested through the base interface, yet its own-kind cast gives back the copy
    // itself, so its class is the URI action and not the base. It also has an object of its own,
    // with a number other than 5.
    asBase->Clone(copy);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->AsURIActionDict().Get(), dynamic_cast<IURIActionDict*>(copy.Get()));
    EXPECT_NE(copy->GetObject()->GetObjectNumber(), 5);
}

TEST_F(Actions, TheNextChainAsOneActionOrAnArray)
{
    // Without a Type key on purpose: the text check further down would fail if a getter completed
    // the dictionary while reading it.
    Tsl::CPtr<CPdfDictionary> second = Action("Named");
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"S", Name("GoTo")}, {"Next", second}});
    Tsl::CPtr<IActionsDict> action = Wrap<CActionsDictImpl>(dictionary.Get());
    // In this test the kind is 0 for no key, 2 for a single dictionary, 3 for an array and 6 for
    // an integer. Count and GetNextAt hide the difference between the first three: one dictionary
    // counts as a list of one.
    EXPECT_EQ(action->GetNextKind(), 2);
    EXPECT_EQ(action->GetNextCount(), 1);
    ASSERT_TRUE(action->GetNextAt(0));
    EXPECT_EQ(action->GetNextAt(0)->GetS(), ActionsDictS_Named);
    // An index past the end gives null, so a loop may probe for the end; a negative index, tried
    // near the end of this test, raises an error instead.
    EXPECT_FALSE(action->GetNextAt(1));
    ASSERT_TRUE(action->GetNext());
    EXPECT_TRUE(action->GetNext()->AsNamedActionsDict());
    EXPECT_EQ(Show(second.Get()), "<</S/Named>>"); // the reads wrote nothing
    // Appending to a single action turns Next into an array with the old action at index 0 and the
    // new one at index 1. That makes kind 3 and count 2.
    Tsl::CPtr<IActionsDict> added = action->AppendNewNext(false);
    ASSERT_TRUE(added);
    EXPECT_EQ(action->GetNextKind(), 3);
    EXPECT_EQ(action->GetNextCount(), 2);
    // GetNext serves the single form only. Once Next is an array it gives null even though there
    // are actions, so code that walks the chain must use the count and GetNextAt.
    EXPECT_FALSE(action->GetNext());
    EXPECT_EQ(Show(DictionaryOf(added.Get())), "<</Type/Action>>"); // a new action has its Type
    added->SetS(ActionsDictS_JavaScript);
    EXPECT_TRUE(action->GetNextAt(1)->AsJavaScriptActionDict());
    Tsl::CPtr<IActionsDict> indirect = action->AppendNewNext(true);
    ASSERT_TRUE(indirect->GetObject());
    // The element is already indirect from AppendNewNext(true). Asking again must not move it to a
    // new object, or references to the old number would point elsewhere.
    action->MakeNextIndirectAt(2);
    EXPECT_EQ(action->GetNextAt(2)->GetObject()->GetObjectNumber(), indirect->GetObject()->GetObjectNumber());
    // Three elements are present, so 5 lies beyond the end. The call is refused before the array
    // changes, as the count of 3 shows.
    ExpectInternalError([&] { action->InsertNewNextAt(5, false); });
    EXPECT_EQ(action->GetNextCount(), 3);
    ExpectInternalError([&] { action->AppendNext(nullptr); });
    // Removing an element closes the gap: the JavaScript action moves from index 1 to index 0, so
    // indexes kept from before are out of date.
    action->RemoveNextAt(0);
    EXPECT_EQ(action->GetNextAt(0)->GetS(), ActionsDictS_JavaScript);
    // Clearing keeps an empty array under the key, with kind 3 and count 0. Setting null is what
    // removes the key, and only then does HasNext become false.
    action->ClearNext();
    EXPECT_EQ(action->GetNextKind(), 3);
    EXPECT_EQ(action->GetNextCount(), 0);
    action->SetNext(nullptr);
    EXPECT_FALSE(action->HasNext());
    // With the key gone the new action is stored as a single dictionary again, hence kind 2 and a
    // GetNext that answers.
    Tsl::CPtr<IActionsDict> created = action->CreateNext(false);
    EXPECT_EQ(action->GetNextKind(), 2);
    EXPECT_TRUE(action->GetNext());
    ExpectInternalError([&] { action->GetNextAt(-1); });
    // A Next of another kind is content of the file: nothing wraps it, get-or-create refuses it.
    Tsl::CPtr<IActionsDict> odd = Wrap<CActionsDictImpl>(Dict({{"Next", ValueTest::CValues::Int(4)}}).Get());
    // The kind still reports what is there, while the typed getters answer null. Reading a file
    // with an odd Next therefore does not raise an error; only the attempt to create over it does.
    EXPECT_EQ(odd->GetNextKind(), 6);
    EXPECT_FALSE(odd->GetNext());
    EXPECT_FALSE(odd->GetNextAt(0));
    ValueTest::ExpectCheckError([&] { odd->GetOrCreateNext(false); }, ERR_QUILLON_INVALID_FILE);
}

TEST_F(Actions, GoToAndRemoteGoToDestinations)
{
    Tsl::CPtr<CPdfDictionary> page = Dict({{"Type", Name("Page")}});
    // The page has to sit behind a reference, since the array form is expected to be recognised as
    // a page reference.
    Tsl::CPtr<CPdfValue> pageRef = Ref(3, Tsl::CPtr<CPdfValue>(page.Get()));
    // Four spellings of D that must all come out as a destination. The dictionary form is looked
    // through to its inner D, so it gives the same kind and the same name Chapter1 as the bare
    // name and the string.
    const struct {
        const char* what;
        Tsl::CPtr<CPdfValue> d;
        TDestinationKind kind;
    } forms[] = {
        {"array", Tsl::CPtr<CPdfValue>(values.Array({pageRef, Name("Fit")}).Get()), DestinationKindPageReference},
        {"name", Name("Chapter1"), DestinationKindNamed},
        {"string", String("Chapter1"), DestinationKindNamed},
        {"dictionary", Tsl::CPtr<CPdfValue>(Dict({{"D", String("Chapter1")}}).Get()), DestinationKindNamed},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        Tsl::CPtr<IGoToActionDict> goTo = Wrap<CGoToActionDictImpl>(Dict({{"S", Name("GoTo")}, {"D", f.d}}).Get());
        Tsl::CPtr<ITypifiedDestination> destination = goTo->GetD();
        ASSERT_TRUE(destination);
        EXPECT_EQ(destination->GetKind(), f.kind);
        // Only the named forms have a name to fetch; the page-reference row skips this part.
        if (f.kind == DestinationKindNamed) {
            Tsl::CArray<unsigned char> name;
            destination->GetName(name);
            EXPECT_EQ(Text(name), "Chapter1");
        }
    }
    // CreateD keeps a destination that is there and makes one only where the
    // key holds nothing.
    Tsl::CPtr<CPdfDictionary> named = Dict({{"S", Name("GoTo")}, {"D", Name("Chapter1")}});
    Tsl::CPtr<ITypifiedDestination> kept = Wrap<CGoToActionDictImpl>(named.Get())->CreateD();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetKind(), DestinationKindNamed);
    EXPECT_EQ(NameAt(*named, "D"), "Chapter1");
    // The same keep-what-is-there rule on the thread action. The raw type is checked as well, so
    // that turning the string into a name would be noticed.
    Tsl::CPtr<CPdfDictionary> thread = Dict({{"D", String("Article")}});
    EXPECT_EQ(Wrap<CThreadActionDictImpl>(thread.Get())->GetOrCreateDDestination()->GetKind(), DestinationKindNamed);
    EXPECT_EQ(thread->Lookup(Tsl::CString("D"))->GetType(), PdfValueString);
    Tsl::CPtr<CPdfDictionary> wrong = Dict({{"S", Name("GoToR")}, {"D", ValueTest::CValues::Int(3)}, {"F", String("other.pdf")}});
    Tsl::CPtr<IRemoteGoToActionDict> remote = Wrap<CRemoteGoToActionDictImpl>(wrong.Get());
    // The integer 3 is no destination and reads as null without an error. Only CreateD, which
    // would have to replace it, complains.
    EXPECT_FALSE(remote->GetD());
    EXPECT_FALSE(remote->GetF()); // a file named by a string has no accessor here
    EXPECT_FALSE(remote->GetNewWindow());
    // A value of another kind is the file's fault: reported, and kept.
    ValueTest::ExpectCheckError([&] { remote->CreateD(); }, ERR_QUILLON_INVALID_FILE);
    EXPECT_EQ(wrong->Lookup(Tsl::CString("D"))->GetType(), PdfValueInt);
    // Setting null removes the key whatever it held, which is also the way to get rid of a value
    // that CreateD refuses to overwrite.
    remote->SetD(nullptr);
    EXPECT_FALSE(wrong->HasKey(Tsl::CString("D")));
}

TEST_F(Actions, TheNamedActionKeepsNamesOfItsOwnViewer)
{
    // The name is not in the table, so the enumerator alone would lose it. GetNName gives the
    // stored text, and code that copies or shows such an action has to use that.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"S", Name("Named")}, {"N", Name("AcroSendMail:SendMail")}});
    Tsl::CPtr<INamedActionsDict> named = Wrap<CNamedActionsDictImpl>(dictionary.Get());
    EXPECT_EQ(named->GetN(), NamedActionsDictN_NotInTable);
    EXPECT_EQ(named->GetNName().Std(), "AcroSendMail:SendMail");
    named->SetNName(Tsl::CString("NextPage"));
    EXPECT_EQ(named->GetN(), NamedActionsDictN_NextPage);
    // The enumerator and the stored name differ here: FitWidth is written as FitVisible, and that
    // name reads back as FitWidth. Comparing the raw key with the enumerator's name would go
    // wrong.
    named->SetN(NamedActionsDictN_FitWidth);
    EXPECT_EQ(NameAt(*dictionary, "N"), "FitVisible");
    ExpectInternalError([&] { named->SetN(static_cast<TNamedActionsDictN>(28)); });
    EXPECT_EQ(NameAt(*dictionary, "N"), "FitVisible");
    EXPECT_EQ(named->GetN(), NamedActionsDictN_FitWidth); // both names of the pair read as one value
    EXPECT_EQ(Wrap<CNamedActionsDictImpl>(Dict({{"N", String("NextPage")}}).Get())->GetNName().Std(), "");
}

TEST_F(Actions, StateAndFieldsArraysAreStoredOnlyByAChange)
{
    Tsl::CPtr<CPdfDictionary> ocg = Action("SetOCGState");
    Tsl::CPtr<IGetOCGStateActionDict> setState = Wrap<CGetOCGStateActionDictImpl>(ocg.Get());
    EXPECT_EQ(setState->GetStateCount(), 0);
    // The returned array is real but not yet attached to the dictionary. It remembers where it
    // belongs, and its first change puts it under State, so merely asking for it leaves the file
    // alone.
    Tsl::CPtr<IUnorderedActionStateTypeEnumOptionalContentGroupDictArray> state = setState->GetState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->GetCount(), 0);
    EXPECT_FALSE(ocg->HasKey(Tsl::CString("State"))); // the read stored no empty array
    state->AddActionStateTypeEnum(ActionStateType_Toggle);
    EXPECT_EQ(setState->GetStateCount(), 1); // the first change stores it
    // With no key stored the answer is true, so false has to be written explicitly to take effect.
    EXPECT_TRUE(setState->GetPreserveRB());
    setState->SetPreserveRB(false);
    EXPECT_FALSE(setState->GetPreserveRB());

    Tsl::CPtr<CPdfDictionary> single = Dict({{"State", Name("OFF")}});
    Tsl::CPtr<IGetOCGStateActionDict> one = Wrap<CGetOCGStateActionDictImpl>(single.Get());
    // A lone name is presented as an array of one element, so callers need no special case for it.
    EXPECT_EQ(one->GetStateCount(), 1);
    EXPECT_EQ(one->GetState()->GetActionStateTypeEnumAt(0), ActionStateType_OFF);
    EXPECT_EQ(single->Lookup(Tsl::CString("State"))->GetType(), PdfValueName); // a single name stays one

    // Both form actions offer the same kind of Fields array, so one loop can hold them to the same
    // rule. They are reached through the base wrapper, which adds the down-cast to the path under
    // test.
    for (const char* kind : {"ResetForm", "SubmitForm"}) {
        SCOPED_TRACE(kind);
        Tsl::CPtr<CPdfDictionary> form = Action(kind);
        Tsl::CPtr<IActionsDict> action = Wrap<CActionsDictImpl>(form.Get());
        Tsl::CPtr<IUnorderedFieldDictTextStringStringArray> fields =
            std::string(kind) == "ResetForm" ? action->AsResetFormActionDict()->GetFields()
                                             : action->AsSubmitFormActionDict()->GetFields();
        ASSERT_TRUE(fields);
        EXPECT_EQ(fields->GetCount(), 0);
        EXPECT_FALSE(form->HasKey(Tsl::CString("Fields")));
        fields->AddString(Tsl::CString("name.first"));
        EXPECT_EQ(form->Lookup(Tsl::CString("Fields"))->GetType(), PdfValueArray);
    }

    // One array of this document given to two actions is shared; one of
    // another document is imported.
    Tsl::CPtr<IResetFormActionDict> first = Wrap<CResetFormActionDictImpl>(Action("ResetForm").Get());
    Tsl::CPtr<IResetFormActionDict> second = Wrap<CResetFormActionDictImpl>(Action("ResetForm").Get());
    Tsl::CPtr<IUnorderedFieldDictTextStringStringArray> shared = first->GetFields();
    shared->AddString(Tsl::CString("a"));
    second->SetFields(shared.Get());
    // The element is added through the first action's handle after the array was given to the
    // second. The second then counts 2, "a" and "b", which it could not do with a copy taken at
    // SetFields.
    shared->AddString(Tsl::CString("b"));
    EXPECT_EQ(second->GetFieldsCount(), 2);
    CTypifiedDocument other;
    Tsl::CPtr<CPdfArray> foreign = other.values.Array({Tsl::CPtr<CPdfValue>(other.values.String("f").Get())});
    // The wrapper is given the other document's factory, which ties the array to that document and
    // lets SetFields tell that it is foreign.
    Tsl::CPtr<IUnorderedFieldDictTextStringStringArray> theirs(
        new CUnorderedFieldDictTextStringStringArrayImpl(foreign.Get(), other.Factory()));
    Tsl::CPtr<CPdfDictionary> mine = Action("ResetForm");
    Wrap<CResetFormActionDictImpl>(mine.Get())->SetFields(theirs.Get());
    // A different address shows that the foreign array itself was not hung into this document, and
    // the count of 1 below shows that its element came along.
    EXPECT_NE(mine->Lookup(Tsl::CString("Fields")), foreign.Get());
    EXPECT_EQ(Wrap<CResetFormActionDictImpl>(mine.Get())->GetFieldsCount(), 1);
}

TEST_F(Actions, FieldNamesTellTextStringsFromPlainStrings)
{
    Tsl::CPtr<CPdfValue> field = Ref(8, Tsl::CPtr<CPdfValue>(Dict({{"T", String("name")}}).Get()));
    // The second element needs an explicit length of 4, because its third byte is zero and would
    // end an ordinary literal after two bytes.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict(
        {{"S", Name("ResetForm")},
         {"Fields", Tsl::CPtr<CPdfValue>(values.Array({field, String(std::string_view("\xFE\xFF\x00\x41", 4)), String("caf\xE9"),
                                                       String("plain.name"), Name("NotAField")})
                                              .Get())}});
    Tsl::CPtr<IUnorderedFieldDictTextStringStringArray> fields =
        Wrap<CResetFormActionDictImpl>(dictionary.Get())->GetFields();
    ASSERT_EQ(fields->GetCount(), 5);
    // The kinds are 0 for the field dictionary, 1 for text, 2 for a plain string and -1 for a
    // value that fits none. The byte-order mark makes the second element text and the byte E9
    // makes the third text, while the purely ASCII fourth stays a plain string.
    const std::int32_t kinds[] = {0, 1, 1, 2, -1};
    for (std::int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(fields->GetElementKind(i), kinds[i]) << i;
    EXPECT_EQ(fields->GetTextStringAt(1).ToUtf8(), "A");
    // The single stored byte E9 is decoded to one character, which UTF-8 writes as the two bytes
    // C3 A9.
    EXPECT_EQ(fields->GetTextStringAt(2).ToUtf8(), "caf\xC3\xA9");
    EXPECT_EQ(fields->GetStringAt(3).Std(), "plain.name");
    EXPECT_EQ(fields->GetTextStringAt(3).ToUtf8(), ""); // each kind reads its own elements
    // Streams of a text-or-stream array are streams.
    Tsl::CPtr<CPdfValue> stream = Ref(9, Tsl::CPtr<CPdfValue>(Dict({{"Length", ValueTest::CValues::Int(0)}}).Get()));
    Tsl::CPtr<CPdfObject> object;
    stream->AsObjRef()->GetObject(object, document.Get());
    // Up to here object 9 is only a dictionary. It has to be given a stream part before the array
    // is read, or its element would not count as a stream.
    CTypifiedObjectsFactory::CreateEmptyStreamPart(*object);
    Tsl::CPtr<CPdfArray> xfa = values.Array({String("template"), stream});
    Tsl::CPtr<IUnorderedTextStringStreamArray> parts(new CUnorderedTextStringStreamArrayImpl(xfa.Get(), Factory()));
    // The numbers belong to the array class: here 1 means a stream, while in the Fields array
    // above it means a text string.
    EXPECT_EQ(parts->GetElementKind(0), 0);
    EXPECT_EQ(parts->GetElementKind(1), 1);
}

TEST_F(Actions, UrisAreEscapedAndReadBackAsTheyWere)
{
    Tsl::CPtr<IURIActionDict> uri = New<IURIActionDict>(u"Typified.URIActionDict");
    CPdfDictionary* dictionary = DictionaryOf(uri.Get());
    EXPECT_EQ(uri->GetURI().ToUtf8(), "");
    EXPECT_FALSE(uri->HasIsMap());
    // The space becomes %20 and the accented letter, bytes C3 A9 in UTF-8, becomes %C3%A9. The
    // characters / ? = and & have a meaning in a URI and are written as they are.
    uri->SetURI(Tsl::CUnicodeString::FromUtf8("docs/a b.txt?x=1&y=\xC3\xA9"));
    EXPECT_EQ(StoredBytes(*dictionary, "URI"),
              "docs/a%20b.txt?x=1&y=%C3%A9");
    EXPECT_EQ(uri->GetURI().ToUtf8(), "docs/a b.txt?x=1&y=\xC3\xA9");
    // Unescaping is selective. %3f would turn into a question mark and start a query, so it stays
    // escaped, while %41%42 becomes AB and the three bytes E2 82 AC join into one character. An
    // escape that is cut short or has a digit that is not hexadecimal makes the whole result
    // empty.
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"a%3fb", "a%3fb"}, // an escaped delimiter stays data
        {"%41%42", "AB"},
        {"http://example.com/%E2%82%AC", "http://example.com/\xE2\x82\xAC"},
        {"bad%4", ""},
        {"bad%G1", ""},
        {"ends%", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Tsl::CPtr<CPdfDictionary> stored = Dict({{"S", Name("URI")}, {"URI", String(c.stored)}});
        Tsl::CPtr<IURIActionDict> read = Wrap<CURIActionDictImpl>(stored.Get());
        EXPECT_EQ(read->GetURI().ToUtf8(), c.read);
        // What was read, written back, leaves the bytes as they were.
        read->SetURI(read->GetURI());
        // For "%41%42" the text read is "AB", and escaping that afresh would store "AB". The
        // stored bytes must nevertheless stay "%41%42", so the setter cannot simply escape and
        // write. Rows that read as empty are left out of this comparison.
        if (*c.read) {
            EXPECT_EQ(StoredBytes(*stored, "URI"), c.stored);
        }
    }
    // The key must hold a string; a name reads as empty text and not as an error.
    EXPECT_EQ(Wrap<CURIActionDictImpl>(Dict({{"URI", Name("http")}}).Get())->GetURI().ToUtf8(), "");
}

TEST_F(Actions, LaunchUriAndScriptActionsAreOnlyRead)
{
    Tsl::CPtr<CPdfDictionary> launch = Dict({{"S", Name("Launch")},
                                             {"F", String("calc.exe")},
                                             {"Win", Dict({{"F", String("cmd.exe")}, {"O", String("open")}})},
                                             {"Mac", String("x")},
                                             {"NewWindow", ValueTest::CValues::Int(1)}});
    // The text is captured before the wrap and compared after the last getter, so it covers the
    // nested Win dictionary as well.
    const std::string launchText = Show(launch.Get());
    Tsl::CPtr<ILaunchActionDict> launcher = Wrap<CLaunchActionDictImpl>(launch.Get());
    // Kind 4 is the string form, which GetFText reads. GetF answers null for it, so a null from
    // GetF does not mean that F is missing.
    EXPECT_EQ(launcher->GetFKind(), 4);
    EXPECT_EQ(launcher->GetFText().ToUtf8(), "calc.exe");
    EXPECT_FALSE(launcher->GetF());
    Tsl::CPtr<IWindowsLaunchParameterDict> win = launcher->GetWin();
    ASSERT_TRUE(win);
    Tsl::CArray<unsigned char> file;
    // The result tells whether there was a string, and the bytes go to the argument. An empty file
    // name can thus be told from a missing one.
    EXPECT_TRUE(win->GetF(file));
    EXPECT_EQ(Text(file), "cmd.exe");
    EXPECT_EQ(win->GetO().Std(), "open");
    // HasMac asks only whether the key is present, so the string "x" is enough.
    EXPECT_TRUE(launcher->HasMac());
    EXPECT_FALSE(launcher->HasUnix());
    EXPECT_FALSE(launcher->GetNewWindow()); // only a boolean counts
    EXPECT_EQ(Show(launch.Get()), launchText);

    Tsl::CPtr<CPdfValue> script = Ref(12, Tsl::CPtr<CPdfValue>(Dict().Get()));
    Tsl::CPtr<CPdfObject> object;
    script->AsObjRef()->GetObject(object, document.Get());
    // Gives object 12 an empty stream part, so that JS is the stream form of a script and not a
    // plain dictionary.
    CTypifiedObjectsFactory::CreateEmptyStreamPart(*object);
    Tsl::CPtr<IJavaScriptActionDict> fromStream =
        Wrap<CJavaScriptActionDictImpl>(Dict({{"S", Name("JavaScript")}, {"JS", script}}).Get());
    EXPECT_EQ(fromStream->GetJSKind(), 2);
    EXPECT_EQ(fromStream->GetJSText().ToUtf8(), "");
    Tsl::CArray<unsigned char> bytes;
    // The buffer is filled beforehand so that a size of 0 afterwards proves that the call replaced
    // the old content and did not just leave an empty buffer alone.
    bytes.Add('x');
    EXPECT_TRUE(fromStream->GetJSBytes(bytes));
    EXPECT_EQ(bytes.GetSize(), 0u);
    Tsl::CPtr<CPdfDictionary> literal = Dict({{"S", Name("JavaScript")}, {"JS", String("app.alert(1)")}});
    const std::string literalText = Show(literal.Get());
    Tsl::CPtr<IJavaScriptActionDict> js = Wrap<CJavaScriptActionDictImpl>(literal.Get());
    EXPECT_EQ(js->GetJSKind(), 4);
    EXPECT_EQ(js->GetJSText().ToUtf8(), "app.alert(1)");
    EXPECT_TRUE(js->GetJSBytes(bytes));
    EXPECT_EQ(Text(bytes), "app.alert(1)");
    EXPECT_EQ(Show(literal.Get()), literalText);
    // The script is written as bytes and read back as text, so both accessors work on the same
    // stored value.
    js->SetJSBytes(Bytes("go()"));
    EXPECT_EQ(js->GetJSText().ToUtf8(), "go()");
    EXPECT_FALSE(Wrap<CJavaScriptActionDictImpl>(Dict({{"JS", Name("x")}}).Get())->GetJSBytes(bytes));
    // The buffer still held the earlier script, so this shows that a failed read empties it too. A
    // caller that ignores the result does not see stale bytes.
    EXPECT_EQ(bytes.GetSize(), 0u);
}

TEST_F(Actions, TheHideTargetAsAnnotationTextOrArray)
{
    Tsl::CPtr<CPdfDictionary> annotation = Dict({{"Subtype", Name("Widget")}});
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"S", Name("Hide")}, {"T", String("field.name")}});
    Tsl::CPtr<IHideActionDict> hide = Wrap<CHideActionDictImpl>(dictionary.Get());
    EXPECT_EQ(hide->GetTKind(), 4);
    EXPECT_EQ(hide->GetTText().ToUtf8(), "field.name");
    // A single string counts as a list of one, so the indexed getter works before any array
    // exists.
    EXPECT_EQ(hide->GetTTextCount(), 1);
    EXPECT_EQ(hide->GetTTextAt(0).ToUtf8(), "field.name");
    EXPECT_FALSE(hide->GetT());
    // H is not in the dictionary, so this is the default: the action hides unless told otherwise.
    EXPECT_TRUE(hide->GetH());
    // Appending an annotation to the single text turns T into an array with the text at 0 and the
    // annotation at 1. TAt and TTextAt share these indexes, and each gives an empty answer for an
    // element of the other form.
    hide->AppendT(Wrap<CAnnotationDictImpl>(annotation.Get()).Get());
    EXPECT_EQ(hide->GetTKind(), 3);
    EXPECT_EQ(hide->GetTCount(), 2);
    EXPECT_FALSE(hide->GetTAt(0));
    EXPECT_TRUE(hide->GetTAt(1));
    EXPECT_EQ(hide->GetTTextAt(1).ToUtf8(), "");
    hide->SetTTextAt(0, Tsl::CUnicodeString::FromUtf8("other"));
    EXPECT_EQ(hide->GetTTextAt(0).ToUtf8(), "other");
    // With two elements index 2 is one past the end. Removing there is an error, while inserting
    // there, as the next line does, is allowed and appends.
    ExpectInternalError([&] { hide->RemoveTTextAt(2); });
    hide->InsertTTextAt(2, Tsl::CUnicodeString::FromUtf8("last"));
    EXPECT_EQ(hide->GetTCount(), 3);
    hide->ClearT();
    EXPECT_EQ(hide->GetTCount(), 0);
    hide->SetTText(Tsl::CUnicodeString::FromUtf8("one"));
    // Clearing the single text removes the key itself, unlike ClearNext on an array, which leaves
    // an empty array behind.
    hide->ClearTText();
    EXPECT_FALSE(dictionary->HasKey(Tsl::CString("T")));
    hide->SetH(false);
    EXPECT_FALSE(hide->GetH());
}

TEST_F(Actions, UnionKeysOfViewsTargetsThreadsAndRenditions)
{
    Tsl::CPtr<IGoTo3DViewDict> view = Wrap<CGoTo3DViewDictImpl>(Dict({{"V", Name("N")}}).Get());
    // V is one key with several forms. The kind, 7 for a name and 6 for an integer, tells which
    // getter applies; the others answer with a neutral value. A 0 from GetVInteger may therefore
    // mean either the number 0 or another form.
    EXPECT_EQ(view->GetVKind(), 7);
    EXPECT_EQ(view->GetVName(), GoTo3DViewDictV_N);
    EXPECT_EQ(view->GetVInteger(), 0);
    // Each setter replaces the whole value, so after the integer is set the name getter no longer
    // finds N.
    view->SetVInteger(3);
    EXPECT_EQ(view->GetVKind(), 6);
    EXPECT_EQ(view->GetVName(), GoTo3DViewDictV_NotInTable);
    // This is a name but not a known one, so NotInTable alone does not say whether V is of another
    // form or holds an unfamiliar name.
    EXPECT_EQ(Wrap<CGoTo3DViewDictImpl>(Dict({{"V", Name("First")}}).Get())->GetVName(), GoTo3DViewDictV_NotInTable);
    view->SetVText(Tsl::CUnicodeString::FromUtf8("Front"));
    EXPECT_EQ(view->GetVText().ToUtf8(), "Front");
    EXPECT_FALSE(view->GetV());

    Tsl::CPtr<CPdfDictionary> targetDictionary = Dict({{"R", Name("C")}, {"P", Ref(14, ValueTest::CValues::Int(3))},
                                                       {"A", String("note")}, {"N", String("embedded.pdf")}});
    Tsl::CPtr<ITargetDict> target = Wrap<CTargetDictImpl>(targetDictionary.Get());
    EXPECT_EQ(target->GetR(), TargetDictR_C);
    // P is stored as a reference to object 14. The kind is that of the value behind the reference,
    // the integer 3, and not of the reference itself.
    EXPECT_EQ(target->GetPKind(), 6);
    EXPECT_EQ(target->GetPInteger(), 3);
    Tsl::CArray<unsigned char> bytes;
    EXPECT_FALSE(target->GetPBytes(bytes));
    EXPECT_EQ(target->GetAKind(), 4);
    EXPECT_EQ(target->GetAText().ToUtf8(), "note");
    EXPECT_TRUE(target->GetN(bytes));
    EXPECT_EQ(Text(bytes), "embedded.pdf");
    EXPECT_FALSE(target->GetT());
    // Targets nest through T, here first as an indirect object and then as a direct one. The
    // second is made through the returned wrapper and found again from the outer target, so the
    // wrapper works on the stored dictionary and not on a copy.
    Tsl::CPtr<ITargetDict> next = target->CreateT(true);
    next->CreateT(false);
    EXPECT_TRUE(target->GetT()->GetT());
    Tsl::CPtr<CPdfDictionary> embedded = Dict({{"S", Name("GoToE")}, {"T", targetDictionary}});
    EXPECT_EQ(Wrap<CEmbeddedGoToActionDictImpl>(embedded.Get())->GetT()->GetR(), TargetDictR_C);

    Tsl::CPtr<IThreadActionDict> thread =
        Wrap<CThreadActionDictImpl>(Dict({{"D", String("Article")}, {"B", ValueTest::CValues::Int(2)}}).Get());
    // D may be a destination or a thread, and B a number or a bead. The string is taken as a named
    // destination, so the thread getter answers null, just as the bead getter does for the number
    // 2.
    EXPECT_EQ(thread->GetDKind(), 4);
    ASSERT_TRUE(thread->GetDDestination());
    EXPECT_EQ(thread->GetDDestination()->GetKind(), DestinationKindNamed);
    EXPECT_FALSE(thread->GetDThread());
    EXPECT_EQ(thread->GetBKind(), 6);
    EXPECT_EQ(thread->GetBInteger(), 2);
    EXPECT_FALSE(thread->GetBBead());

    Tsl::CPtr<IRenditionActionDict> rendition =
        Wrap<CRenditionActionDictImpl>(Dict({{"JS", String("play()")}, {"OP", ValueTest::CValues::Real(2.0)}}).Get());
    EXPECT_EQ(rendition->GetJSKind(), 4);
    EXPECT_EQ(rendition->GetJSText().ToUtf8(), "play()");
    EXPECT_FALSE(rendition->GetJSStream());
    EXPECT_EQ(rendition->GetOP(), 2); // a real that holds a whole number
    EXPECT_TRUE(rendition->HasOP());

    Tsl::CPtr<IMovieActionDict> movie = Wrap<CMovieActionDictImpl>(Dict({{"Operation", Name("pause")}}).Get());
    // Names are compared with case, so "pause" is not taken for a known operation.
    EXPECT_EQ(movie->GetOperation(), MovieActionDictOperation_NotInTable);
    movie->SetOperation(MovieActionDictOperation_Resume);
    EXPECT_EQ(movie->GetOperation(), MovieActionDictOperation_Resume);
}

TEST_F(Actions, SoundTransitionAndBaseUriDictionaries)
{
    Tsl::CPtr<ISoundActionDict> sound = Wrap<CSoundActionDictImpl>(Dict({{"Volume", ValueTest::CValues::Int(1)}}).Get());
    // A whole number is accepted where a real is expected, so the integer 1 reads as 1.0.
    EXPECT_EQ(sound->GetVolume(), 1.0);
    EXPECT_FALSE(sound->GetSound());
    // The getter alone gives null and creates nothing. The call made here also stores what it
    // creates, as the plain getter then shows.
    EXPECT_TRUE(sound->GetOrCreateSound());
    EXPECT_TRUE(sound->GetSound());
    // Setting false writes the key and does not drop it, so an explicit false stays
    // distinguishable from no entry.
    sound->SetRepeat(false);
    EXPECT_TRUE(sound->HasRepeat());

    Tsl::CPtr<CPdfDictionary> transitionAction = Action("Trans");
    Tsl::CPtr<ITransitionActionDict> transition = Wrap<CTransitionActionDictImpl>(transitionAction.Get());
    EXPECT_FALSE(transition->GetTrans());
    Tsl::CPtr<ITransitionDict> made = transition->GetOrCreateTrans(false);
    ASSERT_TRUE(made);
    // The name Trans stands under S in the action but under Type in the transition dictionary that
    // is made here.
    EXPECT_EQ(NameAt(*DictionaryOf(made.Get()), "Type"), "Trans"); // a new dictionary gets its kind name
    EXPECT_TRUE(transition->GetTrans());

    Tsl::CPtr<CPdfDictionary> base = Dict();
    Tsl::CPtr<IURIDict> uri = Wrap<CURIDictImpl>(base.Get());
    EXPECT_FALSE(uri->HasBase());
    uri->SetBase(Tsl::CString("http://example.com/%41"));
    // Unlike the URI of an action, the base is passed through as plain bytes both ways; the
    // action's getter would have read %41 as A.
    EXPECT_EQ(uri->GetBase().Std(), "http://example.com/%41"); // no escapes of its own
    EXPECT_EQ(base->GetCount(), 1);
}

TEST_F(Actions, AdditionalActionsByTheirKinds)
{
    Tsl::CPtr<CPdfDictionary> goTo = Action("GoTo");
    Tsl::CPtr<CPdfDictionary> script = Action("JavaScript");
    // One dictionary with keys from all four kinds of holder. Nothing in such a dictionary names
    // its kind, so the common class goes down to each of them and the caller must know from the
    // context which one is right.
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"E", goTo}, {"K", script}, {"WC", goTo}, {"O", Name("x")}});
    const std::string before = Show(dictionary.Get());
    Tsl::CPtr<IAdditionalActionsDict> common = Wrap<CAdditionalActionsDictImpl>(dictionary.Get());
    Tsl::CPtr<IAnnotAdditionalActionsDict> annotation = common->AsAnnotAdditionalActionsDict();
    Tsl::CPtr<IFormFieldAdditionalActionsDict> field = common->AsFormFieldAdditionalActionsDict();
    Tsl::CPtr<ICatalogAdditionalActionsDict> catalog = common->AsCatalogAdditionalActionsDict();
    Tsl::CPtr<IPageObjAdditionalActionsDict> page = common->AsPageObjAdditionalActionsDict();
    ASSERT_TRUE(annotation && field && catalog && page);
    ASSERT_TRUE(annotation->GetE());
    EXPECT_TRUE(annotation->GetE()->AsGoToActionDict());
    EXPECT_FALSE(annotation->GetFo());
    ASSERT_TRUE(field->GetK());
    // The script action has S but no JS, which gives kind 0 and not a null action.
    EXPECT_EQ(field->GetK()->GetJSKind(), 0);
    EXPECT_TRUE(catalog->GetWC()); // the key fixes its class: a GoTo action is read as its script
    EXPECT_FALSE(page->GetO());
    EXPECT_EQ(Show(dictionary.Get()), before);
    // The common wrapper could go to every kind, but this object has already been made an
    // annotation holder. Asking it for another kind is an error, and asking for its own gives the
    // same object back.
    ExpectInternalError([&] { annotation->AsCatalogAdditionalActionsDict(); });
    EXPECT_EQ(annotation->AsAnnotAdditionalActionsDict().Get(), annotation.Get());
    ValueTest::ExpectCheckError([&] { page->GetOrCreateO(false); }, ERR_QUILLON_INVALID_FILE);
    // New actions under the keys get the names of their class.
    Tsl::CPtr<IJavaScriptActionDict> willClose = catalog->CreateWC(false);
    // CreateWC replaces the GoTo action that was under the key. WC has a fixed class, so the new
    // dictionary gets that class's S as well as Type.
    EXPECT_EQ(Show(DictionaryOf(willClose.Get())), "<</S/JavaScript/Type/Action>>");
    // CreateO replaces the name "x" that GetOrCreateO refused just before. O takes any action, so
    // the new dictionary gets Type but no S, and the caller has to choose the kind.
    Tsl::CPtr<IActionsDict> opened = page->CreateO(true);
    ASSERT_TRUE(opened->GetObject());
    EXPECT_EQ(Show(DictionaryOf(opened.Get())), "<</Type/Action>>");
    // The action is an indirect object, so storing it under C keeps its number: O and C then refer
    // to one shared action, not to two copies.
    page->SetC(opened.Get());
    EXPECT_EQ(page->GetC()->GetObject()->GetObjectNumber(), opened->GetObject()->GetObjectNumber());
    Tsl::CPtr<IAdditionalActionsDict> copy;
    // Cloned through the common interface, the copy must still be a page holder, or its O and C
    // could not be reached without another down-cast.
    page->Clone(copy);
    EXPECT_TRUE(dynamic_cast<IPageObjAdditionalActionsDict*>(copy.Get()));
}

TEST_F(Actions, TheCatalogOutlinesAndPagesHandOutTheirActions)
{
    Tsl::CPtr<CPdfDictionary> open = Dict({{"S", Name("Named")}, {"N", Name("FirstPage")}});
    Tsl::CPtr<CPdfDictionary> catalogDictionary =
        Dict({{"OpenAction", open}, {"AA", Dict({{"WP", Action("JavaScript")}})}});
    Tsl::CPtr<ICatalogDict> catalog = Wrap<CCatalogDictImpl>(catalogDictionary.Get());
    // The accessor for the action form of OpenAction returns the base class. The kind under S then
    // leads to the named action, whose N is read from the same dictionary.
    Tsl::CPtr<IActionsDict> action = catalog->GetOpenActionAsActionsDict();
    ASSERT_TRUE(action);
    ASSERT_TRUE(action->AsNamedActionsDict());
    EXPECT_EQ(action->AsNamedActionsDict()->GetN(), NamedActionsDictN_FirstPage);
    ASSERT_TRUE(catalog->GetAA());
    EXPECT_TRUE(catalog->GetAA()->GetWP());

    // The holder returns a base action from A, and the stored S is what allows the URI to be
    // reached from it.
    Tsl::CPtr<IOutlineItemDict> item =
        Wrap<COutlineItemDictImpl>(Dict({{"A", Dict({{"S", Name("URI")}, {"URI", String("http://a.b/")}})}}).Get());
    ASSERT_TRUE(item->GetA());
    EXPECT_EQ(item->GetA()->AsURIActionDict()->GetURI().ToUtf8(), "http://a.b/");

    // Follows the whole path from a page through its AA holder to the action under C. That action
    // comes back as the base class and goes down by its stored kind ResetForm.
    Tsl::CPtr<IPageObject> page = Wrap<CPageObjectImpl>(Dict({{"AA", Dict({{"C", Action("ResetForm")}})}}).Get());
    ASSERT_TRUE(page->GetAA());
    EXPECT_TRUE(page->GetAA()->GetC()->AsResetFormActionDict());
}

} // namespace
