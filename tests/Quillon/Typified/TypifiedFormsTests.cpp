// The generated interactive form, form field and FDF dictionaries: their
// registration, key tables, the button state names fields hold, and the
// reads of XFA and Doc that leave the file as it was.
#include "Typified.AcroFormDictImpl.h"
#include "Typified.BarcodeFieldDictImpl.h"
#include "Typified.CheckBoxAndRadioButtonFieldDictImpl.h"
#include "Typified.ChoiceFieldDictImpl.h"
#include "Typified.FDFCatalogDictImpl.h"
#include "Typified.FDFDictImpl.h"
#include "Typified.FDFFieldDictImpl.h"
#include "Typified.FDFPageDictImpl.h"
#include "Typified.FDFTemplateDictImpl.h"
#include "Typified.FDFTrailerDictImpl.h"
#include "Typified.FieldDictImpl.h"
#include "Typified.JavaScriptDictImpl.h"
#include "Typified.NamedPageReferenceDictImpl.h"
#include "Typified.PMDGenerationParametersDictImpl.h"
#include "Typified.SignatureFieldDictImpl.h"
#include "Typified.TextFieldDictImpl.h"
#include "Typified.UnorderedStringTextStringArray.h"
#include "Typified.UnorderedTextStringArray.h"
#include "Typified.UnorderedTextStringStreamArray.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

class Forms : public ::testing::Test, public CTypifiedDocument {};

TEST(TypifiedFormsClasses, EachRegisteredNameCreatesItsClass)
{
    ExpectEachNameCreatesItsClass({
        {u"Typified.FieldDict", IsA<CFieldDictImpl>},
        {u"Typified.AcroFormDict", IsA<CAcroFormDictImpl>},
        {u"Typified.TextFieldDict", IsA<CTextFieldDictImpl>},
        {u"Typified.ChoiceFieldDict", IsA<CChoiceFieldDictImpl>},
        {u"Typified.CheckBoxAndRadioButtonFieldDict", IsA<CCheckBoxAndRadioButtonFieldDictImpl>},
        {u"Typified.SignatureFieldDict", IsA<CSignatureFieldDictImpl>},
        {u"Typified.BarcodeFieldDict", IsA<CBarcodeFieldDictImpl>},
        {u"Typified.PMDGenerationParametersDict", IsA<CPMDGenerationParametersDictImpl>},
        {u"Typified.JavaScriptDict", IsA<CJavaScriptDictImpl>},
        {u"Typified.FDFTrailerDict", IsA<CFDFTrailerDictImpl>},
        {u"Typified.FDFCatalogDict", IsA<CFDFCatalogDictImpl>},
        {u"Typified.FDFDict", IsA<CFDFDictImpl>},
        {u"Typified.FDFFieldDict", IsA<CFDFFieldDictImpl>},
        {u"Typified.FDFPageDict", IsA<CFDFPageDictImpl>},
        {u"Typified.FDFTemplateDict", IsA<CFDFTemplateDictImpl>},
        {u"Typified.NamedPageReferenceDict", IsA<CNamedPageReferenceDictImpl>},
    });
    EXPECT_TRUE(CFieldDictImpl::Landed);
    EXPECT_TRUE(CAcroFormDictImpl::Landed);
}

TEST(TypifiedFormsClasses, KeyTablesListTheKeysInOrder)
{
    using V = std::vector<std::string>;
    const V field{"FT/3", "Parent/0", "Kids/0", "T/0", "TU/3", "TM/3", "Ff/0", "V/0",
                  "DV/0", "A/1",      "AA/2",   "DA/0", "Q/0", "DS/5", "RV/5"};
    EXPECT_EQ(KeyRows(CFieldDictImpl()), field);
    V text{"MaxLen/0"};
    text.insert(text.end(), field.begin(), field.end());
    EXPECT_EQ(KeyRows(CTextFieldDictImpl()), text); // its own key, then the field's
    EXPECT_EQ(KeyRows(CChoiceFieldDictImpl()).size(), 18u);
    EXPECT_EQ(KeyRows(CAcroFormDictImpl()),
              (V{"Fields/0/r", "NeedAppearances/0", "SigFlags/3", "CO/3", "DR/0", "DA/0", "Q/0", "XFA/5"}));
    EXPECT_EQ(KeyRows(CPMDGenerationParametersDictImpl()),
              (V{"Type/8/r", "Version/8/r", "Resolution/8", "Caption/8", "Symbology/8/r", "Width/8/r", "Height/8/r",
                 "XSymWidth/8/r", "XSymHeight/8/r", "ECC/8"}));
    EXPECT_EQ(KeyRows(CFDFTrailerDictImpl()), (V{"Root/0/r"}));
    EXPECT_EQ(KeyRows(CFDFCatalogDictImpl()), (V{"Version/4", "FDF/0/r", "Type/0/r"}));
    EXPECT_EQ(KeyRows(CFDFFieldDictImpl()).size(), 16u);
    EXPECT_EQ(KeyRows(CFDFTemplateDictImpl()), (V{"TRef/0/r", "Fields/0", "Rename/0"}));
    EXPECT_EQ(KeyRows(CNamedPageReferenceDictImpl()), (V{"Name/0/r", "F/0"}));
}

