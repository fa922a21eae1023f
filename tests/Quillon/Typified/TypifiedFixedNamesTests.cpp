// The names the typed classes write into the dictionaries they make, and the
// views their kind names give over dictionaries a file holds.
#include "Typified.ObjectStreamDictImpl.h"
#include "Typified.StreamDictImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <string>

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;

namespace {

class FixedNames : public ::testing::Test, public CTypifiedDocument {
protected:
    // The dictionary of a new item of the registered class, as PDF text.
    std::string NewDictionary(const char16_t* name)
    {
        Tsl::CPtr<ITypifiedItem> item;
        Factory()->CreateTypifiedNew(item, Tsl::CUnicodeString(name));
        CPdfDictionary* dictionary = Tsl::CheckedCast<CTypifiedItem>(item.Get())->GetDictionary();
        return dictionary ? Text(dictionary) : "none";
    }
    static Tsl::CPtr<CPdfValue> Int(std::int64_t value)
    {
        return Tsl::CPtr<CPdfValue>(ValueTest::CValues::Int(value).Get());
    }
};

} // namespace

TEST_F(FixedNames, ANewDictionaryCarriesTheNamesTheStandardGivesItsKind)
{
    struct TCase {
        const char16_t* name;
        const char* text;
    };
    const TCase cases[] = {
        // An object stream is "ObjStm" in the standard and in every reader.
        {u"Typified.ObjectStreamDict", "<</Type/ObjStm>>"},
        // Both names are required and have no accessor: the class writes them.
        {u"Typified.ExternalProjectionAnnotationDataDict", "<</Type/ExData/Subtype/3DM>>"},
        // URLType is the host's: an absent key means Browser already.
        {u"Typified.CertificateSeedValueDict", "<</Type/SVCert>>"},
        // The standard security handler's dictionary names its handler.
        {u"Typified.SecurityHandlerDict", "<</Filter/Standard>>"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Tsl::CUnicodeString(c.name).ToUtf8());
        EXPECT_EQ(NewDictionary(c.name), c.text);
    }
}

TEST_F(FixedNames, AnObjectStreamOfAFileIsViewedAsOne)
{
    Tsl::CPtr<CPdfDictionary> dictionary = Dict({{"Type", Name("ObjStm")}, {"N", Int(2)}, {"First", Int(9)}});
    const std::string before = Text(dictionary.Get());
    Tsl::CPtr<CStreamDictImpl> stream = Wrap<CStreamDictImpl>(dictionary.Get());
    Tsl::CPtr<IObjectStreamDict> objects = stream->AsObjectStream();
    ASSERT_TRUE(objects);
    EXPECT_EQ(objects->GetN(), 2);
    EXPECT_EQ(objects->GetFirst(), 9);
    EXPECT_EQ(Text(dictionary.Get()), before);
}
