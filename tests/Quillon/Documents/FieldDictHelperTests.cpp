// The field dictionary helper: which keys a field's own dictionary holds.
#include "Documents/FieldDictHelper.h"
#include "ErrorTestSupport.h"
#include "Quillon/FormFields.h"
#include "Tsl/Registry.h"
#include "Typified.FieldDictImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Quillon;
namespace AT = Quillon::AutoTypified;

Tsl::CPtr<IFieldDictHelper> Helper()
{
    return Tsl::CreateObject<IFieldDictHelper>(FieldDictHelperClassName);
}

TEST(CFieldDictHelper, IsCreatedByItsRegisteredName)
{
    EXPECT_EQ(std::u16string(FieldDictHelperClassName), u"Quillon.IFieldDictHelper");
    Tsl::CPtr<IFieldDictHelper> helper = Helper();
    ASSERT_TRUE(helper);
    EXPECT_NE(dynamic_cast<CFieldDictHelper*>(helper.Get()), nullptr);
}

TEST(CFieldDictHelper, LooksAtTheFieldsOwnDictionaryOnly)
{
    TypifiedTest::CTypifiedDocument d;
    // A terminal field with T, and a widget merged into a field dictionary
    // without T under it: the parent's T is not the kid's.
    ValueTest::CTestObject* parentObject = d.AddObject(1, d.Dict({{"T", d.values.String("top")}, {"PMD", d.values.Null()}}));
    const Tsl::CPtr<Quillon::CPdfValue> parent(d.RefTo(parentObject).Get());
    const Tsl::CPtr<Quillon::CPdfDictionary> kid = d.Dict({{"Parent", parent}, {"Subtype", d.Name("Widget")}});
    const Tsl::CPtr<Quillon::CPdfDictionary> referencedName = d.Dict({{"T", d.Ref(2, Tsl::CPtr<Quillon::CPdfValue>(d.values.String("far").Get()))}});

    Tsl::CPtr<IFieldDictHelper> helper = Helper();
    const Tsl::CPtr<AT::CFieldDictImpl> top = d.WrapObject<AT::CFieldDictImpl>(parentObject);
    const Tsl::CPtr<AT::CFieldDictImpl> widget = d.Wrap<AT::CFieldDictImpl>(kid.Get());
    const Tsl::CPtr<AT::CFieldDictImpl> far = d.Wrap<AT::CFieldDictImpl>(referencedName.Get());
    EXPECT_TRUE(helper->HasPartialName(top.Get()));
    // PMD counts with any value, null included.
    EXPECT_TRUE(helper->HasPMD(top.Get()));
    EXPECT_FALSE(helper->HasPartialName(widget.Get()));
    EXPECT_FALSE(helper->HasPMD(widget.Get()));
    // A T held through a reference is held all the same.
    EXPECT_TRUE(helper->HasPartialName(far.Get()));
    // Asking wrote nothing.
    EXPECT_EQ(kid->GetCount(), 2);
}

TEST(CFieldDictHelper, NullFieldIsAnInternalError)
{
    Tsl::CPtr<IFieldDictHelper> helper = Helper();
    ErrorTest::ExpectInternalError([&] { helper->HasPartialName(nullptr); });
    ErrorTest::ExpectInternalError([&] { helper->HasPMD(nullptr); });
}

TEST(CFieldDictHelper, HandsOutTheItemsDictionaryCounted)
{
    TypifiedTest::CTypifiedDocument d;
    const Tsl::CPtr<Quillon::CPdfDictionary> dictionary = d.Dict({{"T", d.values.String("x")}});
    const Tsl::CPtr<AT::CFieldDictImpl> field = d.Wrap<AT::CFieldDictImpl>(dictionary.Get());
    const Tsl::CPtr<Quillon::CPdfDictionary> handed = GetTypifiedItemDictionary(*field);
    EXPECT_EQ(handed.Get(), field->GetDictionary());
}

} // namespace