// A button's state is any name its widgets give it: the enumeration knows
// On and Off, the raw form reads and writes every other state name.
TEST_F(Forms, ButtonStatesReadAnyNameThroughTheRawForm)
{
    Tsl::CPtr<CPdfDictionary> dictionary =
        Dict({{"FT", Name("Btn")}, {"V", Name("Yes")}, {"DV", Name("Off")}, {"Opt", Array({Name("x")})}});
    const std::string before = Text(dictionary.Get());
    Tsl::CPtr<IFieldDict> field = Wrap<CFieldDictImpl>(dictionary.Get());
    Tsl::CPtr<ICheckBoxAndRadioButtonFieldDict> button = field->AsCheckBoxAndRadioButtonField();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->GetFT(), FieldDictFT_Btn);
    EXPECT_EQ(button->GetVKind(), 7);
    EXPECT_EQ(button->GetVName(), -1);
    EXPECT_EQ(button->GetVRawName(), Tsl::CString("Yes"));
    EXPECT_EQ(button->GetDVName(), FieldDictDV_Off);
    EXPECT_EQ(button->GetDVRawName(), Tsl::CString("Off"));
    EXPECT_EQ(Text(dictionary.Get()), before); // the reads and the cast wrote nothing
    button->SetDVRawName(Tsl::CString("Choice2"));
    EXPECT_EQ(field->GetDVRawName(), Tsl::CString("Choice2"));
    EXPECT_EQ(field->GetDVName(), -1);
    button->SetVName(FieldDictV_On);
    EXPECT_EQ(field->GetVRawName(), Tsl::CString("On"));
}

TEST_F(Forms, FieldTypesAndValuesAsTheFieldHoldsThem)
{
    Tsl::CPtr<CPdfDictionary> dictionary =
        Dict({{"FT", Name("Ch")}, {"Ff", values.Int(131072)}, {"V", Array({values.String("a"), values.String("b")})}});
    Tsl::CPtr<IFieldDict> field = Wrap<CFieldDictImpl>(dictionary.Get());
    EXPECT_EQ(field->GetFT(), FieldDictFT_Ch);
    EXPECT_EQ(field->GetFf(), 131072);
    EXPECT_EQ(field->GetVKind(), 3);
    EXPECT_EQ(field->GetVTextCount(), 2);
    EXPECT_EQ(field->GetVTextAt(1), Tsl::CUnicodeString(u"b"));
    EXPECT_EQ(field->GetVText(), Tsl::CUnicodeString());
    EXPECT_EQ(field->GetQ(), 0);
    ExpectInternalError([&] { field->SetVTextAt(2, Tsl::CUnicodeString(u"c")); });
    field->InsertVTextAt(2, Tsl::CUnicodeString(u"c"));
    EXPECT_EQ(field->GetVTextCount(), 3);
    // a value outside the table is the caller's mistake: refused, nothing stored
    ExpectInternalError([&] { field->SetFT(static_cast<TFieldDictFT>(4)); });
    EXPECT_EQ(field->GetFT(), FieldDictFT_Ch);
}

// Reading XFA or Doc leaves the file as it was: a single XFA stream stays
// a stream, an absent key stays absent.
TEST_F(Forms, ReadingXFAAndDocStoresNothing)
{
    ValueTest::CTestObject* streamObject = AddObject(5, Dict());
    streamObject->CreateEmptyStream();
    Tsl::CPtr<CPdfValue> stream(RefTo(streamObject).Get());
    Tsl::CPtr<CPdfDictionary> form = Dict({{"Fields", Array({})}, {"XFA", stream}});
    const std::string before = Text(form.Get());
    Tsl::CPtr<IAcroFormDict> acroForm = Wrap<CAcroFormDictImpl>(form.Get());
    EXPECT_EQ(acroForm->GetXFACount(), 1);
    EXPECT_EQ(acroForm->GetXFAKind(), 2);
    EXPECT_EQ(acroForm->GetXFA(), nullptr); // a lone stream is no array of packets
    EXPECT_TRUE(acroForm->GetXFAStream());
    EXPECT_EQ(Text(form.Get()), before);
    EXPECT_NE(ValueAt(*form, "XFA")->GetType(), PdfValueArray);
    // packets in an array are read through the array view
    Tsl::CPtr<CPdfDictionary> packets = Dict({{"Fields", Array({})}, {"XFA", Array({values.String("template"), stream})}});
    Tsl::CPtr<IUnorderedTextStringStreamArray> xfa = Wrap<CAcroFormDictImpl>(packets.Get())->GetXFA();
    ASSERT_TRUE(xfa);
    EXPECT_EQ(xfa->GetCount(), 2);
    Tsl::CPtr<CPdfDictionary> none = Dict({{"Fields", Array({})}});
    EXPECT_TRUE(Wrap<CAcroFormDictImpl>(none.Get())->GetXFA());
    EXPECT_FALSE(none->HasKey(Tsl::CString("XFA"))); // an absent key stays absent

    Tsl::CPtr<CPdfDictionary> scripts = Dict();
    Tsl::CPtr<IJavaScriptDict> javaScript = Wrap<CJavaScriptDictImpl>(scripts.Get());
    Tsl::CPtr<IUnorderedStringTextStringArray> doc = javaScript->GetDoc();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetCount(), 0);
    EXPECT_FALSE(scripts->HasKey(Tsl::CString("Doc")));
    EXPECT_EQ(javaScript->GetDocCount(), 0);
}

// Fields of another document are imported, and a field is never listed
// under itself.
TEST_F(Forms, StoredFieldsAreImportedCopiedAndNeverTheirOwnKids)
{
    CTypifiedDocument other;
    Tsl::CPtr<CPdfDictionary> theirs = other.values.Dictionary({{"T", other.values.String("f")}});
    Tsl::CPtr<IFieldDict> foreign = other.Wrap<CFieldDictImpl>(theirs.Get());
    Tsl::CPtr<CPdfDictionary> formDictionary = Dict({{"Fields", Array({})}});
    Tsl::CPtr<IAcroFormDict> form = Wrap<CAcroFormDictImpl>(formDictionary.Get());
    form->AppendFields(foreign.Get());
    ASSERT_EQ(form->GetFieldsCount(), 1);
    EXPECT_NE(dynamic_cast<CTypifiedItem*>(form->GetFieldsAt(0).Get())->GetDictionary(), theirs.Get());
    EXPECT_EQ(form->GetFieldsAt(0)->GetT(), Tsl::CUnicodeString(u"f"));

    Tsl::CPtr<CPdfDictionary> parentDictionary = Dict({{"T", values.String("p")}});
    Tsl::CPtr<IFieldDict> parent = Wrap<CFieldDictImpl>(parentDictionary.Get());
    const std::string before = Text(parentDictionary.Get());
    ExpectInternalError([&] { parent->AppendKids(parent.Get()); });
    EXPECT_EQ(Text(parentDictionary.Get()), before);
}

// A field in an object of its own is not listed under itself either, nor
// under one of its kids: the tree of Kids and Parent would loop.
TEST_F(Forms, IndirectFieldsAreNeverListedUnderThemselvesOrTheirKids)
{
    ValueTest::CTestObject* topObject = AddObject(1, Dict({{"T", values.String("top")}}));
    ValueTest::CTestObject* kidObject =
        AddObject(2, Dict({{"T", values.String("kid")}, {"Parent", RefTo(topObject)}}));
    ValueTest::CTestObject* leafObject =
        AddObject(3, Dict({{"T", values.String("leaf")}, {"Parent", RefTo(kidObject)}}));
    topObject->GetValue()->AsDictionary()->SetAt("Kids", Array({RefTo(kidObject)}).Get());
    kidObject->GetValue()->AsDictionary()->SetAt("Kids", Array({RefTo(leafObject)}).Get());
    Tsl::CPtr<IFieldDict> top = WrapObject<CFieldDictImpl>(topObject);
    Tsl::CPtr<IFieldDict> kid = WrapObject<CFieldDictImpl>(kidObject);
    Tsl::CPtr<IFieldDict> leaf = WrapObject<CFieldDictImpl>(leafObject);
    const std::string before = Text(RefTo(topObject).Get());
    ExpectInternalError([&] { leaf->AppendKids(leaf.Get()); });
    ExpectInternalError([&] { leaf->AppendKids(top.Get()); });
    ExpectInternalError([&] { leaf->InsertKidsAt(0, kid.Get()); });
    ExpectInternalError([&] { kid->InsertKidsAt(0, top.Get()); });
    EXPECT_EQ(Text(RefTo(topObject).Get()), before);
    EXPECT_FALSE(leaf->HasKids());

    // A field of another branch is taken.
    ValueTest::CTestObject* otherObject = AddObject(4, Dict({{"T", values.String("other")}}));
    Tsl::CPtr<IFieldDict> other = WrapObject<CFieldDictImpl>(otherObject);
    leaf->AppendKids(other.Get());
    EXPECT_EQ(leaf->GetKidsCount(), 1);

    // An FDF field has no Parent; it is not its own kid.
    ValueTest::CTestObject* fdfObject = AddObject(5, Dict({{"T", values.String("fdf")}}));
    Tsl::CPtr<IFDFFieldDict> fdf = WrapObject<CFDFFieldDictImpl>(fdfObject);
    ExpectInternalError([&] { fdf->AppendKids(fdf.Get()); });
    EXPECT_FALSE(fdf->HasKids());
}

// A direct option pair or field the choice field or form holds already is
// stored again as a copy: one value in two places would be written twice and
// read back as two values.
TEST_F(Forms, ValuesHeldAlreadyAreStoredAgainAsCopies)
{
    Tsl::CPtr<CPdfDictionary> choiceDictionary = Dict({{"FT", Name("Ch")}});
    Tsl::CPtr<IChoiceFieldDict> choice = Wrap<CChoiceFieldDictImpl>(choiceDictionary.Get());
    const Tsl::CPtr<IUnorderedTextStringArray> pair = choice->AddNewOptArray();
    pair->AddTextString(Tsl::CUnicodeString(u"a"));
    choice->AppendOptArray(pair.Get());
    ASSERT_EQ(choice->GetOptArrayCount(), 2);
    CPdfArray* options = choiceDictionary->Lookup("Opt")->AsArray();
    EXPECT_NE(options->GetAt(0), options->GetAt(1));
    pair->AddTextString(Tsl::CUnicodeString(u"b"));
    EXPECT_EQ(choice->GetOptArrayAt(0)->GetCount(), 2);
    EXPECT_EQ(choice->GetOptArrayAt(1)->GetCount(), 1);

    Tsl::CPtr<CPdfDictionary> formDictionary = Dict({{"Fields", Array({})}});
    Tsl::CPtr<IAcroFormDict> form = Wrap<CAcroFormDictImpl>(formDictionary.Get());
    const Tsl::CPtr<IFieldDict> field = form->AddNewFields(false);
    field->SetT(Tsl::CUnicodeString(u"f"));
    form->AppendFields(field.Get());
    CPdfArray* fields = formDictionary->Lookup("Fields")->AsArray();
    ASSERT_EQ(fields->GetSize(), 2);
    EXPECT_NE(fields->GetAt(0), fields->GetAt(1));
    EXPECT_EQ(Text(fields->GetAt(0)), Text(fields->GetAt(1)));
    // A field in an object of its own is listed twice by reference.
    const Tsl::CPtr<IFieldDict> indirect = form->AddNewFields(true);
    form->AppendFields(indirect.Get());
    EXPECT_EQ(Text(fields->GetAt(2)), Text(fields->GetAt(3)));
}

} // namespace
